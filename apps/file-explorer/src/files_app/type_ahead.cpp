/*
 * TypeAhead keeps a case-folded prefix and the time of the last keystroke. type() restarts the
 * prefix after a pause, appends the new text and scans entries from the start for the first match.
 */
#include "files_app/type_ahead.h"

#include "views/path_bar/completion.h"

namespace file_explorer::files_app {

bool TypeAhead::typing(vesk_ui::Clock::time_point now) const {
    // The comparison is strict. With the last key at 0 ms, a key at 999 ms continues the prefix
    // and one at 1000 ms starts a new one.
    return !prefix_.empty() && now - last_ < pause;
}

std::optional<std::size_t> TypeAhead::type(std::string_view text, vesk_ui::Clock::time_point now,
                                           std::span<const model::FileEntry> entries) {
    if (!typing(now)) prefix_.clear();
    last_ = now;
    prefix_ += views::fold_case(text);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // Only the first prefix-length characters of the name are folded. With prefix "re",
        // "README" matches and "ar" is skipped.
        if (name.size() >= prefix_.size() && views::fold_case(name.substr(0, prefix_.size())) == prefix_) return i;
    }
    // The prefix keeps the new text even when nothing matches.
    return std::nullopt;
}

bool types_text(std::string_view text, std::uint32_t modifiers) {
    // Any modifier other than Shift refuses, so Ctrl+A is not typed.
    if (text.empty() || (modifiers & ~vesk_ui::mods::shift) != 0) return false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The check is per byte, so UTF-8 bytes of 0x80 and above pass.
        if (b < 0x20 || b == 0x7f) return false;
    }
    return true;
}

}  // namespace file_explorer::files_app
