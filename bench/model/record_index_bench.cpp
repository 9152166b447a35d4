// The record index scan over a version 3 index of 10^5 and 10^6 records
// (attributes served from a table, so the file system's limits do not
// decide the size): the whole scan, each step (read, validate, resolve,
// publish 32), and the sweep of a million entries a new scan no longer has.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "collab_types/uuid.h"
#include "model/record_area.h"
#include "model/record_catalog.h"
#include "model/record_index.h"
#include "model/record_index_format.h"
#include "model/record_publisher.h"

using namespace file_explorer::model;

namespace {

using Clock = std::chrono::steady_clock;

RecordId id_of(std::uint64_t n) {
    RecordId out{};
    out[0] = 0x20;
    for (int i = 0; i < 8; ++i) out[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    return out;
}

// Pages of 32 records under /bench, chained by the id of each page's first record.
std::unique_ptr<TableAttributeSource> v3_index(const std::string& root, std::uint64_t count, char revision_digit) {
    auto source = std::make_unique<TableAttributeSource>();
    const std::string revision(64, revision_digit);
    source->set(root, kRecordIndexV3,
                R"({"schema_version":3,"revision":")" + revision + R"(","initial_cursor":")" +
                    collab_types::format_uuid(id_of(0)) + R"(","page_entries":32})");
    for (std::uint64_t at = 0; at < count; at += 32) {
        const std::uint64_t end = std::min(count, at + 32);
        std::string page = R"({"schema_version":3,"revision":")" + revision + R"(","next_cursor":)";
        page += end < count ? "\"" + collab_types::format_uuid(id_of(end)) + "\"" : std::string("null");
        page += R"(,"records":[)";
        for (std::uint64_t n = at; n < end; ++n) {
            if (n != at) page += ',';
            page += R"({"record_id":")" + collab_types::format_uuid(id_of(n)) + R"(","path":"/projects/area-)" +
                    std::to_string(n % 97) + "/report-" + std::to_string(n) + R"(.pdf","is_dir":false})";
        }
        page += "]}";
        source->set(root, page_v3_name(revision, id_of(at)), std::move(page));
    }
    return source;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Counts what reaches the catalog.
struct CountingSink final : RecordSink {
    std::uint64_t upserts = 0, removes = 0;
    void upsert(const ResolvedRecord&, std::uint64_t) override { ++upserts; }
    void remove(const RecordId&) override { ++removes; }
};

struct Scan {
    double seconds = 0;
    std::vector<double> steps;  // milliseconds
};

// Reads the whole index into the publisher, a step at a time.
Scan scan_all(RecordIndex& index, RecordPublisher& publisher, RecordSink& sink) {
    Scan out;
    const auto start = Clock::now();
    for (;;) {
        const auto t = Clock::now();
        const RecordBatch batch = index.next_batch();
        publisher.publish_records(batch, sink);
        out.steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        if (batch.done) break;
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }
// Blocks large enough for malloc to map them on their own, which the heap
// figure above leaves out.
std::size_t mapped_in_use() { return mallinfo2().hblkhd; }

// The scan into the toolkit's records catalog, then the same index read
// again by a new scan (a new generation of unchanged entries).
void BM_FullScanV3(benchmark::State& state) {
    const auto count = static_cast<std::uint64_t>(state.range(0));
    const std::string root = "/bench/root";
    for (auto _ : state) {
        auto source = v3_index(root, count, 'a');
        auto catalog = std::make_shared<vesk_ui::SearchCatalog>();
        CatalogRecordSink sink(catalog);
        RecordPublisher publisher;
        const std::size_t heap_before = heap_in_use();
        const std::size_t mapped_before = mapped_in_use();
        RecordIndex first_index({root}, *source);
        const Scan first = scan_all(first_index, publisher, sink);
        const std::size_t heap_after = heap_in_use();
        const std::size_t mapped_after = mapped_in_use();
        const vesk_ui::SearchStats before = catalog->stats();

        RecordIndex again_index({root}, *source);
        const Scan again = scan_all(again_index, publisher, sink);
        const vesk_ui::SearchStats after = catalog->stats();
        while (publisher.sweep(sink)) {
        }

        // Title and path bytes of every record, which the catalog must keep.
        double text_bytes = 0;
        for (std::uint64_t n = 0; n < count; ++n) {
            const std::string title = "report-" + std::to_string(n) + ".pdf";
            text_bytes += static_cast<double>(title.size() + title.size() + std::string("/bench/root/projects/area-/").size() +
                                              std::to_string(n % 97).size());
        }
        state.counters["records"] = static_cast<double>(catalog->size());
        // Goals: 10^5 within 3 s, 10^6 within 30 s; a step within 1 ms at p99.
        state.counters["scan_s"] = first.seconds;
        state.counters["step_p99_ms"] = percentile(first.steps, 0.99);
        state.counters["step_max_ms"] = percentile(first.steps, 1.0);
        // Goals: no posting rewritten, at most half the first scan's time.
        state.counters["rescan_vs_first"] = again.seconds / first.seconds;
        state.counters["rescan_postings_added"] =
            static_cast<double>(after.postings) - static_cast<double>(before.postings);
        // Goal: at most 600 bytes per record beyond its title and path (the
        // catalog, its postings and the scan's own table of published records).
        state.counters["bytes_per_record_beyond_text"] =
            (static_cast<double>(heap_after - heap_before) - text_bytes) / static_cast<double>(count);
        // The same with the separately mapped blocks counted as well.
        state.counters["bytes_per_record_with_mapped"] =
            (static_cast<double>(heap_after + mapped_after) - static_cast<double>(heap_before + mapped_before) -
             text_bytes) /
            static_cast<double>(count);
    }
}
BENCHMARK(BM_FullScanV3)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SweepMillionStale(benchmark::State& state) {
    constexpr std::uint64_t kCount = 1'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        RecordPublisher publisher;
        CountingSink sink;
        RecordBatch first;
        first.restart = true;
        for (std::uint64_t n = 0; n < kCount; ++n) {
            first.records.push_back({id_of(n), "/bench/root/item-" + std::to_string(n), "x", false});
            if (first.records.size() == 32) {
                publisher.publish_records(first, sink);
                first = {};
            }
        }
        first.done = true;
        publisher.publish_records(first, sink);
        RecordBatch empty;
        empty.restart = empty.done = true;
        publisher.publish_records(empty, sink);
        state.ResumeTiming();
        std::vector<double> steps;
        bool more = true;
        while (more) {
            const auto t = Clock::now();
            more = publisher.sweep(sink);
            steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        }
        state.counters["removed"] = static_cast<double>(sink.removes);
        state.counters["sweep_steps"] = static_cast<double>(steps.size());
        // Goal: every step within 4 ms.
        state.counters["step_max_ms"] = percentile(steps, 1.0);
    }
}
BENCHMARK(BM_SweepMillionStale)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
