// Parsing JSON that comes from outside the process (door requests, stored
// documents) with a bound on its nesting. A text nested deeper than the bound
// counts as malformed: every later walk of the value (dump, copy, compare)
// recurses once per level and would run out of stack on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vesk_ui {

// Deep enough for any document this platform writes, far below the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether `text` is well-formed JSON whose arrays and objects nest at most
// `max_depth` deep (a scalar has depth 0, "[]" depth 1).
bool json_within_depth(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The parsed value, or none when the text is malformed or nested deeper than
// `max_depth`.
std::optional<nlohmann::json> bounded_depth_parse(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace vesk_ui
