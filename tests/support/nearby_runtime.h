// Starts and stops one vesk-nearby-runtime for a test: its own temporary
// HOME (with XDG_RUNTIME_DIR, configuration, state and a workspace root
// "Inbox" inside), sharing an announcement folder and a projection with the
// other runtimes of the test. The runtime dies with the test process and is
// stopped (then killed) when the fixture goes away, also when the test
// failed. Needs files_use_nearby_runtime(target).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/identity_mint.h"
#include "support/scratch.h"

#ifndef FILES_NEARBY_RUNTIME_BIN
#error "link the test with files_use_nearby_runtime(target)"
#endif

namespace files_test {

using NearbyJson = nlohmann::json;

// Written into the runtime's configuration by the NearbyRuntime constructor under the same names.
// Both timeouts are in milliseconds. A throttle of 0 is written as 0.
struct NearbyOptions {
    std::uint64_t throttle_bytes_per_second = 0;
    std::uint64_t stall_timeout_ms = 15000;
    std::uint64_t offer_timeout_ms = 120000;
    // The folders offered as destinations; none means the fixture's Inbox.
    std::vector<std::string> workspace_roots = {};
};

// A blocking client of a runtime's local socket.
class NearbyClient {
public:
    // Connects once, at construction. If that fails, fd_ stays -1, so connected() is false and
    // write_raw (and with it call) fails without touching a socket. The path is cut to fit
    // sun_path, and the zeroed address leaves its last byte as the terminating zero.
    explicit NearbyClient(const std::string& socket_path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        // Sets a ten-second receive timeout. A recv that waits longer returns an error, which
        // read_exactly treats like a closed connection, so a silent runtime cannot hang the test.
        timeval limit{10, 0};
        if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~NearbyClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    NearbyClient(const NearbyClient&) = delete;
    NearbyClient& operator=(const NearbyClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    // Succeeds only when a single send takes every byte; a short send counts as failure and is not
    // retried. MSG_NOSIGNAL makes writing to a closed peer return an error instead of raising
    // SIGPIPE in the test.
    bool write_raw(const std::string& bytes) const {
        return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Prefixes the body with its length as four bytes, most significant first. For example, a
    // 300-byte body gets the header 00 00 01 2C. Only the low 32 bits of the length are kept.
    bool write_frame(const std::string& body) const {
        std::string frame(4, '\0');
        for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((body.size() >> (24 - 8 * i)) & 0xFF);
        return write_raw(frame + body);
    }
    // The next reply body, or none when the runtime closed the connection.
    std::optional<std::string> read_frame() const {
        // Decodes the header in the same byte order that write_frame uses. A short header or short
        // body, whether from a close, an error or the receive timeout, yields none.
        std::string head = read_exactly(4);
        if (head.size() != 4) return std::nullopt;
        std::size_t size = 0;
        for (char c : head) size = size << 8 | static_cast<unsigned char>(c);
        std::string body = read_exactly(size);
        if (body.size() != size) return std::nullopt;
        return body;
    }

    // Sends body as request N and returns its reply (null when none came).
    NearbyJson call(const NearbyJson& body) {
        // Ids start at 1 and grow with each call on this client, so each request on one connection
        // has its own id.
        const std::uint64_t id = next_id_++;
        NearbyJson request = {{"app", "ex.vesk.file-explorer"}, {"id", id}, {"body", body}};
        if (!write_frame(request.dump())) return nullptr;
        // Skips replies carrying another id. It also skips frames that fail to parse: with
        // exceptions off they become a discarded value, which is not an object. The loop ends only
        // on the matching reply or when read_frame gives none.
        while (auto reply = read_frame()) {
            NearbyJson parsed = NearbyJson::parse(*reply, nullptr, false);
            if (parsed.is_object() && parsed.value("id", std::uint64_t{0}) == id) return parsed;
        }
        return nullptr;
    }

private:
    // Loops because a stream socket may return fewer bytes than asked for. On end of stream, an
    // error or a timeout it returns what it has, so callers check the length.
    std::string read_exactly(std::size_t size) const {
        std::string out(size, '\0');
        std::size_t at = 0;
        while (at < size) {
            const ssize_t n = ::recv(fd_, out.data() + at, size - at, 0);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        out.resize(at);
        return out;
    }

    // -1 while not connected; the destructor closes the descriptor otherwise.
    int fd_ = -1;
    std::uint64_t next_id_ = 1;
};

// The constructor only prepares the home and writes the configuration. start() launches the child
// process, and stop(), kill_now() or the destructor ends it.
class NearbyRuntime {
public:
    // device_tag names the device key (identity_pair(tag)); projection and
    // announce_dir are shared with the test's other runtimes.
    NearbyRuntime(std::uint8_t device_tag, std::string projection, std::string announce_dir, NearbyOptions options = {})
        : tag_(device_tag) {
        // The Inbox and run folders are created here, before the configuration names them.
        home_ = scratch_.path();
        std::filesystem::create_directories(inbox());
        // The runtime folder is made private (0700), as XDG_RUNTIME_DIR is expected to be.
        std::filesystem::create_directories(home_ + "/run");
        ::chmod((home_ + "/run").c_str(), 0700);
        std::filesystem::create_directories(home_ + "/.config/vesk-nearby");
        // The seed is the hex form of the tag, so the runtime's key equals
        // identity_pair(device_tag) and device_id() matches what it announces. With no
        // workspace_roots given, the Inbox is the only root.
        NearbyJson config = {{"device_seed", identity_seed_hex(device_tag)},
                             {"announce_dir", announce_dir},
                             {"workspace_roots", options.workspace_roots.empty()
                                                     ? std::vector<std::string>{inbox()}
                                                     : options.workspace_roots},
                             {"trusted_identities", projection},
                             {"throttle_bytes_per_second", options.throttle_bytes_per_second},
                             {"stall_timeout_ms", options.stall_timeout_ms},
                             {"offer_timeout_ms", options.offer_timeout_ms}};
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before start() can run.
        std::ofstream(config_path()) << config.dump();
    }
    ~NearbyRuntime() { stop(); }
    NearbyRuntime(const NearbyRuntime&) = delete;
    NearbyRuntime& operator=(const NearbyRuntime&) = delete;

    const std::string& home() const { return home_; }
    std::string inbox() const { return home_ + "/Inbox"; }
    std::string config_path() const { return home_ + "/.config/vesk-nearby/runtime.json"; }
    std::string socket_path() const { return home_ + "/run/vesk-nearby/runtime.sock"; }
    std::string device_id() const { return device_id_of(tag_); }
    pid_t pid() const { return pid_; }

    // Gives the first 16 bytes of the public key as 32 lowercase hex digits, high nibble first. A
    // key starting with the byte 0xA5 gives an id starting "a5".
    static std::string device_id_of(std::uint8_t tag) {
        const auto key = identity_pair(tag).public_key;
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        for (int i = 0; i < 16; ++i) out += {kHex[key[i] >> 4], kHex[key[i] & 15]};
        return out;
    }

    // The runtime's standard error so far.
    std::string log() const {
        // Reads the whole file; when the file does not exist yet, the result is empty.
        std::ifstream in(home_ + "/stderr.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Starts the runtime and waits for its "ready".
    std::expected<void, std::string> start() {
        // Both ends are close-on-exec. dup2 clears that flag on the copy it makes, so the runtime
        // inherits only its standard output.
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
        const std::string err = home_ + "/stderr.log";
        // The parent's pid is taken before fork so the child can check it after PR_SET_PDEATHSIG.
        // If the test died before prctl ran, no death signal would come, so the child exits with
        // 127 instead.
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        // In the child, standard error is appended to stderr.log, so log() keeps the output of
        // every start. The XDG variables point the runtime's configuration, socket and state into
        // this home.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], 1);
            const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(log, 2);
            ::setenv("HOME", home_.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (home_ + "/run").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home_ + "/.local/state").c_str(), 1);
            ::execl(FILES_NEARBY_RUNTIME_BIN, FILES_NEARBY_RUNTIME_BIN, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // Reads standard output until the first newline or for at most 20 s. It polls 100 ms at a
        // time so the deadline is checked, and a closed pipe or read error ends the wait early.
        std::string said;
        pollfd wait{out[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&wait, 1, 100) <= 0) continue;
            char buffer[64];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            said.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        // Only exactly "ready\n" counts. "ready\nmore" arriving in one read also fails. stop()
        // reaps the child before log() reads what it wrote.
        if (said != "ready\n") {
            stop();
            return std::unexpected("the runtime did not start: " + log());
        }
        return {};
    }

    // SIGTERM, then SIGKILL after two seconds.
    void stop() {
        // pid_ <= 0 means the child was never started or is already reaped, so repeated calls,
        // including the destructor's, do nothing.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Polls 200 times at 10 ms, giving about two seconds for the child to exit after SIGTERM.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill_now();
    }

    // Blocks in waitpid until the child is reaped, so no zombie is left behind.
    void kill_now() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Each call opens a new connection, so ids restart at 1 and replies are matched only within
    // it. If the socket does not exist yet, the result is null.
    NearbyJson call(const NearbyJson& body) {
        NearbyClient client(socket_path());
        return client.call(body);
    }
    NearbyJson snapshot() { return call({{"kind", "snapshot"}}); }

    // The first transfer of the snapshot that satisfies want, waiting up to
    // 30 s for one; null when none came.
    NearbyJson wait_transfer(const std::function<bool(const NearbyJson&)>& want) {
        // A null or non-object snapshot, for example while the socket is not up yet, is simply
        // retried every 50 ms until the 30 s run out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            NearbyJson shot = snapshot();
            if (shot.is_object() && shot.contains("transfers"))
                for (const auto& transfer : shot["transfers"])
                    if (want(transfer)) return transfer;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }

    // Waits until the snapshot lists the device as available.
    bool wait_available(const std::string& device_id) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            NearbyJson shot = snapshot();
            // A device counts only when "available" equals the boolean true.
            if (shot.is_object() && shot.contains("devices"))
                for (const auto& device : shot["devices"])
                    if (device["id"] == device_id && device["available"] == true) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    // The destructor's stop() runs before members are destroyed, so the child is ended before
    // scratch_ goes away.
    TempDir scratch_;
    std::uint8_t tag_;
    std::string home_;
    pid_t pid_ = -1;
};

}  // namespace files_test
