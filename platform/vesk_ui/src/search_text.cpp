// Search text normalisation and the keys it is indexed by.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "search_text.h"
#include "vesk_ui/search_catalog.h"

namespace vesk_ui {

namespace {

const icu::Normalizer2* nfd() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

const icu::Normalizer2* nfkc_casefold() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCCasefoldInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

// Marks are dropped after decomposition so that "é" and "e" meet; case
// folding then turns "ß" into "ss" and compatibility forms into plain ones.
icu::UnicodeString fold(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    if (const auto* d = nfd()) {
        icu::UnicodeString decomposed = d->normalize(s, status);
        if (U_SUCCESS(status)) s = std::move(decomposed);
    }
    icu::UnicodeString bare;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    // The status is reset because ICU calls return at once, doing nothing, when handed a status
    // that already holds a failure from the decomposition step.
    status = U_ZERO_ERROR;
    if (const auto* f = nfkc_casefold()) {
        icu::UnicodeString folded = f->normalize(bare, status);
        if (U_SUCCESS(status)) return folded;
    }
    // If NFKC case folding is unavailable or fails, plain case folding is used instead, so
    // compatibility forms are left as they are.
    return bare.foldCase();
}

// 0x1f is the field separator, so it is excluded even though u_iscntrl counts it as a control;
// every other control counts as white space.
bool is_space(UChar32 c) { return c != 0x1f && (u_isUWhiteSpace(c) || u_iscntrl(c)); }

// Plain ASCII has no marks and no compatibility forms, so folding it is
// lower-casing; most names are, and this spares the round trip through
// UTF-16. None for any other text.
std::optional<std::string> normalize_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) return std::nullopt;
        // Example: "  Foo\x1f  Bar  " gives "foo\x1fbar": the spaces at the start of each field
        // are never written, and the trailing ones stay pending and are dropped.
        if (c != 0x1f && (c <= 0x20 || c == 0x7f)) {  // white space and controls, as is_space
            pending_space = true;
            continue;
        }
        const bool at_field_start = out.empty() || out.back() == '\x1f';
        // A pending space before a separator is also dropped, so no field ends in a space.
        if (pending_space && !at_field_start && c != 0x1f) out.push_back(' ');
        pending_space = false;
        out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c));
    }
    return out;
}

}  // namespace

bool is_search_word_char(char32_t c) { return u_isalnum(UChar32(c)) != 0; }

// Reads one code point at pos and moves pos past it; an ill-formed sequence yields U+FFFD and
// still advances at least one byte, so loops calling this always end. pos must be below s.size().
char32_t decode_normalized(std::string_view s, std::size_t& pos) {
    UChar32 c = 0;
    int32_t i = int32_t(pos);
    U8_NEXT(s.data(), i, int32_t(s.size()), c);
    pos = std::size_t(i);
    return c < 0 ? U'\uFFFD' : char32_t(c);
}

// A position starts a word when the code point before it is not a letter or digit, or is
// ill-formed.
bool starts_word(std::string_view s, std::size_t pos) {
    if (pos == 0) return true;
    int32_t i = int32_t(pos);
    UChar32 c = 0;
    U8_PREV(s.data(), 0, i, c);
    return c < 0 || !is_search_word_char(char32_t(c));
}

std::string normalize_search_text(std::string_view text) {
    // Any byte of 0x80 or above sends the text down the full ICU path.
    if (auto ascii = normalize_ascii(text)) return std::move(*ascii);
    const icu::UnicodeString folded = fold(text);
    // White space collapses to one space; none at the ends of a field.
    icu::UnicodeString tidy;
    bool pending_space = false;
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        i += U16_LENGTH(c);
        if (is_space(c)) {
            pending_space = true;
            continue;
        }
        // Only the last UTF-16 unit is checked, which is enough because 0x1f is a single unit.
        const bool at_field_start = tidy.isEmpty() || tidy.charAt(tidy.length() - 1) == u'\x1f';
        if (pending_space && !at_field_start && c != 0x1f) tidy.append(UChar32(' '));
        pending_space = false;
        tidy.append(c);
    }
    std::string out;
    tidy.toUTF8String(out);
    return out;
}

// Appends views into normalized without clearing out, so they stay valid only while normalized's
// storage does; "ab-cd" gives "ab" and "cd".
void word_views(std::string_view normalized, std::vector<std::string_view>& out) {
    std::size_t pos = 0, start = std::string_view::npos;
    while (pos < normalized.size()) {
        const std::size_t at = pos;
        const char32_t c = decode_normalized(normalized, pos);
        if (is_search_word_char(c)) {
            if (start == std::string_view::npos) start = at;
        } else if (start != std::string_view::npos) {
            out.push_back(normalized.substr(start, at - start));
            start = std::string_view::npos;
        }
    }
    if (start != std::string_view::npos) out.push_back(normalized.substr(start));
}

// Example "abcd": "abc" is pushed on the third code point and "bcd" on the fourth; a word shorter
// than three code points pushes nothing.
void word_grams(std::string_view word, std::vector<std::string_view>& out) {
    // Starts of the last three code points, by their number modulo three.
    std::size_t starts[3] = {0, 0, 0};
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < word.size();) {
        starts[n % 3] = pos;
        decode_normalized(word, pos);
        if (++n >= 3) {
            const std::size_t from = starts[(n - 3) % 3];
            out.push_back(word.substr(from, pos - from));
        }
    }
}

// Pushes the one and two code point prefixes of the word; a word of one code point yields a single
// prefix.
void word_starts(std::string_view word, std::vector<std::string_view>& out) {
    std::size_t pos = 0;
    for (int taken = 0; taken < 2 && pos < word.size(); ++taken) {
        decode_normalized(word, pos);
        out.push_back(word.substr(0, pos));
    }
}

std::vector<std::string> index_tokens(std::string_view normalized) {
    std::vector<std::string_view> words;
    word_views(normalized, words);
    std::vector<std::string> out;
    // The set keeps only the first occurrence of each word, so out keeps the order in which words
    // first appear.
    std::unordered_set<std::string_view> seen;
    for (const std::string_view w : words)
        if (seen.insert(w).second) out.emplace_back(w);
    return out;
}

std::vector<std::string> index_grams(std::string_view normalized) {
    std::vector<std::string_view> words, grams;
    word_views(normalized, words);
    for (const std::string_view w : words) word_grams(w, grams);
    std::vector<std::string> out;
    // Duplicates are dropped across all words, not within each word alone; the set holds views
    // into normalized, and out holds copies.
    std::unordered_set<std::string_view> seen;
    for (const std::string_view g : grams)
        if (seen.insert(g).second) out.emplace_back(g);
    return out;
}

}  // namespace vesk_ui
