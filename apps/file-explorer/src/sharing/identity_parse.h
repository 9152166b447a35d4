// The identity file's text to the directory: schema choice, record decoding,
// the library's validation and the reader's own checks, expired devices
// dropped, sorted. Free of std::expected (see identity_directory.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sharing/identity_directory.h"

namespace file_explorer::sharing {

// The directory, or the full failure text ("Identity directory …").
using IdentityParse = std::variant<IdentityDirectory, std::string>;

// now_ns: nanoseconds since 1970; a device whose certificate expires at or
// before it is dropped.
IdentityParse parse_identity_text(std::string_view text, std::uint64_t now_ns);

}  // namespace file_explorer::sharing
