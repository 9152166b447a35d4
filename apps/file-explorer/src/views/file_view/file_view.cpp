/*
 * Implements FileView. Layout rebuilds ViewGeometry from the mode, zoom, scale and bounds, then
 * recomputes the hover and the rename rectangle from it. Pointer and key events change only the
 * view's own hover, press and selection copy, and they report intent by pushing commands through
 * the channel. The accessibility tree and the automation regions both list every entry, using the
 * geometry's item rectangles and row_id, so the two agree. The hover depends on pointer_, bounds_,
 * viewport_ and the geometry, so each path that changes one of them calls update_hover.
 */
#include "views/file_view/file_view.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "views/file_view/entry_state.h"
#include "views/file_view/item_layout.h"

namespace file_explorer::views {

using vesk_ui::Point;
using vesk_ui::Rect;

namespace {

// Distance in logical units a plain primary press must travel before it becomes a drag. Example: a
// move of (5, 4) is about 6.4 and starts a drag; a move of (3, 4) is 5 and does not.
constexpr float drag_threshold = 6.0f;

// Without a viewport the whole view is visible, so every point counts.
bool viewport_contains(const std::optional<Rect>& viewport, Point p) {
    return !viewport || viewport->contains(p);
}

}  // namespace

// Shared by the accessibility children and the automation regions, so their identifiers match.
std::string row_id(std::string_view name) { return "file_row:" + std::string(name); }

// z_ and t_ are declared before geometry_, so they are already set when it is built here; the
// geometry has empty bounds until apply_layout.
FileView::FileView(ViewLayoutMode mode, FileViewSetup setup)
    : entries_(std::move(setup.entries)),
      selection_(std::move(setup.selection)),
      mode_(mode),
      z_(zoom_for_step(setup.zoom_step)),
      t_(clamp_scale(setup.scale)),
      geometry_(mode, z_, t_, Rect{}),
      rename_(std::move(setup.rename)),
      viewport_(setup.viewport),
      thumbnails_(setup.thumbnails),
      workspace_roots_(std::move(setup.workspace_roots)),
      commands_(std::move(setup.commands)),
      pointer_(setup.pointer) {}

// Only list mode takes a sort state; grid mode keeps the default Name and Ascending.
FileView::FileView(FileViewSetup setup, model::SortKey sort_key, model::SortDirection sort_direction)
    : FileView(ViewLayoutMode::List, std::move(setup)) {
    sort_key_ = sort_key;
    sort_direction_ = sort_direction;
}

FileView::FileView(FileViewSetup setup) : FileView(ViewLayoutMode::Grid, std::move(setup)) {}

void FileView::set_environment_scale(float t) {
    t_ = clamp_scale(t);
    relayout();
}

vesk_ui::Size FileView::measure(vesk_ui::Size available) {
    float width = available.width;
    // isfinite also rejects NaN. In grid mode the height is computed from this width, so a
    // narrower width gives fewer columns and more rows.
    if (!std::isfinite(width)) width = grid_cells(bounds_.width(), z_, t_).cell_width + 20 * z_;
    width = std::max(width, 0.0f);
    std::size_t n = entries_.size();
    float height = mode_ == ViewLayoutMode::List
                       ? ViewGeometry::list_content_height(z_, t_, n)
                       : ViewGeometry::grid_content_height(z_, grid_cells(width, z_, t_), n);
    return {width, height};
}

void FileView::apply_layout(const Rect& bounds) {
    bounds_ = bounds;
    relayout();
}

void FileView::set_viewport(std::optional<Rect> viewport) {
    // Entries can move under a pointer that stands still, so the hover is recomputed.
    viewport_ = viewport;
    update_hover();
}

void FileView::update_hover() {
    // Hover needs a known pointer inside both the bounds and the viewport; hit_test can still
    // return none in gaps between items.
    bool inside = pointer_ && bounds_.contains(*pointer_) && viewport_contains(viewport_, *pointer_);
    hover_ = inside ? geometry_.hit_test(*pointer_, viewport_, entries_.size()) : std::nullopt;
}

void FileView::relayout() {
    // Rebuilt first because the hover and the rename rectangle both read it.
    geometry_ = ViewGeometry(mode_, z_, t_, bounds_);
    update_hover();
    // Cleared on each layout, so an out-of-range rename index leaves no rectangle.
    rename_rect_.reset();
    if (!rename_.index || *rename_.index >= entries_.size()) return;
    ItemLayout item(geometry_, vesk_ui::text_renderer());
    rename_rect_ = item.rename_rect(*rename_.index);
    if (rename_.field) rename_.field->apply_layout(*rename_rect_);
    if (rename_.on_rect) rename_.on_rect(*rename_rect_);
}

std::optional<Rect> FileView::item_rect(std::size_t i) const {
    if (i >= entries_.size()) return std::nullopt;
    return geometry_.item_rect(i);
}

std::optional<Rect> FileView::reveal_rect(std::size_t i) const {
    if (i >= entries_.size()) return std::nullopt;
    return geometry_.reveal_rect(i);
}

// Uses the viewport height when there is one, otherwise the full bounds height.
std::size_t FileView::page_items() const {
    return geometry_.page_items(viewport_ ? viewport_->height() : bounds_.height());
}

void FileView::push(command::Command c) {
    // Without a channel the command is dropped.
    if (commands_) commands_->push(std::move(c));
}

bool FileView::handle_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx) {
    if (const auto* p = event.pointer()) return on_pointer(*p, ctx);
    if (const auto* k = event.key()) return on_key(*k, ctx);
    return false;
}

bool FileView::on_pointer(const vesk_ui::PointerEvent& e, vesk_ui::EventContext& ctx) {
    Point p = e.logical();
    // Only a Down event uses this; a Move calls update_hover, which checks the same conditions
    // itself.
    bool inside = bounds_.contains(p) && viewport_contains(viewport_, p);
    switch (e.kind) {
        case vesk_ui::PointerKind::Leave: {
            pointer_.reset();
            // Redraws only if something was hovered, and returns false so the Leave is not
            // consumed.
            if (hover_) ctx.redraw = true;
            hover_.reset();
            return false;
        }
        case vesk_ui::PointerKind::Move: {
            std::optional<std::size_t> before = hover_;
            pointer_ = p;
            update_hover();
            if (hover_ != before) ctx.redraw = true;
            // press_ is reset after the push, so each press starts at most one drag; moves are
            // never consumed.
            if (press_ && std::hypot(p.x - press_->position.x, p.y - press_->position.y) > drag_threshold) {
                push(command::StartDrag{press_->path, press_->is_dir});
                press_.reset();
            }
            return false;
        }
        case vesk_ui::PointerKind::Up:
            // Only a primary release ends the press, so other buttons do not cancel a pending
            // drag.
            if (e.button == vesk_ui::Button::Primary) press_.reset();
            return false;
        case vesk_ui::PointerKind::Down: break;
    }
    if (!inside) return false;
    if (e.button == vesk_ui::Button::Secondary) {
        auto hit = geometry_.hit_test(p, viewport_, entries_.size());
        // Right-clicking an unselected item selects only that item; a selected item keeps the
        // whole selection, and empty space sends the request with no item.
        if (hit && !selection_.is_selected(*hit)) selection_.select_only(*hit);
        push(command::ContextMenuRequested{hit});
        ctx.redraw = true;
        ctx.handled = true;
        return true;
    }
    if (e.button == vesk_ui::Button::Primary) return on_primary_press(p, e.modifiers, ctx);
    return false;
}

bool FileView::on_primary_press(Point p, std::uint32_t modifiers, vesk_ui::EventContext& ctx) {
    // A header click is consumed even when it hits no column; the root applies the sort.
    if (geometry_.in_header(p, viewport_)) {
        if (auto column = geometry_.header_hit(p, viewport_))
            push(command::SortByColumn{static_cast<int>(*column)});
        ctx.handled = true;
        return true;
    }
    auto hit = geometry_.hit_test(p, viewport_, entries_.size());
    // A press on empty space is not handled and leaves the selection unchanged.
    if (!hit) return false;
    bool primary = (modifiers & vesk_ui::mods::primary) != 0;
    bool shift = (modifiers & vesk_ui::mods::shift) != 0;
    // Applied to the local copy so the next frame shows it, and ItemClicked lets the root apply
    // the same click to its own state.
    selection_.apply_click(*hit, primary, shift);
    push(command::ItemClicked{*hit, primary, shift});
    // Only an unmodified click arms a drag and sends ItemPressed.
    if (!primary && !shift) {
        const model::FileEntry& entry = entries_[*hit];
        press_ = Press{entry.path, entry.is_dir, p};
        push(command::ItemPressed{entry.path, p.x, p.y, entry.is_dir});
    }
    ctx.redraw = true;
    ctx.handled = true;
    return true;
}

bool FileView::on_key(const vesk_ui::KeyEvent& e, vesk_ui::EventContext& ctx) {
    // Arrow moves apply only to a focused grid on a fresh press with entries; list mode returns
    // false and leaves the key to other handlers.
    if (mode_ != ViewLayoutMode::Grid || !focused_ || !e.pressed || e.repeat || entries_.empty()) return false;
    // Alt + arrows walk the history, and no shortcut of the primary modifier is a move.
    if (e.has(vesk_ui::mods::alt | vesk_ui::mods::primary)) return false;
    std::optional<GridMove> move = grid_move_for_key(e.key);
    if (!move) return false;
    // The target is computed from the primary selection and the column count; the selection itself
    // is not changed here, and shift extends it through MoveCursor.
    std::size_t target = grid_step(selection_.primary(), *move, geometry_.cells().columns, entries_.size());
    push(command::MoveCursor{target, e.has(vesk_ui::mods::shift)});
    ctx.handled = true;
    return true;
}

std::optional<vesk_ui::AccessNode> FileView::accessibility() const {
    vesk_ui::AccessNode node;
    node.role = vesk_ui::Role::List;
    node.label = i18n::tr("files-a11y-list");
    auto cursor = selection_.primary();
    if (cursor && *cursor < entries_.size()) node.value = entries_[*cursor].name;
    // The list's rectangle is clipped to the viewport, but it gets one child for every entry,
    // including those scrolled out of view.
    node.rect = viewport_ ? bounds_.intersected(*viewport_) : bounds_;
    if (focused_) node.flags |= vesk_ui::access_flags::focused;
    node.flags |= vesk_ui::access_flags::focusable;
    node.children.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const model::FileEntry& entry = entries_[i];
        vesk_ui::AccessNode child;
        child.role = vesk_ui::Role::ListItem;
        child.label = entry.name;
        child.description = describe(entry_state(entry), entry.size);
        child.id = row_id(entry.name);
        child.rect = geometry_.item_rect(i);
        child.flags = vesk_ui::access_flags::selectable;
        if (selection_.is_selected(i)) child.flags |= vesk_ui::access_flags::selected;
        node.children.push_back(std::move(child));
    }
    return node;
}

// One region per entry in display order, using the same identifier as the matching accessibility
// child.
std::vector<AutomationRegion> FileView::automation_regions() const {
    std::vector<AutomationRegion> out;
    out.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        out.push_back({row_id(entries_[i].name), geometry_.item_rect(i)});
    return out;
}

}  // namespace file_explorer::views
