// Two runtimes on this machine against the plain tools, in one run:
//   1 GiB file        nearby time vs `cat SRC > DST`          (goal: ratio >= 0.5)
//   20,000 small files nearby time vs `tar c | tar x`         (goal: ratio >= 0.3)
//   an offer reaching the receiver                            (goal: within one 2 s poll)
//   peak resident memory of each runtime while moving 1 GiB   (goal: under 64 MiB)
// The ratio is the tool's time divided by the runtime's. Pass --small to use
// 64 MiB and 2,000 files instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "support/nearby_runtime.h"

namespace {

using Clock = std::chrono::steady_clock;
using files_test::NearbyJson;
using files_test::NearbyRuntime;

// Wall time since `start` on the monotonic clock, in seconds.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A failing command is only reported. Its time is still returned and used in the ratio.
double timed_shell(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return seconds_since(start);
}

// VmHWM in the status file is the process's peak resident size, in KiB. The call returns -1 when
// the line is absent or the file cannot be read.
long peak_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// User and system time the process has spent so far.
double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Searching from the end finds the parenthesis that closes the command name, even if the name
    // itself holds a parenthesis.
    const auto close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return -1;
    // Skipping ") " leaves field 3 first, so the counter `i` matches the field numbers of the stat
    // file.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 14 and 15 are user and system time in clock ticks. Dividing by _SC_CLK_TCK turns them
    // into seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Result {
    double seconds = 0;
    double offer_seconds = 0;
};

// Sends path and accepts it; the time runs from the send to the completion
// seen by the receiver.
Result move(NearbyRuntime& sender, NearbyRuntime& receiver, const std::string& path) {
    Result result;
    const auto start = Clock::now();
    const NearbyJson sent = sender.call({{"kind", "send"}, {"path", path}, {"device", receiver.device_id()}});
    if (sent.value("reply", "") != "queued") std::fprintf(stderr, "the send was refused: %s\n", sent.dump().c_str());
    std::string id;
    // Polls the receiver every 5 ms for up to 60 s, taking the id of the last transfer whose
    // status is 1. `offer_seconds` therefore includes the send call and the polling granularity.
    while (id.empty() && seconds_since(start) < 60) {
        const NearbyJson shot = receiver.snapshot();
        for (const auto& t : shot["transfers"])
            if (t["status"] == 1) id = t["id"].get<std::string>();
        if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.offer_seconds = seconds_since(start);
    // Accepts into the first destination the receiver's snapshot lists.
    const std::string destination = receiver.snapshot()["destinations"][0]["id"];
    receiver.call({{"kind", "decide"}, {"transfer", id}, {"accept", destination}, {"remember", false}});
    // Blocks until that transfer's status reaches 4 or more. The total time thus spans send,
    // offer, decision and completion.
    receiver.wait_transfer([&](const NearbyJson& t) { return t["id"] == id && t["status"] >= 4; });
    result.seconds = seconds_since(start);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument is checked; anything else runs the full sizes.
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    // 64ull << 20 is 67,108,864 bytes and 1ull << 30 is 1,073,741,824. Both are whole multiples of
    // the 1 MiB block written below.
    const std::uint64_t big = small ? 64ull << 20 : 1ull << 30;
    const int files = small ? 2000 : 20000;

    files_test::TempDir scratch;
    const std::string root = scratch.path();
    const std::string projection = root + "/trusted-identities.json";
    // One identity owns both devices 11 and 12. The two runtimes share one projection file and one
    // announce directory.
    files_test::write_minted_projection(projection, {{1, "Ann", {{11, "Laptop", std::nullopt}, {12, "Desktop", std::nullopt}}}});
    NearbyRuntime laptop(11, projection, root + "/announce");
    NearbyRuntime desktop(12, projection, root + "/announce");
    // Waiting until the laptop sees the desktop keeps discovery out of the timed move.
    if (!laptop.start() || !desktop.start() || !laptop.wait_available(desktop.device_id())) {
        std::fprintf(stderr, "the runtimes did not start\n");
        return 1;
    }

    {
        // One 1 MiB block of pseudo-random bytes from a fixed seed is written repeatedly: 1,024
        // times for 1 GiB, 64 for --small. The content is therefore the same on every run.
        std::string block(1 << 20, '\0');
        std::mt19937 generator(1);
        for (auto& c : block) c = static_cast<char>(generator());
        std::ofstream out(root + "/big.bin", std::ios::binary);
        for (std::uint64_t written = 0; written < big; written += block.size()) out << block;
    }
    std::filesystem::create_directories(root + "/cat");
    // `sync -f` makes cat's figure include flushing the copy to disk. The time also covers
    // starting the shell.
    const double cat = timed_shell("cat " + root + "/big.bin > " + root + "/cat/big.bin && sync -f " + root + "/cat/big.bin");
    std::filesystem::remove_all(root + "/cat");
    // Processor time is sampled before the move, so the printed differences cover only the 1 GiB
    // move.
    const double sender_cpu = cpu_seconds(laptop.pid()), receiver_cpu = cpu_seconds(desktop.pid());
    const Result nearby = move(laptop, desktop, root + "/big.bin");
    // The ratio is cat's time over the runtime's. For example, cat 2.0 s and nearby 3.0 s give
    // 0.67, which meets 0.5. The label reads 1 GiB even under --small.
    std::printf("1 GiB file: cat %.2f s, nearby %.2f s, ratio %.2f (goal >= 0.5)\n", cat, nearby.seconds, cat / nearby.seconds);
    std::printf("processor time of the 1 GiB move: sender %.2f s, receiver %.2f s\n",
                cpu_seconds(laptop.pid()) - sender_cpu, cpu_seconds(desktop.pid()) - receiver_cpu);
    std::printf("offer reached the receiver after %.3f s (goal <= 2 s)\n", nearby.offer_seconds);
    // VmHWM is the peak since each process started, so it covers everything the runtime did so
    // far, not only this move.
    std::printf("peak resident: sender %ld KiB, receiver %ld KiB (goal < 65536 KiB)\n", peak_rss_kib(laptop.pid()),
                peak_rss_kib(desktop.pid()));
    std::filesystem::remove(root + "/big.bin");
    std::filesystem::remove(desktop.inbox() + "/big.bin");

    const std::string tree = root + "/tree";
    // Groups 200 files per subfolder: 20,000 files give d0 to d99. Each file holds 1024 copies of
    // the byte value of i, truncated to a char.
    for (int i = 0; i < files; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i / 200);
        if (i % 200 == 0) std::filesystem::create_directories(folder);
        std::ofstream(folder + "/f" + std::to_string(i), std::ios::binary) << std::string(1024, static_cast<char>(i));
    }
    std::filesystem::create_directories(root + "/untar");
    // The tar pipeline is also followed by `sync -f` on its destination, as cat was.
    const double tar = timed_shell("tar c -C " + tree + " . | tar x -C " + root + "/untar && sync -f " + root + "/untar");
    // The whole tree is sent as one transfer, so one offer and one decision cover all the files.
    const Result many = move(laptop, desktop, tree);
    std::printf("%d small files: tar %.2f s, nearby %.2f s, ratio %.2f (goal >= 0.3)\n", files, tar, many.seconds,
                tar / many.seconds);
    // Returns 0 whatever the results; the goals are only printed beside the measurements.
    return 0;
}
