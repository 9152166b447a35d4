#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "vesk_user_identity/records.h"

namespace vesk_user_identity {
namespace {

// The code point starting at `at` and where the next one starts; a
// malformed sequence reads as a negative code point.
struct Step {
    UChar32 code_point;
    std::int32_t next;
};

Step step(std::string_view text, std::int32_t at) {
    UChar32 c = 0;
    U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
    return {c, at};
}

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

}  // namespace

std::optional<std::string> normalized_display_name(std::string_view name) {
    // Names come from files far smaller than this; the cap only keeps the
    // int32 indices of ICU's macros in range.
    if (name.size() > (1u << 20)) return std::nullopt;
    std::int32_t begin = 0;
    std::int32_t end = static_cast<std::int32_t>(name.size());
    while (begin < end) {
        Step s = step(name, begin);
        if (!is_white_space(s.code_point)) break;
        begin = s.next;
    }
    std::int32_t last_end = begin;  // where the last code point that is not white space ends
    for (std::int32_t at = begin; at < end;) {
        Step s = step(name, at);
        if (s.code_point < 0) return std::nullopt;
        if (!is_white_space(s.code_point)) last_end = s.next;
        at = s.next;
    }
    // Tab and line breaks are white space and control characters at once:
    // allowed around the name, not inside it.
    for (std::int32_t at = begin; at < last_end;) {
        Step s = step(name, at);
        if (u_charType(s.code_point) == U_CONTROL_CHAR) return std::nullopt;
        at = s.next;
    }
    std::size_t length = static_cast<std::size_t>(last_end - begin);
    if (length == 0 || length > kDisplayNameMaxBytes) return std::nullopt;
    return std::string(name.substr(static_cast<std::size_t>(begin), length));
}

}  // namespace vesk_user_identity
