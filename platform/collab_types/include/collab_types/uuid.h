// UUIDs as the collaboration records carry them: 16 bytes, written as
// hyphenated hexadecimal text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace collab_types {

using Uuid = std::array<std::uint8_t, 16>;

// The 8-4-4-4-12 hyphenated form, hexadecimal digits of either case; any
// other text (braces, no hyphens, a URN prefix, white space) is none.
std::optional<Uuid> parse_uuid(std::string_view text);

// Lower-case hyphenated text.
std::string format_uuid(const Uuid& id);

bool is_nil(const Uuid& id);

}  // namespace collab_types
