/*
 * Finds the share service's socket for an item. The first configured root whose path holds the
 * item is read for its share-control attribute, and the value is kept only if it passes the
 * validity check.
 */
#include "sharing/share_control.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <array>

#include "fileops/paths.h"
#include "sharing/wire.h"

namespace file_explorer::sharing {

bool valid_share_control(std::string_view value) {
    // Leading '/' makes the path absolute; embedded NUL and non-UTF-8 bytes are refused as well.
    return !value.empty() && value.size() <= kShareControlBound && value.front() == '/' &&
           value.find('\0') == std::string_view::npos && is_utf8(value);
}

std::optional<std::string> read_share_control(const std::string& root) {
    // One byte more than the bound, so a longer value is seen as too long
    // instead of being cut.
    std::array<char, kShareControlBound + 1> buffer;
    // lgetxattr fails when the value is bigger than the buffer, so values longer than 4097 bytes
    // come back as errors. A value of exactly 4097 bytes is read and then rejected by the length
    // check.
    const ssize_t n = ::lgetxattr(root.c_str(), kShareControlAttribute, buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    const std::string_view value(buffer.data(), static_cast<std::size_t>(n));
    if (!valid_share_control(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> share_socket_path(std::string_view item_path, const std::vector<std::string>& roots) {
    for (const std::string& root : roots)
        if (fileops::path_starts_with(item_path, root)) return read_share_control(root);
    return std::nullopt;
}

}  // namespace file_explorer::sharing
