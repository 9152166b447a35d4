// The forms in which areas describe a sheet (a confirmation or an
// information panel) and a menu entry; the root widget lays them out, draws
// them and runs their commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"

namespace file_explorer::command {

enum class SheetActionKind : std::uint8_t {
    DestructiveEviction, PermanentDelete, EmptyTrash, ApplySafeMerge, ChooseNearbyDestination, RetryNearbyTransfer,
};

// The confirm button: what it says and the command it runs.
struct SheetAction {
    SheetActionKind kind = SheetActionKind::EmptyTrash;
    std::vector<std::string> paths;  // destructive eviction, permanent delete, the file of a merge
    std::string conflict;            // apply safe merge
    std::string version;             // apply safe merge
    std::string transfer;            // nearby destination and retry

    // The button's label.
    std::string label() const;
    // What the button does, for assistive technology.
    std::string detail() const;
    Command command() const;
    // Deletes or gives up data: drawn as a danger button.
    bool destructive() const;

    bool operator==(const SheetAction&) const = default;
};

struct Sheet {
    std::string title;
    std::string summary;
    std::vector<std::string> lines;
    std::optional<SheetAction> action;
    // The first row shown: a sheet with more rows than its panel holds
    // scrolls them (a line too long for one row takes several).
    std::size_t first_line = 0;

    bool operator==(const Sheet&) const = default;
};

enum class MenuCheck : std::uint8_t { None, Unchecked, Checked };

// One menu entry. An empty label without a command is a separator; a label
// without a command is shown disabled.
struct MenuEntry {
    std::string label;
    std::optional<Command> command;
    MenuCheck check = MenuCheck::None;

    bool is_separator() const { return label.empty() && !command; }
};

}  // namespace file_explorer::command
