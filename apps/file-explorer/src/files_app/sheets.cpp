/*
 * Lays out, draws, hit-tests and describes for accessibility the modal sheet panel, and builds the
 * properties, availability and shortcuts sheets. Every public entry point recomputes the same
 * Layout from the sheet and the root bounds: sheet_layout sizes the panel from its row count and
 * action, and sheet_rows wraps each detail line by measuring text. sheet_line_rect alone decides
 * where a row goes and whether it fits, so drawing, visible_rows, scrolling and the accessibility
 * rectangles agree on which rows show. Sheet::first_line is the only sheet state changed here, by
 * scroll_sheet; drawing and the access node both start their rows from it.
 */
#include "files_app/sheets.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "fileops/paths.h"
#include "fileops/text.h"
#include "i18n/i18n.h"
#include "model/collab_texts.h"
#include "views/file_view/elide.h"
#include "vesk_ui/chrome.h"
#include "vesk_ui/icons.h"
#include "vesk_ui/painter.h"
#include "vesk_ui/text.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/button.h"

namespace file_explorer::files_app {

namespace {

using vesk_ui::Rect;

constexpr float kInset = 24;        // texts and button from the panel's sides
constexpr float kLineTop = 88;      // first detail line below the panel top
// Distance between row tops; sheet_layout adds the same 27 per row and the scroll track is
// measured in these steps.
constexpr float kLineStep = 27;
constexpr float kLineRoom = 26;     // a line is drawn while its top is this far above the bottom
constexpr float kCloseGlyph = 18;   // the glyph inside its 28-unit square
constexpr float kLineLeft = 38;     // line text from the panel's left side
constexpr float kWrapIndent = 12;   // a long line's further rows, under its text
// A line yields at most this many rows; the last row keeps whatever text remains and is elided
// when drawn.
constexpr std::size_t kRowsPerLine = 3;

// Clamps the window width to 320..680 and leaves 16 on each side, e.g. a 1000-wide root gives 648
// and a 300-wide root gives 288.
float panel_width(const Rect& root) { return std::clamp(root.width(), 320.0f, 680.0f) - 32; }
// Rows start kLineLeft (38) in and stop kInset (24) short of the right side, hence 62; a 648 panel
// gives 586.
float row_width(float panel_width) { return panel_width - 62; }

// Builds a std::string on each call, and break_line calls it once per candidate break.
float text_width(std::string_view text, const vesk_ui::FontSpec& font) {
    return vesk_ui::text_renderer().measure(std::string(text), font).width;
}

struct Break {
    std::size_t end;   // where the row's text ends
    std::size_t next;  // where the next row's text starts
};

// Where a line too wide for `width` breaks: after the last field (the texts
// between " · ") that fits, else after the last word that fits; none when
// not even the first word fits.
std::optional<Break> break_line(std::string_view text, float width, const vesk_ui::FontSpec& font) {
    // kDot is the separator's byte pair; a space followed by it is never a break, and a space
    // preceded by a space plus kDot ends a field.
    constexpr std::string_view kDot = "\xC2\xB7";
    std::optional<Break> field, word;
    for (std::size_t p = text.find(' '); p != std::string_view::npos; p = text.find(' ', p + 1)) {
        if (text.substr(p + 1, kDot.size()) == kDot) continue;  // never start a row with the dot
        // For "Type: folder" then space, kDot, space, "Owner: me", the space after kDot has the
        // three bytes space plus kDot before it, so end falls before that first space (the row
        // ends at "folder") and next starts at "Owner:".
        const bool after_dot = p >= 3 && text.substr(p - 3, 3) == " \xC2\xB7";
        const std::size_t end = after_dot ? p - 3 : p;
        // Prefixes only grow, so the first one too wide ends the search; field and word keep the
        // last breaks that fitted.
        if (text_width(text.substr(0, end), font) > width) break;
        (after_dot ? field : word) = Break{end, p + 1};
    }
    // A field break wins even when a later word break would fit more text; with neither, the
    // caller keeps the line whole.
    return field ? field : word;
}

}  // namespace

// Walks each line, taking up to kRowsPerLine rows: each row either ends at a break_line cut, with
// rest moving past it, or takes the whole remainder and ends the line.
std::vector<SheetRow> sheet_rows(const Sheet& sheet, float width, const vesk_ui::FontSpec& font) {
    std::vector<SheetRow> rows;
    for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
        std::string_view rest = sheet.lines[i];
        for (std::size_t k = 0;; ++k) {
            // Continuation rows are drawn kWrapIndent further right, so they get 12 less width to
            // fill.
            const float room = k == 0 ? width : width - kWrapIndent;
            // No cut on the last allowed row, for text that already fits, or when break_line finds
            // no break; in each case the row holds all of rest.
            const auto cut = k + 1 < kRowsPerLine && text_width(rest, font) > room ? break_line(rest, room, font)
                                                                                  : std::nullopt;
            // Rows copy their text, so they stay valid after rest, a view into sheet.lines, moves
            // on.
            rows.push_back({i, std::string(cut ? rest.substr(0, cut->end) : rest), k > 0});
            if (!cut) break;
            rest = rest.substr(cut->next);
        }
    }
    return rows;
}

namespace {

// The panel and the rows it holds. Breaking lines measures text, so the
// rows are worked out once per call, not again by every piece that needs them.
struct Layout {
    Rect panel;
    std::vector<SheetRow> rows;
};

Layout sheet_layout(const Sheet& sheet, const Rect& root) {
    const float width = panel_width(root);
    std::vector<SheetRow> rows = sheet_rows(sheet, row_width(width), vesk_ui::Theme::dark().body);
    const std::size_t n = rows.size();
    // Counts rows, not lines, capped at kSheetMaxLines: five rows with an action give 116 + 135 +
    // 58 = 309; no rows give 143.
    float content = n == 0 ? 143.0f : 116.0f + 27.0f * float(std::min(n, kSheetMaxLines));
    if (sheet.action) content += 58;
    // The window limits the height, but never below 180; a sheet that fits
    // keeps its own height.
    const float room = root.height() - 32;
    // On a 300-tall root room is 268, so a 309 content is cut to 268; on a 150-tall root room is
    // 118 and the floor of 180 applies instead.
    const float height = content <= room ? content : std::max(room, 180.0f);
    const vesk_ui::Point c = root.center();
    // The panel is centred on the root; the rows are moved into the Layout so callers measure text
    // only once.
    return {Rect::from_xywh(c.x - width / 2, c.y - height / 2, width, height), std::move(rows)};
}

// How many rows the panel shows at once.
std::size_t visible_rows(const Layout& layout) {
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    std::size_t shown = 0;
    while (shown < layout.rows.size() && sheet_line_rect(layout.panel, shown, theme)) ++shown;
    return shown;
}

}  // namespace

// --- geometry ------------------------------------------------------------

Rect sheet_panel_rect(const Sheet& sheet, const Rect& root) { return sheet_layout(sheet, root).panel; }

std::optional<Rect> confirm_button_rect(const Sheet& sheet, const Rect& panel) {
    if (!sheet.action) return std::nullopt;
    // A 36-tall band whose bottom is 14 above the panel's bottom, spanning the panel inside kInset
    // on both sides.
    return Rect{panel.left + kInset, panel.bottom - 50, panel.right - kInset, panel.bottom - 14};
}

namespace {
// Measures a sample with an ascender and a descender to get one row's height in the font.
float line_height(const vesk_ui::FontSpec& font) { return vesk_ui::text_renderer().measure("Ag", font).height; }
}  // namespace

Rect sheet_title_rect(const Rect& panel, const vesk_ui::Theme& theme) {
    // Starts 23 below the top; the width leaves 80 so the title stops short of the close button on
    // the right.
    return Rect::from_xywh(panel.left + kInset, panel.top + 23, panel.width() - 80, line_height(theme.title));
}

Rect sheet_summary_rect(const Rect& panel, const vesk_ui::Theme& theme) {
    // Sits 30 below the title; 48 is kInset on both sides.
    return Rect::from_xywh(panel.left + kInset, panel.top + 53, panel.width() - 48, line_height(theme.body));
}

std::optional<Rect> sheet_line_rect(const Rect& panel, std::size_t i, const vesk_ui::Theme& theme) {
    const float top = panel.top + kLineTop + kLineStep * float(i);
    // Row i's top is 88 + 27i below the panel top; in a 309-tall panel row 7 starts at 277, within
    // 283, while row 8 at 304 is past it and gets none.
    if (i >= kSheetMaxLines || top > panel.bottom - kLineRoom) return std::nullopt;
    return Rect::from_xywh(panel.left + kLineLeft, top, row_width(panel.width()), line_height(theme.body));
}

// Both squares are centred 28 left of the right side and 26 below the top, so the 40-unit hit
// square surrounds the 28-unit glyph square.
Rect close_icon_rect(const Rect& panel) { return Rect::from_xywh(panel.right - 42, panel.top + 12, 28, 28); }
Rect close_hit_rect(const Rect& panel) { return Rect::from_xywh(panel.right - 48, panel.top + 6, 40, 40); }

// --- input ---------------------------------------------------------------

SheetResponse sheet_response(const Sheet& sheet, const Rect& root, const vesk_ui::Event& event, bool pressed) {
    if (const auto* key = event.key()) {
        // Releases are ignored; only presses answer.
        if (!key->pressed) return SheetResponse::None;
        // Enter confirms only when there is an action; a sheet without one stays open.
        if (key->named("Enter") || key->named("NumpadEnter"))
            return sheet.action ? SheetResponse::Confirm : SheetResponse::None;
        if (key->named("Escape")) return SheetResponse::Close;
        return SheetResponse::None;
    }
    const auto* p = event.pointer();
    // Only a primary-button release counts, and only when its press happened while the sheet was
    // open.
    if (!p || p->kind != vesk_ui::PointerKind::Up || p->button != vesk_ui::Button::Primary || !pressed)
        return SheetResponse::None;
    const vesk_ui::Point at = p->logical();
    const Rect panel = sheet_panel_rect(sheet, root);
    // The confirm button is tested before the other regions, so a release inside it always
    // confirms.
    if (auto confirm = confirm_button_rect(sheet, panel); confirm && confirm->contains(at)) return SheetResponse::Confirm;
    // A release anywhere outside the panel, on the scrim, closes the sheet.
    if (!panel.contains(at)) return SheetResponse::Close;
    if (close_hit_rect(panel).contains(at)) return SheetResponse::Close;
    return SheetResponse::None;
}

std::size_t sheet_visible_lines(const Sheet& sheet, const Rect& root) { return visible_rows(sheet_layout(sheet, root)); }

bool scroll_sheet(Sheet& sheet, const Rect& root, const vesk_ui::Event& event) {
    const Layout layout = sheet_layout(sheet, root);
    const std::size_t shown = visible_rows(layout);
    const std::size_t rows = layout.rows.size();
    // Nothing scrolls when every row already fits or none fit.
    if (shown == 0 || rows <= shown) return false;
    // last is the largest first_line that still fills the panel: 20 rows with 14 shown gives 6.
    const std::size_t last = rows - shown;
    // Clamps at last, so with first_line 5 a wheel step down gives min(6, 8) = 6.
    const auto down = [&](std::size_t n) { return std::min(last, sheet.first_line + n); };
    // Stops at zero instead of wrapping the unsigned index.
    const auto up = [&](std::size_t n) { return sheet.first_line > n ? sheet.first_line - n : 0; };
    std::size_t first = sheet.first_line;
    if (const auto* w = event.wheel()) {
        // A negative dy moves the rows down by three.
        if (w->dy < 0) first = down(3);
        else if (w->dy > 0) first = up(3);
    } else if (const auto* key = event.key(); key && key->pressed) {
        if (key->named("ArrowDown")) first = down(1);
        else if (key->named("ArrowUp")) first = up(1);
        else if (key->named("PageDown")) first = down(shown);
        else if (key->named("PageUp")) first = up(shown);
        else if (key->named("End")) first = last;
        else if (key->named("Home")) first = 0;
    }
    // Returns false when nothing moved, including at either end, so callers skip the redraw.
    if (first == sheet.first_line) return false;
    sheet.first_line = first;
    return true;
}

// --- drawing -------------------------------------------------------------

void draw_sheet(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx, const Sheet& sheet, const Rect& root,
                vesk_ui::widgets::Button& confirm, bool close_hovered) {
    const vesk_ui::Theme& t = ctx.theme;
    const vesk_ui::TextRenderer& text = vesk_ui::text_renderer();
    const Layout layout = sheet_layout(sheet, root);
    const Rect& panel = layout.panel;
    // The scrim covers the whole root before the panel is painted over it.
    vesk_ui::chrome::draw_scrim(painter, root, t);
    vesk_ui::chrome::draw_sheet_surface(painter, panel, t);

    // All texts, rows and the thumb are clipped to the panel, balanced by pop_clip at the end.
    painter.push_clip(panel);
    const float left = panel.left + kInset;
    const Rect title = sheet_title_rect(panel, t);
    text.draw_text(painter, title, text.elide(sheet.title, t.title, title.width()), t.title, t.text_primary);
    const Rect summary = sheet_summary_rect(panel, t);
    text.draw_text(painter, summary, text.elide(sheet.summary, t.body, summary.width()), t.body, t.text_secondary);

    if (!sheet.lines.empty()) {
        // The rule sits 10 above the first row and is drawn only when that height still lies
        // within the panel's row area.
        const float rule = panel.top + kLineTop - 10;
        if (rule < panel.bottom - kLineRoom)
            vesk_ui::chrome::draw_hairline(painter, {left, rule}, {panel.right - kInset, rule}, t.border, ctx.scale);
    }
    const std::vector<SheetRow>& rows = layout.rows;
    std::size_t shown = 0;
    // Row i is placed in slot shown, so the first visible row always takes the top slot.
    for (std::size_t i = sheet.first_line; i < rows.size(); ++i, ++shown) {
        auto line = sheet_line_rect(panel, shown, t);
        if (!line) break;
        // Continuation rows are indented; a line's first row instead gets a small dot at the text
        // inset.
        if (rows[i].continued)
            line->left += kWrapIndent;
        else
            painter.fill_rounded_rect(Rect::from_xywh(left, line->top + 5, 5, 5), 2.5f, t.accent_a.with_alpha(0.85f));
        // Each row is elided to its rectangle, which shortens the last row of a line that needed
        // more than three.
        text.draw_text(painter, *line, text.elide(rows[i].text, t.body, line->width()), t.body, t.text_primary);
    }
    // A sheet holding more lines than it shows marks where in them it is.
    if (shown > 0 && shown < rows.size()) {
        // Slot 0 had a rectangle, since shown is above zero.
        const Rect first = *sheet_line_rect(panel, 0, t);
        // The track runs from the first slot over shown steps less half a step; with 20 rows and
        // 14 shown it is 364.5, and first_line 6 puts the thumb 109.35 down and 255.15 tall.
        const float track_top = first.top, track = first.top + kLineStep * float(shown) - kLineStep / 2 - track_top;
        const float total = float(rows.size());
        const Rect thumb = Rect::from_xywh(panel.right - 14, track_top + track * float(sheet.first_line) / total, 4,
                                           std::max(12.0f, track * float(shown) / total));
        painter.fill_rounded_rect(thumb, 2, t.text_secondary.with_alpha(0.5f));
    }

    if (auto button = confirm_button_rect(sheet, panel)) {
        // The label and variant are set on each draw, since the one button is reused for whatever
        // action the sheet holds.
        confirm.set_label(sheet.action->label());
        confirm.set_variant(sheet.action->destructive() ? vesk_ui::widgets::Button::Variant::Danger
                                                        : vesk_ui::widgets::Button::Variant::Primary);
        confirm.apply_layout(*button);
        confirm.draw(painter, ctx);
    }

    const Rect close = close_icon_rect(panel);
    // A hovered close button gets a circular background, its radius half the square.
    if (close_hovered) painter.fill_rounded_rect(close, close.width() / 2, t.surface_hover);
    const vesk_ui::Point c = close.center();
    vesk_ui::draw_icon(painter, vesk_ui::Icon::Close,
                       Rect::from_xywh(c.x - kCloseGlyph / 2, c.y - kCloseGlyph / 2, kCloseGlyph, kCloseGlyph),
                       close_hovered ? t.text_primary : t.text_secondary, ctx.scale);
    painter.pop_clip();
}

// --- accessibility -------------------------------------------------------

vesk_ui::AccessNode sheet_access_node(const Sheet& sheet, const Rect& root, bool focused) {
    const Layout layout = sheet_layout(sheet, root);
    const Rect& panel = layout.panel;
    vesk_ui::AccessNode dialog;
    dialog.role = vesk_ui::Role::Dialog;
    dialog.label = sheet.title;
    dialog.description = i18n::tr_args("files-a11y-dialog-close", i18n::Args().text("summary", sheet.summary));
    // Joins every line with ". ", whether or not it is shown.
    for (std::size_t i = 0; i < sheet.lines.size(); ++i) dialog.value += (i ? ". " : "") + sheet.lines[i];
    dialog.rect = panel;
    dialog.flags = vesk_ui::access_flags::focusable | (focused ? vesk_ui::access_flags::focused : 0u);

    // Each text has the rectangle it is drawn in; a line the panel has no
    // room for keeps an empty one.
    auto child = [](vesk_ui::Role role, std::string label, Rect rect = {}) {
        vesk_ui::AccessNode node;
        node.role = role;
        node.label = std::move(label);
        node.rect = rect;
        return node;
    };
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    dialog.children.push_back(child(vesk_ui::Role::Heading, sheet.title, sheet_title_rect(panel, theme)));
    dialog.children.push_back(child(vesk_ui::Role::Text, sheet.summary, sheet_summary_rect(panel, theme)));
    // A line's rectangle covers the rows of it that are shown.
    std::vector<Rect> shown(sheet.lines.size());
    const std::vector<SheetRow>& rows = layout.rows;
    for (std::size_t r = sheet.first_line; r < rows.size(); ++r) {
        const auto row = sheet_line_rect(panel, r - sheet.first_line, theme);
        if (!row) break;
        Rect& line = shown[rows[r].line];
        // A line's first shown row sets the rectangle; each further row extends only its bottom.
        line = line.valid() ? Rect{line.left, line.top, line.right, row->bottom} : *row;
    }
    for (std::size_t i = 0; i < sheet.lines.size(); ++i)
        dialog.children.push_back(child(vesk_ui::Role::Text, sheet.lines[i], shown[i]));
    if (sheet.action) {
        auto button = child(vesk_ui::Role::Button, sheet.action->label());
        button.description = sheet.action->detail();
        button.flags = vesk_ui::access_flags::focusable;
        // The action is set here, so confirm_button_rect returns a rectangle.
        button.rect = *confirm_button_rect(sheet, panel);
        dialog.children.push_back(std::move(button));
    }
    return dialog;
}

// --- the shell's sheets --------------------------------------------------

namespace {

// The target a symbolic link names, as written in the link (also when it
// points nowhere), shown with invalid UTF-8 replaced.
std::optional<std::string> link_target_text(const model::FileEntry& entry) {
    if (entry.link == model::LinkTarget::None) return std::nullopt;
    // readlink writes no terminator and returns the byte count, so the buffer is cut to that
    // length.
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(entry.path.c_str(), target.data(), target.size());
    // Any readlink failure leaves the line out instead of showing an error.
    if (n < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return fileops::lossy_utf8(target);
}

}  // namespace

Sheet properties_sheet(const model::FileEntry& entry) {
    Sheet sheet;
    sheet.title = i18n::tr_args("files-properties-title", i18n::Args().text("name", views::visible_name(entry.name)));
    // Only an entry with collaboration data that carries a record id gets the collaborative
    // summary.
    const bool collaborative = entry.collab.has_value() && entry.collab->record_id.has_value();
    sheet.summary = i18n::tr(collaborative ? "files-properties-collab-summary" : "files-properties-summary");

    const std::string type = entry.is_dir ? i18n::tr("files-a11y-folder") : std::string(entry.mime.text());
    const auto parent = fileops::parent_path(entry.path);
    // An entry with no parent path is shown in "/".
    const std::string location = parent ? fileops::lossy_utf8(*parent) : std::string("/");
    // Folders show a fixed text instead of a size.
    const std::string size = entry.is_dir ? std::string("\xE2\x80\x94") : i18n::format_size(entry.size);
    std::optional<std::tm> local = entry.modified ? model::to_local_time(*entry.modified) : std::nullopt;
    // The time is unknown when the entry has no modified time or it cannot be converted to local
    // time.
    const std::string time = local ? i18n::format_local_datetime(*local) : i18n::tr("files-property-unknown");

    sheet.lines.push_back(i18n::tr_args("files-property-type", i18n::Args().text("type", type)));
    // The link target line, present only for links, follows the type line.
    if (auto target = link_target_text(entry))
        sheet.lines.push_back(i18n::tr_args("files-property-link-target", i18n::Args().text("target", *target)));
    sheet.lines.push_back(i18n::tr_args("files-property-location", i18n::Args().text("location", location)));
    sheet.lines.push_back(i18n::tr_args("files-property-size", i18n::Args().text("size", size)));
    sheet.lines.push_back(i18n::tr_args("files-property-modified", i18n::Args().text("time", time)));
    // Collaboration lines, if any, come after the fixed ones.
    for (const model::TextLine& line : model::collab_property_lines(entry))
        sheet.lines.push_back(i18n::tr_args(line.id, line.args));
    return sheet;
}

std::optional<Sheet> availability_sheet(const model::FileEntry& entry) {
    // Expects entry.collab to be set; it answers none only when there is no availability
    // projection.
    if (!entry.collab->availability) return std::nullopt;
    std::vector<std::string> lines = model::availability_lines(*entry.collab->availability);
    Sheet sheet;
    sheet.title = i18n::tr_args("files-availability-title", i18n::Args().text("name", entry.name));
    // The storage line leads as the summary; the rest are the details.
    sheet.summary = std::move(lines.front());
    // Moves all lines but the first into the detail lines.
    sheet.lines.assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
    return sheet;
}

Sheet shortcuts_sheet() {
    Sheet sheet;
    sheet.title = i18n::tr("files-shortcuts-title");
    sheet.summary = i18n::tr("files-shortcuts-summary");
    // Lines appear in this order, one per id.
    for (const char* id : {"files-shortcuts-primary", "files-shortcuts-navigate", "files-shortcuts-grid",
                           "files-shortcuts-open", "files-shortcuts-location", "files-shortcuts-new-folder",
                           "files-shortcuts-edit", "files-shortcuts-hidden", "files-shortcuts-size",
                           "files-shortcuts-context", "files-shortcuts-close"})
        sheet.lines.push_back(i18n::tr(id));
    return sheet;
}

}  // namespace file_explorer::files_app
