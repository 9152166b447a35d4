// The service loop: the share socket (one request and one response per
// connection, any number of connections at once) and the received-file
// descriptor (requests one after the other until the peer closes), all on
// one poll loop, together with the signals that steer it. Connections to
// the optional received-file socket are served like that descriptor.
//
// Signals: SIGTERM and SIGINT end the loop; SIGUSR1 stalls it (requests
// wait unread, connections are still accepted) and SIGUSR2 lets it go on;
// SIGCHLD ends it when the launched program exited.
#pragma once

#include <sys/types.h>

#include <string>

#include "share_service/workspace.h"

namespace share_service {

struct LoopSetup {
    int listen_fd = -1;    // the share socket, listening
    int received_fd = -1;  // the received-file service's end, or -1
    int received_listen_fd = -1;  // a socket whose connections are received-file ones, or -1
    int signal_fd = -1;    // a signalfd for the signals above
    pid_t launched = -1;   // the program whose exit ends the loop, or -1
};

// Runs until told to end; the exit status of the launched program, else 0.
int serve(const LoopSetup& setup, Workspace& workspace);

}  // namespace share_service
