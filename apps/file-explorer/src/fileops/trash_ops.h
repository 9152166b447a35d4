// The Trash as the rest of the program sees it: the home trash's "files"
// folder is the place the user browses, and it shows the entries of every
// can of the user (home and mounted volumes), each named by its real path in
// its own can's "files" folder. Failures are the facility's description of
// what went wrong.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "fileops/trash.h"

namespace file_explorer::fileops {

// "<XDG data home>/Trash/files"; none without a data folder.
std::optional<std::string> trash_files_folder();

// Creates the home Trash whose "files" folder is `files_folder`, with its
// "info" folder and any missing parents, private to the user, when the Trash
// place is opened; failures are ignored by design.
void ensure_trash_files_folder(const std::string& files_folder);

// The "files" folder of every can of the current user, the home trash's
// first; empty without a data folder.
std::vector<std::string> trash_files_folders();

// Whether `path` is one of the current user's trash cans or lies inside one
// (its "files" and "info" folders, and the folders of trashed items). Data
// and records there are paired by name, which renaming, pasting, creating
// or cutting would break; only restoring and purging take items out.
bool is_inside_trash(const std::string& path);

// The paths among `paths` that name an entry directly inside the "files"
// folder of one of the current user's cans, in their order.
std::vector<std::string> trash_entry_paths(const std::vector<std::string>& paths);

// The paths of the entries now in the "files" folders of every can, sorted;
// a can without a "files" folder holds nothing, none when the home trash's
// cannot be listed (another can that cannot be read is passed over).
std::optional<std::vector<std::string>> trash_snapshot();

std::expected<void, std::string> move_to_trash(const std::vector<std::string>& paths);

// The listed items whose place in "files" is one of `paths`, in listing
// order. A name is only matched within the can whose "files" folder holds
// the path, so an item of the same name in another can is never picked.
// Linear: the paths are looked up by their spelling without redundant
// separators.
std::expected<std::vector<TrashItem>, std::string> find_trash_items(const std::vector<std::string>& paths);

// Restore or purge exactly the items `find_trash_items` matches; the result
// is their number.
std::expected<std::size_t, std::string> restore_trash_entries(const std::vector<std::string>& paths);
std::expected<std::size_t, std::string> purge_trash_entries(const std::vector<std::string>& paths);

// Purges every item of every can; the result is their number.
std::expected<std::size_t, std::string> empty_trash();

}  // namespace file_explorer::fileops
