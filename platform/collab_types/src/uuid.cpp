/*
 * Converts ids to and from the 36-character hyphenated hex text and tests for the all-zero id.
 * Parsing accepts either case of hex digit, but formatting writes lowercase, so text that is read
 * and written back may change case.
 */
#include "collab_types/uuid.h"

#include <algorithm>

namespace collab_types {
namespace {

constexpr std::size_t kTextLength = 36;

bool is_hyphen_position(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Uuid> parse_uuid(std::string_view text) {
    if (text.size() != kTextLength) return std::nullopt;
    Uuid id{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_hyphen_position(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int value = hex_value(text[i]);
        if (value < 0) return std::nullopt;
        // Two digits make one byte, high nibble first: "a" leaves 0x0a, then "b" shifts that to
        // 0xab.
        id[nibble / 2] = static_cast<std::uint8_t>(id[nibble / 2] << 4 | value);
        ++nibble;
    }
    return id;
}

std::string format_uuid(const Uuid& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < id.size(); ++i) {
        // A hyphen before bytes 4, 6, 8 and 10 lands at text positions 8, 13, 18 and 23, the same
        // positions parse_uuid requires.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[id[i] >> 4]);
        text.push_back(kDigits[id[i] & 0xF]);
    }
    return text;
}

bool is_nil(const Uuid& id) {
    return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace collab_types
