// Where the share service listens: the workspace root that holds an item
// names the socket in its "user.vesk.share-control" attribute.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace file_explorer::sharing {

inline constexpr const char* kShareControlAttribute = "user.vesk.share-control";
inline constexpr std::size_t kShareControlBound = 4096;

// Whether an attribute value can name the socket: 1 to 4096 bytes of UTF-8
// forming an absolute path without NUL bytes.
bool valid_share_control(std::string_view value);

// The attribute of `root`, read without following a final link; none when
// it is missing, unreadable or not a valid value.
std::optional<std::string> read_share_control(const std::string& root);

// The socket path for an item: the attribute of the first root that holds
// the item, compared component by component. None means sharing is
// unavailable for it.
std::optional<std::string> share_socket_path(std::string_view item_path, const std::vector<std::string>& roots);

}  // namespace file_explorer::sharing
