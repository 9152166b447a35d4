// Move to Trash of 10,000 files and its undo, each against its floor in the
// same run: a loop of plain renames of the same items into a folder on the
// same file system and back. Trashing must also write one record per item,
// and undoing must delete it again, so neither can reach the floor; the
// counters show how far above it each command stays ("trash_vs_renames",
// "undo_vs_renames": command time over rename time, medians; the goal is at
// most 2). Run on a disk (/tmp) and on memory (/dev/shm): on a disk the
// kernel's deletion of the records alone can cost far more than renames.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileops/remove_path.h"
#include "fileops/trash_commands.h"

namespace fileops = file_explorer::fileops;

namespace {

constexpr int kItems = 10000;

std::string fresh_folder(const std::string& base) {
    std::string pattern = base + "/files-trash-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// A folder of `kItems` small files, and their paths.
std::vector<std::string> make_items(const std::string& folder) {
    std::vector<std::string> paths;
    paths.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        std::string path = folder + "/item-" + std::to_string(i) + ".txt";
        FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr) std::abort();
        std::fputs("x", file);
        std::fclose(file);
        paths.push_back(std::move(path));
    }
    return paths;
}

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void rename_all(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    for (std::size_t i = 0; i < from.size(); ++i)
        if (std::rename(from[i].c_str(), to[i].c_str()) != 0) std::abort();
}

void move_to_trash_and_undo(benchmark::State& state, const std::string& base) {
    std::vector<double> trash_times, undo_times, away_times, back_times;
    for (auto _ : state) {
        const std::string root = fresh_folder(base);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        const std::string items_folder = root + "/items";
        const std::string floor_folder = root + "/floor";
        mkdir(items_folder.c_str(), 0755);
        mkdir(floor_folder.c_str(), 0755);
        const std::vector<std::string> items = make_items(items_folder);
        std::vector<std::string> moved;
        moved.reserve(items.size());
        for (const std::string& item : items) moved.push_back(floor_folder + item.substr(item.rfind('/')));
        sync();

        away_times.push_back(seconds([&] { rename_all(items, moved); }));
        back_times.push_back(seconds([&] { rename_all(moved, items); }));

        std::optional<fileops::TrashUndoRecord> undo;
        trash_times.push_back(seconds([&] {
            if (!fileops::trash_selection(items, undo) || !undo || undo->paths.size() != items.size()) std::abort();
        }));
        undo_times.push_back(seconds([&] {
            fileops::TrashCommandResult result = fileops::undo_move_to_trash(undo);
            if (undo) std::abort();  // the undo did not restore everything
            benchmark::DoNotOptimize(result);
        }));
        state.SetIterationTime(trash_times.back() + undo_times.back());
        (void)fileops::remove_path(root);
    }
    state.counters["trash_s"] = median(trash_times);
    state.counters["undo_s"] = median(undo_times);
    state.counters["renames_away_s"] = median(away_times);
    state.counters["renames_back_s"] = median(back_times);
    state.counters["trash_vs_renames"] = median(trash_times) / median(away_times);
    state.counters["undo_vs_renames"] = median(undo_times) / median(back_times);
}

void BM_MoveToTrashAndUndoOnDisk(benchmark::State& state) { move_to_trash_and_undo(state, "/tmp"); }
void BM_MoveToTrashAndUndoInMemory(benchmark::State& state) { move_to_trash_and_undo(state, "/dev/shm"); }

}  // namespace

BENCHMARK(BM_MoveToTrashAndUndoOnDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveToTrashAndUndoInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
