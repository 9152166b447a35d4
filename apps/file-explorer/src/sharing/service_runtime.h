// The small single-threaded runtime a service request runs on: one epoll
// instance on the requesting thread that waits on the request's one
// connection. Sockets are non-blocking; a wait has no time limit, since a
// request lasts until the service answers, closes or fails.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "fileops/owned_fd.h"
#include "sharing/frame.h"

namespace file_explorer::sharing {

using fileops::OwnedFd;

// One stream connection registered with a runtime, which must outlive it.
class ServiceConnection {
public:
    // Writes every byte; a peer that went away is an error, never SIGPIPE.
    std::expected<void, std::string> send_all(std::string_view bytes);
    // Feeds `frame` until it is whole or its length is refused. The end of
    // the stream before that is an error.
    std::expected<void, std::string> receive(FrameReader& frame);

private:
    friend class ServiceRuntime;
    ServiceConnection(int poller, OwnedFd fd) : poller_(poller), fd_(std::move(fd)) {}
    std::expected<void, std::string> wait(unsigned events);

    int poller_;
    OwnedFd fd_;
};

class ServiceRuntime {
public:
    static std::expected<ServiceRuntime, std::string> create();

    // Connects to the stream socket at `path`. A path too long for a socket
    // address is reached through a descriptor of its folder.
    std::expected<ServiceConnection, std::string> connect(const std::string& path);
    // Takes an already connected stream socket: made non-blocking and
    // registered. Anything but a stream socket is refused.
    std::expected<ServiceConnection, std::string> adopt(OwnedFd fd);

private:
    explicit ServiceRuntime(OwnedFd poller) : poller_(std::move(poller)) {}
    std::expected<void, std::string> add(int fd);

    OwnedFd poller_;
};

}  // namespace file_explorer::sharing
