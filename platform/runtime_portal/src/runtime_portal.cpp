/*
 * Turns the socket-activation variables into a list of named descriptors and keeps that list for
 * the process. parse_handover does the checking and numbering without touching the environment.
 * take runs at most once, through std::call_once from take_handover or service_fd. It reads the
 * variables, removes them, marks each descriptor close-on-exec and keeps only those that are open.
 * It stores them in the function-local list that service_fd searches in order.
 */
#include "runtime_portal/runtime_portal.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace runtime_portal {
namespace {

// Parses the whole text as a decimal T: "12" gives 12, while "12x", " 12" or a value beyond T's
// range give none.
template <class T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at every colon and keeps empty pieces, so there is always one more piece than colons:
// "a:b:c" gives three names, "a:" gives "a" and an empty name.
std::vector<std::string> split_names(std::string_view names) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t colon = names.find(':');
        out.emplace_back(names.substr(0, colon));
        if (colon == std::string_view::npos) return out;
        names.remove_prefix(colon + 1);
    }
}

std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

std::vector<ServiceFd>& taken() {
    static std::vector<ServiceFd> fds;
    return fds;
}

std::once_flag& taken_once() {
    static std::once_flag once;
    return once;
}

void take() {
    // The views env returns point into the environment. parse_handover copies the names into
    // strings, so it has to run before the variables are removed.
    std::vector<ServiceFd> fds =
        parse_handover(env("LISTEN_PID"), env("LISTEN_FDS"), env("LISTEN_FDNAMES"), ::getpid());
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    std::vector<ServiceFd>& kept = taken();
    for (ServiceFd& fd : fds) {
        // A number the runtime named but did not open is not ours to use.
        const int flags = ::fcntl(fd.fd, F_GETFD);
        if (flags < 0 || ::fcntl(fd.fd, F_SETFD, flags | FD_CLOEXEC) != 0) continue;
        kept.push_back(std::move(fd));
    }
}

}  // namespace

std::vector<ServiceFd> parse_handover(std::optional<std::string_view> listen_pid,
                                      std::optional<std::string_view> listen_fds,
                                      std::optional<std::string_view> listen_fdnames, pid_t self) {
    if (!listen_pid || !listen_fds) return {};
    const auto pid = decimal<pid_t>(*listen_pid);
    const auto count = decimal<unsigned>(*listen_fds);
    // The cap keeps kFirstServiceFd + i within int for every i below the count.
    if (!pid || *pid != self || !count || *count > static_cast<unsigned>(INT_MAX - kFirstServiceFd)) return {};
    std::vector<std::string> names =
        listen_fdnames ? split_names(*listen_fdnames) : std::vector<std::string>(*count, "unknown");
    if (names.size() != *count) return {};
    std::vector<ServiceFd> out;
    for (unsigned i = 0; i < *count; ++i)
        out.push_back({std::move(names[i]), kFirstServiceFd + static_cast<int>(i)});
    return out;
}

void take_handover() { std::call_once(taken_once(), take); }

std::optional<int> service_fd(std::string_view name) {
    take_handover();
    for (const ServiceFd& fd : taken())
        if (fd.name == name) return fd.fd;
    return std::nullopt;
}

}  // namespace runtime_portal
