/*
 * Starts helper programs without waiting for them, and finds a program on a PATH-style list.
 * spawn_detached builds a null-terminated argument array over the caller's strings, runs
 * posix_spawnp with an optional change of folder, and hands the child to a detached thread that
 * waits for that one pid. find_on_path walks colon-separated folders in order and stops at the
 * first executable regular file.
 */
#include "files_app/detached_process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "fileops/paths.h"

extern char** environ;

namespace file_explorer::files_app {
namespace {

// The thread holds only a copy of the pid, so it can outlive the caller. waitpid is retried while
// a signal interrupts it, and the thread ends on any other result.
void reap_when_done(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::expected<pid_t, std::string> spawn_detached(const std::vector<std::string>& argv,
                                                 const std::optional<std::string>& folder) {
    // An empty argv or an empty program name is reported with the ENOENT text, the same text a
    // missing program gives.
    if (argv.empty() || argv.front().empty()) return std::unexpected(std::string(std::strerror(ENOENT)));
    std::vector<char*> args;
    // The pointers point into the caller's strings, so argv must stay alive until posix_spawnp
    // returns. The const_cast is there because the spawn call takes char* elements.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int err = ::posix_spawn_file_actions_init(&actions); err != 0) return std::unexpected(std::strerror(err));
    // The chdir action runs in the child before exec. If adding it fails, err is set and the spawn
    // is skipped, but the actions object is still destroyed.
    int err = folder ? ::posix_spawn_file_actions_addchdir_np(&actions, folder->c_str()) : 0;
    pid_t pid = 0;
    if (err == 0) err = ::posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return std::unexpected(std::strerror(err));
    reap_when_done(pid);
    return pid;
}

std::optional<std::string> find_on_path(const std::string& name, const std::string& path_list) {
    // A name holding a slash is a path, not something to search for; for example, "bin/ls" gives
    // none.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string_view rest = path_list;
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        // An empty entry means the current folder, as for the shell.
        const std::string candidate = fileops::join_path(folder.empty() ? "." : folder, name);
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        // For example, "/usr/bin::/bin" tries /usr/bin, then ".", then /bin. A trailing colon
        // leaves a final empty entry, which is also tried as ".".
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace file_explorer::files_app
