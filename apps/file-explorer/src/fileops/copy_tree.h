// The copy walker of the transfer engine.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "fileops/folder_chain.h"

namespace file_explorer::fileops {

// The message of an entry that is not a regular file, folder or symbolic link
// (FIFOs, sockets, devices), or that became one while it was being opened.
inline constexpr const char* kSourceTypeChanged = "source type changed during copy";

// Folder levels a copy takes, the item's own included: deeper than any path
// the system can name (4096 bytes hold at most 2048 levels), so nothing below
// could be reached by other programs.
inline constexpr std::size_t kDeepestCopiedFolder = 2048;
inline constexpr const char* kTreeTooDeep = "the folder tree is too deep to copy";

// Copies the item at `source` (file, folder tree or symbolic link) to the new
// name `target`, which must not exist. Every access is relative to an open
// handle of the enclosing folder and never follows a symbolic link. Links are
// recreated with their target text; files and folders get the source's mode
// bits (set-user-ID and set-group-ID only while the copy keeps the owner and
// group) and nothing else: times, owners and extended attributes stay behind.
// File contents are cloned when the file system can share extents, else
// moved in the kernel (large files on local file systems through a pipe,
// others by the file system's own copy, which a server may do), else read
// and written; holes of sparse files stay holes. A failure gives the system's description of the error or one of the
// walker's own texts; whatever was created until then stays for the caller to
// remove. The walk never enters a file system mounted below the item (it
// fails with `kHoldsMount`), holds a bounded number of descriptors open
// whatever the depth, and fails with `kTreeTooDeep` below
// `kDeepestCopiedFolder` levels.
std::expected<void, std::string> copy_tree(const std::string& source, const std::string& target);

}  // namespace file_explorer::fileops
