// Type-ahead in the file view: printable characters typed in quick
// succession build a prefix, and the first entry whose name starts with it
// (ignoring case) becomes the cursor. A pause starts a new prefix.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/file_entry.h"
#include "vesk_ui/widget.h"

namespace file_explorer::files_app {

class TypeAhead {
public:
    static constexpr std::chrono::milliseconds pause{1000};

    // Adds `text` to the prefix (a new one after a pause) and answers the
    // first entry, in display order, whose name starts with it.
    std::optional<std::size_t> type(std::string_view text, vesk_ui::Clock::time_point now,
                                    std::span<const model::FileEntry> entries);
    // Whether a prefix is being typed: a space then belongs to the name.
    bool typing(vesk_ui::Clock::time_point now) const;
    void reset() { prefix_.clear(); }
    const std::string& prefix() const { return prefix_; }

private:
    std::string prefix_;  // case-folded
    vesk_ui::Clock::time_point last_{};
};

// Text a key press types into the view's type-ahead: one or more printable
// characters, no control characters, no modifier other than Shift.
bool types_text(std::string_view text, std::uint32_t modifiers);

}  // namespace file_explorer::files_app
