// The item-menu entries of a file with version history: Version History…,
// Restore Previous Version and the resolutions of its open conflicts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command/sheet.h"
#include "model/file_entry.h"

namespace file_explorer::collab {

// The newest listed version that is not a head, has content and whose id is
// a UUID; none when there is no such version.
std::optional<std::string> restorable_version(const model::HistoryProjection& history);

// The history entries for `entry` as the single selected item, in menu order;
// empty without a history projection.
std::vector<command::MenuEntry> history_menu_entries(const model::FileEntry& entry);

// The extensions whose conflicts can be reviewed for a merge.
bool merge_reviewable(const std::string& file_name);

}  // namespace file_explorer::collab
