// The search catalog with 100,000 entries (title and path, as the window
// publishes records):
// - upsert throughput (first publication, then an unchanged republication);
// - query latency, p50 and p95, for a query with few hits and one that hits
//   every entry, against `grep -F -i -c` over the same titles and paths in
//   one file (ratio grep time / ours: above 1 means we answer faster);
// - how long a single upsert waits while the search thread runs queries
//   that hit every entry back to back (goal: p99 at most about 1 ms);
// - heap bytes per entry beyond its title and path.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vesk_ui/search_catalog.h"

namespace {

using Clock = std::chrono::steady_clock;
using vesk_ui::SearchCatalog;
using vesk_ui::SearchResult;

constexpr int kEntries = 100'000;

struct Item {
    std::string id, title, path;
};

std::vector<Item> make_items(int n) {
    static const char* const kWords[] = {"report", "budget", "Résumé", "notes", "Straße", "photo", "plan",
                                         "invoice", "draft", "meeting", "design", "holiday", "contract", "summary"};
    static const char* const kExt[] = {".pdf", ".odt", ".txt", ".jpg", ".ods", ".md"};
    std::vector<Item> out;
    out.reserve(std::size_t(n));
    std::uint64_t x = 88172645463325252ull;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < n; ++i) {
        std::string title = std::string(kWords[next() % 14]) + " " + kWords[next() % 14] + " " + std::to_string(i) +
                            kExt[next() % 6];
        std::string path = "/work/project-" + std::to_string(next() % 500) + "/" + kWords[next() % 14] + "/" + title;
        out.push_back({"files.record:" + std::to_string(i), std::move(title), std::move(path)});
    }
    return out;
}

SearchResult entry_of(const Item& item) {
    SearchResult r;
    r.id = item.id;
    r.title = item.title;
    r.detail = item.path;
    r.action = "files.reveal-record";
    r.operation = "reveal";
    r.action_label = "Reveal in Files";
    r.action_address = item.id;
    return r;
}

std::string text_of(const Item& item) { return item.title + vesk_ui::search_field_separator + item.path; }

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

struct Fixture {
    std::vector<Item> items = make_items(kEntries);
    std::unique_ptr<SearchCatalog> catalog = std::make_unique<SearchCatalog>();
    double first_ms = 0, again_ms = 0;
    double bytes_per_entry = 0;
    std::string grep_file = "/tmp/files-bench-search-titles.txt";

    Fixture() {
        const std::size_t heap_before = mallinfo2().uordblks;
        std::size_t text_bytes = 0;
        auto start = Clock::now();
        for (const auto& item : items) (void)catalog->upsert(entry_of(item), text_of(item), 1);
        first_ms = ms_since(start);
        // The catalog holds each entry's title, its path (as the detail) and
        // the normalised search text: those are "title and path".
        for (const auto& item : items) text_bytes += 2 * (item.title.size() + item.path.size());
        bytes_per_entry = (double(mallinfo2().uordblks - heap_before) - double(text_bytes)) / kEntries;
        start = Clock::now();
        for (const auto& item : items) (void)catalog->upsert(entry_of(item), text_of(item), 2);
        again_ms = ms_since(start);
        std::ofstream out(grep_file);
        for (const auto& item : items) out << item.title << '\t' << item.path << '\n';
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Upsert100k(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) state.SetIterationTime(f.first_ms / 1000);
    state.counters["first_per_s"] = kEntries / (f.first_ms / 1000);
    state.counters["unchanged_per_s"] = kEntries / (f.again_ms / 1000);
    state.counters["unchanged_vs_first"] = f.again_ms / f.first_ms;
    state.counters["heap_bytes_per_entry"] = f.bytes_per_entry;
}
BENCHMARK(BM_Upsert100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

double grep_ms(const std::string& query, const std::string& file) {
    const std::string cmd = "grep -F -i -c -- '" + query + "' " + file + " > /dev/null";
    auto start = Clock::now();
    if (std::system(cmd.c_str()) == -1) return 0;
    return ms_since(start);
}

// `query` is a single word, so grep's fixed-string search does the same work.
void query_against_grep(benchmark::State& state, const std::string& query) {
    Fixture& f = fixture();
    std::vector<double> ours, theirs;
    std::size_t hits = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto page = f.catalog->query_page(query, 0, 256);
        const double t = ms_since(start);
        ours.push_back(t);
        hits = page.results.size();
        theirs.push_back(grep_ms(query, f.grep_file));
        state.SetIterationTime(t / 1000);
    }
    state.counters["hits_shown"] = double(hits);
    state.counters["p50_ms"] = percentile(ours, 0.5);
    state.counters["p95_ms"] = percentile(ours, 0.95);
    state.counters["grep_p50_ms"] = percentile(theirs, 0.5);
    state.counters["ratio_grep_over_ours"] = percentile(theirs, 0.5) / percentile(ours, 0.5);
}

// "4217" is in a handful of titles; "work" is in every path.
void BM_QueryFewHits(benchmark::State& state) { query_against_grep(state, "4217"); }
void BM_QueryEveryEntry(benchmark::State& state) { query_against_grep(state, "work"); }
BENCHMARK(BM_QueryFewHits)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_QueryEveryEntry)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_UpsertWhileQuerying(benchmark::State& state) {
    Fixture& f = fixture();
    std::atomic<bool> stop{false};
    std::atomic<int> queries{0};
    std::thread searcher([&] {
        while (!stop) {
            (void)f.catalog->search_limited("work");
            ++queries;
        }
    });
    while (queries == 0) std::this_thread::yield();
    std::vector<double> waits;
    std::uint64_t generation = 3;
    int n = 0;
    for (auto _ : state) {
        const Item& item = f.items[std::size_t(n++ % kEntries)];
        SearchResult e = entry_of(item);
        e.detail += " (moved)";
        auto start = Clock::now();
        (void)f.catalog->upsert(std::move(e), text_of(item), generation);
        const double t = ms_since(start);
        waits.push_back(t);
        state.SetIterationTime(t / 1000);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop = true;
    searcher.join();
    state.counters["p50_ms"] = percentile(waits, 0.5);
    state.counters["p99_ms"] = percentile(waits, 0.99);
    state.counters["max_ms"] = percentile(waits, 1.0);
    state.counters["queries_meanwhile"] = queries.load();
}
BENCHMARK(BM_UpsertWhileQuerying)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
