/*
 * Tests for the runtime portal. It takes listening descriptors handed over through the LISTEN_PID,
 * LISTEN_FDS and LISTEN_FDNAMES variables. parse_handover is a pure function of those three values
 * and a process id, and returns name-to-descriptor pairs numbered from 3. take_handover applies it
 * to this process once: it records the descriptors for service_fd, marks them close-on-exec and
 * removes the variables, so it is tried only in a forked child.
 */
#include "runtime_portal/runtime_portal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using runtime_portal::parse_handover;
using runtime_portal::ServiceFd;

TEST(RuntimePortal, HandOverIsParsedForThisProcessOnly) {
    using Fds = std::vector<ServiceFd>;
    // A fixed process id keeps the parse independent of the test runner's own id.
    const pid_t self = 4242;
    struct Case {
        const char* name;
        std::optional<std::string_view> pid, fds, names;
        Fds expected;
    };
    // Any fault gives an empty list, never a partial one. A wrong pid or a missing pid or count, a
    // signed or non-numeric or oversized count, a leading space and a name count unequal to the
    // count are all faults. Without names every descriptor is called "unknown", and an empty name
    // segment stays empty.
    const Case cases[] = {
        {"named", "4242", "2", "vesk-fs:fs", Fds{{"vesk-fs", 3}, {"fs", 4}}},
        {"unnamed", "4242", "1", std::nullopt, Fds{{"unknown", 3}}},
        {"empty_name", "4242", "2", "fs:", Fds{{"fs", 3}, {"", 4}}},
        {"none", "4242", "0", std::nullopt, Fds{}},
        {"other_process", "4243", "1", "fs", Fds{}},
        {"no_pid", std::nullopt, "1", "fs", Fds{}},
        {"no_count", "4242", std::nullopt, "fs", Fds{}},
        {"names_fewer_than_count", "4242", "2", "fs", Fds{}},
        {"names_more_than_count", "4242", "1", "fs:vesk-fs", Fds{}},
        {"count_signed", "4242", "+1", "fs", Fds{}},
        {"count_not_a_number", "4242", "1x", "fs", Fds{}},
        {"count_too_large", "4242", "99999999999", std::nullopt, Fds{}},
        {"pid_not_a_number", " 4242", "1", "fs", Fds{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_handover(c.pid, c.fds, c.names, self), c.expected);
    }
}

// True when FD_CLOEXEC is set, so the descriptor would close across exec.
bool close_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// The hand-over is process-wide, so it is taken in a child of its own: the
// child puts two sockets at 3 and 4 as the runtime would, and exits 0 when
// the portal found them by name, made them close-on-exec and removed the
// variables.
void take_in_child() {
    int pair[2];
    // Each failing step exits with its own code, so the parent's status shows which check broke.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(10);
    if (::dup2(pair[0], 3) < 0 || ::dup2(pair[1], 4) < 0) _exit(11);
    ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
    ::setenv("LISTEN_FDS", "3", 1);  // the third was never opened
    ::setenv("LISTEN_FDNAMES", "fs:vesk-fs:ghost", 1);
    ::close(5);
    // Descriptor 5 was closed just before, so the third declared name has no open descriptor
    // behind it.
    runtime_portal::take_handover();
    if (runtime_portal::service_fd("fs") != 3 || runtime_portal::service_fd("vesk-fs") != 4) _exit(12);
    // ghost must not resolve because its descriptor is not open. unknown must not either, since
    // names were supplied.
    if (runtime_portal::service_fd("ghost") || runtime_portal::service_fd("unknown")) _exit(13);
    if (!close_on_exec(3) || !close_on_exec(4)) _exit(14);
    // The variables must be gone after the hand-over, so a later child process cannot take the
    // same descriptors.
    if (std::getenv("LISTEN_PID") || std::getenv("LISTEN_FDS") || std::getenv("LISTEN_FDNAMES")) _exit(15);
    _exit(0);
}

TEST(RuntimePortal, TakesTheHandOverFromTheEnvironment) {
    // The child does the work and exits through _exit, leaving the test runner's environment and
    // descriptors untouched.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) take_in_child();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A nonzero status is the code of the first child check that failed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
