// The seam between the root widget and its areas. An area is the part of the
// root's state that one subsystem keeps (the Trash undo record, the file
// clipboard, the favourites, ...), in an object of that subsystem's module.
// The root owns one member per area and calls it in one shape:
//
//   std::optional<Outcome> run(const Command&, const Scope&);
//       carries out the commands that belong to the area; none for any other
//       command, so the root's dispatch can offer each command to each area.
//
// and, where the area has them, plain queries the root asks while it builds
// menus, sheets, resources, invocations, accessibility and wake deadlines.
// An area never sees the root itself: what it needs of the root's state
// comes in `Scope`, what it wants done to that state goes back in `Outcome`.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/command.h"
#include "command/sheet.h"
#include "model/file_entry.h"

namespace file_explorer::command {

// The root's state as an area may read it during one call.
struct Scope {
    std::string location;
    bool in_archive = false;
    // The shown folder is the home Trash's files folder.
    bool in_trash = false;
    // The home Trash's files folder, when the data folder is known.
    std::optional<std::string> trash_files;
    // Raw paths of the selected entries, in selection order.
    std::vector<std::string> selected;
    // The listed entries, in display order.
    std::span<const model::FileEntry> entries;
};

// What the root does after an area ran a command, in this order: reload the
// folder (which clears the status line), select an item, open a sheet, show
// the status.
struct Outcome {
    // The visible state may have changed: the root redraws.
    bool changed = true;
    bool reload = false;
    // The reload carries the selection over to the re-read items.
    bool keep_selection = false;
    // Selected alone before the reload (a failed operation leaves it so).
    std::optional<std::string> select_before_reload;
    // A new item: selected alone after the reload, its rename started.
    std::optional<std::string> created;
    std::optional<Sheet> sheet;
    std::optional<std::string> status;
    // The child widgets must be rebuilt.
    bool relayout = false;
    // The status tells of a failure; the action door answers with it.
    bool failed = false;

    static Outcome unchanged() {
        Outcome o;
        o.changed = false;
        return o;
    }
    static Outcome with_status(std::string text, bool reload = false, bool failed = false) {
        Outcome o;
        o.reload = reload;
        o.status = std::move(text);
        o.failed = failed;
        return o;
    }
    static Outcome with_sheet(Sheet sheet) {
        Outcome o;
        o.sheet = std::move(sheet);
        return o;
    }
};

}  // namespace file_explorer::command
