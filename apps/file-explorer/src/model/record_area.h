// The record index area: the roots' index read step by step into the
// records catalog, the generation check of the periodic poll, and finding
// the item of a record for "files.reveal-record". Held by the root widget
// as one member; the root hands it the catalog to publish into.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/attribute_source.h"
#include "model/record_index.h"
#include "model/record_publisher.h"

namespace file_explorer::model {

// The status line's text while a scan could not read everything.
inline constexpr const char* kRecordsNeedRefresh = "Collaborative search needs a refresh to continue.";

// The failures of revealing a record.
inline constexpr const char* kRecordIdInvalid = "invalid collaborative record id";
inline constexpr const char* kRecordNotIndexed = "collaborative record is not indexed yet";
inline constexpr const char* kRecordGone = "collaborative record is no longer available";

// record_index_roots with the value of VESK_WORKSPACE_ROOTS.
std::vector<std::string> record_index_roots();

// The item a record names, checked against its record-id attribute.
struct RecordTarget {
    RecordId id{};
    std::string path;
    bool is_dir = false;
};

class RecordArea {
public:
    explicit RecordArea(std::vector<std::string> roots,
                        std::unique_ptr<AttributeSource> source = std::make_unique<FileAttributeSource>());

    // Where batches are published; none keeps them here only.
    void set_sink(std::unique_ptr<RecordSink> sink) {
        sink_ = std::move(sink);
        publisher_.sink_changed();
    }

    // The periodic poll's check; true when a root changed.
    bool check_generations() { return index_->check_generations(); }
    // One step: the next batch read and published while the scan runs, else
    // one slice of the sweep. True when the batch needs a refresh.
    bool step();
    // The user asked for a refresh: a scan that ended needing one starts again.
    void refresh() { index_->refresh(); }
    // Work left for the next steps.
    bool busy() const { return index_->scanning() || publisher_.sweeping(); }

    // Steps 1 to 3 of revealing: the id parsed, published, and still the
    // item's record id.
    std::expected<RecordTarget, std::string> locate(std::string_view id_text) const;
    const RecordPublisher& published() const { return publisher_; }
    const RecordIndex& index() const { return *index_; }

private:
    std::unique_ptr<AttributeSource> source_;
    std::unique_ptr<RecordIndex> index_;
    RecordPublisher publisher_;
    std::unique_ptr<RecordSink> sink_;
};

}  // namespace file_explorer::model
