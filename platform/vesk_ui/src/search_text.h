// Helpers shared by the catalog's indexing and its matching, over
// normalised (valid UTF-8) search text.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesk_ui {

bool is_search_word_char(char32_t c);
// The code point at `pos`; `pos` moves past it.
char32_t decode_normalized(std::string_view s, std::size_t& pos);
// Whether a word starts at byte `pos` (nothing of a word right before it).
bool starts_word(std::string_view s, std::size_t pos);

}  // namespace vesk_ui
