// The Trash area of the root widget: Move to Trash with its one-step undo,
// Restore, permanent delete and Empty Trash, and the undo record they share.
#pragma once

#include <optional>

#include "command/area.h"
#include "fileops/trash_commands.h"

namespace file_explorer::fileops {

class TrashArea {
public:
    std::optional<command::Outcome> run(const command::Command& command, const command::Scope& scope);

    // "Undo Move to Trash" is offered while a record exists.
    bool has_undo() const { return undo_.has_value(); }
    const std::optional<TrashUndoRecord>& undo() const { return undo_; }
    void set_undo_for_scene(TrashUndoRecord record) { undo_ = std::move(record); }

    // Items dropped onto the Trash place: moved to the Trash as Delete does,
    // with their records and undo.
    std::optional<command::Outcome> trash_paths(const std::vector<std::string>& paths);

private:
    std::optional<command::Outcome> move_to_trash(const command::Scope& scope);
    command::Outcome request_empty_trash(const command::Scope& scope);
    std::optional<command::Outcome> delete_permanently(const command::DeletePermanently& c, const command::Scope&);

    std::optional<TrashUndoRecord> undo_;
};

// The confirmations the area opens.
command::Sheet permanent_delete_sheet(std::vector<std::string> paths);
command::Sheet empty_trash_sheet(std::size_t count);

}  // namespace file_explorer::fileops
