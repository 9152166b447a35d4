/*
 * These functions run the Trash commands and report each as a translated status, whether the view
 * must reload and whether it failed. Move to Trash compares Trash snapshots from before and after
 * the move to learn which entries it created, and pins each entry's identity so undo touches only
 * those exact entries. Undo restores only while every entry is unchanged and every original path
 * is free. Restore, permanent delete and Empty Trash each clear the undo record before they act.
 */
#include "fileops/trash_commands.h"

#include <algorithm>

#include "fileops/paths.h"
#include "fileops/trash_ops.h"
#include "i18n/i18n.h"

namespace file_explorer::fileops {
namespace {

std::string counted(std::string_view id, std::size_t count) {
    return i18n::tr_args(id, i18n::Args().number("count", static_cast<double>(count)));
}

std::string with_error(std::string_view id, const std::string& error) {
    return i18n::tr_args(id, i18n::Args().text("error", error));
}

// The record cannot be trusted again, so it is dropped; nothing moved, so no reload.
TrashCommandResult undo_unavailable(std::optional<TrashUndoRecord>& undo) {
    undo.reset();
    return {i18n::tr("files-undo-trash-unavailable"), false, true};
}

}  // namespace

// `before` must be sorted for binary_search; each path of `after` missing from it is new. Example:
// before {a}, after {a, b, c}, trashed 2 gives {b, c}; trashed 1 gives none, since another entry
// also appeared.
std::optional<TrashUndoRecord> undo_record_from(const std::optional<std::vector<std::string>>& before,
                                                const std::optional<std::vector<std::string>>& after,
                                                std::size_t trashed) {
    if (!before || !after) return std::nullopt;
    TrashUndoRecord record;
    for (const std::string& path : *after)
        if (!std::binary_search(before->begin(), before->end(), path)) record.paths.push_back(path);
    // A mismatch means the new names cannot be shown to be exactly this move's.
    if (record.paths.size() != trashed) return std::nullopt;
    return record;
}

bool is_trash_files_folder(const std::string& location) {
    // False when the Trash folder cannot be found.
    auto folder = trash_files_folder();
    return folder && same_path(*folder, location);
}

std::optional<TrashCommandResult> trash_selection(const std::vector<std::string>& selected,
                                                  std::optional<TrashUndoRecord>& undo) {
    if (selected.empty()) return std::nullopt;
    auto before = trash_snapshot();
    auto moved = move_to_trash(selected);
    // Items before a failing one may already be in the Trash, so the folder
    // is loaded again either way.
    if (!moved) return TrashCommandResult{with_error("files-delete-failed", moved.error()), true, true};
    // The previous undo record is replaced even when no new one can be built.
    undo = undo_record_from(before, trash_snapshot(), selected.size());
    if (undo) undo = with_identities(std::move(*undo));
    return TrashCommandResult{counted("files-moved-to-trash", selected.size()), true};
}

std::optional<TrashUndoRecord> with_identities(TrashUndoRecord record) {
    // Cleared first so that calling again does not append a second set.
    record.identities.clear();
    for (const std::string& path : record.paths) {
        auto identity = trash_entry_identity(path);
        // One unreadable entry drops the whole record: undo is all or nothing.
        if (!identity) return std::nullopt;
        record.identities.push_back(std::move(*identity));
    }
    return record;
}

namespace {

// Every recorded item is still in the Trash as it was trashed.
bool record_intact(const TrashUndoRecord& record) {
    auto snapshot = trash_snapshot();
    // A record without one identity per path is never treated as intact.
    if (!snapshot || record.identities.size() != record.paths.size()) return false;
    for (std::size_t i = 0; i < record.paths.size(); ++i) {
        if (!std::binary_search(snapshot->begin(), snapshot->end(), record.paths[i])) return false;
        // Same name but different identity means the entry was trashed again later.
        if (trash_entry_identity(record.paths[i]) != record.identities[i]) return false;
    }
    return true;
}

// Drops from the record what has left the Trash.
void keep_unrestored(TrashUndoRecord& record) {
    TrashUndoRecord kept;
    for (std::size_t i = 0; i < record.paths.size(); ++i) {
        // An entry that was restored has no identity any more, so it is dropped; those still in
        // place stay undoable.
        if (trash_entry_identity(record.paths[i]) != record.identities[i]) continue;
        kept.paths.push_back(record.paths[i]);
        kept.identities.push_back(record.identities[i]);
    }
    record = std::move(kept);
}

}  // namespace

TrashCommandResult undo_move_to_trash(std::optional<TrashUndoRecord>& undo) {
    if (!undo) return {i18n::tr("files-undo-trash-unavailable"), false, true};
    if (!record_intact(*undo)) return undo_unavailable(undo);

    auto trash = Trash::for_current_user();
    if (!trash) return undo_unavailable(undo);
    auto items = find_trash_items(undo->paths);
    if (!items) return {with_error("files-undo-trash-failed", items.error()), false, true};
    // An entry whose record is gone cannot be told apart from anything else:
    // refuse before restoring any of them.
    if (items->size() != undo->paths.size()) return undo_unavailable(undo);
    // A taken name fails the undo before anything moves, so that freeing the
    // name and trying again restores everything.
    if (auto ready = trash->check_restore(*items); !ready)
        return {with_error("files-undo-trash-failed", ready.error().describe()), false, true};
    auto restored = trash->restore(*items);
    // A restore can still stop partway, after check_restore passed; items before the failure are
    // back, hence the reload.
    if (!restored) {
        keep_unrestored(*undo);
        // Nothing left to undo, so the command is no longer offered.
        if (undo->paths.empty()) undo.reset();
        return {with_error("files-undo-trash-failed", restored.error().describe()), true, true};
    }
    // Counted before the reset clears the record.
    std::size_t count = undo->paths.size();
    undo.reset();
    return {counted("files-undo-trash-restored", count), true};
}

std::optional<TrashCommandResult> restore_selection(const std::vector<std::string>& selected,
                                                    std::optional<TrashUndoRecord>& undo) {
    // Cleared even for an empty selection.
    undo.reset();
    if (selected.empty()) return std::nullopt;
    // Gives the number of items put back, or error text.
    auto restored = restore_trash_entries(selected);
    // A restore stopped by a collision has still put back the items before
    // it, which the reloaded view shows.
    if (!restored) return TrashCommandResult{with_error("files-restore-failed", restored.error()), true, true};
    return TrashCommandResult{counted("files-restored", *restored), true};
}

TrashCommandResult delete_permanently(const std::vector<std::string>& paths, std::optional<TrashUndoRecord>& undo) {
    undo.reset();
    auto purged = purge_trash_entries(paths);
    if (!purged) return {with_error("files-delete-failed", purged.error()), true, true};
    return {counted("files-permanently-deleted", *purged), true};
}

TrashCommandResult confirm_empty_trash(std::optional<TrashUndoRecord>& undo) {
    undo.reset();
    auto purged = empty_trash();
    if (!purged) return {with_error("files-empty-trash-failed", purged.error()), true, true};
    // Nothing purged still reloads, since the view may show entries that are already gone.
    if (*purged == 0) return {i18n::tr("files-trash-already-empty"), true};
    return {counted("files-emptied-trash", *purged), true};
}

}  // namespace file_explorer::fileops
