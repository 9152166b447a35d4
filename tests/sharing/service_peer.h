// The service end of a connection, played by a thread of the test on a real
// socket: a listening socket in a temporary folder or one end of a socket
// pair. The script gets the connected descriptor and does what the case
// needs: answer, answer byte by byte, stop early or reset.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace sharing_test {

using PeerScript = std::function<void(int fd)>;

inline bool send_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

inline void send_byte_by_byte(int fd, std::string_view bytes) {
    for (char c : bytes) {
        if (!send_bytes(fd, std::string_view(&c, 1))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline std::string receive_exactly(int fd, std::size_t n) {
    std::string out(n, '\0');
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = ::recv(fd, out.data() + have, n - have, 0);
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
    }
    out.resize(have);
    return out;
}

inline std::string frame(std::string_view payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
    return out.append(payload);
}

// The payload of one request frame, or what arrived of it.
inline std::string receive_frame(int fd) {
    const std::string header = receive_exactly(fd, 4);
    if (header.size() < 4) return header;
    const std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(header[0]) << 24 |
                                                       static_cast<unsigned char>(header[1]) << 16 |
                                                       static_cast<unsigned char>(header[2]) << 8 |
                                                       static_cast<unsigned char>(header[3]));
    return receive_exactly(fd, n);
}

// Runs a script on one end of a socket pair; the other end is the client's.
class PairPeer {
public:
    explicit PairPeer(PeerScript script) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        client_ = ends[0];
        thread_ = std::thread([fd = ends[1], script = std::move(script)] {
            script(fd);
            ::close(fd);
        });
    }
    ~PairPeer() {
        if (thread_.joinable()) thread_.join();
        if (client_ >= 0) ::close(client_);
    }
    int client() const { return client_; }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    int client_ = -1;
    std::thread thread_;
};

// Listens at `path` and runs a script on the first connection.
class ListeningPeer {
public:
    ListeningPeer(const std::string& path, PeerScript script) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return;
        path.copy(address.sun_path, path.size());
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0)
            return;
        thread_ = std::thread([this, script = std::move(script)] {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            script(fd);
            ::close(fd);
        });
    }
    ~ListeningPeer() {
        // Wakes an accept that no client came to.
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    bool listening() const { return thread_.joinable(); }

private:
    int listener_ = -1;
    std::thread thread_;
};

}  // namespace sharing_test
