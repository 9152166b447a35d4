/*
 * Starts the program binary FILES_PROGRAM as a child process in two ways. run_program lets it run
 * to its end and collects its standard output and error through pipes. AutomatedProgram keeps it
 * running and exchanges newline-ended JSON lines over a Unix socket whose path goes to the child
 * in VESK_UI_AUTOMATION. Both go through spawn, which passes the test's own environment plus
 * overrides. TempFolder, workspace_env, find_node and menu_labels help tests sandbox a run and
 * search the accessibility tree the program returns.
 */
#include "program_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// Copies the test's environment into a sorted map, where a later duplicate key wins and an entry
// without '=' is dropped. It then forces an offscreen Qt platform and turns off ASan leak reports,
// and lets `extra` override everything, including those two.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    all["QT_QPA_PLATFORM"] = "offscreen";
    all["ASAN_OPTIONS"] = "detect_leaks=0";
    for (const auto& [k, v] : extra) all[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}

// The pointers point into the strings of `v`, so `v` must outlive the result and stay unchanged.
// The final nullptr ends the list, as execve requires.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Where the child's standard output and error go; -1 means /dev/null.
struct Stdio {
    int out = -1;
    int err = -1;
};

// Starts the program with stdin from /dev/null. The child is killed when
// the test process dies (an aborted test), so no window is left running.
pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, Stdio stdio) {
    // argv[0] is the program's own path, followed by the caller's arguments.
    std::vector<std::string> argv = {FILES_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // Everything execve needs is built before fork, so the child only changes descriptors and
    // execs.
    auto envs = environment_with(env);
    auto cargv = c_strings(argv);
    auto cenv = c_strings(envs);
    // The parent's pid is taken before fork so the child can tell whether its parent died before
    // the death signal was set up.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent returns here with the child's pid, or with -1 when fork failed.
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent is already gone, PR_SET_PDEATHSIG would never fire, so the child quits at once
    // with 127.
    if (::getppid() != parent) ::_exit(127);
    // One read-write /dev/null descriptor serves as stdin and as the default sink for stdout and
    // stderr.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(stdio.out >= 0 ? stdio.out : null, 1);
    // E2E_CHILD_STDERR=1 keeps the program's complaints on the test's stderr.
    if (stdio.err >= 0 || !std::getenv("E2E_CHILD_STDERR")) ::dup2(stdio.err >= 0 ? stdio.err : null, 2);
    ::execve(FILES_PROGRAM, cargv.data(), cenv.data());
    ::_exit(127);
}

// Reads until end of file or a read error, so it returns only once every writer of the pipe has
// closed it.
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// On a pipe failure it returns a default RunResult with exit_code -1 and empty output.
RunResult run_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
    pid_t pid = spawn(args, env, Stdio{out_pipe[1], err_pipe[1]});
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The parent's write ends are already closed, so each drain ends when the child exits. Stderr
    // is read on its own thread because a child that fills one pipe while the parent blocks on the
    // other would stall both.
    RunResult result;
    std::thread err_reader([&] { result.err = drain(err_pipe[0]); });
    result.out = drain(out_pipe[0]);
    err_reader.join();
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    // exit_code stays -1 when spawn failed or the child died from a signal. A failed exec shows as
    // 127.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

AutomatedProgram::AutomatedProgram(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env) {
    // The pid and a per-process counter make each socket path unique across test processes and
    // across instances in one process.
    static std::atomic<int> counter{0};
    socket_path_ = "/tmp/files-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".sock";
    ::unlink(socket_path_.c_str());
    auto all_env = env;
    all_env["VESK_UI_AUTOMATION"] = socket_path_;
    // The child's stdout goes to /dev/null and its stderr to the test's own stderr.
    pid_ = spawn(args, all_env, Stdio{-1, 2});
    if (pid_ < 0) return;
    // Connecting fails until the program has bound its socket, so it retries every 50 ms for up to
    // 20 s. After a timeout fd_ stays -1 and connected() is false, but the child is left running
    // for the destructor to reap.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // At most sizeof sun_path - 1 bytes are copied into the zeroed address, so the path stays
        // terminated.
        std::strncpy(addr.sun_path, socket_path_.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            fd_ = fd;
            return;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Sends a quit line and then polls for up to 100 × 50 ms = 5 s for the child to exit. Only after
// that does it kill the child and wait for it.
AutomatedProgram::~AutomatedProgram() {
    if (fd_ >= 0) {
        const std::string quit = "{\"op\":\"quit\"}\n";
        // The program may have quit already; that is no reason to die of SIGPIPE.
        (void)!::send(fd_, quit.data(), quit.size(), MSG_NOSIGNAL);
        ::close(fd_);
    }
    if (pid_ > 0) {
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // If the loop already reaped the child, waitpid returns -1 rather than 0, so the kill is
        // skipped.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    ::unlink(socket_path_.c_str());
}

// Writes one JSON line and returns the first complete reply line. Bytes after that newline stay in
// buffer_ for the next call. Each read waits up to 20 s. Local failures come back as {"ok": false,
// "error": ...}, shaped like the program's own errors. Unparsable text comes back as a discarded
// JSON value instead of throwing.
nlohmann::json AutomatedProgram::request(const nlohmann::json& req) {
    if (fd_ < 0) return {{"ok", false}, {"error", "not connected"}};
    const std::string line = req.dump() + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return {{"ok", false}, {"error", "write failed"}};
    while (buffer_.find('\n') == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return {{"ok", false}, {"error", "timeout"}};
        char buf[65536];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return {{"ok", false}, {"error", "closed"}};
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
    auto nl = buffer_.find('\n');
    std::string reply = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    return nlohmann::json::parse(reply, nullptr, false);
}

// remove_all first clears a leftover folder from an earlier process that had the same pid.
// Filesystem errors throw from here.
TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path = (std::filesystem::temp_directory_path() /
            ("files-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
               .string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path); }

// Searches depth first in pre-order, parent before children. The pointer it returns points into
// `node`, so the tree must outlive it.
const nlohmann::json* find_node(const nlohmann::json& node,
                               const std::function<bool(const nlohmann::json&)>& match) {
    if (match(node)) return &node;
    if (node.contains("children"))
        for (const nlohmann::json& child : node["children"])
            if (const nlohmann::json* found = find_node(child, match)) return found;
    return nullptr;
}

// Uses the first node with role "menu". An item with no label contributes an empty string.
std::vector<std::string> menu_labels(const nlohmann::json& tree) {
    std::vector<std::string> labels;
    const nlohmann::json* menu = find_node(tree, [](const nlohmann::json& n) { return n.value("role", "") == "menu"; });
    if (!menu) return labels;
    for (const nlohmann::json& item : menu->value("children", nlohmann::json::array()))
        labels.push_back(item.value("label", ""));
    return labels;
}

// LC_ALL and LANGUAGE replace whatever the test process had, so only the given LANG applies.
std::map<std::string, std::string> workspace_env(const TempFolder& sandbox, const std::string& root) {
    return {{"HOME", sandbox.path},
            {"VESK_UI_HOME", sandbox.path},
            {"XDG_CONFIG_HOME", sandbox.path + "/.config"},
            {"XDG_STATE_HOME", sandbox.path + "/.state"},
            {"XDG_DATA_HOME", sandbox.path + "/.data"},
            {"VESK_WORKSPACE_ROOTS", root},
            {"LANG", "en_US.UTF-8"},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

}  // namespace e2e
