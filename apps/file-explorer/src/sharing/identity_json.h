// Generic JSON reading for the identity file: any JSON text, except that a
// key given twice in one object is an error (a reader keeping either value
// could be told a different story than the platform meant) and nesting is
// bounded (the records are a few levels deep; a hostile file is not). A NUL
// byte anywhere is an error too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace file_explorer::sharing {

inline constexpr std::size_t kIdentityJsonMaxDepth = 32;

// The document, or the reason the text is not acceptable JSON.
std::variant<nlohmann::json, std::string> parse_identity_json(std::string_view text);

}  // namespace file_explorer::sharing
