// vesk-share-service: the stand-in for the platform's share and
// received-file services on one workspace folder.
//
//   vesk-share-service --root DIR --socket PATH --received DIR
//                      [--received-fd N] [--received-socket PATH]
//                      [--fd-name NAME] [--stdin FILE] [--launch PROGRAM ARGS...]
//
// Names the socket in the root's "user.vesk.share-control", listens there
// and prints "ready". The received-file service runs on descriptor N, on
// every connection to the received-file socket, and, with --launch, on a
// socket pair whose other end PROGRAM gets as descriptor 3, handed over the
// socket-activation way under NAME (default "vesk-fs"), with FILE as its
// standard input; the service then ends with the program and gives its
// exit status.
//
//   vesk-share-service --connect PATH [--fd-name NAME] [--stdin FILE] --launch PROGRAM ARGS...
//
// Connects to a running service's received-file socket and becomes PROGRAM
// with that connection handed over the same way.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "share_service/server.h"

namespace {

struct Options {
    std::string root, socket, received, received_socket, connect, fd_name = "vesk-fs", stdin_file;
    int received_fd = -1;
    std::vector<std::string> launch;
};

int usage(const char* why) {
    std::fprintf(stderr, "vesk-share-service: %s\n", why);
    return 2;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--launch") {
            o.launch.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--root") o.root = value;
        else if (arg == "--socket") o.socket = value;
        else if (arg == "--received") o.received = value;
        else if (arg == "--fd-name") o.fd_name = value;
        else if (arg == "--received-socket") o.received_socket = value;
        else if (arg == "--connect") o.connect = value;
        else if (arg == "--stdin") o.stdin_file = value;
        else if (arg == "--received-fd") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), o.received_fd);
            if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
        }
        else return std::nullopt;
    }
    if (!o.connect.empty()) return o.launch.empty() ? std::nullopt : std::optional(o);
    if (o.root.empty() || o.socket.empty() || o.received.empty()) return std::nullopt;
    return o;
}

std::optional<sockaddr_un> address(const std::string& path) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return std::nullopt;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

int listen_at(const std::string& path) {
    auto addr = address(path);
    if (!addr) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&*addr), sizeof *addr) != 0 || ::listen(fd, 64) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Becomes the program with `handed` as descriptor 3, named the
// socket-activation way.
[[noreturn]] void exec_with_handover(const Options& o, int handed) {
    if (!o.stdin_file.empty()) {
        const int in = ::open(o.stdin_file.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) ::_exit(127);
    }
    if (handed == 3) ::fcntl(3, F_SETFD, 0);
    else if (::dup2(handed, 3) < 0) ::_exit(127);
    ::setenv("LISTEN_FDS", "1", 1);
    ::setenv("LISTEN_FDNAMES", o.fd_name.c_str(), 1);
    ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : o.launch) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::fprintf(stderr, "vesk-share-service: cannot start %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

// Starts the program with the signal mask it would have had; it ends with
// the service.
pid_t launch(const Options& o, int handed, const sigset_t& mask) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    exec_with_handover(o, handed);
}

int connect_and_launch(const Options& o) {
    const auto addr = address(o.connect);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!addr || fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0)
        return usage(std::strerror(errno));
    exec_with_handover(o, fd);
}

std::uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return usage("needs --root DIR --socket PATH --received DIR, or --connect PATH --launch PROGRAM");
    if (!options->connect.empty()) return connect_and_launch(*options);
    std::error_code ec;
    const std::string root = std::filesystem::absolute(options->root, ec).lexically_normal().string();
    const std::string received = std::filesystem::absolute(options->received, ec).lexically_normal().string();
    const std::string socket = std::filesystem::absolute(options->socket, ec).lexically_normal().string();

    sigset_t mask;
    sigemptyset(&mask);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGCHLD}) sigaddset(&mask, s);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    share_service::LoopSetup setup;
    setup.signal_fd = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    setup.listen_fd = listen_at(socket);
    if (setup.signal_fd < 0 || setup.listen_fd < 0) return usage(std::strerror(errno));
    if (::lsetxattr(root.c_str(), share_service::kShareControlAttribute, socket.data(), socket.size(), 0) != 0)
        return usage(std::strerror(errno));
    setup.received_fd = options->received_fd;
    if (!options->received_socket.empty()) {
        setup.received_listen_fd = listen_at(std::filesystem::absolute(options->received_socket, ec).string());
        if (setup.received_listen_fd < 0) return usage(std::strerror(errno));
    }
    if (!options->launch.empty()) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return usage(std::strerror(errno));
        setup.launched = launch(*options, pair[1], mask);
        ::close(pair[1]);
        setup.received_fd = pair[0];
        if (setup.launched < 0) return usage(std::strerror(errno));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    share_service::Workspace workspace(root, received, now_ms);
    const int status = share_service::serve(setup, workspace);
    if (setup.launched > 0) ::kill(setup.launched, SIGTERM);
    ::unlink(socket.c_str());
    if (!options->received_socket.empty()) ::unlink(options->received_socket.c_str());
    return status;
}
