// The history mode's panel: geometry, painting, keys and pointer, and its
// accessibility. Everything shown comes from the source's state.
#include <algorithm>
#include <cmath>

#include "vesk_ui/history_mode.h"
#include "vesk_ui/painter.h"
#include "vesk_ui/text.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widget.h"

namespace vesk_ui::history_mode {

namespace {

// The header and footer heights are taken off the panel's top and bottom; the timeline and the
// details fill the space between them.
constexpr float kHeader = 64;
constexpr float kFooter = 60;
constexpr float kTimelineWidth = 300;
// Rows are laid out kRow apart and drawn 4 shorter, which leaves a gap between them.
constexpr float kRow = 56;
constexpr float kCard = 72;
constexpr float kLine = 18;
// Previews show at most this many lines, fewer when the box is shorter.
constexpr float kMaxLines = 40;

// A saturated, light colour of `hue` degrees, readable on the dark panel.
Color hue_colour(unsigned hue) {
    // This converts HSV to RGB with saturation 0.55 and value 0.9, and hue wraps at 360. Hue 0
    // gives roughly (230, 103, 103), a light red.
    const float h = float(hue % 360) / 60.0f, s = 0.55f, v = 0.9f;
    const float c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    switch (int(h)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        // The default branch covers the last sixth, hues 300 to 359.
        default: r = c, b = x; break;
    }
    const auto byte = [&](float f) { return std::uint8_t(std::lround((f + m) * 255)); };
    return {byte(r), byte(g), byte(b), 255};
}

// The lines of a text, without carriage returns and tabs shown as spaces.
std::vector<std::string> lines_of(std::string_view text, std::size_t max) {
    // Lines are split at '\n' and collection stops once max lines are gathered. "a\r\nb\n" gives
    // ["a", "b"], with no empty line after the final newline, and empty text gives one empty line.
    std::vector<std::string> out;
    std::string line;
    for (char ch : text) {
        if (ch == '\n') {
            out.push_back(std::move(line));
            line.clear();
            if (out.size() >= max) return out;
        } else if (ch == '\t') {
            line += "    ";
        } else if (ch != '\r') {
            line += ch;
        }
    }
    if (!line.empty() || out.empty()) out.push_back(std::move(line));
    return out;
}

Rect timeline_rect(const Rect& panel) {
    // The timeline is a 300-wide column 20 in from the panel's left edge. The details start 20
    // past it, and the divider drawn at right + 10 sits in that gap.
    return {panel.left + 20, panel.top + kHeader, panel.left + 20 + kTimelineWidth, panel.bottom - kFooter};
}

Rect details_rect(const Rect& panel) {
    return {panel.left + 40 + kTimelineWidth, panel.top + kHeader, panel.right - 20, panel.bottom - kFooter};
}

void draw_button(Painter& p, const Theme& t, const Rect& r, const std::string& label, bool primary) {
    // A primary button is filled with the accent colour; any other button is a raised surface with
    // a border.
    p.fill_rounded_rect(r, t.radius_m, primary ? t.accent_a : t.surface_raised);
    if (!primary) p.stroke_rounded_rect(r, t.radius_m, 1, t.border);
    text_renderer().draw_text(p, r, label, t.body_strong, primary ? t.text_on_accent : t.text_primary, Align::Center);
}

// The key a button stands for.
KeyEvent key_named(std::string name) {
    // Only the name is set: clicks on the buttons go through handle_key, which never reads the
    // pressed flag, so a click and its key share one path.
    KeyEvent key;
    key.key = std::move(name);
    return key;
}

// A block of text lines inside `box`, under a heading.
void draw_text_block(Painter& p, const Theme& t, const Rect& box, const std::string& heading, std::string_view body,
                     Color colour, bool mono) {
    const TextRenderer& text = text_renderer();
    // A revision's heading carries its whole identifier, wider than a column
    // of a narrow panel; the accessible label keeps it whole.
    text.draw_text(p, Rect{box.left, box.top, box.right, box.top + 22}, text.elide(heading, t.body_strong, box.width()),
                   t.body_strong, t.text_secondary);
    const FontSpec font = mono ? t.mono : t.body;
    float y = box.top + 30;
    p.push_clip(box);
    for (const std::string& line : lines_of(body, std::size_t(kMaxLines))) {
        // The first line that would cross the bottom ends the block, and the clip keeps the rest
        // inside the box.
        if (y + kLine > box.bottom) break;
        text.draw_text(p, Rect{box.left, y, box.right, y + kLine}, text.elide(line, font, box.width()), font, colour);
        y += kLine;
    }
    p.pop_clip();
}

}  // namespace

Rect FileHistorySource::panel_rect(const Rect& window) {
    // There is a 24 margin on each side, kept within the limits. An 800×600 window gives a 752×552
    // panel at (24, 24); a window narrower than 408 still gets a 360-wide panel, which reaches
    // past both of its edges.
    const float w = std::clamp(window.width() - 48, 360.0f, 1000.0f);
    const float h = std::clamp(window.height() - 48, 300.0f, 660.0f);
    const Point c = window.center();
    return Rect::from_xywh(std::round(c.x - w / 2), std::round(c.y - h / 2), w, h);
}

Rect FileHistorySource::row_rect(const Rect& window, std::size_t i) const {
    const Rect area = timeline_rect(panel_rect(window));
    // scroll_ counts rows and may be fractional. With scroll_ 2, row 3 starts one row below the
    // timeline top and rows 0 and 1 lie above it. Callers skip rows outside the timeline and clip
    // the rest.
    const float top = area.top + (float(i) - scroll_) * kRow;
    return {area.left, top, area.right, top + kRow - 4};
}

Rect FileHistorySource::restore_button_rect(const Rect& window) const {
    const Rect panel = panel_rect(window);
    // Wide enough for the longer of its two labels, with room around it:
    // translated labels run longer than the English ones.
    const FontSpec& font = Theme::dark().body_strong;
    // Both labels are measured with the dark theme's font, whichever theme draws, so the button
    // keeps one width across the Restore and Confirm stages.
    const float label = std::max(text_renderer().measure(labels_.restore, font).width,
                                 text_renderer().measure(labels_.confirm, font).width);
    // A 180-wide label gives 228. The width is never under 200, and the button is 34 tall and sits
    // 14 above the panel's bottom.
    const float width = std::max(200.0f, std::ceil(label) + 48);
    return {panel.right - 20 - width, panel.bottom - 48, panel.right - 20, panel.bottom - 14};
}

Rect FileHistorySource::cancel_button_rect(const Rect& window) const {
    const Rect restore = restore_button_rect(window);
    // Cancel is 120 wide, 12 to the left of the restore button.
    return {restore.left - 132, restore.top, restore.left - 12, restore.bottom};
}

Rect FileHistorySource::close_button_rect(const Rect& window) const {
    const Rect panel = panel_rect(window);
    // The close button is a 32-unit square, 16 in from the right edge and 14 down.
    return Rect::from_xywh(panel.right - 48, panel.top + 14, 32, 32);
}

void FileHistorySource::draw(Painter& p, const DrawContext& ctx, const Rect& window) {
    // Nothing is drawn while the mode is closed. Layers go scrim, shadow, panel, header, timeline,
    // details, footer, each over the last.
    if (!open_) return;
    const Theme& t = ctx.theme;
    const TextRenderer& text = text_renderer();
    const Rect panel = panel_rect(window);
    p.fill_rect(window, t.scrim);
    p.draw_shadow(panel, t.radius_l, 24, t.shadow);
    p.fill_rounded_rect(panel, t.radius_l, t.surface_overlay);
    p.stroke_rounded_rect(panel, t.radius_l, 1, t.border);

    // Header: the title and the close button.
    const std::string title = labels_.title ? labels_.title(file_name()) : file_name();
    text.draw_text(p, Rect{panel.left + 24, panel.top + 14, panel.right - 60, panel.top + 46},
                   text.elide(title, t.heading, panel.width() - 90), t.heading, t.text_primary);
    const Rect close = close_button_rect(window);
    const Point cc = close.center();
    p.draw_line({cc.x - 6, cc.y - 6}, {cc.x + 6, cc.y + 6}, 1.5f, t.text_secondary);
    p.draw_line({cc.x - 6, cc.y + 6}, {cc.x + 6, cc.y - 6}, 1.5f, t.text_secondary);
    p.draw_line({panel.left + 1, panel.top + kHeader - 8}, {panel.right - 1, panel.top + kHeader - 8}, 1, t.divider);

    // Timeline.
    const Rect timeline = timeline_rect(panel);
    p.push_clip(timeline);
    // While loading, the timeline shows the loading label. After loading with no versions, it
    // shows the message, which holds the read error if the read failed, or else the empty label.
    if (loading_) text.draw_text(p, Rect{timeline.left, timeline.top, timeline.right, timeline.top + 30},
                                 labels_.loading, t.body, t.text_secondary);
    else if (versions_.empty())
        text.draw_text(p, Rect{timeline.left, timeline.top, timeline.right, timeline.top + 30},
                       message_.empty() ? labels_.empty : message_, t.body, t.text_secondary);
    for (std::size_t i = 0; i < versions_.size(); ++i) {
        const Rect row = row_rect(window, i);
        // Rows wholly outside the timeline are skipped; rows partly inside are cut by the clip.
        if (row.bottom < timeline.top || row.top > timeline.bottom) continue;
        const bool chosen = selected_ == i;
        if (chosen) p.fill_rounded_rect(row, t.radius_m, t.selection_focused);
        const ActivityCard card = labels_.activity ? labels_.activity(versions_[i], file_name()) : ActivityCard{};
        p.fill_rounded_rect(Rect::from_xywh(row.left + 10, row.top + 12, 8, 8), 4, hue_colour(card.hue));
        std::string label = labels_.version_label ? labels_.version_label(versions_[i]) : std::string();
        // The first entry is the one badged as current.
        if (i == 0 && !labels_.current_badge.empty()) label += " · " + labels_.current_badge;
        const std::string detail = labels_.version_detail ? labels_.version_detail(versions_[i]) : std::string();
        text.draw_text(p, Rect{row.left + 26, row.top + 4, row.right - 8, row.top + 26},
                       text.elide(label, t.body_strong, row.width() - 34), t.body_strong, t.text_primary);
        text.draw_text(p, Rect{row.left + 26, row.top + 26, row.right - 8, row.top + 46},
                       text.elide(detail, t.caption, row.width() - 34), t.caption, t.text_secondary);
    }
    p.pop_clip();
    p.draw_line({timeline.right + 10, timeline.top}, {timeline.right + 10, timeline.bottom}, 1, t.divider);

    // Details: the activity card, then the chosen version beside the current text.
    const Rect details = details_rect(panel);
    if (selected_) {
        const ActivityCard card = labels_.activity ? labels_.activity(versions_[*selected_], file_name()) : ActivityCard{};
        const Rect box{details.left, details.top, details.right, details.top + kCard};
        p.fill_rounded_rect(box, t.radius_m, t.surface_raised);
        p.fill_rounded_rect(Rect{box.left, box.top, box.left + 4, box.bottom}, 2, hue_colour(card.hue));
        text.draw_text(p, Rect{box.left + 16, box.top + 8, box.right - 12, box.top + 30},
                       text.elide(card.label, t.body_strong, box.width() - 28), t.body_strong, t.text_primary);
        // Without an author only the device is shown.
        const std::string who = card.author.empty() ? card.device : card.author + " · " + card.device;
        text.draw_text(p, Rect{box.left + 16, box.top + 30, box.right - 12, box.top + 50},
                       text.elide(who, t.caption, box.width() - 28), t.caption, t.text_secondary);
        text.draw_text(p, Rect{box.left + 16, box.top + 48, box.right - 12, box.top + 68}, card.time, t.caption,
                       t.text_tertiary);
        // The details below the card split into two columns with a 20 gap: the chosen version on
        // the left and the current file on the right.
        const float mid = std::round((details.left + details.right) / 2);
        const Rect left{details.left, box.bottom + 16, mid - 10, details.bottom};
        const Rect right{mid + 10, box.bottom + 16, details.right, details.bottom};
        if (auto preview = selected_preview())
            draw_text_block(p, t, left, preview->title, preview->body, t.text_primary, true);
        else
            draw_text_block(p, t, left, labels_.loading, "", t.text_secondary, false);
        std::optional<Preview> current;
        // The current text goes through the same preview formatter with an all-zero id; only its
        // body is used, under the current label.
        if (current_ && labels_.preview) current = labels_.preview(ct::Uuid{}, ContentRead(*current_));
        draw_text_block(p, t, right, labels_.current_label, current ? current->body : std::string(), t.text_secondary,
                        true);
    }

    // Footer: what the restore is doing, or the keys, and its buttons.
    p.draw_line({panel.left + 1, panel.bottom - kFooter + 2}, {panel.right - 1, panel.bottom - kFooter + 2}, 1,
                t.divider);
    const Rect restore = restore_button_rect(window);
    // The note runs up to the cancel button while confirming, and otherwise up to where the
    // restore button sits, even when that button isn't drawn.
    const Rect note{panel.left + 24, restore.top, (stage_ == Stage::Confirming ? cancel_button_rect(window).left
                                                                               : restore.left) - 12,
                    restore.bottom};
    // The key hint shows when there is no message or no versions; in the second case the message
    // already shows in the timeline.
    const std::string& line = message_.empty() || versions_.empty() ? labels_.keys : message_;
    text.draw_text(p, note, text.elide(line, t.body, note.width()), t.body,
                   message_.empty() ? t.text_tertiary : t.text_primary);
    // Whether the selected version has content decides whether a restore can be offered.
    const bool restorable = selected_ && versions_[*selected_].content_hash.has_value();
    if (stage_ == Stage::Confirming) {
        draw_button(p, t, cancel_button_rect(window), labels_.cancel, false);
        draw_button(p, t, restore, labels_.confirm, true);
    } else if (restorable && stage_ != Stage::Reviewing && stage_ != Stage::Restoring) {
        draw_button(p, t, restore, labels_.restore, true);
    }
}

bool FileHistorySource::handle_event(const Event& event, EventContext& ctx, const Rect& window) {
    // While open, the panel takes every event, even those it ignores, so nothing beneath it sees
    // input. Key releases are ignored.
    if (!open_) return false;
    bool changed = false;
    if (const auto* key = event.key(); key && key->pressed) changed = handle_key(*key);
    if (const auto* pointer = event.pointer()) changed = handle_pointer(*pointer, window);
    if (const auto* wheel = event.wheel()) {
        // Wheel scrolling keeps scroll_ between 0 and the last row: with 10 versions at scroll 0,
        // a dy of -3 scrolls to 3.
        const float max = std::max(0.0f, float(versions_.size()) - 1);
        const float next = std::clamp(scroll_ - wheel->dy, 0.0f, max);
        changed = next != scroll_;
        scroll_ = next;
    }
    ctx.redraw = ctx.redraw || changed;
    ctx.handled = true;
    return true;
}

bool FileHistorySource::handle_key(const KeyEvent& key) {
    const std::size_t n = versions_.size();
    const auto move_to = [&](std::size_t i) {
        // The target is clamped to the last row. The view is then kept so the selected row lies
        // between scroll_ and scroll_ + 6: selecting row 8 from scroll 0 scrolls to 2.
        if (n == 0) return false;
        // In the Confirming stage, moving to another row goes back to Browsing and drops the
        // accepted review.
        select(std::min(i, n - 1));
        // Keep the chosen row in the part of the timeline that shows.
        if (float(*selected_) < scroll_) scroll_ = float(*selected_);
        if (float(*selected_) > scroll_ + 6) scroll_ = float(*selected_) - 6;
        return true;
    };
    if (key.named("Escape")) {
        // Escape backs out of a confirmation, and otherwise closes. Closing during a review or
        // restore drops its answer through the generation bump.
        if (stage_ == Stage::Confirming) {
            stage_ = Stage::Browsing;
            message_.clear();
            review_.reset();
        } else {
            close();
        }
        return true;
    }
    if (key.named("ArrowDown")) return move_to(selected_ ? *selected_ + 1 : 0);
    // Up from the first row stays on it, and with nothing selected it picks the first row.
    if (key.named("ArrowUp")) return move_to(selected_ && *selected_ > 0 ? *selected_ - 1 : 0);
    if (key.named("Home")) return move_to(0);
    if (key.named("End")) return move_to(n ? n - 1 : 0);
    // Enter confirms in the Confirming stage, and begins a restore when browsing or after an
    // outcome. While a review or restore is on its way it does nothing, but still counts as
    // handled.
    if (key.named("Enter")) {
        if (stage_ == Stage::Confirming) confirm_restore();
        else if (stage_ == Stage::Browsing || stage_ == Stage::Outcome) begin_restore();
        return true;
    }
    return false;
}

bool FileHistorySource::handle_pointer(const PointerEvent& pointer, const Rect& window) {
    // Only primary-button presses act. A press outside the panel or on the close button closes the
    // mode.
    if (pointer.kind != PointerKind::Down || pointer.button != Button::Primary) return false;
    const Point at = pointer.logical();
    if (!panel_rect(window).contains(at) || close_button_rect(window).contains(at)) {
        close();
        return true;
    }
    if (stage_ == Stage::Confirming && cancel_button_rect(window).contains(at)) return handle_key(key_named("Escape"));
    // The restore area is tested even when no button is drawn there; handle_key and begin_restore
    // then decide whether anything happens.
    if (restore_button_rect(window).contains(at)) return handle_key(key_named("Enter"));
    const Rect timeline = timeline_rect(panel_rect(window));
    // Row hits are only tested inside the timeline, since rows scrolled past its edges still have
    // rectangles.
    if (!timeline.contains(at)) return false;
    for (std::size_t i = 0; i < versions_.size(); ++i)
        if (row_rect(window, i).contains(at)) {
            select(i);
            return true;
        }
    return false;
}

AccessNode FileHistorySource::accessibility(const Rect& window) const {
    // The tree mirrors the drawing: a dialog holding the timeline list, the selected preview, the
    // current text, the restore or confirm button under the same rule as the painted one, and the
    // close button.
    AccessNode dialog;
    dialog.role = Role::Dialog;
    dialog.label = labels_.title ? labels_.title(file_name()) : file_name();
    dialog.value = message_;
    dialog.flags = access_flags::focused | (loading_ ? access_flags::busy : 0u);
    dialog.rect = panel_rect(window);
    AccessNode list;
    list.role = Role::List;
    list.label = labels_.timeline_label;
    list.rect = timeline_rect(dialog.rect);
    // Every version gets an item, including rows scrolled out of view. Its id is the node prefix
    // plus the version's formatted uuid.
    for (std::size_t i = 0; i < versions_.size(); ++i) {
        AccessNode item;
        item.role = Role::ListItem;
        item.label = labels_.version_label ? labels_.version_label(versions_[i]) : std::string();
        item.description = labels_.version_detail ? labels_.version_detail(versions_[i]) : std::string();
        item.id = labels_.node_prefix + ct::format_uuid(versions_[i].version_id);
        item.flags = selected_ == i ? access_flags::selected : 0u;
        item.rect = row_rect(window, i);
        list.children.push_back(std::move(item));
    }
    dialog.children.push_back(std::move(list));
    if (auto preview = selected_preview()) {
        AccessNode node;
        node.role = Role::Text;
        node.label = preview->title;
        node.value = preview->body;
        dialog.children.push_back(std::move(node));
    }
    if (current_) {
        AccessNode node;
        node.role = Role::Text;
        node.label = labels_.current_label;
        // Unlike the painted column, this is the raw current text, not run through the preview
        // formatter.
        node.value = *current_;
        dialog.children.push_back(std::move(node));
    }
    const bool restorable = selected_ && versions_[*selected_].content_hash.has_value();
    if (stage_ == Stage::Confirming || (restorable && stage_ != Stage::Reviewing && stage_ != Stage::Restoring)) {
        AccessNode button;
        button.role = Role::Button;
        button.label = stage_ == Stage::Confirming ? labels_.confirm : labels_.restore;
        button.rect = restore_button_rect(window);
        dialog.children.push_back(std::move(button));
    }
    AccessNode close;
    close.role = Role::Button;
    close.label = labels_.close;
    close.rect = close_button_rect(window);
    dialog.children.push_back(std::move(close));
    return dialog;
}

}  // namespace vesk_ui::history_mode
