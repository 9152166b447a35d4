// Descriptors of platform services handed to the process at start.
//
// The runtime passes them the socket-activation way: descriptors from 3 on,
// LISTEN_FDS of them, for the process LISTEN_PID, named in order by the
// ":"-separated LISTEN_FDNAMES. They are taken once: made close-on-exec and
// the variables removed, so no program this process starts inherits them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime_portal {

inline constexpr int kFirstServiceFd = 3;

struct ServiceFd {
    std::string name;
    int fd = -1;
    bool operator==(const ServiceFd&) const = default;
};

// What the variables hand to process `self`: nothing when they are missing,
// meant for another process or malformed (a count that is not a plain
// decimal number, or names that do not match the count). Without names
// every descriptor is "unknown".
std::vector<ServiceFd> parse_handover(std::optional<std::string_view> listen_pid,
                                      std::optional<std::string_view> listen_fds,
                                      std::optional<std::string_view> listen_fdnames, pid_t self);

// Takes the hand-over from the environment, once per process; later calls
// do nothing. service_fd takes it too, so calling this first thing in main
// only makes sure nothing is started before.
void take_handover();

// The descriptor handed over under `name`, the first one when several share
// it; none when there is none. The descriptor stays the portal's.
std::optional<int> service_fd(std::string_view name);

}  // namespace runtime_portal
