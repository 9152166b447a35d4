/*
 * Shows a modal search panel: a text field at the top and, below it, results grouped under one
 * title row per provider group, with a selection the keyboard and pointer can move and activate.
 * Edits in the field call search(), which hands the query and the providers to thread_; poll() or
 * settle() later takes an answer and show() puts its groups in place. layout_rows() turns the
 * groups into rows_ and gives on-screen rects only to the rows in the window that starts at
 * first_row_, and draw, hit testing and accessibility all read those rects. selected_, Row::result
 * and activate() share one flat index that counts results across all groups in order. Activating a
 * result resolves it through its provider's catalog, keeps the Invocation for take_activation()
 * and closes the panel.
 */
#include "vesk_ui/widgets/search_surface.h"

#include <algorithm>
#include <utility>

#include "vesk_ui/icons.h"
#include "vesk_ui/text.h"
#include "vesk_ui/theme.h"

namespace vesk_ui::widgets {

namespace {

constexpr float kPanelWidth = 620;
constexpr float kFieldHeight = 52;
constexpr float kGroupRow = 28;
constexpr float kResultRow = 46;
constexpr float kPad = 6;
constexpr float kIcon = 22;

// Group title rows are shorter than result rows, and every height sum over rows_ goes through
// this.
float row_height(bool group) { return group ? kGroupRow : kResultRow; }

}  // namespace

SearchSurface::SearchSurface(Texts texts)
    : texts_(std::move(texts)), field_("search-field", 0, texts_.placeholder) {}

// Starts from an empty field with no answer. Because answered_query_ is cleared, the panel shows
// only the field until the first answer arrives.
void SearchSurface::open(std::vector<SearchProvider> providers) {
    providers_ = std::move(providers);
    open_ = true;
    field_.set_text({});
    field_.set_focus(true);
    groups_.clear();
    answered_query_.clear();
    selected_.reset();
    first_row_ = 0;
    layout_rows();
}

// rows_ is cleared along with groups_, so no event after closing can hit a row left over from the
// last layout.
void SearchSurface::close() {
    open_ = false;
    field_.set_focus(false);
    field_.set_text({});
    groups_.clear();
    selected_.reset();
    rows_.clear();
}

// TextInput::set_text does not mark the field dirty, so the search has to be started here.
void SearchSurface::set_query(std::string text) {
    field_.set_text(std::move(text));
    search();
}

void SearchSurface::search() {
    const std::string& q = field_.text();
    // A query of only spaces and tabs is not sent. thread_.take() drops any answer still pending,
    // so an older query cannot fill the list after it has been cleared.
    if (q.find_first_not_of(" \t") == std::string::npos) {
        thread_.take();
        groups_.clear();
        answered_query_.clear();
        selected_.reset();
        layout_rows();
        return;
    }
    thread_.submit(providers_, q);
}

// Returns true only when an answer was taken while the panel is open, which tells the caller to
// redraw.
bool SearchSurface::poll() { return show(thread_.take()); }

bool SearchSurface::settle(std::chrono::milliseconds timeout) {
    // Waits only while a query is in flight. Without one it returns false at once and does not
    // block.
    return thread_.busy() && show(thread_.wait(timeout));
}

bool SearchSurface::show(std::optional<SearchAnswer> answer) {
    // An answer that arrives after close() is thrown away.
    if (!answer || !open_) return false;
    groups_ = std::move(answer->groups);
    answered_query_ = std::move(answer->query);
    // Each new answer selects its first result, or nothing when it has no results.
    selected_ = result_count() > 0 ? std::optional<std::size_t>(0) : std::nullopt;
    first_row_ = 0;
    layout_rows();
    return true;
}

std::size_t SearchSurface::result_count() const {
    std::size_t n = 0;
    for (const auto& g : groups_) n += g.results.size();
    return n;
}

// Walks the groups, subtracting each group's size from the flat index. With groups of sizes 2 and
// 3, index 3 gives the second result of the second group, and index 5 or more gives null.
const SearchResult* SearchSurface::result_at(std::size_t index) const {
    for (const auto& g : groups_) {
        if (index < g.results.size()) return &g.results[index];
        index -= g.results.size();
    }
    return nullptr;
}

const SearchResult* SearchSurface::selected_result() const { return selected_ ? result_at(*selected_) : nullptr; }

// Hands out the pending invocation once and clears it, so a second call returns none.
std::optional<vesk_actions::Invocation> SearchSurface::take_activation() { return std::exchange(activation_, std::nullopt); }

void SearchSurface::activate(std::size_t index) {
    std::size_t at = index;
    for (const auto& g : groups_) {
        // Skips whole groups until the flat index falls inside one. An index past the last result
        // changes nothing.
        if (at >= g.results.size()) {
            at -= g.results.size();
            continue;
        }
        const SearchResult& r = g.results[at];
        for (const auto& p : providers_) {
            // Only the provider whose id matches the group and that has a catalog can resolve the
            // result.
            if (p.id != g.provider || !p.catalog) continue;
            if (auto inv = p.catalog->resolve(r.id, r.operation)) {
                activation_ = std::move(inv);
                close();
                return;
            }
        }
        // Gone from its catalog since it was found: show what is there now.
        search();
        return;
    }
}

// Moves one step and stops at the ends without wrapping. With no selection, a step down picks the
// first result and a step up picks the last.
void SearchSurface::move_selection(int delta) {
    const std::size_t n = result_count();
    if (n == 0) return;
    if (!selected_) {
        selected_ = delta > 0 ? 0 : n - 1;
    } else if (delta > 0) {
        selected_ = std::min(n - 1, *selected_ + 1);
    } else if (*selected_ > 0) {
        selected_ = *selected_ - 1;
    }
    keep_selection_visible();
    layout_rows();
}

// Works on rows_ from the last layout, which is fine because row order depends only on groups_.
// The caller lays out again afterwards.
void SearchSurface::keep_selection_visible() {
    if (!selected_) return;
    std::size_t row = 0;
    for (; row < rows_.size(); ++row)
        if (rows_[row].result == selected_) break;
    if (row == rows_.size()) return;
    // The group title above the first result stays with it.
    if (row <= first_row_) first_row_ = row > 0 && !rows_[row - 1].result ? row - 1 : row;
    // Scrolls down one row at a time until the selected row's bottom fits inside list_, but never
    // past the selected row itself.
    for (;;) {
        float bottom = list_.top;
        for (std::size_t i = first_row_; i <= row; ++i) bottom += row_height(!rows_[i].result);
        if (bottom <= list_.bottom || first_row_ >= row) break;
        ++first_row_;
    }
}

void SearchSurface::apply_layout(const Rect& bounds) {
    bounds_ = bounds;
    layout_rows();
}

void SearchSurface::layout_rows() {
    const Rect& b = bounds_;
    // The panel is at most 620 wide with 16 on each side. If that leaves less than 160 it takes
    // the full width: bounds 400 wide give 368, and bounds 180 wide give 180.
    float w = std::min(kPanelWidth, b.width() - 32);
    if (w < 160) w = b.width();
    const float left = b.left + (b.width() - w) / 2;
    // The panel sits 10% of the height below the top, capped at 64.
    const float top = b.top + std::min(64.0f, b.height() * 0.1f);

    rows_.clear();
    std::size_t index = 0;
    float content = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        // Each group gets a title row (result none) followed by its result rows, which take
        // consecutive flat indices.
        rows_.push_back({g, std::nullopt, {}});
        content += kGroupRow;
        for (std::size_t r = 0; r < groups_[g].results.size(); ++r) {
            rows_.push_back({g, index++, {}});
            content += kResultRow;
        }
    }
    const bool nothing_found = groups_.empty() && !answered_query_.empty() && !field_.text().empty();
    // An answered query with no groups keeps room for one row, where draw() shows the no-results
    // text.
    if (nothing_found) content = kResultRow;
    const float list_top = top + kFieldHeight + (content > 0 ? kPad : 0);
    // The list may reach down to 24 above the bounds' bottom, less the bottom padding. When there
    // is no room it collapses to zero height.
    const float room = std::max(0.0f, b.bottom - 24 - list_top - kPad);
    list_ = Rect{left, list_top, left + w, list_top + std::min(content, room)};
    panel_ = Rect{left, top, left + w, list_.bottom + (content > 0 ? kPad : 0)};
    field_.apply_layout(Rect{left + 44, top + 10, left + w - 12, top + kFieldHeight - 10});

    // A window start left past the end by a shorter answer falls back to the top.
    if (first_row_ >= rows_.size()) first_row_ = 0;
    float y = list_.top;
    for (std::size_t i = first_row_; i < rows_.size(); ++i) {
        const float h = row_height(!rows_[i].result);
        // Rows that do not fit keep the empty rect they were built with, and draw, hit tests and
        // accessibility skip them by that. The 0.5 absorbs float rounding when a row ends exactly
        // at the bottom.
        if (y + h > list_.bottom + 0.5f) break;
        rows_[i].rect = Rect{left + kPad, y, left + w - kPad, y + h};
        y += h;
    }
}

void SearchSurface::draw(Painter& painter, const DrawContext& ctx) {
    if (!open_) return;
    const Theme& t = ctx.theme;
    const TextRenderer& text = text_renderer();
    painter.fill_rect(bounds_, t.scrim);
    painter.draw_shadow(panel_, t.radius_l, 24, t.shadow);
    painter.fill_rounded_rect(panel_, t.radius_l, t.surface_overlay);
    painter.stroke_rounded_rect(panel_, t.radius_l, 1, t.border);

    const Rect icon_box = Rect::from_xywh(panel_.left + 14, panel_.top + (kFieldHeight - 20) / 2, 20, 20);
    draw_icon(painter, Icon::Search, icon_box, t.text_secondary, ctx.scale);
    field_.draw(painter, ctx);
    // Before any answer, only the field is drawn, with no divider or list.
    if (list_.empty() && groups_.empty() && answered_query_.empty()) return;
    painter.draw_line({panel_.left, panel_.top + kFieldHeight}, {panel_.right, panel_.top + kFieldHeight}, 1, t.divider);

    if (groups_.empty()) {
        const Rect line{list_.left + 16, list_.top, list_.right - 16, list_.top + kResultRow};
        text.draw_text(painter, line, texts_.no_results, t.body, t.text_secondary);
        return;
    }
    // The clip keeps a partly overflowing row from drawing outside the list.
    painter.push_clip(list_);
    for (const Row& row : rows_) {
        if (row.rect.empty()) continue;
        const Rect inner = row.rect.inset(10, 0);
        if (!row.result) {
            text.draw_text(painter, Rect{inner.left, inner.top + 6, inner.right, inner.bottom},
                           groups_[row.group].title, t.caption, t.text_secondary);
            continue;
        }
        const SearchResult* r = result_at(*row.result);
        if (!r) continue;
        const bool chosen = selected_ == row.result;
        if (chosen) painter.fill_rounded_rect(row.rect.inset(0, 1), t.radius_m, t.selection_focused);
        draw_icon(painter, r->icon, Rect::from_xywh(inner.left, inner.top + (kResultRow - kIcon) / 2, kIcon, kIcon), t,
                  ctx.scale);
        float right = inner.right;
        // The action label is shown only on the selected row, at its right edge, and the title and
        // detail are elided into the width left over.
        if (chosen && !r->action_label.empty()) {
            const float label_w = text.measure(r->action_label, t.caption).width;
            text.draw_text(painter, Rect{right - label_w, inner.top, right, inner.bottom}, r->action_label, t.caption,
                           t.text_secondary);
            right -= label_w + 12;
        }
        const float text_left = inner.left + kIcon + 12;
        const float width = std::max(0.0f, right - text_left);
        text.draw_text(painter, Rect{text_left, inner.top + 5, right, inner.top + 25},
                       text.elide(r->title, t.body, width), t.body, t.text_primary);
        text.draw_text(painter, Rect{text_left, inner.top + 24, right, inner.bottom - 4},
                       text.elide(r->detail, t.caption, width), t.caption, t.text_secondary);
    }
    painter.pop_clip();
}

bool SearchSurface::handle_event(const Event& event, EventContext& ctx) {
    if (!open_) return false;
    // While open the panel takes every event, including those it does not act on, so nothing
    // reaches widgets beneath it.
    ctx.handled = true;
    ctx.redraw = true;
    if (const KeyEvent* key = event.key(); key && key->pressed) {
        if (key->named("Escape")) {
            close();
            return true;
        }
        if (key->named("ArrowDown") || key->named("ArrowUp")) {
            move_selection(key->named("ArrowDown") ? 1 : -1);
            return true;
        }
        if (key->named("Enter")) {
            if (selected_) activate(*selected_);
            return true;
        }
        // Tab is swallowed so focus stays in the panel.
        if (key->named("Tab")) return true;
    }
    if (const PointerEvent* p = event.pointer()) {
        const Point at = p->logical();
        // A press outside the panel closes it, even when the press lands on the scrim.
        if (p->kind == PointerKind::Down && !panel_.contains(at)) {
            close();
            return true;
        }
        for (const Row& row : rows_) {
            if (!row.result || row.rect.empty() || !row.rect.contains(at)) continue;
            // Hovering moves the selection without scrolling, and a primary press on a result row
            // activates it.
            if (p->kind == PointerKind::Move) selected_ = row.result;
            if (p->kind == PointerKind::Down && p->button == PointerButton::Primary) activate(*row.result);
            return true;
        }
    }
    if (const WheelEvent* w = event.wheel()) {
        // Each wheel notch scrolls one row, negative dy moving down the list. The window start
        // stays between the first row and the last.
        if (w->dy < 0 && first_row_ + 1 < rows_.size()) ++first_row_;
        if (w->dy > 0 && first_row_ > 0) --first_row_;
        layout_rows();
        return true;
    }
    // Anything left goes to the field with its own context, because this panel has already claimed
    // the event. A text change starts a new search.
    EventContext inner;
    field_.handle_event(event, inner);
    if (field_.take_dirty()) search();
    return true;
}

std::optional<AccessNode> SearchSurface::accessibility() const {
    if (!open_) return std::nullopt;
    AccessNode dialog;
    dialog.role = Role::Dialog;
    dialog.label = texts_.title;
    dialog.id = "search-surface";
    dialog.rect = panel_;
    if (auto field = field_.accessibility()) {
        field->label = texts_.title;
        dialog.children.push_back(std::move(*field));
    }
    AccessNode list;
    list.role = Role::List;
    list.label = texts_.title;
    list.id = "search-results";
    list.rect = list_;
    // With an answer but no groups, the list's value carries the no-results text.
    if (groups_.empty() && !answered_query_.empty()) list.value = texts_.no_results;
    std::size_t index = 0;
    for (const auto& g : groups_) {
        AccessNode group;
        group.role = Role::Group;
        group.label = g.title;
        group.id = "search-group:" + g.provider;
        for (const auto& r : g.results) {
            AccessNode item;
            item.role = Role::ListItem;
            item.label = r.title;
            item.description = r.detail;
            item.value = r.action_label;
            item.id = r.id;
            item.flags = access_flags::selectable | (selected_ == index ? access_flags::selected : 0);
            // Results scrolled out of the window keep an empty rect here.
            for (const Row& row : rows_)
                if (row.result == index) item.rect = row.rect;
            group.children.push_back(std::move(item));
            ++index;
        }
        list.children.push_back(std::move(group));
    }
    dialog.children.push_back(std::move(list));
    return dialog;
}

// Only activating actions are accepted. The node id is matched against result ids in flat order,
// so when two results share an id the first one wins.
bool SearchSurface::perform_semantic_action(std::string_view node_id, SemanticAction action) {
    if (!open_ || !is_activating(action)) return false;
    std::size_t index = 0;
    for (const auto& g : groups_)
        for (const auto& r : g.results) {
            if (r.id == node_id) {
                activate(index);
                return true;
            }
            ++index;
        }
    return false;
}

}  // namespace vesk_ui::widgets
