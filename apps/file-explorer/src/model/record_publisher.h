// Publishing the record index scan into the records catalog. A scan that
// starts again publishes a new generation; the entries of older ones stay
// findable until that scan is done, and are then removed a slice at a time
// so that no step of the sweep holds the catalog long.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// Record ids taken from the back, in chunks of kChunk freed whole as they
// empty. Freeing large chunks at a steady pace lets malloc tidy what a
// sweep freed a slice at a time (small blocks freed by the thousand are
// otherwise sorted out all at once, at some later free, for milliseconds);
// appending a stack moves chunks, never ids.
class IdStack {
public:
    static constexpr std::size_t kChunk = 4096;

    bool empty() const { return chunks_.empty(); }
    const RecordId& back() const { return chunks_.back().back(); }
    void push_back(const RecordId& id) {
        if (chunks_.empty() || chunks_.back().size() == kChunk) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);
        }
        chunks_.back().push_back(id);
    }
    void pop_back() {
        chunks_.back().pop_back();
        if (chunks_.back().empty()) chunks_.pop_back();
    }
    // Takes every id of `other`, which is left empty.
    void append(IdStack&& other) {
        for (std::vector<RecordId>& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
        other.chunks_.clear();
    }

private:
    std::vector<std::vector<RecordId>> chunks_;  // none empty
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
    IdStack current_;  // published in this generation
    IdStack stale_;    // published in earlier ones, not yet looked at
    std::uint64_t generation_ = 0;
    std::uint32_t sink_epoch_ = 0;
    bool scan_done_ = false;
};

}  // namespace file_explorer::model
