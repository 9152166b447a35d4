// Sheets: the root widget's modal panels (confirmations, properties, the
// keyboard reference and the information panels of other features). A
// sheet is a titled card centred over a dimmed window, with a summary,
// detail lines, a close button and, for confirmations, one action button.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/sheet.h"
#include "model/file_entry.h"
#include "vesk_ui/access.h"
#include "vesk_ui/geometry.h"

namespace vesk_ui {
class Painter;
struct DrawContext;
struct FontSpec;
struct Theme;
struct Event;
namespace widgets {
class Button;
}
}  // namespace vesk_ui

namespace file_explorer::files_app {

using command::Sheet;
using command::SheetAction;
using command::SheetActionKind;

// Geometry in layout units, from the root widget's bounds.
inline constexpr std::size_t kSheetMaxLines = 14;
vesk_ui::Rect sheet_panel_rect(const Sheet& sheet, const vesk_ui::Rect& root);
// Only for sheets with an action.
std::optional<vesk_ui::Rect> confirm_button_rect(const Sheet& sheet, const vesk_ui::Rect& panel);
// Where the close glyph is drawn, and the larger square that takes clicks.
// Where the title, the summary and detail line `i` are written, in the
// theme's fonts; a line that does not fit in the panel has none.
vesk_ui::Rect sheet_title_rect(const vesk_ui::Rect& panel, const vesk_ui::Theme& theme);
vesk_ui::Rect sheet_summary_rect(const vesk_ui::Rect& panel, const vesk_ui::Theme& theme);
std::optional<vesk_ui::Rect> sheet_line_rect(const vesk_ui::Rect& panel, std::size_t i, const vesk_ui::Theme& theme);
vesk_ui::Rect close_icon_rect(const vesk_ui::Rect& panel);
vesk_ui::Rect close_hit_rect(const vesk_ui::Rect& panel);

// What an event does to an open sheet; every event reaching a sheet is
// consumed whatever the answer.
enum class SheetResponse : std::uint8_t { None, Close, Confirm };
// `pressed` says whether the primary button went down while the sheet was
// open; a release without such a press is the end of the click that opened
// the sheet and does nothing.
SheetResponse sheet_response(const Sheet& sheet, const vesk_ui::Rect& root, const vesk_ui::Event& event, bool pressed);

// A sheet's detail lines as drawn: a line too wide for the panel goes on
// over further rows, indented under its text, broken after a " · " field
// where one fits; a line takes at most three rows, the last one elided.
struct SheetRow {
    std::size_t line = 0;
    std::string text;
    bool continued = false;  // not the line's first row
};
std::vector<SheetRow> sheet_rows(const Sheet& sheet, float width, const vesk_ui::FontSpec& font);

// How many rows the panel shows at once.
std::size_t sheet_visible_lines(const Sheet& sheet, const vesk_ui::Rect& root);
// Moves the rows of a sheet that holds more than it shows: the wheel,
// the arrow keys, Page Up and Page Down, Home and End. True when they moved.
bool scroll_sheet(Sheet& sheet, const vesk_ui::Rect& root, const vesk_ui::Event& event);

// Paints the scrim, the panel, its texts, the confirm button (laid out and
// labelled here) and the close glyph.
void draw_sheet(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx, const Sheet& sheet,
                const vesk_ui::Rect& root, vesk_ui::widgets::Button& confirm, bool close_hovered);

// The dialog node that stands for the whole window while the sheet is open.
vesk_ui::AccessNode sheet_access_node(const Sheet& sheet, const vesk_ui::Rect& root, bool focused);

// --- the sheets of the shell ---------------------------------------------
Sheet properties_sheet(const model::FileEntry& entry);
Sheet shortcuts_sheet();
// None for an entry without an availability projection.
std::optional<Sheet> availability_sheet(const model::FileEntry& entry);

}  // namespace file_explorer::files_app
