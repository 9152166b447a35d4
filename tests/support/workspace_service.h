// Starts and stops the stand-in workspace service for one test: its own
// folder under the system temporary folder with "backing", "replicas",
// "mount", the seed and the journal. The service is unmounted lazily when the
// fixture goes away (also when the test failed), and dies with the test
// process; a mount that an earlier, killed run left behind is removed when
// the next fixture is made. Needs files_use_workspace_service(target).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#ifndef FILES_WORKSPACE_SERVICE_BIN
#error "link the test with files_use_workspace_service(target)"
#endif

namespace files_test {

inline constexpr const char* kWorkspaceServiceType = "fuse.vesk-workspace-service";
inline constexpr const char* kWorkspaceServicePrefix = "files-wsvc-";

// Mount points of the stand-in (from /proc/self/mountinfo).
inline std::vector<std::string> workspace_service_mounts() {
    std::vector<std::string> out;
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream left(line.substr(0, dash)), right(line.substr(dash + 3));
        std::string id, parent, dev, root, point, type;
        left >> id >> parent >> dev >> root >> point;
        right >> type;
        if (type == kWorkspaceServiceType) out.push_back(point);
    }
    return out;
}

inline bool is_mounted(const std::string& path) {
    for (const auto& p : workspace_service_mounts())
        if (p == path) return true;
    return false;
}

// Lazily unmounts and removes fixture folders whose service is gone (the
// kernel then answers ENOTCONN); live mounts of parallel tests stay.
inline void sweep_stale_workspace_mounts() {
    const std::string tmp = std::filesystem::temp_directory_path().string() + "/" + kWorkspaceServicePrefix;
    for (const auto& point : workspace_service_mounts()) {
        if (!point.starts_with(tmp)) continue;
        struct stat st {};
        if (::stat(point.c_str(), &st) == 0 || errno != ENOTCONN) continue;
        ::umount2(point.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(point).parent_path(), ec);
    }
}

class WorkspaceService {
public:
    WorkspaceService() {
        sweep_stale_workspace_mounts();
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(kWorkspaceServicePrefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) return;
        // The mount table names resolved paths.
        root_ = std::filesystem::canonical(pattern).string();
        for (const char* dir : {"backing", "replicas", "mount"})
            std::filesystem::create_directory(root_ + "/" + dir);
    }
    ~WorkspaceService() {
        stop();
        if (root_.empty() || is_mounted(mount())) return;  // never delete through a mount
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    WorkspaceService(const WorkspaceService&) = delete;
    WorkspaceService& operator=(const WorkspaceService&) = delete;

    std::string backing(const std::string& rel = "") const { return join("backing", rel); }
    std::string mount(const std::string& rel = "") const { return join("mount", rel); }
    std::string replicas() const { return root_ + "/replicas"; }
    std::string journal_path() const { return root_ + "/journal.jsonl"; }
    pid_t pid() const { return pid_; }

    // Writes a file into the backing folder (before start), making parents.
    void put(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(backing(rel)).parent_path());
        std::ofstream(backing(rel), std::ios::binary) << bytes;
    }

    // Starts the service and waits for its "ready". A failure gives the
    // service's own error output.
    std::expected<void, std::string> start(const std::string& seed_json, unsigned step_ms = 0) {
        if (root_.empty()) return std::unexpected("no temporary folder");
        std::ofstream(root_ + "/seed.json") << seed_json;
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
        const std::string step = std::to_string(step_ms), err = root_ + "/stderr.log";
        const std::string args[] = {FILES_WORKSPACE_SERVICE_BIN, "--backing", backing(), "--replicas",
                                    replicas(), "--seed", root_ + "/seed.json", "--step-ms", step,
                                    "--journal", journal_path(), mount()};
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Dies with the test, so that it unmounts even after a crash.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out[1], 1);
            if (e >= 0) ::dup2(e, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        if (pid_ < 0) return std::unexpected(std::strerror(errno));
        auto line = next_line();
        if (line && *line == "ready") return {};
        stop();
        std::ifstream in(err);
        std::ostringstream text;
        text << in.rdbuf();
        return std::unexpected("the workspace service did not get ready: " +
                               (line ? *line + " " : std::string()) + text.str());
    }

    // One step of the service's transfers (it runs with --step-ms 0).
    std::expected<void, std::string> step() {
        if (pid_ <= 0) return std::unexpected("not running");
        ::kill(pid_, SIGUSR1);
        auto line = next_line();
        if (!line) return std::unexpected(line.error());
        if (!line->starts_with("step ")) return std::unexpected("unexpected output: " + *line);
        return {};
    }

    // Lets every attribute access held by a "hold" fault go on.
    void release_holds() const {
        if (pid_ > 0) ::kill(pid_, SIGUSR2);
    }

    std::vector<nlohmann::json> journal() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(journal_path());
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    // Ends the service and lazily unmounts; harmless when not running.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!wait_exit(std::chrono::seconds(10))) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        if (!root_.empty() && is_mounted(mount())) ::umount2(mount().c_str(), MNT_DETACH);
    }

private:
    std::string join(const char* dir, const std::string& rel) const {
        return rel.empty() ? root_ + "/" + dir : root_ + "/" + dir + "/" + rel;
    }

    bool wait_exit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            ::usleep(10000);
        }
        return false;
    }

    // The service's next output line; a long limit only guards against a hang.
    std::expected<std::string, std::string> next_line() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::unexpected("no answer from the workspace service");
            pollfd p{out_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) return std::unexpected(std::strerror(errno));
            if (ready <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n == 0) return std::unexpected("the workspace service ended");
            if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::string root_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace files_test
