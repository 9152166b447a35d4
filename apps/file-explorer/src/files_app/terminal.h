// Starting the desktop's terminal program in a folder, without waiting.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace file_explorer::files_app {

// The terminal to start: "terminal" when PATH has one, else
// "x-terminal-emulator" (the Debian alternative), else the value of
// $TERMINAL; none when there is none of these. `path_list` is a PATH value.
std::optional<std::string> resolve_terminal(const std::string& path_list, const std::optional<std::string>& terminal_env);

// Starts the resolved terminal with `folder` as its working directory and
// collects its exit when it ends. The error is the system's description when
// it cannot start; with no terminal at all, that of a missing program.
std::expected<void, std::string> start_terminal(const std::string& folder);

}  // namespace file_explorer::files_app
