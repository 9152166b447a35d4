/*
 * Gives blocking Unix-socket I/O on top of non-blocking sockets and a private epoll instance.
 * ServiceRuntime owns the epoll descriptor and makes connections, either by connecting to a path
 * or by adopting a stream socket. A connection keeps only the raw epoll descriptor, so the runtime
 * must outlive it. Whenever connect, send or recv would block, the connection sets its interest to
 * the needed event and waits with no timeout. Errors come back as the system's message text.
 */
#include "sharing/service_runtime.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace file_explorer::sharing {
namespace {

std::unexpected<std::string> os_error(int code) { return std::unexpected(std::system_category().message(code)); }

std::unexpected<std::string> last_error() { return os_error(errno); }

// Where the socket address cannot hold the path, the name is reached
// inside its folder through the folder's descriptor.
struct SocketAddress {
    sockaddr_un address{};
    OwnedFd folder;
};

std::expected<SocketAddress, std::string> socket_address(const std::string& path) {
    SocketAddress out;
    out.address.sun_family = AF_UNIX;
    std::string target = path;
    // sun_path must also hold a terminating NUL, hence >=. A longer path is reached through
    // /proc/self/fd of an O_PATH descriptor on its folder, which SocketAddress keeps open until
    // connect has run.
    if (path.size() >= sizeof out.address.sun_path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        out.folder = OwnedFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!out.folder.valid()) return last_error();
        target = "/proc/self/fd/" + std::to_string(out.folder.get()) + "/" + path.substr(slash + 1);
        // Even the shortened form is too long when the last component alone nearly fills sun_path,
        // which is reported as ENAMETOOLONG.
        if (target.size() >= sizeof out.address.sun_path) return os_error(ENAMETOOLONG);
    }
    target.copy(out.address.sun_path, target.size());
    return out;
}

bool is_stream_socket(int fd) {
    struct stat status {};
    // fstat confirms a socket and SO_TYPE confirms a stream one; a datagram socket would pass the
    // first check alone.
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

}  // namespace

std::expected<ServiceRuntime, std::string> ServiceRuntime::create() {
    OwnedFd poller(::epoll_create1(EPOLL_CLOEXEC));
    if (!poller.valid()) return last_error();
    return ServiceRuntime(std::move(poller));
}

std::expected<void, std::string> ServiceRuntime::add(int fd) {
    epoll_event event{};
    event.data.fd = fd;
    // Registered with an empty event mask; wait sets the wanted event through EPOLL_CTL_MOD, which
    // requires the descriptor to be added first.
    if (::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, fd, &event) != 0) return last_error();
    return {};
}

std::expected<ServiceConnection, std::string> ServiceRuntime::connect(const std::string& path) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return last_error();
    if (auto added = add(fd.get()); !added) return std::unexpected(added.error());
    ServiceConnection connection(poller_.get(), std::move(fd));
    const int socket = connection.fd_.get();
    // A non-blocking connect either completes at once or reports EINPROGRESS; in that case
    // writability marks completion, and SO_ERROR gives its result.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address->address), sizeof address->address) == 0)
        return connection;
    if (errno != EINPROGRESS) return last_error();
    if (auto ready = connection.wait(EPOLLOUT); !ready) return std::unexpected(ready.error());
    int failure = 0;
    socklen_t size = sizeof failure;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return last_error();
    if (failure != 0) return os_error(failure);
    return connection;
}

std::expected<ServiceConnection, std::string> ServiceRuntime::adopt(OwnedFd fd) {
    if (!is_stream_socket(fd.get())) return os_error(ENOTSOCK);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // O_NONBLOCK lets send and recv return EAGAIN so that wait does the waiting. The flag belongs
    // to the open file description, so a duplicated original shares it.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) return last_error();
    if (auto added = add(fd.get()); !added) return std::unexpected(added.error());
    return ServiceConnection(poller_.get(), std::move(fd));
}

std::expected<void, std::string> ServiceConnection::wait(unsigned events) {
    epoll_event interest{};
    interest.events = events;
    interest.data.fd = fd_.get();
    if (::epoll_ctl(poller_, EPOLL_CTL_MOD, fd_.get(), &interest) != 0) return last_error();
    epoll_event ready{};
    for (;;) {
        // Only one descriptor is registered, so one ready event is enough; interrupted waits are
        // retried.
        const int n = ::epoll_wait(poller_, &ready, 1, -1);
        if (n > 0) return {};
        if (n < 0 && errno != EINTR) return last_error();
    }
}

std::expected<void, std::string> ServiceConnection::send_all(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE signal.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (auto ready = wait(EPOLLOUT); !ready) return ready;
        } else if (errno != EINTR) {
            return last_error();
        }
    }
    return {};
}

std::expected<void, std::string> ServiceConnection::receive(FrameReader& frame) {
    char buffer[16384];
    while (frame.wanted() > 0) {
        // Never asks for more than the frame still wants, so bytes past this frame stay in the
        // socket: with wanted() at 10, only 10 bytes are read into the 16384-byte buffer.
        const std::size_t room = std::min(frame.wanted(), sizeof buffer);
        const ssize_t n = ::recv(fd_.get(), buffer, room, 0);
        if (n > 0) {
            frame.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (n == 0) {
            // A close before the frame is complete is an error, and the frame's state tells the
            // caller where it stopped.
            return std::unexpected(std::string("connection closed by the service"));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (auto ready = wait(EPOLLIN); !ready) return ready;
        } else if (errno != EINTR) {
            return last_error();
        }
    }
    return {};
}

}  // namespace file_explorer::sharing
