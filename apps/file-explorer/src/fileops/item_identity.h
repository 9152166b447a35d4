// Deciding "the same item" and "inside an item" by what the items are
// (device and inode), not by how their paths are spelled: a bind mount shows
// one folder under a second path, and a rename between the two is refused as
// a move across mounts.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <string>

namespace file_explorer::fileops {

// Whether the two paths (symbolic links followed) name the same file; the
// errno when either cannot be examined.
std::expected<bool, int> same_item(const std::string& a, const std::string& b);

// Whether `folder` (symbolic links followed) is the item with the status
// `item` or lies anywhere below it, through whatever mounts: the folder and
// each of its ancestors up to "/" are compared with the item by device and
// inode. The errno when the folder cannot be resolved.
std::expected<bool, int> lies_within(const std::string& folder, const struct stat& item);

}  // namespace file_explorer::fileops
