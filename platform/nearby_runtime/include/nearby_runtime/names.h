// What names and relative paths a peer may hand the receiver, and the free
// numbered name a finished item takes in its destination.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nearby_runtime {

inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxRelativePathBytes = 4096;

// Why name cannot be one path component of a received item, or none: it
// must be 1 to 255 bytes of UTF-8 without "/" or control characters, and
// neither "." nor "..".
std::optional<std::string> name_fault(std::string_view name);

// Why rel cannot be the path of an entry inside a received folder, or none:
// "/"-separated valid names, at most kMaxRelativePathBytes bytes in all.
std::optional<std::string> relative_path_fault(std::string_view rel);

// n = 1 is name itself; n >= 2 is the stem, a space, n, then "." and the
// extension when the name has one (the text after its last "." unless that
// is the first character): "report 2.txt", ".profile 2".
std::string numbered_name(std::string_view name, unsigned n);

inline constexpr unsigned kMaxNameCounter = 9999;

}  // namespace nearby_runtime
