// One listed remote item, and the rules every text kept from a server meets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace file_explorer::remote {

inline constexpr std::size_t kMaxUrlChars = 2048;
inline constexpr std::size_t kMaxNameChars = 255;
inline constexpr std::size_t kMaxContentTypeChars = 255;
inline constexpr std::size_t kMaxEtagChars = 1024;

struct DavEntry {
    std::string url;  // normal form (see dav_url.h), under the account's root
    std::string name;
    bool folder = false;
    std::optional<std::uint64_t> size;
    std::optional<std::string> content_type;
    std::optional<std::string> etag;
    bool operator==(const DavEntry&) const = default;
};

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view bytes);

// Non-empty UTF-8 of at most `max_chars` characters with no control
// character (U+0000–U+001F, U+007F–U+009F).
bool is_clean_text(std::string_view text, std::size_t max_chars);

// A name an item may have: clean text of at most 255 characters, neither
// "." nor "..", without "/" or "\". Listed names and the names given to
// new and renamed items follow the same rule.
bool is_dav_name(std::string_view name);

}  // namespace file_explorer::remote
