/*
 * Validates account id text and turns ids into file names. from_text accepts 1 to
 * kMaxAccountIdBytes bytes that pass is_clean_utf8. is_clean_utf8 walks the text one code point at
 * a time through next_code_point and stops at the first ill-formed sequence or control character.
 * hex() spells every byte as two lowercase hex digits.
 */
#include "accounts/account_id.h"

#include <cstdint>

namespace accounts {

namespace {

// Decodes one code point at `i`, advancing it; none for ill-formed UTF-8.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // Example: bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9. The minimum of 0x80
        // refuses overlong forms such as C0 80 for U+0000.
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end of the text
    // never reads past it.
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong encodings, values above U+10FFFF and UTF-16 surrogate halves. i advances
    // only once the whole sequence has passed.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    i += length;
    return value;
}

// C0 controls, DEL and the C1 range.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool is_clean_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = next_code_point(text, i);
        if (!c || is_control(*c)) return false;
    }
    return true;
}

std::string hex_bytes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        // High nibble first: byte 0x4A gives "4a", so the result is twice the input's length.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::optional<AccountId> AccountId::from_text(std::string_view text) {
    if (text.empty() || text.size() > kMaxAccountIdBytes || !is_clean_utf8(text)) return std::nullopt;
    return AccountId(std::string(text));
}

std::string AccountId::hex() const { return hex_bytes(text_); }

}  // namespace accounts
