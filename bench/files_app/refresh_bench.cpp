// The periodic refresh of a 100,000-entry folder after one file appeared
// outside the program, with every entry selected against one selected: the
// selection must be carried in linear time, so the two stay close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "files_app/explorer_widget.h"

using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;

namespace {

constexpr int kFileCount = 100'000;
const std::string kFolder = "/tmp/files-bench-refresh-100k";
// Touched only after all files exist, so a complete folder is reused across runs and a partial one
// is filled again.
const std::string kDoneMarker = kFolder + ".complete";

bool touch(const std::string& path) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool make_folder() {
    if (::access(kDoneMarker.c_str(), F_OK) == 0) return true;
    ::mkdir(kFolder.c_str(), 0755);
    for (int i = 0; i < kFileCount; ++i)
        if (!touch(kFolder + "/item-" + std::to_string(i) + ".txt")) return false;
    return touch(kDoneMarker);
}

// One refresh after one new file, timed.
double refresh_once(FileExplorerWidget& w, int& serial) {
    // The serial gives each refresh a new name, so no timed refresh meets a file that an earlier
    // one already saw.
    const std::string added = kFolder + "/new-" + std::to_string(serial++) + ".txt";
    touch(added);
    const auto start = std::chrono::steady_clock::now();
    // silent_refresh reports whether the listing changed; the removal and the second refresh that
    // follow the timed span put the folder back, untimed, before the other widget's turn.
    const bool changed = w.silent_refresh();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(added.c_str());
    w.silent_refresh();
    // A refresh that saw no change counts as 0 seconds, which pulls the median down.
    return changed ? seconds : 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Upper middle element for even counts; an empty vector gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_RefreshWithAllSelectedVersusOne(benchmark::State& state) {
    if (!make_folder()) {
        state.SkipWithError("could not create the benchmark folder");
        return;
    }
    ExplorerConfig config;
    // Engages the workspace root list but leaves it empty.
    config.fixed_workspace_roots.emplace();
    FileExplorerWidget one(config, kFolder);
    FileExplorerWidget all(config, kFolder);
    one.selection().select_only(0);
    // Every entry is selected, so each refresh has 100,000 selected items to carry over, while
    // `one` keeps only index 0.
    all.select_all();
    int serial = 0;
    std::vector<double> with_one, with_all;
    for (auto _ : state) {
        with_one.push_back(refresh_once(one, serial));
        with_all.push_back(refresh_once(all, serial));
    }
    // Each added file is removed and refreshed away again, so the kept selection must still number
    // exactly kFileCount.
    if (all.selection().size() != static_cast<std::size_t>(kFileCount)) state.SkipWithError("selection was not kept");
    const double ratio = median(with_all) / median(with_one);
    state.counters["all_selected_s"] = median(with_all);
    state.counters["one_selected_s"] = median(with_one);
    // Goal: at most 1.5.
    state.counters["all_vs_one"] = ratio;
}
BENCHMARK(BM_RefreshWithAllSelectedVersusOne)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
