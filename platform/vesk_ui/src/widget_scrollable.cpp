/*
 * Wraps one child widget in a clipped viewport that scrolls vertically, and horizontally when
 * enabled. apply_layout measures the child and records its natural height and content size.
 * set_offset then clamps the offset, writes it to the optional persisted floats and lays the child
 * out shifted by it. Wheel, key and scrollbar events all go through scroll_by, and set_bottom_room
 * adds scrollable space below the content without moving what is shown.
 */
#include <algorithm>
#include <cmath>

#include "vesk_ui/painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/scrollable.h"

namespace vesk_ui::widgets {

namespace {
constexpr float bar_width = 6;
constexpr float bar_width_hover = 10;
constexpr float bar_margin = 2;
constexpr float min_thumb = 28;
}  // namespace

Scrollable::Scrollable(WidgetBox child) : child_(std::move(child)) {}

Scrollable& Scrollable::with_persisted_offset(float* x, float* y) {
    persisted_x_ = x;
    persisted_y_ = y;
    // The persisted values are read once here and written on every set_offset, so the pointers
    // must stay valid while this widget lives.
    offset_ = {x ? *x : 0.0f, y ? *y : 0.0f};
    return *this;
}

Scrollable& Scrollable::set_horizontal(bool enabled) {
    horizontal_ = enabled;
    return *this;
}

Size Scrollable::max_offset() const {
    // Horizontal room comes from the content width, and vertical room from scroll_height, which
    // can exceed the content by the bottom room.
    return {std::max(0.0f, content_size_.width - bounds_.width()), std::max(0.0f, scroll_height() - bounds_.height())};
}

// A child 500 tall in a 300 viewport with 100 of room gives max(500, 600) = 600, so the offset can
// reach 300.
float Scrollable::scroll_height() const { return std::max(content_size_.height, natural_height_ + bottom_room_); }

// Less room never moves the content: while the end of the room is in view,
// the room stays until it is scrolled away. Before the first layout the room
// is only kept, so that the first layout does not clamp an offset that
// reaches into it.
void Scrollable::set_bottom_room(float room) {
    room = std::isfinite(room) ? std::max(0.0f, room) : 0.0f;
    const bool laid_out = bounds_.height() > 0;
    // Room already scrolled into view is kept. With natural height 500, viewport 300 and offset
    // 250, 50 of room is needed to show the same span, so asking for 0 leaves 50.
    if (laid_out) room = std::max(room, offset_.y + bounds_.height() - natural_height_);
    if (room == bottom_room_) return;
    bottom_room_ = room;
    // Re-applies the offset so that the clamp and the child's layout use the new room.
    if (laid_out) set_offset(offset_);
}

void Scrollable::store() {
    if (persisted_x_) *persisted_x_ = offset_.x;
    if (persisted_y_) *persisted_y_ = offset_.y;
}

void Scrollable::set_offset(Point offset) {
    Size max = max_offset();
    float x = std::isfinite(offset.x) ? offset.x : 0.0f;
    float y = std::isfinite(offset.y) ? offset.y : 0.0f;
    // Without horizontal scrolling, x is forced to 0; non-finite inputs become 0 before clamping.
    offset_ = {horizontal_ ? std::clamp(x, 0.0f, max.width) : 0.0f, std::clamp(y, 0.0f, max.height)};
    store();
    relayout_child();
}

void Scrollable::relayout_child() {
    // The child is laid out at its full content size, moved up and left by the offset; draw clips
    // it to the viewport.
    content_ = Rect::from_xywh(bounds_.left - offset_.x, bounds_.top - offset_.y, content_size_.width,
                               content_size_.height);
    child_->apply_layout(content_);
}

void Scrollable::apply_layout(const Rect& bounds) {
    bounds_ = bounds;
    float width = std::max(0.0f, bounds.width());
    float height = std::max(0.0f, bounds.height());
    // Vertical content: the child gets the viewport's width and says how
    // tall it is; horizontal scrolling also lets it be wider.
    Size wanted = child_->measure({horizontal_ ? INFINITY : width, INFINITY});
    // Non-finite measurements fall back to the viewport size, and content is never smaller than
    // the viewport.
    float cw = horizontal_ ? std::max(width, std::isfinite(wanted.width) ? wanted.width : width) : width;
    natural_height_ = std::isfinite(wanted.height) ? wanted.height : height;
    float ch = std::max(height, natural_height_);
    content_size_ = {cw, ch};
    // Re-clamps the kept offset to the new sizes, such as after the content shrinks.
    set_offset(offset_);
}

bool Scrollable::scroll_by(float dx, float dy) {
    Point before = offset_;
    set_offset({offset_.x + dx, offset_.y + dy});
    // Reports whether any movement survived clamping.
    return !(before == offset_);
}

void Scrollable::reveal(const Rect& r) {
    float dy = 0;
    if (r.top < bounds_.top) dy = r.top - bounds_.top;
    else if (r.bottom > bounds_.bottom) dy = std::min(r.bottom - bounds_.bottom, r.top - bounds_.top);
    float dx = 0;
    if (horizontal_) {
        if (r.left < bounds_.left) dx = r.left - bounds_.left;
        else if (r.right > bounds_.right) dx = std::min(r.right - bounds_.right, r.left - bounds_.left);
    }
    if (dx != 0 || dy != 0) scroll_by(dx, dy);
}

Rect Scrollable::track_rect() const {
    // The track widens while hovered or dragged.
    float w = bar_hovered_ || drag_from_ ? bar_width_hover : bar_width;
    return {bounds_.right - w - bar_margin, bounds_.top + bar_margin, bounds_.right - bar_margin,
            bounds_.bottom - bar_margin};
}

std::optional<Rect> Scrollable::thumb_rect() const {
    float max = max_offset().height;
    if (max <= 0 || scroll_height() <= 0) return std::nullopt;
    Rect track = track_rect();
    // The thumb's share of the track equals the viewport's share of the scroll height, clamped
    // between min_thumb and the track. For example, track 296, view 300 and height 600 give 148.
    float len = std::max(min_thumb, track.height() * bounds_.height() / scroll_height());
    len = std::min(len, track.height());
    float top = track.top + (track.height() - len) * (offset_.y / max);
    return Rect{track.left, top, track.right, top + len};
}

void Scrollable::draw(Painter& painter, const DrawContext& ctx) {
    if (!bounds_.valid()) return;
    painter.push_clip(bounds_);
    child_->draw(painter, ctx);
    painter.pop_clip();
    if (auto thumb = thumb_rect()) {
        Color c = bar_hovered_ || drag_from_ ? ctx.theme.scrollbar_hover : ctx.theme.scrollbar;
        painter.fill_rounded_rect(*thumb, thumb->width() / 2, c);
    }
}

bool Scrollable::handle_event(const Event& event, EventContext& ctx) {
    if (const auto* p = event.pointer()) {
        Point at = p->logical();
        // While dragging, moves follow the pointer and up or leave ends the drag; other kinds fall
        // through to the checks below.
        if (drag_from_) {
            if (p->kind == PointerKind::Move) {
                Rect track = track_rect();
                auto thumb = thumb_rect();
                float room = track.height() - (thumb ? thumb->height() : 0);
                if (room > 0) {
                    // drag_from_ is where in the thumb the press landed, so that spot stays under
                    // the pointer. The thumb top's share of the free track maps to the same share
                    // of the maximum offset.
                    float top = std::clamp(at.y - *drag_from_, track.top, track.top + room);
                    scroll_by(0, (top - track.top) / room * max_offset().height - offset_.y);
                }
                ctx.redraw = ctx.handled = true;
                return true;
            }
            if (p->kind == PointerKind::Up || p->kind == PointerKind::Leave) {
                drag_from_.reset();
                ctx.redraw = ctx.handled = true;
                return true;
            }
        }
        auto thumb = thumb_rect();
        Rect hot = track_rect();
        // The hit area spans the hovered bar's width plus both margins, so it is wider than the
        // thin track while not hovered.
        hot.left = bounds_.right - bar_width_hover - 2 * bar_margin;
        bool over_bar = thumb && hot.contains(at);
        if (p->kind == PointerKind::Move && over_bar != bar_hovered_) {
            bar_hovered_ = over_bar;
            ctx.redraw = true;
        }
        if (over_bar && p->kind == PointerKind::Down && p->button == PointerButton::Primary) {
            // Only y is tested, using the thumb's own left x.
            if (thumb->contains({thumb->left, at.y})) {
                drag_from_ = at.y - thumb->top;
            } else {
                // A click in the track pages towards the pointer.
                scroll_by(0, at.y < thumb->top ? -bounds_.height() * 0.9f : bounds_.height() * 0.9f);
            }
            ctx.redraw = ctx.handled = true;
            return true;
        }
        // Presses outside the viewport never reach clipped-away content.
        if (p->kind == PointerKind::Down && !bounds_.contains(at)) return false;
        return child_->handle_event(event, ctx);
    }
    // Non-pointer events reach the child first; only those it leaves are scrolled here.
    if (child_->handle_event(event, ctx)) return true;

    if (const auto* w = event.wheel()) {
        if (!bounds_.contains(w->logical())) return false;
        // The primary modifier turns the wheel into zoom for the owner.
        if (w->modifiers & mods::primary) return false;
        float step = line_height * lines_per_notch;
        float dy = -w->dy * step, dx = -w->dx * step;
        // When horizontal scrolling is on, shift turns a purely vertical wheel into horizontal
        // movement.
        if (horizontal_ && (w->modifiers & mods::shift) && dx == 0) std::swap(dx, dy);
        if (scroll_by(dx, dy)) ctx.redraw = true;
        ctx.handled = true;
        return true;
    }
    if (const auto* k = event.key()) {
        // Shift is the only modifier allowed, and it changes nothing here; no_reprocess events are
        // left alone.
        if (!focused_ || !k->pressed || event.no_reprocess || (k->modifiers & ~mods::shift) != 0) return false;
        // A page keeps two lines of overlap, but is never less than one line.
        float page = std::max(line_height, bounds_.height() - line_height * 2);
        bool moved = false;
        if (k->named("PageDown")) moved = scroll_by(0, page);
        else if (k->named("PageUp")) moved = scroll_by(0, -page);
        else if (k->named("Home")) moved = scroll_by(0, -offset_.y);
        else if (k->named("End")) moved = scroll_by(0, max_offset().height - offset_.y);
        else if (k->named("ArrowDown")) moved = scroll_by(0, line_height);
        else if (k->named("ArrowUp")) moved = scroll_by(0, -line_height);
        else return false;
        ctx.redraw = ctx.redraw || moved;
        ctx.handled = true;
        return true;
    }
    return false;
}

std::optional<AccessNode> Scrollable::accessibility() const {
    return child_->accessibility();
}

bool Scrollable::perform_semantic_action(std::string_view node_id, SemanticAction action) {
    return child_->perform_semantic_action(node_id, action);
}

}  // namespace vesk_ui::widgets
