// Removing an item of the engine's own making, or a quarantined source.
#pragma once

#include <expected>
#include <string>

#include "fileops/folder_chain.h"

namespace file_explorer::fileops {

// Removes the item at `path` without following symbolic links: a folder with
// everything in it, anything else by unlinking. A missing entry counts as
// success. A folder of the tree that refuses the removal of its entries
// because it is read-only is made writable for its owner first. The walk
// never leaves the mount that holds the item's parent: a folder below that is
// another mount (also a bind mount of the same file system) stops it with
// `kHoldsMount` before anything in it is touched, and an item that is itself
// a mount point fails as busy. Trees of any depth are removed with a bounded
// number of open descriptors. A failure gives the system's description of the
// error; what was removed until then stays removed.
std::expected<void, std::string> remove_path(const std::string& path);

}  // namespace file_explorer::fileops
