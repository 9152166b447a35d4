/*
 * Runs the service's single-threaded poll loop over the signalfd, the two listening sockets and
 * every open connection. Each Connection holds a FrameIn collecting request bytes, a queue of
 * outgoing bytes and a flag saying no more requests will be read. on_readable turns each complete
 * frame into a framed answer through answer and the Workspace, and on_writable drains the queue.
 * Steering, filled by on_signal, decides whether reading is paused and when the loop ends.
 */
#include "share_service/server.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <list>
#include <vector>

namespace share_service {
namespace {

struct Connection {
    int fd = -1;
    bool received = false;  // the received-file service: many requests, in turn
    FrameIn frame;
    std::string out;
    bool last = false;  // close once `out` is sent
};

// The answer to one whole frame, or to a frame whose length is refused.
std::string answer(Connection& c, Workspace& workspace) {
    // A refused length gets the refusal of the connection's own protocol, before any payload is
    // decoded.
    if (c.frame.state() == FrameIn::State::TooLarge)
        return c.received ? received_refused(ReceivedRefusal::FrameTooLarge) : share_refused(ShareRefusal::FrameTooLarge);
    if (c.received) {
        const AdmitDecoded d = decode_admit_request(c.frame.payload());
        if (d.fault == Fault::Version) return received_refused(ReceivedRefusal::UnsupportedVersion);
        if (d.fault == Fault::Malformed) return received_refused(ReceivedRefusal::InvalidRequest);
        return workspace.admit(d.link);
    }
    const ShareDecoded d = decode_share_request(c.frame.payload());
    if (d.fault == Fault::Version) return share_refused(ShareRefusal::UnsupportedVersion);
    if (d.fault == Fault::Malformed) return share_refused(ShareRefusal::InvalidRequest);
    return workspace.share(d.request);
}

// Takes what arrived; false when the connection is over.
bool on_readable(Connection& c, Workspace& workspace) {
    char buffer[65536];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // A receive that would block or was interrupted keeps the connection; any other error, or end
    // of stream (n == 0), drops it.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    // One receive may hold several frames, or the end of one frame and the start of the next, so
    // each pass consumes what take accepts. Once last is set, the remaining bytes are dropped.
    while (!c.last && !bytes.empty()) {
        bytes.remove_prefix(c.frame.take(bytes));
        const auto state = c.frame.state();
        if (state != FrameIn::State::Done && state != FrameIn::State::TooLarge) continue;
        c.out += framed(answer(c, workspace));
        // A refused length leaves the rest of the stream unframed.
        c.last = !c.received || state == FrameIn::State::TooLarge;
        c.frame.reset();
    }
    return true;
}

// Sends what is queued; false when the connection is over.
bool on_writable(Connection& c) {
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A partial send leaves the unsent rest queued for the next POLLOUT.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.out.erase(0, static_cast<std::size_t>(n));
    // A share connection closes once its single answer has fully gone out; a received-file
    // connection stays open with an empty queue.
    return !(c.out.empty() && c.last);
}

struct Steering {
    bool stalled = false;
    bool done = false;
    int status = 0;
};

void on_signal(int signal_fd, pid_t launched, Steering& steer) {
    signalfd_siginfo info{};
    // The signalfd is non-blocking, so this drains every pending signal and stops at the first
    // failed or short read.
    while (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        switch (info.ssi_signo) {
            case SIGUSR1: steer.stalled = true; break;
            case SIGUSR2: steer.stalled = false; break;
            case SIGCHLD: {
                int status = 0;
                if (launched > 0 && ::waitpid(launched, &status, WNOHANG) == launched) {
                    steer.done = true;
                    // A program killed by signal 9 gives 128 + 9 = 137.
                    steer.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                break;
            }
            // SIGTERM and SIGINT, the other signals in the mask, end the loop.
            default: steer.done = true;
        }
    }
}

}  // namespace

int serve(const LoopSetup& setup, Workspace& workspace) {
    std::list<Connection> connections;
    // The inherited received-file descriptor becomes the first connection and is served like
    // accepted received-file ones.
    if (setup.received_fd >= 0) connections.push_back(Connection{setup.received_fd, true, {}, {}, false});
    Steering steer;
    while (!steer.done) {
        // Slots 0 to 2 are fixed, so connection i sits at slot 3 + i. poll ignores a negative
        // descriptor, so an absent received-file socket keeps its slot without effect.
        std::vector<pollfd> fds = {
            {setup.signal_fd, POLLIN, 0}, {setup.listen_fd, POLLIN, 0}, {setup.received_listen_fd, POLLIN, 0}};
        for (const Connection& c : connections) {
            // Queued output comes first: such a connection waits only for POLLOUT. While stalled,
            // or after its last request, it waits for nothing but the hang-up and error events
            // poll always reports.
            const short events = !c.out.empty() ? POLLOUT : steer.stalled || c.last ? 0 : POLLIN;
            fds.push_back({c.fd, events, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) on_signal(setup.signal_fd, setup.launched, steer);
        std::size_t i = 3;
        // The iterator advances only when the connection stays, because erase already returns the
        // next one; i advances in every case to follow the slots.
        for (auto c = connections.begin(); c != connections.end(); ++i) {
            const short got = fds[i].revents;
            bool open = true;
            if (got & POLLOUT) open = on_writable(*c);
            else if (got & POLLIN) open = on_readable(*c, workspace);
            else if (got & (POLLHUP | POLLERR | POLLNVAL)) open = false;
            if (open) {
                ++c;
                continue;
            }
            ::close(c->fd);
            c = connections.erase(c);
        }
        // Accepting after the walk keeps new connections out of this round's slots. false selects
        // the share socket in slot 1, true the received-file socket in slot 2.
        for (const bool received : {false, true}) {
            if (!(fds[received ? 2 : 1].revents & POLLIN)) continue;
            const int fd = ::accept4(fds[received ? 2 : 1].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) connections.push_back(Connection{fd, received, {}, {}, false});
        }
    }
    for (const Connection& c : connections) ::close(c.fd);
    // Stays 0 unless the launched program's exit was seen.
    return steer.status;
}

}  // namespace share_service
