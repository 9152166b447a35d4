/*
 * TrashArea::run picks the handler for each command payload by its type and hands every Trash
 * action to the functions of trash_commands, passing the one undo record they all read or replace,
 * then turns the TrashCommandResult they give into an Outcome. Move to Trash inside the Trash
 * becomes a confirmation sheet for permanent deletion, and Empty Trash first counts what would be
 * lost; the sheets carry the action that, once confirmed, comes back as DeletePermanently or
 * EmptyTrash. Payloads the area does not handle give nullopt.
 */
#include "fileops/trash_area.h"

#include "fileops/paths.h"
#include "fileops/trash_ops.h"
#include "i18n/i18n.h"

namespace file_explorer::fileops {

namespace {

using command::Outcome;

// The result's status text, its reload flag and its failure flag pass through to the Outcome
// unchanged.
Outcome finished(const TrashCommandResult& result) {
    return Outcome::with_status(result.status, result.reload, result.failed);
}

// The count reaches the translation as its "count" argument.
std::string counted(const char* id, std::size_t count) {
    return i18n::tr_args(id, i18n::Args().number("count", static_cast<double>(count)));
}

}  // namespace

// Every branch except the last gives an Outcome, so nullopt from run means only that the payload
// is not a Trash command.
std::optional<Outcome> TrashArea::run(const command::Command& c, const command::Scope& scope) {
    using namespace command;
    return std::visit(
        overloaded{
            [&](const MoveToTrash&) { return move_to_trash(scope); },
            [&](const UndoTrash&) -> std::optional<Outcome> { return finished(undo_move_to_trash(undo_)); },
            [&](const Restore&) -> std::optional<Outcome> {
                // Trash items are matched by name: outside the Trash a selected
                // file would restore whatever Trash item shares its name.
                if (!scope.in_trash) return Outcome::unchanged();
                auto result = restore_selection(scope.selected, undo_);
                // restore_selection gives nullopt only for an empty selection.
                if (!result) return Outcome::unchanged();
                return finished(*result);
            },
            [&](const RequestEmptyTrash&) -> std::optional<Outcome> { return request_empty_trash(scope); },
            [&](const DeletePermanently& d) { return delete_permanently(d, scope); },
            [&](const EmptyTrash&) -> std::optional<Outcome> { return finished(confirm_empty_trash(undo_)); },
            [](const auto&) -> std::optional<Outcome> { return std::nullopt; },
        },
        c.payload());
}

// Deleting what is already in the Trash cannot be undone, so nothing is removed here; only the
// confirmed sheet deletes.
std::optional<Outcome> TrashArea::move_to_trash(const command::Scope& scope) {
    if (scope.selected.empty()) return Outcome::unchanged();
    if (scope.in_trash) return Outcome::with_sheet(permanent_delete_sheet(scope.selected));
    return trash_paths(scope.selected);
}

std::optional<Outcome> TrashArea::trash_paths(const std::vector<std::string>& paths) {
    // An empty list gives nullopt, so a drop of nothing leaves the view unchanged.
    auto result = trash_selection(paths, undo_);
    if (!result) return Outcome::unchanged();
    return finished(*result);
}

// Outside the Trash folder the confirmation counts what the Trash holds,
// not the folder that happens to be shown.
Outcome TrashArea::request_empty_trash(const command::Scope& scope) {
    std::size_t count = scope.entries.size();
    if (!scope.in_trash) {
        auto snapshot = trash_snapshot();
        // A Trash that cannot be read counts as 0 and gives the already-empty status instead of a
        // sheet.
        count = snapshot ? snapshot->size() : 0;
    }
    if (count == 0) return Outcome::with_status(i18n::tr("files-trash-already-empty"));
    return Outcome::with_sheet(empty_trash_sheet(count));
}

// Only Trash entries: any other path would purge the Trash item that happens
// to share its name.
std::optional<Outcome> TrashArea::delete_permanently(const command::DeletePermanently& c, const command::Scope&) {
    const std::vector<std::string> paths = trash_entry_paths(c.paths);
    // When no given path is a Trash entry, nothing is purged and the undo record is kept.
    if (paths.empty()) return Outcome::unchanged();
    return finished(fileops::delete_permanently(paths, undo_));
}

command::Sheet permanent_delete_sheet(std::vector<std::string> paths) {
    command::Sheet sheet;
    sheet.title = counted("files-permanent-delete-title", paths.size());
    sheet.summary = counted("files-permanent-delete-summary", paths.size());
    sheet.lines.push_back(i18n::tr("files-permanent-delete-loss"));
    // The paths travel in the action, so confirming acts on the selection as it was when the sheet
    // opened.
    sheet.action = command::SheetAction{command::SheetActionKind::PermanentDelete, std::move(paths), {}, {}, {}};
    return sheet;
}

command::Sheet empty_trash_sheet(std::size_t count) {
    command::Sheet sheet;
    sheet.title = i18n::tr("files-empty-trash-title");
    sheet.summary = counted("files-empty-trash-summary", count);
    sheet.lines.push_back(i18n::tr("files-permanent-delete-loss"));
    // No paths: confirming empties whatever the Trash holds at that moment.
    sheet.action = command::SheetAction{command::SheetActionKind::EmptyTrash, {}, {}, {}, {}};
    return sheet;
}

}  // namespace file_explorer::fileops
