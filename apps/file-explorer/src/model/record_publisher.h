// Publishing the record index scan into the records catalog. A scan that
// starts again publishes a new generation; the entries of older ones stay
// findable until that scan is done, and are then removed a slice at a time
// so that no step of the sweep holds the catalog long.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Cheap and never throwing, so that the table keeps no hash per entry.
struct RecordIdHash {
    std::size_t operator()(const RecordId& id) const noexcept {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
    }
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
    const Published* find(const RecordId& id) const;
    std::uint64_t generation() const { return generation_; }
    std::size_t size() const { return live_count_; }

private:
    using Table = std::unordered_map<RecordId, Published, RecordIdHash>;
    static constexpr unsigned kShardBits = 8;

    // By the top bits of the id's hash (a shard's buckets take all of it).
    static std::size_t shard_of(const RecordId& id) {
        return RecordIdHash{}(id) >> (8 * sizeof(std::size_t) - kShardBits);
    }
    Table& shard(const RecordId& id) { return live_[shard_of(id)]; }
    const Table& shard(const RecordId& id) const { return live_[shard_of(id)]; }

    // In shards that rehash on their own, so that no step rehashes a
    // million records.
    std::array<Table, std::size_t(1) << kShardBits> live_;
    std::size_t live_count_ = 0;
    // Blocks, so that no step frees or copies a million ids at once.
    std::deque<RecordId> current_;  // published in this generation
    std::deque<RecordId> stale_;    // published in earlier ones, not yet looked at
    std::uint64_t generation_ = 0;
    std::uint32_t sink_epoch_ = 0;
    bool scan_done_ = false;
};

}  // namespace file_explorer::model
