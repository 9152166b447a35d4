// The commands that make items in the shown folder: New Folder, New File from
// a template, extraction of archives and Compress to ZIP. They keep no state
// between commands, so the area is a function.
#pragma once

#include <optional>

#include "command/area.h"

namespace file_explorer::fileops {

std::optional<command::Outcome> run_item_command(const command::Command& command, const command::Scope& scope);

}  // namespace file_explorer::fileops
