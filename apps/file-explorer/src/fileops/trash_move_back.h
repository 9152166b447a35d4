// Putting a trashed item back onto another file system than its can's.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace file_explorer::fileops {

// The private folder in a can that holds an item under its original name
// while the move engine carries it across file systems.
inline constexpr std::string_view kRestoreHolderPrefix = ".vesk-restore-";

// Moves the trashed data at `from` (inside the can `can`) to the free path
// `target` on another file system, by copy and removal through the move
// engine, as when a rename gives EXDEV. On failure the data is back at
// `from` unless the message says where it stayed.
std::expected<void, std::string> move_back_across(const std::string& can, const std::string& from,
                                                  const std::string& target);

}  // namespace file_explorer::fileops
