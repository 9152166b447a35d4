// Starts and stops the stand-in share service for one test: its own folder
// under the system temporary folder with the workspace "root", the
// "received" folder and the socket. The service dies with the test process
// and is stopped by the destructor, also when the test failed. Needs
// files_use_share_service(target).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef FILES_SHARE_SERVICE_BIN
#error "link the test with files_use_share_service(target)"
#endif

namespace files_test {

class ShareService {
public:
    ShareService() {
        std::string pattern = (std::filesystem::temp_directory_path() / "files-share-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        std::filesystem::create_directory(root());
    }
    ~ShareService() {
        stop();
        if (received_fd_ >= 0) ::close(received_fd_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    ShareService(const ShareService&) = delete;
    ShareService& operator=(const ShareService&) = delete;

    std::string root(const std::string& rel = "") const { return rel.empty() ? dir_ + "/root" : dir_ + "/root/" + rel; }
    std::string received() const { return dir_ + "/received"; }
    std::string socket() const { return dir_ + "/share.sock"; }
    // Where `start(false, {"--received-socket", received_socket()})` serves
    // the received-file service, as a desktop session runs it.
    std::string received_socket() const { return dir_ + "/received.sock"; }
    // Our end of the received-file service, once started with it.
    int received_fd() const { return received_fd_; }
    pid_t pid() const { return pid_; }

    // A file in the workspace with the record id `record`.
    void put(const std::string& rel, const std::string& bytes, const std::array<std::uint8_t, 16>& record) const {
        std::filesystem::create_directories(std::filesystem::path(root(rel)).parent_path());
        std::ofstream(root(rel), std::ios::binary) << bytes;
        ::lsetxattr(root(rel).c_str(), "user.vesk.record-id", record.data(), record.size(), 0);
    }

    // Starts the service and waits for its "ready"; with `received`, it
    // also serves the received-file service on a socket pair whose other
    // end is received_fd().
    // `extra` goes at the end of the service's command line.
    std::expected<void, std::string> start(bool received = false, const std::vector<std::string>& extra = {}) {
        if (dir_.empty()) return std::unexpected("no temporary folder");
        int out[2], pair[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
        if (received && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return std::unexpected(std::strerror(errno));
        std::vector<std::string> args = {FILES_SHARE_SERVICE_BIN, "--root", root(), "--socket", socket(),
                                         "--received", this->received()};
        if (received) args.insert(args.end(), {"--received-fd", std::to_string(pair[1])});
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string err = dir_ + "/stderr.log";
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            if (received) ::fcntl(pair[1], F_SETFD, 0);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out[1], 1);
            if (e >= 0) ::dup2(e, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (received) {
            ::close(pair[1]);
            received_fd_ = pair[0];
        }
        out_ = out[0];
        if (pid_ < 0) return std::unexpected(std::strerror(errno));
        if (ready()) return {};
        stop();
        std::ifstream in(err);
        std::ostringstream text;
        text << in.rdbuf();
        return std::unexpected("the share service did not get ready: " + text.str());
    }

    // Requests wait unread until resume().
    void stall() const { signal(SIGUSR1); }
    void resume() const { signal(SIGUSR2); }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
                if (std::chrono::steady_clock::now() > end) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            pid_ = -1;
        }
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

private:
    void signal(int s) const {
        if (pid_ > 0) ::kill(pid_, s);
        // The service reads its signals between polls; give it that turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    bool ready() {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(out_, &c, 1) != 1) return false;
            if (c == '\n') return line == "ready";
            line.push_back(c);
        }
        return false;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int out_ = -1;
    int received_fd_ = -1;
};

}  // namespace files_test
