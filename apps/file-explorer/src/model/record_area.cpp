/*
 * Drives the record index step by step and resolves revealed record ids. step either publishes the
 * next index batch, or once scanning stops runs one sweep slice. Both go through the sink the
 * owner set, or a sink that does nothing. locate gives a target only after the id parses, has been
 * published, and still matches the item's own record id.
 */
#include "model/record_area.h"

#include <cstdlib>

#include "collab_types/uuid.h"

namespace file_explorer::model {
namespace {

// Publishing without a catalog: the publisher's own table is all there is.
class NoSink final : public RecordSink {
public:
    // Upserts and removals are dropped, so only the publisher's own table keeps state.
    void upsert(const ResolvedRecord&, std::uint64_t) override {}
    void remove(const RecordId&) override {}
};

}  // namespace

std::vector<std::string> record_index_roots() {
    const char* value = std::getenv("VESK_WORKSPACE_ROOTS");
    return record_index_roots(value ? std::optional<std::string>(value) : std::nullopt);
}

RecordArea::RecordArea(std::vector<std::string> roots, std::unique_ptr<AttributeSource> source)
    : source_(std::move(source)), index_(std::make_unique<RecordIndex>(std::move(roots), *source_)) {}

bool RecordArea::step() {
    NoSink none;
    RecordSink& sink = sink_ ? *sink_ : none;
    if (!index_->scanning()) {
        publisher_.sweep(sink);
        return false;
    }
    const RecordBatch batch = index_->next_batch();
    publisher_.publish_records(batch, sink);
    return batch.needs_refresh;
}

std::expected<RecordTarget, std::string> RecordArea::locate(std::string_view id_text) const {
    const auto id = collab_types::parse_uuid(id_text);
    if (!id) return std::unexpected(kRecordIdInvalid);
    const auto published = publisher_.find(*id);
    if (!published) return std::unexpected(kRecordNotIndexed);
    // The published path may now hold another item, so the item's record id is read again and
    // compared.
    if (read_record_id(published->path) != *id) return std::unexpected(kRecordGone);
    return RecordTarget{*id, published->path, published->is_dir};
}

}  // namespace file_explorer::model
