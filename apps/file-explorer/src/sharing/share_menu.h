// The sharing entries of the item menu: per person a plain share and the
// eight composer choices, the one-time link and its twelve composer choices,
// Sharing & Access…, and one revocation per active grant.
#pragma once

#include <cstddef>
#include <vector>

#include "command/sheet.h"
#include "model/file_entry.h"
#include "sharing/identity_directory.h"

namespace file_explorer::sharing {

// People offered in one menu; more would make it unusable.
inline constexpr std::size_t kMenuPeople = 16;

// The share entries (only for a file with a record id whose workspace has a
// share channel), then Sharing & Access… when the entry has a share
// projection.
std::vector<command::MenuEntry> share_menu_entries(const model::FileEntry& entry, const IdentityDirectory& directory,
                                                   bool channel);

// One "Revoke access for …" per active grant whose id is a UUID, when the
// channel is there and the entry has a share projection.
std::vector<command::MenuEntry> revoke_menu_entries(const model::FileEntry& entry, const IdentityDirectory& directory,
                                                    bool channel);

}  // namespace file_explorer::sharing
