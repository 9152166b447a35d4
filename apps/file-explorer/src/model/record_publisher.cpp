/*
 * Mirrors scan batches into a sink and a live table, tagging each record with the current
 * generation. A restarting batch moves the ids published so far onto the stale stack. Once the
 * scan is done, sweep pops those ids and removes only the ones not republished in the new
 * generation.
 */
#include "model/record_publisher.h"

#include <algorithm>
#include <chrono>

namespace file_explorer::model {

void RecordPublisher::publish_records(const RecordBatch& batch, RecordSink& sink) {
    if (batch.restart) {
        ++generation_;
        scan_done_ = false;
        stale_.append(std::move(current_));
    }
    for (const ResolvedRecord& r : batch.records) {
        PublishedTable::Record* p = live_.find(r.id);
        // A record is only kept when it was given to the current sink with the same kind and path.
        // Anything else, including a record from before sink_changed(), is upserted again.
        if (p && p->sink_epoch == sink_epoch_ && p->is_dir == r.is_dir && p->path() == r.path) {
            sink.keep(r, generation_);
        } else {
            sink.upsert(r, generation_);
            p = &live_.assign(r.id, r.path);
            p->is_dir = r.is_dir;
            p->sink_epoch = sink_epoch_;
        }
        p->generation = generation_;
        current_.push_back(r.id);
    }
    if (batch.done) scan_done_ = true;
}

bool RecordPublisher::sweep(RecordSink& sink) {
    if (!scan_done_) return false;
    // What a removal costs depends on the sink (a catalog may compact a
    // long posting list), so the step ends on time as well as on count.
    const auto deadline = std::chrono::steady_clock::now() + kSweepBudget;
    for (std::size_t i = 0; i < kSweepSlice && !stale_.empty(); ++i) {
        // The clock is read only on every 64th entry (i = 63, 127, …).
        if (i % 64 == 63 && std::chrono::steady_clock::now() >= deadline) break;
        const RecordId id = stale_.back();
        stale_.pop_back();
        const PublishedTable::Record* p = live_.find(id);
        // Ids republished in this generation are skipped, as are ids already erased; an id can sit
        // on the stale stack more than once after several restarts.
        if (!p || p->generation == generation_) continue;
        sink.remove(id);
        live_.erase(id);
    }
    return !stale_.empty();
}

std::optional<RecordPublisher::Published> RecordPublisher::find(const RecordId& id) const {
    const PublishedTable::Record* p = live_.find(id);
    if (!p) return std::nullopt;
    return Published{std::string(p->path()), p->is_dir, p->sink_epoch, p->generation};
}

}  // namespace file_explorer::model
