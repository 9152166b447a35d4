// Loading 100,000 files of a workspace folder: without attributes against the
// same folder outside any workspace root, and with four collaborative
// attributes per file against a plain loop making the same system calls.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "model/collab_decode.h"
#include "model/load.h"

using namespace file_explorer::model;

namespace {

constexpr int kFileCount = 100'000;
// On the disk: ext4 keeps 600-byte attributes, tmpfs would measure memory.
const std::string kPlainFolder = "/tmp/files-bench-100k-workspace";
const std::string kCollabFolder = "/tmp/files-bench-100k-collab";

std::string file_name(int i) {
    static const char* const kSuffixes[] = {".md", ".pdf", ".ods", ".png", ".txt"};
    return fmt::format("item {:06}{}", i * 7919 % kFileCount, kSuffixes[i % 5]);
}

// An availability record of exactly 600 bytes, as the service writes one.
std::string availability_record(int i) {
    std::string json = fmt::format(
        R"({{"schema_version":1,"record_id":"{:08x}-0000-4000-8000-{:012x}","current_version":"VERSION",)"
        R"("residency":{{"state":"resident","bytes":{}}},"transfer":{{"phase":"idle","progress":null,)"
        R"("last_error":null,"last_error_at_ms":null,"error_truncated":false}},"policy":"automatic",)"
        R"("policy_inherited":false,"replicas":{{"state":"known","reachable":3,"durable":2}},)"
        R"("freshness":{{"metadata_observed_at_ms":1773655200000,"local_verified_at_ms":1773655100000,)"
        R"("replicas_observed_at_ms":1773655000000}}}})",
        i, i, 4096 + i);
    const std::size_t placeholder = json.find("VERSION");
    std::string version = fmt::format("{:08x}-1111-4111-8111-", i);
    version.resize(600 - (json.size() - 7), '0');
    return json.replace(placeholder, 7, version);
}

bool set(const std::string& path, const char* name, const std::string& value) {
    return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

bool make_folder(const std::string& folder, bool with_attributes) {
    const std::string sample = availability_record(kFileCount - 1);
    if (sample.size() != 600 || !decode_availability(sample)) return false;
    const std::string done = folder + ".complete";
    if (access(done.c_str(), F_OK) == 0) return true;
    mkdir(folder.c_str(), 0755);
    for (int i = 0; i < kFileCount; ++i) {
        const std::string path = folder + "/" + file_name(i);
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) return false;
        close(fd);
        if (!with_attributes) continue;
        std::string hash(32, char(i)), record(16, char(i >> 8));
        if (!set(path, "user.vesk.sync", "local") || !set(path, "user.vesk.content-hash", hash) ||
            !set(path, "user.vesk.record-id", record) || !set(path, "user.vesk.availability", availability_record(i)))
            return false;
    }
    int fd = open(done.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `ours` and `theirs` alternately, so both meet the same caches, and
// reports their times and ratio.
void compare(benchmark::State& state, const std::function<std::size_t()>& ours,
             const std::function<std::size_t()>& theirs) {
    double ours_total = 0, theirs_total = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        count = ours();
        double elapsed = seconds_since(start);
        ours_total += elapsed;
        state.SetIterationTime(elapsed);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(theirs());
        theirs_total += seconds_since(start);
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(count);
    state.counters["ours_ms"] = ours_total / n * 1e3;
    state.counters["base_ms"] = theirs_total / n * 1e3;
    state.counters["ratio"] = ours_total / theirs_total;
}

std::size_t load(const std::string& folder, std::vector<std::string> roots) {
    LoadOptions options;
    options.workspace_roots = std::move(roots);
    LoadOutcome outcome = load_location(folder, options);
    benchmark::DoNotOptimize(outcome);
    return outcome.entries.size();
}

// A workspace folder whose items carry no attributes costs one attribute
// listing per item more than a plain folder.
void BM_WorkspaceFolderWithoutAttributes(benchmark::State& state) {
    if (!make_folder(kPlainFolder, false)) return state.SkipWithError("could not create the benchmark folder");
    compare(state, [] { return load(kPlainFolder, {kPlainFolder}); }, [] { return load(kPlainFolder, {}); });
    // goal: ratio at or below 1.6
}
BENCHMARK(BM_WorkspaceFolderWithoutAttributes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The system calls a reader cannot avoid: list the folder, the status and
// attribute names of each item, and each of the four values.
std::size_t plain_loop(const std::string& folder) {
    static const char* const kNames[] = {"user.vesk.sync", "user.vesk.content-hash", "user.vesk.record-id",
                                         "user.vesk.availability"};
    std::array<char, 4096> names;
    std::array<char, 2049> value;
    std::size_t count = 0, bytes = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    while (const dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.') continue;
        const std::string path = folder + "/" + item->d_name;
        struct stat st {};
        lstat(path.c_str(), &st);
        ssize_t listed = llistxattr(path.c_str(), names.data(), names.size());
        benchmark::DoNotOptimize(listed);
        for (const char* name : kNames) {
            ssize_t n = lgetxattr(path.c_str(), name, value.data(), value.size());
            if (n > 0) bytes += static_cast<std::size_t>(n);
        }
        ++count;
    }
    closedir(dir);
    benchmark::DoNotOptimize(bytes);
    return count;
}

void BM_CollaborativeFolderVersusSystemCalls(benchmark::State& state) {
    if (!make_folder(kCollabFolder, true)) return state.SkipWithError("could not create the benchmark folder");
    compare(state, [] { return load(kCollabFolder, {kCollabFolder}); }, [] { return plain_loop(kCollabFolder); });
    // goal: ratio at or below 1.5
}
BENCHMARK(BM_CollaborativeFolderVersusSystemCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
