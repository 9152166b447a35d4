#include "model/record_catalog.h"

#include "collab_types/uuid.h"
#include "model/search_catalogs.h"

namespace file_explorer::model {

void CatalogRecordSink::upsert(const ResolvedRecord& record, std::uint64_t generation) {
    SearchEntry entry = record_search_entry(collab_types::format_uuid(record.id), record.path, record.name, record.is_dir);
    // The entry's address is its own identifier, so the catalog takes it.
    (void)catalog_->upsert(std::move(entry.result), entry.text, generation);
}

void CatalogRecordSink::remove(const RecordId& id) { catalog_->remove("files.record:" + collab_types::format_uuid(id)); }

}  // namespace file_explorer::model
