/*
 * Turns a location path into the filtered, sorted listing the window shows. load_location picks
 * one of three sources: archive members when the path lies inside an archive, the merged trash
 * cans for the Trash, or a plain directory listing, which is collaborative under a workspace root.
 * A failed source becomes a translated error with no entries. Otherwise hidden entries are dropped
 * unless wanted, the vector is trimmed and sorted, and archives get a read-only status message.
 * status_text builds the status bar line from that message or the entry count, plus any selection.
 */
#include "model/load.h"

#include <algorithm>
#include <iterator>

#include "fileops/archive_listing.h"
#include "fileops/archive_location.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "fileops/trash_ops.h"
#include "i18n/i18n.h"
#include "model/listing.h"
#include "model/mime.h"
#include "model/workspace.h"

namespace file_explorer::model {
namespace {

// The periodic refresh loads without naming the Trash, and must still
// list it whole.
bool is_home_trash(const std::string& path) {
    // When fileops reports no home trash folder, no path counts as the home trash.
    auto home_files = fileops::trash_files_folder();
    return home_files && fileops::same_path(path, *home_files);
}

void drop_hidden(std::vector<FileEntry>& entries) {
    // A name counts as hidden when it starts with a dot; an entry with an empty name is kept.
    std::erase_if(entries, [](const FileEntry& e) { return !e.name.empty() && e.name.front() == '.'; });
}

// The Trash place shows the entries of every can of the user, so that items
// trashed on another volume can be restored and purged from the window too;
// each keeps its real path in its own can. Only the home trash must be
// readable.
std::expected<std::vector<FileEntry>, std::string> list_trash(const std::string& home_files) {
    auto listed = list_directory(home_files, false);
    // A failure of the home can fails the whole Trash place, while a failure of any other can only
    // leaves its entries out.
    if (!listed) return listed;
    for (const std::string& folder : fileops::trash_files_folders()) {
        // The home can is already listed, so it is skipped to avoid duplicate entries.
        if (fileops::same_path(folder, home_files)) continue;
        auto more = list_directory(folder, false);
        if (!more) continue;
        std::move(more->begin(), more->end(), std::back_inserter(*listed));
    }
    return listed;
}

}  // namespace

std::expected<std::vector<FileEntry>, std::string> list_archive_entries(const std::string& archive,
                                                                        const std::string& inner) {
    auto members = fileops::list_archive_folder(archive, inner);
    if (!members) return std::unexpected(members.error());
    std::vector<FileEntry> entries;
    entries.reserve(members->size());
    for (const fileops::ArchiveEntry& member : *members) {
        std::string_view raw_name = fileops::file_name(member.path);
        FileEntry entry;
        entry.name = fileops::lossy_utf8(raw_name);
        entry.path = fileops::join_path(archive, member.path);
        entry.is_dir = member.is_dir;
        entry.size = member.size;
        // Archive entries carry no time, collaborative fields or link info; folders get the
        // directory MIME type rather than a guess from the name.
        entry.mime = member.is_dir ? kDirectoryMime : guess_mime(raw_name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

LoadOutcome load_location(const std::string& path, const LoadOptions& options) {
    // same_path is used, not string equality, so different spellings of the Trash folder still
    // match.
    const bool is_trash = options.trash_files_folder && fileops::same_path(path, *options.trash_files_folder);
    if (is_trash) fileops::ensure_trash_files_folder(path);

    LoadOutcome outcome;
    std::expected<std::vector<FileEntry>, std::string> listed;
    // Archive locations are checked first, so a path inside an archive is never listed as a plain
    // directory or as Trash.
    if (auto location = fileops::find_archive_location(path)) {
        outcome.is_archive = true;
        listed = list_archive_entries(location->archive, location->inner);
    } else if (is_trash || is_home_trash(path)) {
        listed = list_trash(path);
    } else {
        listed = list_directory(path, is_collaborative_path(path, options.workspace_roots));
    }

    if (!listed) {
        outcome.error = i18n::tr_args("files-directory-read-failed", i18n::Args().text("error", listed.error()));
        return outcome;
    }
    outcome.entries = std::move(*listed);
    // Hidden entries are dropped before trimming and sorting, so only shown entries are sorted.
    if (!options.show_hidden) drop_hidden(outcome.entries);
    // A listing grows by doubling; the entries live until the next load.
    outcome.entries.shrink_to_fit();
    sort_entries(outcome.entries, options.sort.key, options.sort.direction);
    if (outcome.is_archive) outcome.status_message = i18n::tr("files-archive-read-only");
    return outcome;
}

std::string status_text(const std::optional<std::string>& status_message, std::size_t entry_count,
                        std::size_t selected_count) {
    // Without a status message the base is the item count. A selection wraps that base in a second
    // message: 12 entries with 3 selected give files-selected-count, with the item-count text as
    // base and 3 as count.
    std::string base = status_message
                           ? *status_message
                           : i18n::tr_args("files-item-count",
                                           i18n::Args().number("count", static_cast<double>(entry_count)));
    if (selected_count == 0) return base;
    return i18n::tr_args("files-selected-count", i18n::Args()
                                                     .text("base", std::move(base))
                                                     .number("count", static_cast<double>(selected_count)));
}

}  // namespace file_explorer::model
