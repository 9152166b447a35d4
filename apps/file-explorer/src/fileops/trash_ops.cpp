/*
 * Wraps the Trash facility for the current user. Each public function builds a Trash through
 * Trash::for_current_user and fails with a "no data folder" message when that gives none. Paths
 * the user sees are mapped back to listed TrashItems by comparing normalized path keys of each
 * item's place in its own can's "files" folder, so restore and purge act only on items the listing
 * actually holds. Snapshots list the raw entries of every "files" folder, sorted, so two of them
 * can be compared around a move. Facility errors become strings through describe().
 */
#include "fileops/trash_ops.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "fileops/paths.h"
#include "fileops/trash_can.h"

namespace file_explorer::fileops {
namespace {

// The message each entry point gives when Trash::for_current_user yields none, tagged with the
// operation that was attempted.
std::string no_data_folder(TrashOperation operation) {
    return TrashError{operation, "no data folder: neither XDG_DATA_HOME nor HOME is set"}.describe();
}

// One spelling per path, so that equal paths (component by component) are
// equal keys: "/a//b/./c/" and "/a/b/c" both give "/a/b/c".
std::string path_key(std::string_view path) {
    // A relative path gets no leading "/", so "a/b" and "/a/b" never give the same key.
    PathComponents components = path_components(path);
    std::string key = components.absolute ? "/" : "";
    for (std::size_t i = 0; i < components.parts.size(); ++i) {
        if (i > 0) key += '/';
        key += components.parts[i];
    }
    return key;
}

// Builds a hash set of the wanted keys, then keeps each listed item whose place is in it, so the
// cost is linear in paths plus items. Duplicate paths collapse into one key, so an item is
// returned at most once, and listing order is kept.
std::vector<TrashItem> matching(std::vector<TrashItem> listed, const std::vector<std::string>& paths) {
    std::unordered_set<std::string> wanted;
    wanted.reserve(paths.size());
    for (const std::string& path : paths)
        // Only a path naming an ordinary entry can be an item's place.
        if (!file_name(path).empty() && parent_path(path)) wanted.insert(path_key(path));
    std::vector<TrashItem> found;
    for (TrashItem& item : listed)
        if (wanted.contains(path_key(join_path(join_path(item.can, "files"), item.name)))) found.push_back(std::move(item));
    return found;
}

std::expected<std::vector<TrashItem>, std::string> find_items(const Trash& trash, const std::vector<std::string>& paths) {
    auto listed = trash.list();
    // A failed listing fails the whole lookup rather than matching against nothing.
    if (!listed) return std::unexpected(listed.error().describe());
    return matching(std::move(*listed), paths);
}

}  // namespace

// Only the home can's folder; the folders of other cans come from trash_files_folders.
std::optional<std::string> trash_files_folder() {
    auto trash = Trash::for_current_user();
    if (!trash) return std::nullopt;
    return trash->home_files_folder();
}

void ensure_trash_files_folder(const std::string& files_folder) {
    // Nothing is created when `files_folder` has no parent or an empty one; the can is made for
    // the process's real user id.
    auto can = parent_path(files_folder);
    if (!can || can->empty()) return;
    // A failure shows up when the folder is read.
    (void)ensure_home_can(*can, getuid());
}

std::vector<std::string> trash_files_folders() {
    auto trash = Trash::for_current_user();
    if (!trash) return {};
    return trash->files_folders();
}

// Compares against each can, the parent of its "files" folder, so "info" and the can folder itself
// count as inside. The list of cans is read again on every call.
bool is_inside_trash(const std::string& path) {
    for (const std::string& files : trash_files_folders()) {
        auto can = parent_path(files);
        if (can && !can->empty() && path_starts_with(path, *can)) return true;
    }
    return false;
}

std::vector<std::string> trash_entry_paths(const std::vector<std::string>& paths) {
    std::unordered_set<std::string> folders;
    // Folders and parents are compared by key, so a trailing slash or doubled separator in either
    // does not hide a match.
    for (const std::string& folder : trash_files_folders()) folders.insert(path_key(folder));
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        auto parent = parent_path(path);
        if (!file_name(path).empty() && parent && folders.contains(path_key(*parent))) out.push_back(path);
    }
    return out;
}

std::optional<std::vector<std::string>> trash_snapshot() {
    std::vector<std::string> folders = trash_files_folders();
    if (folders.empty()) return std::nullopt;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        DIR* dir = opendir(folders[i].c_str());
        // A Trash not made yet holds nothing; without this the very first
        // Move to Trash could never be undone.
        if (!dir && errno == ENOENT) continue;
        // The home can comes first; when it cannot be opened for any reason other than ENOENT the
        // whole snapshot is none, while another can that cannot be opened is skipped.
        if (!dir && i == 0) return std::nullopt;
        if (!dir) continue;
        while (dirent* entry = readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") paths.push_back(join_path(folders[i], name));
        }
        closedir(dir);
    }
    // Sorted so two snapshots can be compared as sorted sequences.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::expected<void, std::string> move_to_trash(const std::vector<std::string>& paths) {
    auto trash = Trash::for_current_user();
    if (!trash) return std::unexpected(no_data_folder(TrashOperation::move));
    auto moved = trash->move_to_trash(paths);
    if (!moved) return std::unexpected(moved.error().describe());
    return {};
}

std::expected<std::vector<TrashItem>, std::string> find_trash_items(const std::vector<std::string>& paths) {
    auto trash = Trash::for_current_user();
    if (!trash) return std::unexpected(no_data_folder(TrashOperation::list));
    return find_items(*trash, paths);
}

// The count is of matched items, so paths that name nothing in the Trash are left out of it; e.g.
// three paths of which one was already restored elsewhere give 2.
std::expected<std::size_t, std::string> restore_trash_entries(const std::vector<std::string>& paths) {
    auto trash = Trash::for_current_user();
    if (!trash) return std::unexpected(no_data_folder(TrashOperation::restore));
    auto items = find_items(*trash, paths);
    if (!items) return std::unexpected(items.error());
    auto restored = trash->restore(*items);
    if (!restored) return std::unexpected(restored.error().describe());
    return items->size();
}

std::expected<std::size_t, std::string> purge_trash_entries(const std::vector<std::string>& paths) {
    auto trash = Trash::for_current_user();
    if (!trash) return std::unexpected(no_data_folder(TrashOperation::purge));
    auto items = find_items(*trash, paths);
    if (!items) return std::unexpected(items.error());
    auto purged = trash->purge(*items);
    if (!purged) return std::unexpected(purged.error().describe());
    return items->size();
}

// Lists and then purges; an item trashed between the two steps is not purged, and the count is of
// the listed items.
std::expected<std::size_t, std::string> empty_trash() {
    auto trash = Trash::for_current_user();
    // The missing-data-folder message is tagged as a listing, the first step that would have run.
    if (!trash) return std::unexpected(no_data_folder(TrashOperation::list));
    auto listed = trash->list();
    if (!listed) return std::unexpected(listed.error().describe());
    auto purged = trash->purge(*listed);
    if (!purged) return std::unexpected(purged.error().describe());
    return listed->size();
}

}  // namespace file_explorer::fileops
