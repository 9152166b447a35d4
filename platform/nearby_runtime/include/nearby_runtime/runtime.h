// The runtime's single-threaded loop: the local socket for the session's
// programs, the TLS listener for peers, the announcements and every
// transfer. README.md describes the behaviour.
#pragma once

#include <csignal>
#include <expected>
#include <functional>
#include <string>

#include "nearby_runtime/config.h"

namespace nearby_runtime {

// Runs until stop becomes non-zero. ready is called once the socket and the
// listener are open and the first announcement is written. A failure to
// start is returned; later failures are logged and the loop goes on.
std::expected<void, std::string> run_runtime(const Config& config, const volatile std::sig_atomic_t& stop,
                                             const std::function<void()>& ready);

}  // namespace nearby_runtime
