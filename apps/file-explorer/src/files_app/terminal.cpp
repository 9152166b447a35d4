/*
 * Picks a terminal program and starts it in a folder without waiting for it. resolve_terminal is a
 * pure choice from a PATH value and an optional TERMINAL value. start_terminal reads both from the
 * environment, applies that choice and hands the result to spawn_detached.
 */
#include "files_app/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files_app/detached_process.h"

namespace file_explorer::files_app {

std::optional<std::string> resolve_terminal(const std::string& path_list, const std::optional<std::string>& terminal_env) {
    // Programs found on PATH take priority over $TERMINAL, and "terminal" is tried before
    // "x-terminal-emulator".
    for (const char* name : {"terminal", "x-terminal-emulator"})
        if (auto found = find_on_path(name, path_list)) return found;
    // A TERMINAL variable that is set but empty counts the same as an unset one.
    if (terminal_env && !terminal_env->empty()) return terminal_env;
    return std::nullopt;
}

std::expected<void, std::string> start_terminal(const std::string& folder) {
    const char* path = std::getenv("PATH");
    const char* terminal_env = std::getenv("TERMINAL");
    // With PATH unset, the search falls back to the usual system directories.
    auto terminal = resolve_terminal(path ? path : "/usr/local/bin:/usr/bin:/bin",
                                     terminal_env ? std::optional<std::string>(terminal_env) : std::nullopt);
    // Nothing to start is the same failure as a missing program.
    if (!terminal) return std::unexpected(std::string(std::strerror(ENOENT)));
    // The resolved program is the only element of the argument vector, and the folder becomes the
    // working directory.
    auto started = spawn_detached({*terminal}, folder);
    if (!started) return std::unexpected(started.error());
    return {};
}

}  // namespace file_explorer::files_app
