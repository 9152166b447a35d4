// Search text normalisation and the keys it is indexed by.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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
    status = U_ZERO_ERROR;
    if (const auto* f = nfkc_casefold()) {
        icu::UnicodeString folded = f->normalize(bare, status);
        if (U_SUCCESS(status)) return folded;
    }
    return bare.foldCase();
}

bool is_space(UChar32 c) { return c != 0x1f && (u_isUWhiteSpace(c) || u_iscntrl(c)); }

}  // namespace

bool is_search_word_char(char32_t c) { return u_isalnum(UChar32(c)) != 0; }

char32_t decode_normalized(std::string_view s, std::size_t& pos) {
    UChar32 c = 0;
    int32_t i = int32_t(pos);
    U8_NEXT(s.data(), i, int32_t(s.size()), c);
    pos = std::size_t(i);
    return c < 0 ? U'\uFFFD' : char32_t(c);
}

bool starts_word(std::string_view s, std::size_t pos) {
    if (pos == 0) return true;
    int32_t i = int32_t(pos);
    UChar32 c = 0;
    U8_PREV(s.data(), 0, i, c);
    return c < 0 || !is_search_word_char(char32_t(c));
}

std::string normalize_search_text(std::string_view text) {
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
        const bool at_field_start = tidy.isEmpty() || tidy.charAt(tidy.length() - 1) == u'\x1f';
        if (pending_space && !at_field_start && c != 0x1f) tidy.append(UChar32(' '));
        pending_space = false;
        tidy.append(c);
    }
    std::string out;
    tidy.toUTF8String(out);
    return out;
}

std::vector<std::string> index_tokens(std::string_view normalized) {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    std::size_t pos = 0, start = std::string_view::npos;
    auto flush = [&](std::size_t end) {
        if (start == std::string_view::npos) return;
        const std::string_view word = normalized.substr(start, end - start);
        if (seen.insert(word).second) out.emplace_back(word);
        start = std::string_view::npos;
    };
    while (pos < normalized.size()) {
        const std::size_t at = pos;
        const char32_t c = decode_normalized(normalized, pos);
        if (is_search_word_char(c)) {
            if (start == std::string_view::npos) start = at;
        } else {
            flush(at);
        }
    }
    flush(normalized.size());
    return out;
}

std::vector<std::string> index_grams(std::string_view normalized) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& word : index_tokens(normalized)) {
        // Code point starts of the word; a gram spans three of them.
        std::vector<std::size_t> starts;
        for (std::size_t pos = 0; pos < word.size();) {
            starts.push_back(pos);
            decode_normalized(word, pos);
        }
        starts.push_back(word.size());
        for (std::size_t i = 0; i + 3 < starts.size(); ++i) {
            std::string gram = word.substr(starts[i], starts[i + 3] - starts[i]);
            if (seen.insert(gram).second) out.push_back(std::move(gram));
        }
    }
    return out;
}

}  // namespace vesk_ui
