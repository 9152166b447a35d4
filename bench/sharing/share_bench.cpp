// Sharing against the stand-in share service:
// - one request's round trip on the share socket (goal: under 5 ms);
// - the item menu of a file shared with 16 people, each offered all their
//   share choices and a revocation (goal: under 4 ms to build and lay out);
// - the program's first idle frame when it starts on a received link from
//   its standard input, against a plain start in the same run (goal: at
//   most 1.1 times as long).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files_app/explorer_widget.h"
#include "sharing/service_channel.h"
#include "support/identity_mint.h"
#include "support/share_service.h"

namespace {

namespace sh = file_explorer::sharing;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::uint8_t, 16> kRecord = {7, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16};
constexpr int kPeople = 16;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

std::uint64_t in_an_hour_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()) +
           3'600'000;
}

// The service publishes every grant of a file in one extended attribute,
// which ext4 refuses past about 4 KiB (16 grants, or a few hundred links);
// tmpfs holds it, so the service's folder goes there when it can.
void prefer_tmpfs() {
    if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
}

// A one-use link to the file with the record `record`, as the service makes it.
std::optional<std::string> make_link(const std::string& socket, const std::array<std::uint8_t, 16>& record = kRecord) {
    auto answer = sh::run_share_request(socket, sh::CreateLink{record, sh::Permission::View, in_an_hour_ms(), 1});
    if (!answer || !std::holds_alternative<sh::ShareLink>(*answer)) return std::nullopt;
    return std::get<sh::ShareLink>(*answer).text;
}

// Each link is a grant the file's attribute keeps, so the links are spread
// over a few files to stay within one attribute's 64 KiB.
void BM_ShareRoundTrip(benchmark::State& state) {
    prefer_tmpfs();
    files_test::ShareService service;
    std::vector<std::array<std::uint8_t, 16>> records(16, kRecord);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i][15] = static_cast<std::uint8_t>(100 + i);
        service.put("plan-" + std::to_string(i) + ".txt", "plan", records[i]);
    }
    if (auto started = service.start(); !started) {
        state.SkipWithError(started.error().c_str());
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto& record = records[times.size() % records.size()];
        const auto start = Clock::now();
        const auto link = make_link(service.socket(), record);
        times.push_back(seconds_since(start));
        if (!link) {
            state.SkipWithError("the service made no link");
            return;
        }
    }
    state.counters["median_ms"] = percentile(times, 0.5) * 1e3;
    state.counters["p99_ms"] = percentile(times, 0.99) * 1e3;  // goal: under 5
}
BENCHMARK(BM_ShareRoundTrip)->Iterations(300)->Unit(benchmark::kMillisecond);

// Sixteen people with a device each; the file is shared with every one.
void BM_ItemMenuSixteenPeople(benchmark::State& state) {
    prefer_tmpfs();
    files_test::ShareService service;
    service.put("plan.txt", "plan", kRecord);
    if (auto started = service.start(); !started) {
        state.SkipWithError(started.error().c_str());
        return;
    }
    std::vector<files_test::MintHuman> humans;
    for (int i = 1; i <= kPeople; ++i)
        humans.push_back({static_cast<std::uint8_t>(i), "Person " + std::to_string(i),
                          {{static_cast<std::uint8_t>(100 + i), "Laptop", std::nullopt}}});
    const std::string identities = service.root() + "/../identities.json";
    files_test::write_minted_projection(identities, humans);
    for (int i = 1; i <= kPeople; ++i) {
        sh::ShareWithPerson share{kRecord, files_test::identity_pair(static_cast<std::uint8_t>(i)).public_key,
                                  {files_test::identity_pair(static_cast<std::uint8_t>(100 + i)).public_key},
                                  sh::Permission::View, std::nullopt};
        auto answer = sh::run_share_request(service.socket(), share);
        if (!answer || !std::holds_alternative<sh::Shared>(*answer)) {
            state.SkipWithError("the service did not share");
            return;
        }
    }
    ::setenv("VESK_TRUSTED_IDENTITIES", identities.c_str(), 1);
    file_explorer::files_app::ExplorerConfig config;
    config.home = service.root() + "/..";
    config.config_dir = service.root() + "/../config";
    config.fixed_workspace_roots = std::vector<std::string>{service.root()};
    file_explorer::files_app::FileExplorerWidget root(config, service.root());
    ::unsetenv("VESK_TRUSTED_IDENTITIES");
    const auto window = vesk_ui::Rect::from_xywh(0, 0, 1280, 800);
    root.build_layout();
    root.apply_layout(window);
    root.selection().select_only(0);

    std::vector<double> times;
    std::size_t entries = 0;
    for (auto _ : state) {
        // Building the entries and laying the menu out for its first frame.
        const auto start = Clock::now();
        root.open_item_menu(400, 120);
        root.build_layout();
        root.apply_layout(window);
        times.push_back(seconds_since(start));
        entries = root.menu_context().share_entries.size() + root.menu_context().revoke_entries.size();
        root.close_menus();
    }
    // 16 people x 9, the link's 13, Sharing & Access, 16 revocations.
    if (entries != kPeople * 9 + 13 + 1 + kPeople) state.SkipWithError("the menu lacks sharing entries");
    state.counters["sharing_entries"] = static_cast<double>(entries);
    state.counters["median_ms"] = percentile(times, 0.5) * 1e3;
    state.counters["p99_ms"] = percentile(times, 0.99) * 1e3;  // goal: under 4
}
BENCHMARK(BM_ItemMenuSixteenPeople)->Iterations(200)->Unit(benchmark::kMillisecond);

// Starts `args` with `environment` and standard input from `input`, and
// waits until the door at `door` answers that the window is idle: its first
// frame is drawn and nothing is pending. The program is asked to quit.
std::optional<double> first_idle_frame(const std::vector<std::string>& args,
                                       const std::vector<std::string>& environment, const std::string& input,
                                       const std::string& door) {
    std::vector<char*> argv, envp;
    std::vector<std::string> a = args, e = environment;
    for (auto& s : a) argv.push_back(s.data());
    for (auto& s : e) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::unlink(door.c_str());
    const auto start = Clock::now();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int in = ::open(input.c_str(), O_RDONLY);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, door.c_str(), sizeof address.sun_path - 1);
    int fd = -1;
    while (seconds_since(start) < 30) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        ::close(fd);
        fd = -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::optional<double> took;
    if (fd >= 0) {
        const std::string idle = "{\"op\":\"wait_idle\",\"timeout_ms\":20000}\n";
        std::string reply;
        char c = 0;
        if (::write(fd, idle.data(), idle.size()) == static_cast<ssize_t>(idle.size()))
            while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
        if (reply.find("\"idle\"") != std::string::npos) took = seconds_since(start);
        const std::string quit = "{\"op\":\"quit\"}\n";
        if (::write(fd, quit.data(), quit.size()) < 0) ::kill(pid, SIGTERM);
        ::close(fd);
    }
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, nullptr, WNOHANG) != pid) {
        if (Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return took;
}

void BM_OpenShareStdinFirstFrame(benchmark::State& state) {
    prefer_tmpfs();
    files_test::ShareService service;
    service.put("plan.txt", "plan", kRecord);
    if (auto started = service.start(false, {"--received-socket", service.received_socket()}); !started) {
        state.SkipWithError(started.error().c_str());
        return;
    }
    const std::string home = service.root() + "/../home", door = service.root() + "/../door.sock",
                      link_file = service.root() + "/../link", empty = service.root() + "/../empty";
    std::filesystem::create_directories(home);
    std::ofstream{empty};
    const std::vector<std::string> environment = {
        "HOME=" + home, "VESK_UI_HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_DATA_HOME=" + home + "/.data", "XDG_STATE_HOME=" + home + "/.state",
        "VESK_WORKSPACE_ROOTS=" + service.root(), "VESK_UI_AUTOMATION=" + door, "QT_QPA_PLATFORM=offscreen",
        "LANG=en_US.UTF-8"};
    const std::vector<std::string> plain = {FILES_EXPLORER, service.root()};
    const std::vector<std::string> linked = {FILES_SHARE_SERVICE_BIN, "--connect", service.received_socket(),
                                             "--launch", FILES_EXPLORER, "--open-share-stdin"};
    std::vector<double> plain_times, linked_times;
    for (auto _ : state) {
        const auto link = make_link(service.socket());
        if (!link) {
            state.SkipWithError("the service made no link");
            return;
        }
        std::ofstream(link_file, std::ios::trunc) << *link << "\n";
        // Alternate which start goes first, so neither always meets a warm cache.
        const bool linked_first = plain_times.size() % 2 == 1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool use_link = (turn == 0) == linked_first;
            const auto took = first_idle_frame(use_link ? linked : plain, environment, use_link ? link_file : empty, door);
            if (!took) {
                state.SkipWithError(use_link ? "the linked start never went idle" : "the plain start never went idle");
                return;
            }
            (use_link ? linked_times : plain_times).push_back(*took);
        }
    }
    const double plain_median = percentile(plain_times, 0.5), linked_median = percentile(linked_times, 0.5);
    state.counters["plain_ms"] = plain_median * 1e3;
    state.counters["linked_ms"] = linked_median * 1e3;
    state.counters["linked_vs_plain"] = linked_median / plain_median;  // goal: at most 1.1
}
BENCHMARK(BM_OpenShareStdinFirstFrame)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
