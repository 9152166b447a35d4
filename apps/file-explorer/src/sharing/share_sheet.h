// The Sharing sheet of one item: every grant of its share projection, and
// under a person's grant the certified devices the share reaches.
#pragma once

#include <optional>

#include "command/sheet.h"
#include "model/file_entry.h"
#include "sharing/identity_directory.h"

namespace file_explorer::sharing {

// None for an entry without a share projection.
std::optional<command::Sheet> sharing_sheet(const model::FileEntry& entry, const IdentityDirectory& directory);

}  // namespace file_explorer::sharing
