/*
 * Decides whether one name or a slash-separated relative path may be used on disk. Each component
 * must be non-empty, must not be "." or "..", must fit within kMaxNameBytes, and must hold no
 * slash. It may hold no C0 or C1 control character or DEL and must be well-formed UTF-8. Each
 * function returns the fault as a phrase that callers embed in their own messages, or nothing when
 * the text passes. numbered_name separately produces the "name 2"-style variants used when a name
 * is already taken.
 */
#include "nearby_runtime/names.h"

#include <cstdint>

namespace nearby_runtime {
namespace {

// Decodes each sequence by its lead byte and rejects stray continuation bytes, overlong forms,
// surrogates and values above U+10FFFF. For example, C3 A9 decodes to U+00E9 and passes, while C0
// 80 decodes to 0, which is below the two-byte minimum of 0x80 and so fails.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra continuation bytes after i, so i + extra must still be inside
        // the text.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<std::uint8_t>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            code = code << 6 | (cc & 0x3F);
        }
        const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        // C1 controls are control characters too.
        if (code >= 0x80 && code <= 0x9F) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> name_fault(std::string_view name) {
    if (name.empty()) return "an empty name";
    // Both names would point at the current or parent folder instead of a new entry.
    if (name == "." || name == "..") return "the name \"" + std::string(name) + "\"";
    if (name.size() > kMaxNameBytes) return "a name longer than 255 bytes";
    for (char c : name) {
        if (c == '/') return "a name with \"/\"";
        // Covers C0 controls and DEL; C1 controls are caught once the UTF-8 is decoded.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a name with a control character";
    }
    if (!valid_utf8(name)) return "a name that is not valid UTF-8";
    return std::nullopt;
}

// Splits at each slash and checks every part as a name. An empty rel, a leading or trailing slash,
// or "a//b" therefore fails through the empty-name rule.
std::optional<std::string> relative_path_fault(std::string_view rel) {
    if (rel.size() > kMaxRelativePathBytes) return "a path longer than 4096 bytes";
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = rel.find('/', start);
        const std::string_view part = rel.substr(start, slash == std::string_view::npos ? rel.npos : slash - start);
        if (auto fault = name_fault(part)) return fault;
        if (slash == std::string_view::npos) return std::nullopt;
        start = slash + 1;
    }
}

// Leaves a name alone for n of 0 or 1 and otherwise inserts " n" before the last dot. For example,
// "report.tar.gz" with 2 becomes "report.tar 2.gz". A name with no dot, or one whose only dot is
// first like ".bashrc", takes the number at the end instead, as in ".bashrc 3".
std::string numbered_name(std::string_view name, unsigned n) {
    if (n <= 1) return std::string(name);
    const std::size_t dot = name.rfind('.');
    const std::string number = " " + std::to_string(n);
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + number;
    return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

}  // namespace nearby_runtime
