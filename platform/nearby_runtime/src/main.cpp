// vesk-nearby-runtime [--config PATH]: the nearby-transfer runtime of one
// user session. Prints "ready" on standard output once it serves; stops on
// SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "nearby_runtime/config.h"
#include "nearby_runtime/runtime.h"

namespace {

// Set from the signal handler and read by the runtime's loop each round; sig_atomic_t and volatile
// make that shared access well defined.
volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string config_path = nearby_runtime::default_config_path();
    // Only "--config PATH" is accepted. Anything else, including a trailing --config with no path,
    // prints the usage line and exits with 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            config_path = argv[++i];
        } else {
            std::fprintf(stderr, "usage: vesk-nearby-runtime [--config PATH]\n");
            return 2;
        }
    }
    auto config = nearby_runtime::load_config(config_path);
    if (!config) {
        std::fprintf(stderr, "vesk-nearby-runtime: %s\n", config.error().c_str());
        return 1;
    }
    // No SA_RESTART is set, so a signal interrupts the blocking poll and the loop sees
    // stop_requested promptly.
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Ignored so a write to a peer that has gone returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The ready callback runs only after sockets and trust are set up. The flush makes "ready"
    // visible at once to a parent reading through a pipe.
    auto ran = nearby_runtime::run_runtime(*config, stop_requested, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    if (!ran) {
        std::fprintf(stderr, "vesk-nearby-runtime: %s\n", ran.error().c_str());
        return 1;
    }
    return 0;
}
