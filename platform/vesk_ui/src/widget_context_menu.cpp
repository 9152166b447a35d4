/*
 * Lays out, draws and drives a popup menu of items, separators and submenu openers. Items are
 * pushed first; open_at then sets the origin, and apply_layout measures the widest row and places
 * the surface inside the viewport, flipping left or up when it would overflow. apply_layout also
 * builds rows_, one rect per item, which hit testing, reveal, drawing and accessibility all index
 * in step with items_. Keys, wheel and pointer events move the highlight over selectable items,
 * scroll when the menu is cut to the window, and record a choice the owner collects with
 * take_chosen.
 */
#include <algorithm>
#include <cmath>

#include "vesk_ui/chrome.h"
#include "vesk_ui/icons.h"
#include "vesk_ui/painter.h"
#include "vesk_ui/text.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/utf8.h"
#include "vesk_ui/widgets/context_menu.h"

namespace vesk_ui::widgets {

namespace {

constexpr float row_inset = 6;     // highlight inset from the surface's sides
constexpr float text_pad = 10;     // from the highlight's edge to the text
constexpr float check_column = 22; // reserved left of the labels when any item checks
constexpr float check_side = 14;
constexpr float hint_gap = 32;     // least space between a label and its hint
constexpr float chevron_side = 12;
constexpr float chevron_gap = 16;

bool has_primary_or_alt(std::uint32_t modifiers) { return (modifiers & (mods::primary | mods::alt)) != 0; }

// Folds only ASCII capitals, so typeahead compares every other character by exact code point.
char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

std::size_t ContextMenu::push(MenuItem item) {
    items_.push_back(std::move(item));
    // The returned index is the item's position, by which highlight, choice and rows all refer to
    // it.
    return items_.size() - 1;
}

void ContextMenu::clear() {
    items_.clear();
    // rows_ is emptied along with items_, so the two stay the same length.
    rows_.clear();
    highlight_.reset();
    chosen_.reset();
}

// flip_right is the x the menu's right edge moves to when the menu does not fit to the right of x;
// without it, the menu ends at x. Scroll, highlight and any unread choice are reset.
void ContextMenu::open_at(float x, float y, std::optional<float> flip_right) {
    origin_ = {x, y};
    flip_right_ = flip_right;
    open_ = true;
    scroll_ = 0;
    highlight_.reset();
    chosen_.reset();
}

void ContextMenu::close() {
    // chosen_ is left alone, so a choice that closed the menu can still be taken.
    open_ = false;
    highlight_.reset();
}

void ContextMenu::set_highlight(std::optional<std::size_t> index) {
    // An absent or unselectable index clears the highlight rather than keeping the old one.
    highlight_ = index && selectable(*index) ? index : std::nullopt;
    if (highlight_) reveal(*highlight_);
}

// A separator at either end, or right after another, has nothing to set
// apart: it takes no room.
bool ContextMenu::collapsed(std::size_t i) const {
    if (!items_[i].separator()) return false;
    // In a run of separators only the first can show. For example, item, sep, sep, item keeps the
    // first sep and collapses the second.
    if (i > 0 && items_[i - 1].separator()) return true;
    auto is_item = [](const MenuItem& m) { return !m.separator(); };
    const bool before = std::any_of(items_.begin(), items_.begin() + std::ptrdiff_t(i), is_item);
    const bool after = std::any_of(items_.begin() + std::ptrdiff_t(i) + 1, items_.end(), is_item);
    return !before || !after;
}

bool ContextMenu::has_checks() const {
    return std::any_of(items_.begin(), items_.end(), [](const MenuItem& i) { return i.checked.has_value(); });
}

// Height sums rows, visible separators and top and bottom padding. Width is the widest label plus
// its hint and chevron, plus insets and the check column when any item has a check. The result is
// at least min_width and, when a width is available, at most that width unless it is below
// min_width.
Size ContextMenu::measure(Size available) {
    const Theme& theme = Theme::dark();
    const TextRenderer& text = text_renderer();
    float content = 0;
    float height = 2 * padding;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& item = items_[i];
        if (item.separator()) {
            if (!collapsed(i)) height += separator_height;
            continue;
        }
        height += row_height;
        float w = std::ceil(text.measure(item.label, theme.body).width);
        if (!item.hint.empty()) w += hint_gap + std::ceil(text.measure(item.hint, theme.caption).width);
        if (item.submenu) w += chevron_gap + chevron_side;
        content = std::max(content, w);
    }
    float width = content + 2 * (row_inset + text_pad) + (has_checks() ? check_column : 0);
    width = std::max(width, min_width);
    if (available.width > 0) width = std::min(width, std::max(available.width, min_width));
    return {std::ceil(width), height};
}

// A menu is as wide as its longest row needs, so no label that fits in the
// window is cut: the viewport, when there is one, bounds the width rather
// than the box.
void ContextMenu::apply_layout(const Rect& box) {
    Size offered = box.size();
    if (viewport_) offered.width = viewport_->width();
    const Size size = measure(offered);
    float x = origin_.x;
    float y = origin_.y;
    content_height_ = size.height;
    Size shown = size;
    // Taller than the window: cut to it and scroll, so every item can be
    // reached.
    if (viewport_ && viewport_->height() > 0) shown.height = std::min(size.height, viewport_->height());
    if (viewport_) {
        const Rect& vp = *viewport_;
        // Flips left when the right edge passes the viewport, then clamps into it. When the menu
        // is wider than the viewport, the max pins it to the left edge: width 300 in a viewport
        // 0..200 gives x = 0.
        if (x + shown.width > vp.right) x = flip_right_.value_or(origin_.x) - shown.width;
        x = std::clamp(x, vp.left, std::max(vp.left, vp.right - shown.width));
        // Likewise the menu opens upward from the origin when it would pass the bottom.
        if (y + shown.height > vp.bottom) y = origin_.y - shown.height;
        y = std::clamp(y, vp.top, std::max(vp.top, vp.bottom - shown.height));
    }
    bounds_ = Rect::from_xywh(x, y, shown.width, shown.height);
    // Scroll is clamped again, because the shown height may have changed.
    scroll_ = std::clamp(scroll_, 0.0f, max_scroll());
    place_rows();
}

void ContextMenu::place_rows() {
    rows_.clear();
    // Rows start below the padding and move up by the scroll offset. Collapsed separators get
    // zero-height rects, so rows_ keeps one entry per item.
    float top = bounds_.top + padding - scroll_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const float h = !items_[i].separator() ? row_height : collapsed(i) ? 0 : separator_height;
        rows_.push_back(Rect{bounds_.left, top, bounds_.right, top + h});
        top += h;
    }
}

bool ContextMenu::scroll_by(float dy) {
    const float next = std::clamp(scroll_ + dy, 0.0f, max_scroll());
    // Returns whether the offset changed, which callers use to decide on a redraw.
    if (next == scroll_) return false;
    scroll_ = next;
    place_rows();
    return true;
}

std::optional<Rect> ContextMenu::scroll_thumb() const {
    if (!open_ || max_scroll() <= 0) return std::nullopt;
    const float track_top = bounds_.top + padding, track = bounds_.height() - 2 * padding;
    // Thumb length is the track scaled by the visible share of the content, at least 24 but no
    // longer than the track. For example, a track of 288 with bounds 300 over content 600 gives
    // 144.
    const float length = std::min(track, std::max(24.0f, track * bounds_.height() / content_height_));
    // The thumb slides over the track less its own length, in proportion to scroll_ over
    // max_scroll.
    return Rect::from_xywh(bounds_.right - 7, track_top + (track - length) * scroll_ / max_scroll(), 3, length);
}

// Brings row `i` inside the menu's surface, padding included.
void ContextMenu::reveal(std::size_t i) {
    if (i >= rows_.size()) return;
    const Rect& row = rows_[i];
    // Scrolls by exactly the overhang, so the row ends flush with the padding edge.
    if (row.top < bounds_.top + padding) scroll_by(row.top - (bounds_.top + padding));
    else if (row.bottom > bounds_.bottom - padding) scroll_by(row.bottom - (bounds_.bottom - padding));
}

std::optional<std::size_t> ContextMenu::item_at(Point p) const {
    // Rows scrolled outside the surface still have rects, so the bounds test keeps them from being
    // hit.
    if (!open_ || !bounds_.contains(p)) return std::nullopt;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].contains(p)) return i;
    return std::nullopt;
}

std::optional<std::size_t> ContextMenu::take_chosen() {
    // Each choice is reported once.
    auto chosen = chosen_;
    chosen_.reset();
    return chosen;
}

bool ContextMenu::choose(std::size_t index) {
    if (!selectable(index)) return false;
    chosen_ = index;
    // A submenu item keeps the menu open and the item lit; any other choice closes the menu.
    if (items_[index].submenu)
        highlight_ = index;
    else
        close();
    return true;
}

std::optional<std::size_t> ContextMenu::step(std::optional<std::size_t> from, int direction) const {
    const std::size_t n = items_.size();
    if (n == 0) return std::nullopt;
    // With no start, begin just past the far end, so the first step lands on the first (or, going
    // back, the last) selectable item. The wrap visits each index once.
    std::size_t i = from ? *from : (direction > 0 ? n - 1 : 0);
    for (std::size_t tries = 0; tries < n; ++tries) {
        i = direction > 0 ? (i + 1) % n : (i + n - 1) % n;
        if (selectable(i)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> ContextMenu::typeahead(std::string_view text) const {
    std::size_t len = 0;
    // Only the first code point of the typed text is matched, against the first code point of each
    // label.
    const char32_t wanted = fold(utf8::decode(text, 0, &len));
    const std::size_t n = items_.size();
    // The search starts after the highlight and wraps, so repeating a letter cycles through the
    // items that begin with it.
    const std::size_t start = highlight_ ? *highlight_ + 1 : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (start + k) % n;
        if (!selectable(i)) continue;
        std::size_t first_len = 0;
        if (fold(utf8::decode(items_[i].label, 0, &first_len)) == wanted) return i;
    }
    return std::nullopt;
}

bool ContextMenu::handle_event(const Event& event, EventContext& ctx) {
    if (!open_) return false;
    if (const auto* key = event.key()) {
        if (!key->pressed) return false;
        // Keys that do not move the highlight leave next equal to highlight_.
        std::optional<std::size_t> next = highlight_;
        bool used = true;
        if (key->named("ArrowDown")) next = step(highlight_, +1);
        else if (key->named("ArrowUp")) next = step(highlight_, -1);
        else if (key->named("Home")) next = step(std::nullopt, +1);
        else if (key->named("End")) next = step(std::nullopt, -1);
        else if (key->named("Escape") || (is_submenu_ && key->named("ArrowLeft"))) close();
        else if (key->named("Enter") || key->named("NumpadEnter") || key->text == " " ||
                 (key->named("ArrowRight") && highlight_ && items_[*highlight_].submenu)) {
            // choose may close the menu, which clears the highlight.
            if (highlight_) choose(*highlight_);
        } else if (key->named("Tab")) {
            next = step(highlight_, key->has(mods::shift) ? -1 : +1);
        } else if (key->key.empty() && !key->text.empty() && !has_primary_or_alt(key->modifiers)) {
            // Plain text without primary or alt jumps to the next label starting with that
            // character; no match leaves the highlight as it was.
            if (auto hit = typeahead(key->text)) next = hit;
        } else {
            used = false;
        }
        // After Escape or a closing choice, next is not applied, so a closed menu keeps no
        // highlight.
        if (open_) highlight_ = next;
        if (open_ && highlight_) reveal(*highlight_);
        if (used) ctx.redraw = ctx.handled = true;
        return used;
    }
    if (const auto* w = event.wheel()) {
        // Only a scrollable menu under the pointer takes the wheel; otherwise the event passes on.
        if (max_scroll() <= 0 || !bounds_.contains(w->logical())) return false;
        constexpr float rows_per_notch = 3;
        // Each notch moves three rows; a positive dy lowers the offset toward the top.
        if (scroll_by(-w->dy * row_height * rows_per_notch)) ctx.redraw = true;
        // Marked handled even at an end, so the event stops here.
        ctx.handled = true;
        return true;
    }
    if (const auto* p = event.pointer()) {
        const Point pos = p->logical();
        const auto hit = item_at(pos);
        if (p->kind == PointerKind::Move || p->kind == PointerKind::Leave) {
            // Only a move over a selectable row lights it; Leave, or moving onto an unselectable
            // row or outside, clears the highlight.
            std::optional<std::size_t> hover = p->kind == PointerKind::Move && hit && selectable(*hit) ? hit : std::nullopt;
            // Leaving a submenu item keeps it lit while its submenu is shown.
            if (!hover && highlight_ && items_[*highlight_].submenu) hover = highlight_;
            if (hover != highlight_) {
                highlight_ = hover;
                ctx.redraw = true;
            }
            // Moves and leaves return false, so other widgets still see them.
            return false;
        }
        if (p->kind != PointerKind::Down) return false;
        // A press outside closes the menu but is not consumed, so it still reaches what was
        // clicked.
        if (!bounds_.contains(pos)) {
            close();
            ctx.redraw = true;
            return false;
        }
        // Any press inside is consumed. Only the primary button on a row chooses, and choose
        // ignores unselectable rows.
        if (p->button == Button::Primary && hit) choose(*hit);
        ctx.redraw = ctx.handled = true;
        return true;
    }
    return false;
}

void ContextMenu::draw(Painter& painter, const DrawContext& ctx) {
    // Nothing is drawn until a layout has built one row per item.
    if (!open_ || rows_.size() != items_.size()) return;
    const Theme& t = ctx.theme;
    const TextRenderer& text = text_renderer();
    chrome::draw_menu_surface(painter, bounds_, t);
    // Rows scrolled out of the surface are cut at its edge.
    const bool scrolls = max_scroll() > 0;
    if (scrolls) painter.push_clip(bounds_);
    const float label_left = bounds_.left + row_inset + text_pad + (has_checks() ? check_column : 0);
    const float right = bounds_.right - row_inset - text_pad;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& item = items_[i];
        const Rect& row = rows_[i];
        // Rows wholly outside the surface are skipped.
        if (row.bottom <= bounds_.top || row.top >= bounds_.bottom) continue;
        if (item.separator()) {
            if (row.height() <= 0) continue;
            const float y = row.top + separator_height / 2;
            chrome::draw_hairline(painter, {row.left + row_inset + 4, y}, {row.right - row_inset - 4, y}, t.border,
                                  ctx.scale);
            continue;
        }
        // Disabled items are never lit, even when highlighted.
        const bool lit = highlight_ == i && item.enabled;
        if (lit) painter.fill_rounded_rect(row.inset(row_inset, 1), t.radius_m, t.selection_focused);
        const Color fg = !item.enabled ? t.text_disabled : t.text_primary;
        if (item.checked.value_or(false)) {
            const float cy = row.top + (row_height - check_side) / 2;
            draw_icon(painter, Icon::Check,
                      Rect::from_xywh(bounds_.left + row_inset + text_pad - 2, cy, check_side, check_side),
                      item.enabled ? t.accent_a : t.text_disabled, ctx.scale);
        }
        float label_right = right;
        if (item.submenu) {
            const float cy = row.top + (row_height - chevron_side) / 2;
            draw_icon(painter, Icon::ChevronRight, Rect::from_xywh(right - chevron_side + 2, cy, chevron_side, chevron_side),
                      lit ? t.text_primary : t.text_secondary, ctx.scale);
            // The label's right limit moves left past the chevron and half its gap; the hint does
            // the same with half of hint_gap, so label and hint share what remains.
            label_right -= chevron_side + chevron_gap / 2;
        }
        if (!item.hint.empty()) {
            const float hint_width = std::ceil(text.measure(item.hint, t.caption).width);
            text.draw_text(painter, Rect{label_right - hint_width, row.top, label_right, row.bottom}, item.hint,
                           t.caption, item.enabled ? t.text_tertiary : t.text_disabled, Align::End);
            label_right -= hint_width + hint_gap / 2;
        }
        // The max keeps the box from inverting when hint and chevron take the whole width; the
        // label is elided into whatever width remains.
        const Rect label_box{label_left, row.top, std::max(label_left, label_right), row.bottom};
        text.draw_text(painter, label_box, text.elide(item.label, t.body, label_box.width()), t.body, fg);
    }
    if (const auto thumb = scroll_thumb()) painter.fill_rounded_rect(*thumb, 1.5f, t.text_secondary.with_alpha(0.5f));
    if (scrolls) painter.pop_clip();
}

std::optional<AccessNode> ContextMenu::accessibility() const {
    if (!open_) return std::nullopt;
    AccessNode menu;
    menu.role = Role::Menu;
    menu.rect = bounds_;
    // Also bounded by rows_, since there are no rects to give before a layout.
    for (std::size_t i = 0; i < items_.size() && i < rows_.size(); ++i) {
        const MenuItem& item = items_[i];
        if (item.separator()) continue;
        AccessNode node;
        node.role = Role::MenuItem;
        node.label = item.label;
        node.description = item.hint;
        node.rect = rows_[i];
        node.flags = access_flags::focusable;
        if (!item.enabled) node.flags |= access_flags::disabled;
        if (item.checked.value_or(false)) node.flags |= access_flags::checked;
        if (highlight_ == i) node.flags |= access_flags::focused;
        if (item.submenu) node.value = "submenu";
        menu.children.push_back(std::move(node));
    }
    return menu;
}

}  // namespace vesk_ui::widgets
