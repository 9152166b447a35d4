// The identifier of an account as Settings gives it. Any text that is valid
// UTF-8 without control characters may name an account, so an identifier is
// never used as a file name itself: files that belong to an account are
// named by `hex`.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace accounts {

// Keeps the hexadecimal file name of the longest identifier (and the temporary
// name made from it) within a file name's 255 bytes.
inline constexpr std::size_t kMaxAccountIdBytes = 120;

class AccountId {
public:
    // None for empty text, text longer than kMaxAccountIdBytes, ill-formed
    // UTF-8 or any control character (U+0000–U+001F, U+007F–U+009F).
    static std::optional<AccountId> from_text(std::string_view text);

    const std::string& text() const { return text_; }
    // The UTF-8 bytes as lowercase hexadecimal, two digits per byte.
    std::string hex() const;

    friend bool operator==(const AccountId&, const AccountId&) = default;
    friend auto operator<=>(const AccountId&, const AccountId&) = default;

private:
    explicit AccountId(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Lowercase hexadecimal of arbitrary bytes.
std::string hex_bytes(std::string_view bytes);

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF)
// and free of C0 and C1 control characters and DEL.
bool is_clean_utf8(std::string_view text);

}  // namespace accounts
