/*
 * Finds mount points strictly below a folder by comparing each path of the mount table with the
 * folder's fully resolved path.
 */
#include "fileops/mount_guard.h"

#include <stdlib.h>

#include <cerrno>
#include <memory>

#include "fileops/paths.h"

namespace file_explorer::fileops {

bool has_mount_below(std::string_view folder, const std::vector<MountPoint>& table) {
    for (const MountPoint& mount : table)
        if (path_starts_with(mount.path, folder) && !same_path(mount.path, folder)) return true;
    return false;
}

std::expected<bool, int> holds_mount(const std::string& folder) {
    std::unique_ptr<char, decltype(&free)> resolved(realpath(folder.empty() ? "." : folder.c_str(), nullptr), &free);
    if (!resolved) return std::unexpected(errno);
    return has_mount_below(resolved.get(), read_mount_table());
}

}  // namespace file_explorer::fileops
