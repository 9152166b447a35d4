// The identity directory at the root widget's poll: an unchanged file against
// a bare stat of it (the poll must stay within twice that), and a full load
// of a signed version 2 file just under the 128 KiB bound (under 16 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "sharing/identity_file.h"
#include "sharing/identity_source.h"
#include "support/identity_mint.h"
#include "vesk_user_identity/records_json.h"

using namespace file_explorer::sharing;
namespace vui = vesk_user_identity;

namespace {

// The one fixed time passed to every refresh and load; each minted device is valid from just
// before it to just after it, so each one is current when the file is read.
constexpr std::uint64_t kNow = 1'750'000'000'000'000'000;

// Humans with three devices each, until the next one would pass the bound.
std::string projection_near_bound() {
    vui::TrustedIdentityProjectionV2 projection;
    // Starting from the empty projection's text means a bound that cannot fit even one human still
    // yields a valid file.
    std::string text = vui::to_json(projection).dump();
    // Each round adds one human with three devices and serialises the whole projection again; once
    // the new text passes kIdentityFileBound, the previous text (the largest that fit) is
    // returned.
    for (std::uint8_t tag = 1;; ++tag) {
        auto root = files_test::identity_pair(tag);
        vui::GovernedHumanIdentityV2 human{root.public_key, "Person " + std::to_string(tag), {}};
        for (std::uint8_t d = 0; d < 3; ++d)
            human.devices.push_back(files_test::minted_device(root, static_cast<std::uint8_t>(tag + 100 + d), "Device",
                                                              kNow - 1, kNow + 1'000'000'000));
        projection.humans.push_back(std::move(human));
        std::string next = vui::to_json(projection).dump();
        if (next.size() > kIdentityFileBound) return text;
        text = std::move(next);
    }
}

// Writes the text to a file in a fresh temporary folder, then unlinks the file and removes the
// folder when destroyed.
struct BenchFile {
    std::string folder;
    std::string path;
    explicit BenchFile(const std::string& text) {
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array rather than a
        // string literal.
        char pattern[] = "/tmp/files-identity-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/trusted-identities.json";
        std::ofstream(path, std::ios::binary) << text;
    }
    ~BenchFile() {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_UnchangedPollVersusStat(benchmark::State& state) {
    BenchFile file(projection_near_bound());
    IdentitySource source(file.path);
    // This first refresh does the full load, so the timed loop below measures only the poll of an
    // unchanged file.
    source.refresh(kNow);
    constexpr int kRounds = 10'000;
    double poll = 0, bare = 0;
    // Each iteration times 10,000 polls and then 10,000 bare stats of the same path, so both run
    // under the same cache conditions.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(source.refresh(kNow));
        poll += seconds_since(start);
        start = std::chrono::steady_clock::now();
        struct stat st {};
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(::stat(file.path.c_str(), &st));
        bare += seconds_since(start);
    }
    // The call count behind the per-call figures: 20 iterations × 10,000 rounds gives 200,000
    // calls each for poll and stat.
    double n = static_cast<double>(state.iterations()) * kRounds;
    state.counters["poll_us"] = poll / n * 1e6;
    state.counters["stat_us"] = bare / n * 1e6;
    state.counters["ratio"] = poll / bare;  // must stay at or below 2
}
BENCHMARK(BM_UnchangedPollVersusStat)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadVersionTwoNearBound(benchmark::State& state) {
    std::string text = projection_near_bound();
    BenchFile file(text);
    std::size_t humans = 0;
    for (auto _ : state) {
        // Each iteration reads and checks the whole file from disk; a failed load stops the
        // benchmark with the loader's own message.
        auto loaded = load_identity_directory(file.path, kNow);
        if (!loaded) {
            state.SkipWithError(loaded.error().c_str());
            return;
        }
        humans = loaded->size();
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["humans"] = static_cast<double>(humans);  // mean time must stay under 16 ms
}
BENCHMARK(BM_LoadVersionTwoNearBound)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
