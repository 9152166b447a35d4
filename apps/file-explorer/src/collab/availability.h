// Which items an availability action applies to. The menu, the entry
// resources and the action door all decide with these functions, so an
// operation is offered exactly when running it would write something.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/command.h"
#include "command/sheet.h"
#include "model/file_entry.h"

namespace file_explorer::collab {

enum class AvailabilityAction : std::uint8_t { KeepOffline, UseAutomaticStorage, FreeLocalSpace, RetryDownload };

inline constexpr AvailabilityAction kAvailabilityActions[] = {
    AvailabilityAction::KeepOffline, AvailabilityAction::UseAutomaticStorage, AvailabilityAction::FreeLocalSpace,
    AvailabilityAction::RetryDownload};

// Whether the action would write to this item; never for an item without an
// availability projection.
bool eligible(AvailabilityAction action, const model::FileEntry& entry);
// Pinned only through a parent folder: the pin cannot be lifted here.
bool pinned_by_parent(const model::FileEntry& entry);

// The entries of `entries` at `selected` (selection order) that are
// eligible; indices at or past the end are left out.
std::vector<const model::FileEntry*> eligible_entries(AvailabilityAction action,
                                                      std::span<const model::FileEntry> entries,
                                                      std::span<const std::size_t> selected);

// The action a command asks for; none for other commands.
std::optional<AvailabilityAction> availability_action(const command::Command& command);
command::Command availability_command(AvailabilityAction action);

// The item menu's availability entries for the selection, in menu order;
// "Pinned by Parent Folder" has no command, so the menu shows it disabled.
std::vector<command::MenuEntry> availability_menu(std::span<const model::FileEntry> entries,
                                                  std::span<const std::size_t> selected);

// An entry resource's availability operation.
struct AvailabilityOperation {
    const char* name;     // operation name
    const char* title;    // catalog message of the title
    const char* payload;  // the entry command it runs
};
AvailabilityOperation availability_operation(AvailabilityAction action);
// The operations one entry offers, in menu order.
std::vector<AvailabilityOperation> availability_operations(const model::FileEntry& entry);

}  // namespace file_explorer::collab
