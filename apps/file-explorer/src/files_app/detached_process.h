// Starting helper programs (the desktop's opener, a terminal) that live on
// after the call, without leaving zombies behind once they end.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace file_explorer::files_app {

// Starts `argv` (argv[0] searched on PATH unless it holds a "/"), in
// `folder` when given, and returns at once. A thread of its own waits for
// the child, so its exit is collected without a SIGCHLD handler and without
// reaping anyone else's children. The error is the system's description of
// why the program could not start (also when it is missing).
std::expected<pid_t, std::string> spawn_detached(const std::vector<std::string>& argv,
                                                 const std::optional<std::string>& folder = std::nullopt);

// The executable regular file `name` in the first folder of `path_list` (a
// PATH value) that has one; none when no folder does.
std::optional<std::string> find_on_path(const std::string& name, const std::string& path_list);

}  // namespace file_explorer::files_app
