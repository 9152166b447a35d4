// Publishing records into the toolkit's records catalog: each record becomes
// the search entry "files.record:" + its id, found by its name and path.
#pragma once

#include <memory>

#include "model/record_publisher.h"
#include "vesk_ui/search_catalog.h"

namespace file_explorer::model {

class CatalogRecordSink final : public RecordSink {
public:
    explicit CatalogRecordSink(std::shared_ptr<vesk_ui::SearchCatalog> catalog) : catalog_(std::move(catalog)) {}
    void upsert(const ResolvedRecord& record, std::uint64_t generation) override;
    void remove(const RecordId& id) override;

private:
    std::shared_ptr<vesk_ui::SearchCatalog> catalog_;
};

}  // namespace file_explorer::model
