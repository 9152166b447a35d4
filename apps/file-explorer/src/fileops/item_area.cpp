/*
 * Dispatches the item commands to the new-item and archive helpers and turns each helper's result
 * into a command outcome. Every command these visitors do not handle yields nullopt instead of an
 * outcome.
 */
#include "fileops/item_area.h"

#include <algorithm>

#include "fileops/archive_commands.h"
#include "fileops/archive_location.h"
#include "fileops/new_items.h"

namespace file_explorer::fileops {

namespace {

using command::Outcome;

Outcome finished(const ArchiveCommandOutcome& outcome) {
    // The status text and the reload and failed flags are passed on unchanged.
    return Outcome::with_status(outcome.status, outcome.reload, outcome.failed);
}

// After a new folder or file: it alone is selected and its rename starts.
Outcome created(const CreateOutcome& outcome) {
    // The folder reloads only when something was created, and the outcome counts as failed exactly
    // when nothing was.
    Outcome out = Outcome::with_status(outcome.status, outcome.created.has_value(), !outcome.created);
    out.created = outcome.created;
    return out;
}

std::optional<Outcome> extract_browsed(const command::Scope& scope) {
    auto archive = find_archive_location(scope.location);
    // Outside an archive location the command does nothing and reports an unchanged outcome.
    if (!archive) return Outcome::unchanged();
    // A listing that shows the archive itself extracts it as the selection
    // would, so that the reload shows the new folder.
    const bool listed = std::any_of(scope.entries.begin(), scope.entries.end(),
                                    [&](const auto& e) { return e.path == archive->archive; });
    if (listed) {
        Outcome out = finished(extract_selected_archives({archive->archive}, scope.location));
        // The archive's own entry is selected before the reload.
        out.select_before_reload = archive->archive;
        return out;
    }
    // Otherwise the browsed archive is extracted by its own helper.
    return finished(extract_browsed_archive(archive->archive, scope.location));
}

}  // namespace

std::optional<Outcome> run_item_command(const command::Command& c, const command::Scope& scope) {
    using namespace command;
    return std::visit(
        overloaded{
            [&](const NewFolder&) -> std::optional<Outcome> { return created(new_folder_command(scope.location)); },
            [&](const NewFromTemplate& t) -> std::optional<Outcome> {
                return created(new_from_template_command(t.template_path, scope.location));
            },
            [&](const ExtractHere&) -> std::optional<Outcome> {
                return finished(extract_selected_archives(scope.selected, scope.location));
            },
            [&](const ExtractArchive&) { return extract_browsed(scope); },
            [&](const Compress&) -> std::optional<Outcome> {
                return finished(compress_selection(scope.selected, scope.location));
            },
            [](const auto&) -> std::optional<Outcome> { return std::nullopt; },
        },
        c.payload());
}

}  // namespace file_explorer::fileops
