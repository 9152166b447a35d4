// The copy and move engine against coreutils on the same data, in one run:
// a 1 GiB file and a tree of 20,000 small files copied with `cp -a`, and the
// tree moved to another file system (/tmp to /dev/shm) with `mv`.
//
// Each iteration times both tools, alternating which goes first, with the
// outputs flushed and removed outside the timed part and a pause for the
// storage to settle. The counter "speed_vs_coreutils" is the median
// coreutils time divided by the median engine time: 1.0 means as fast,
// above 1.0 faster. That median ratio is the figure to meet; "best_vs_best"
// (the fastest runs divided) and the spread of both tools (min, median, max,
// as counters and in the label) show how far single runs wander, since
// other work on a shared machine makes them vary by a factor of two.
// "engine_cpu_s" and "coreutils_cpu_s" are the median processor times of
// the timed parts, which tell more work apart from waiting for a processor.
//
// The 1 GiB copy also runs beside a steady background load that the
// benchmark starts and stops itself, the way a paste meets a busy desktop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fileops/remove_path.h"
#include "fileops/transfer.h"

extern char** environ;

namespace fileops = file_explorer::fileops;

namespace {

constexpr std::size_t kLargeFileBytes = std::size_t{1} << 30;
constexpr int kTreeFolders = 200;
constexpr int kFilesPerFolder = 100;

bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void write_bytes(const std::string& path, std::size_t size, std::mt19937_64& gen) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    std::vector<std::uint64_t> block(std::min<std::size_t>(size, std::size_t{4} << 20) / 8 + 1);
    for (std::size_t done = 0; done < size;) {
        for (auto& word : block) word = gen();
        std::size_t n = std::min(size - done, block.size() * 8);
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
        done += n;
    }
    close(fd);
}

// The test data, made once per process under /tmp and removed at exit.
struct Data {
    std::string root;
    std::string large_file;
    std::string tree;

    Data() {
        std::string pattern = "/tmp/files-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        std::mt19937_64 gen(42);
        large_file = root + "/large.bin";
        write_bytes(large_file, kLargeFileBytes, gen);
        tree = root + "/tree";
        mkdir(tree.c_str(), 0755);
        for (int f = 0; f < kTreeFolders; ++f) {
            std::string folder = tree + "/folder-" + std::to_string(f);
            mkdir(folder.c_str(), 0755);
            for (int i = 0; i < kFilesPerFolder; ++i)
                write_bytes(folder + "/file-" + std::to_string(i) + ".txt", 200 + (gen() % 8000), gen);
        }
        sync();
    }
    ~Data() { (void)fileops::remove_path(root); }
};

Data& data() {
    static Data instance;
    return instance;
}

std::string fresh_folder(const std::string& base) {
    std::string pattern = base + "/files-bench-out-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

double seconds(const std::function<bool()>& work) {
    auto start = std::chrono::steady_clock::now();
    if (!work()) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time used so far by this process (the engine) or by its reaped
// children (coreutils).
double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto to_seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return to_seconds(usage.ru_utime) + to_seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(const std::vector<double>& values) {
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Spread{*low, median(values), *high};
}

// Child processes that keep the machine busy the way other desktop work
// does: each alternates a stretch of arithmetic with writing a file, forcing
// it to the disk and reading it back. They die with the benchmark even when
// it aborts, and are killed and reaped when the load goes out of scope.
class BackgroundLoad {
public:
    BackgroundLoad(const std::string& folder, int workers) {
        for (int i = 0; i < workers; ++i) {
            std::string file = folder + "/load-" + std::to_string(i) + ".bin";
            pid_t parent = getpid();
            pid_t pid = fork();
            if (pid < 0) std::abort();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(0);
                work(file);
            }
            workers_.push_back(pid);
            files_.push_back(file);
        }
    }
    ~BackgroundLoad() {
        for (pid_t pid : workers_) kill(pid, SIGKILL);
        for (pid_t pid : workers_) waitpid(pid, nullptr, 0);
        for (const std::string& file : files_) unlink(file.c_str());
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    [[noreturn]] static void work(const std::string& file) {
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        constexpr int kBlocks = 32;
        std::vector<std::uint64_t> block(kBlock / 8);
        std::uint64_t state = 88172645463325252ull;
        while (true) {
            for (int round = 0; round < 20'000'000; ++round) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
            }
            std::fill(block.begin(), block.end(), state);
            int fd = open(file.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) _exit(1);
            for (int i = 0; i < kBlocks; ++i)
                if (write(fd, block.data(), kBlock) < 0) _exit(1);
            fdatasync(fd);
            for (off_t offset = 0; pread(fd, block.data(), kBlock, offset) > 0;) offset += kBlock;
            close(fd);
        }
    }

    std::vector<pid_t> workers_;
    std::vector<std::string> files_;
};

// Times the engine and coreutils on the same job, `prepare` making fresh
// inputs (untimed) for each.
void compare(benchmark::State& state, const std::function<std::string()>& prepare,
             const std::function<bool(const std::string&, const std::string&)>& engine,
             const std::function<bool(const std::string&, const std::string&)>& coreutils, const std::string& out_base,
             const std::function<void(const std::string&)>& discard_input = [](const std::string&) {}) {
    std::vector<double> engine_times;
    std::vector<double> coreutils_times;
    std::vector<double> engine_cpu;
    std::vector<double> coreutils_cpu;
    bool engine_first = true;
    for (auto _ : state) {
        double times[2] = {0, 0};
        double cpu[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            bool engine_turn = (turn == 0) == engine_first;
            std::string input = prepare();
            std::string out = fresh_folder(out_base);
            sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            int who = engine_turn ? RUSAGE_SELF : RUSAGE_CHILDREN;
            double cpu_before = cpu_seconds(who);
            times[engine_turn ? 0 : 1] = seconds([&] { return engine_turn ? engine(input, out) : coreutils(input, out); });
            cpu[engine_turn ? 0 : 1] = cpu_seconds(who) - cpu_before;
            sync();
            (void)fileops::remove_path(out);
            discard_input(input);
            sync();
        }
        engine_first = !engine_first;
        state.SetIterationTime(times[0]);
        engine_times.push_back(times[0]);
        coreutils_times.push_back(times[1]);
        engine_cpu.push_back(cpu[0]);
        coreutils_cpu.push_back(cpu[1]);
    }
    Spread engine_spread = spread(engine_times);
    Spread coreutils_spread = spread(coreutils_times);
    state.counters["engine_s"] = engine_spread.median;
    state.counters["engine_min_s"] = engine_spread.min;
    state.counters["engine_max_s"] = engine_spread.max;
    state.counters["coreutils_s"] = coreutils_spread.median;
    state.counters["coreutils_min_s"] = coreutils_spread.min;
    state.counters["coreutils_max_s"] = coreutils_spread.max;
    // An elapsed time well above the processor time means the tool waited
    // for a processor rather than did more work.
    state.counters["engine_cpu_s"] = median(engine_cpu);
    state.counters["coreutils_cpu_s"] = median(coreutils_cpu);
    state.counters["speed_vs_coreutils"] = coreutils_spread.median / engine_spread.median;
    state.counters["best_vs_best"] = coreutils_spread.min / engine_spread.min;
    char label[160];
    std::snprintf(label, sizeof label,
                  "goal: median ratio speed_vs_coreutils; s min/median/max engine %.3f/%.3f/%.3f coreutils "
                  "%.3f/%.3f/%.3f",
                  engine_spread.min, engine_spread.median, engine_spread.max, coreutils_spread.min,
                  coreutils_spread.median, coreutils_spread.max);
    state.SetLabel(label);
}

bool engine_copy(const std::string& input, const std::string& out) {
    return fileops::transfer_entry(input, out, fileops::TransferMode::copy).has_value();
}
bool engine_move(const std::string& input, const std::string& out) {
    return fileops::transfer_entry(input, out, fileops::TransferMode::move).has_value();
}
bool cp_a(const std::string& input, const std::string& out) { return run({"cp", "-a", input, out + "/"}); }
bool mv(const std::string& input, const std::string& out) { return run({"mv", input, out + "/"}); }

void BM_CopyLargeFile(benchmark::State& state) {
    compare(state, [] { return data().large_file; }, engine_copy, cp_a, data().root);
}

// Two workers keep both cores of a small desktop partly busy with
// computation and disk traffic for the whole comparison.
void BM_CopyLargeFileUnderLoad(benchmark::State& state) {
    BackgroundLoad load(data().root, 2);
    compare(state, [] { return data().large_file; }, engine_copy, cp_a, data().root);
}

void BM_CopyTree(benchmark::State& state) {
    compare(state, [] { return data().tree; }, engine_copy, cp_a, data().root);
}

// Each move gets its own copy of the tree on /tmp and moves it to /dev/shm.
void BM_MoveTreeAcrossFileSystems(benchmark::State& state) {
    auto prepare = [] {
        std::string staging = fresh_folder(data().root);
        if (!run({"cp", "-a", data().tree, staging + "/"})) std::abort();
        return staging + "/tree";
    };
    auto discard = [](const std::string& input) { (void)fileops::remove_path(input.substr(0, input.rfind('/'))); };
    compare(state, prepare, engine_move, mv, "/dev/shm", discard);
}

}  // namespace

BENCHMARK(BM_CopyLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_CopyLargeFileUnderLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_CopyTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_MoveTreeAcrossFileSystems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();
