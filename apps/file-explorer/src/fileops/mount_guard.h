// Whether another file system is mounted somewhere inside a folder. Renaming
// such a folder carries the mount along, and removing or copying it would
// reach into the other file system, so the Trash and the move engine refuse
// it up front.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/trash_mounts.h"

namespace file_explorer::fileops {

// Whether a mount point of `table` lies strictly below `folder`, which must
// be absolute and free of symbolic links, as the table's paths are.
bool has_mount_below(std::string_view folder, const std::vector<MountPoint>& table);

// The same for any folder path, against the current mount table; the errno
// when the path cannot be resolved.
std::expected<bool, int> holds_mount(const std::string& folder);

}  // namespace file_explorer::fileops
