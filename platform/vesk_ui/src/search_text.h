// Helpers shared by the catalog's indexing and its matching, over
// normalised (valid UTF-8) search text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vesk_ui {

bool is_search_word_char(char32_t c);
// The code point at `pos`; `pos` moves past it.
char32_t decode_normalized(std::string_view s, std::size_t& pos);
// Whether a word starts at byte `pos` (nothing of a word right before it).
bool starts_word(std::string_view s, std::size_t pos);

// Views into the text, appended to `out` as found (not made unique): its
// words; a word's three-code-point grams; a word's first one and first two
// code points, which short query words are looked up by.
void word_views(std::string_view normalized, std::vector<std::string_view>& out);
void word_grams(std::string_view word, std::vector<std::string_view>& out);
void word_starts(std::string_view word, std::vector<std::string_view>& out);

}  // namespace vesk_ui
