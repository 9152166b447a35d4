// Publishing the record index scan into the records catalog. A scan that
// starts again publishes a new generation; the entries of older ones stay
// findable until that scan is done, and are then removed a slice at a time
// so that no step of the sweep holds the catalog long.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/published_table.h"
#include "model/record_index.h"

namespace file_explorer::model {

// Where records are published: the toolkit's records catalog, or a table.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void upsert(const ResolvedRecord& record, std::uint64_t generation) = 0;
    virtual void remove(const RecordId& id) = 0;
    // The record was given to this sink before, as it is; only the
    // generation is new. Nothing to do for a sink that sweeps by id.
    virtual void keep(const ResolvedRecord&, std::uint64_t) {}
};

class RecordPublisher {
public:
    // Entries removed per sweep step at most, and its time.
    static constexpr std::size_t kSweepSlice = 4096;
    static constexpr std::chrono::microseconds kSweepBudget{1000};

    struct Published {
        std::string path;
        bool is_dir = false;
        std::uint32_t sink_epoch = 0;  // of the sink that was given it
        std::uint64_t generation = 0;
    };

    // Unchanged records already given to the same sink are only kept.
    void publish_records(const RecordBatch& batch, RecordSink& sink);
    // Publishing goes to another sink from now on: every record is given to
    // it again.
    void sink_changed() { ++sink_epoch_; }
    // Removes up to kSweepSlice entries that the last finished scan did not
    // publish again, stopping once kSweepBudget is spent; true while some
    // may remain.
    bool sweep(RecordSink& sink);
    bool sweeping() const { return scan_done_ && !stale_.empty(); }

    // The published record with this id.
    std::optional<Published> find(const RecordId& id) const;
    std::uint64_t generation() const { return generation_; }
    std::size_t size() const { return live_.size(); }

private:
    PublishedTable live_;
    // Blocks, so that no step frees or copies a million ids at once.
    std::deque<RecordId> current_;  // published in this generation
    std::deque<RecordId> stale_;    // published in earlier ones, not yet looked at
    std::uint64_t generation_ = 0;
    std::uint32_t sink_epoch_ = 0;
    bool scan_done_ = false;
};

}  // namespace file_explorer::model
