/*
 * Validates text taken from servers one code point at a time. decode_at reads one UTF-8 sequence
 * or reports a length of 0. Each public check builds on the one before: is_clean_text adds
 * character counting and refuses control characters, and is_dav_name adds the name rules.
 */
#include "remote/dav_entry.h"

#include <utility>

namespace file_explorer::remote {
namespace {

// The code point starting at `i` and its length, or a length of 0 when the
// bytes there are not well-formed.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
    else return {0, 0};
    // A sequence cut short by the end of the text is refused before any continuation byte past the
    // end is read.
    if (i + len > s.size()) return {0, 0};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 with length 2, while the overlong C0 80
    // gives 0, which is below min 0x80 and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, len};
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    // The empty string counts as well-formed here; is_clean_text refuses it separately.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto [cp, len] = decode_at(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

bool is_clean_text(std::string_view text, std::size_t max_chars) {
    if (text.empty()) return false;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++chars) {
        const auto [cp, len] = decode_at(text, i);
        // The limit is checked before the character is counted, so exactly max_chars characters
        // pass. With a limit of 3, "abc" ends the loop, while "abcd" fails at its fourth
        // character.
        if (len == 0 || chars == max_chars) return false;
        if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return false;
        i += len;
    }
    return true;
}

bool is_dav_name(std::string_view name) {
    return is_clean_text(name, kMaxNameChars) && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace file_explorer::remote
