/*
 * Tests for basic widgets, checked through a RecordingPainter and synthetic events. EmptyState is
 * checked for layout of its texts, its action button by pointer and by semantic action, and its
 * error flag. Scrollable is checked for clamping a persisted offset, wheel steps, reveal, thumb
 * dragging, and the extra bottom room. A Scrollable wraps a Column of fixed Spacers so every
 * content height is exact. Further tests cover wrap_text and Column layout with spacing, padding
 * and a flex child.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/empty_state.h"
#include "vesk_ui/widgets/scrollable.h"
#include "vesk_ui/widgets/stack.h"
#include "vesk_ui/widgets/text.h"

namespace vesk_ui::widgets {
namespace {

// A fixed time point and a scale of 1 keep drawing the same on every run.
DrawContext draw_context() { return {Theme::dark(), Clock::time_point{}, 1.0f}; }

Event pointer(PointerKind kind, float x, float y, PointerButton button = PointerButton::Primary) {
    PointerEvent p;
    p.kind = kind;
    // Coordinates are given in logical pixels and doubled here; a widget must divide by the scale
    // of 2 to hit its logical bounds. For example, a centre at (400, 300) arrives as (800, 600).
    p.physical = {x * 2, y * 2};
    p.scale = 2;  // positions arrive in physical pixels
    p.button = button;
    return Event{p};
}

TEST(EmptyState, ErrorStateCentresItsTextsAndRetries) {
    int retries = 0;
    EmptyState state("Could not open this folder", "Permission denied while reading /srv/data");
    // The setters chain, each returning the state.
    state.set_icon(Icon::Warning).set_error(true).set_action("Try Again", [&] { ++retries; }, "files-retry-folder");
    const Rect area = Rect::from_xywh(0, 0, 800, 600);
    state.apply_layout(area);

    RecordingPainter p;
    state.draw(p, draw_context());
    EXPECT_TRUE(p.balanced());
    const PaintOp* title = p.find_text("Could not open this folder");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->rect.center().x, area.center().x, 0.5f);
    // The title sits on or above the middle of the area, ending less than 20 px below its centre.
    EXPECT_LT(title->rect.bottom, area.center().y + 20);
    const PaintOp* button = p.find_text("Try Again");
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->rect.top, title->rect.bottom);

    // The button works by pointer and by semantic action.
    Rect b = state.action()->bounds();
    EventContext ctx;
    // A press and release over the button's centre count as one click.
    state.handle_event(pointer(PointerKind::Down, b.center().x, b.center().y), ctx);
    state.handle_event(pointer(PointerKind::Up, b.center().x, b.center().y), ctx);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(state.perform_semantic_action("files-retry-folder", SemanticAction::Default));
    // The Focus action is declined and does not run the retry, so the count stays at 2.
    EXPECT_FALSE(state.perform_semantic_action("files-retry-folder", SemanticAction::Focus));
    EXPECT_EQ(retries, 2);

    auto node = state.accessibility();
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->flags & access_flags::error);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0].id, "files-retry-folder");
}

TEST(Scrollable, ClampsScrollsAndPersistsTheOffset) {
    // 5000 exceeds the new maximum of 800, so layout clamps the offset and writes the clamped
    // value back.
    float persisted_y = 5000;  // from an earlier, longer listing
    auto column = std::make_unique<Column>();
    for (int i = 0; i < 50; ++i) column->add(std::make_unique<Spacer>(10, 20));
    Scrollable scroll(std::move(column));
    scroll.with_persisted_offset(nullptr, &persisted_y);
    scroll.apply_layout(Rect::from_xywh(0, 0, 300, 200));
    EXPECT_EQ(scroll.max_offset().height, 800.0f);  // 50 × 20 − 200
    EXPECT_EQ(scroll.offset().y, 800.0f);
    EXPECT_EQ(persisted_y, 800.0f);
    // Content is shifted up by the offset.
    EXPECT_EQ(scroll.content_rect().top, -800.0f);

    EventContext ctx;
    WheelEvent up;
    up.physical = {10, 10};
    up.dy = 1;  // one notch towards the top
    EXPECT_TRUE(scroll.handle_event(Event{up}, ctx));
    // One notch moves three line heights towards the top, and the persisted value follows.
    EXPECT_EQ(scroll.offset().y, 800.0f - 3 * Scrollable::line_height);
    EXPECT_EQ(persisted_y, scroll.offset().y);
    up.modifiers = mods::control;  // zoom belongs to the owner
    // With Control held, the wheel event is not consumed.
    EXPECT_FALSE(scroll.handle_event(Event{up}, ctx));

    scroll.reveal(Rect::from_xywh(0, -800, 10, 20));  // the first row
    // Revealing the first row scrolls all the way back to 0.
    EXPECT_EQ(scroll.offset().y, 0.0f);

    // Dragging the thumb to the bottom of the track reaches the end.
    RecordingPainter p;
    scroll.draw(p, draw_context());
    EXPECT_TRUE(p.balanced());
    // x = 295 lies within the last 5 px of the 300 px wide viewport. With the offset at 0, y = 10
    // is near the top of the track.
    scroll.handle_event(pointer(PointerKind::Down, 295, 10), ctx);
    scroll.handle_event(pointer(PointerKind::Move, 295, 1000), ctx);
    scroll.handle_event(pointer(PointerKind::Up, 295, 1000), ctx);
    // Dragging far past the track's end clamps the offset to the maximum of 800.
    EXPECT_EQ(scroll.offset().y, 800.0f);
}

// Room below the content lets its end scroll clear of something floating
// over the viewport's bottom; taking the room away never moves the view.
TEST(Scrollable, BottomRoomExtendsTheEndWithoutMovingTheView) {
    // 840 is beyond the 800 the rows alone allow, but within 860 once the room is added.
    float persisted_y = 840;  // reached into the room before a rebuild
    auto column = std::make_unique<Column>();
    for (int i = 0; i < 50; ++i) column->add(std::make_unique<Spacer>(10, 20));
    Scrollable scroll(std::move(column));
    scroll.with_persisted_offset(nullptr, &persisted_y);
    scroll.set_bottom_room(60);  // kept until the first layout
    // Because the room exists before layout, the restored 840 is not clamped to 800.
    scroll.apply_layout(Rect::from_xywh(0, 0, 300, 200));
    EXPECT_EQ(scroll.max_offset().height, 860.0f);  // 50 × 20 + 60 − 200
    EXPECT_EQ(scroll.offset().y, 840.0f);

    scroll.set_bottom_room(0);  // the view still reaches 40 into the room
    // The room shrinks only as far as the view needs: 840 − 800 = 40, so the offset stays put.
    EXPECT_EQ(scroll.bottom_room(), 40.0f);
    EXPECT_EQ(scroll.offset().y, 840.0f);
    scroll.set_offset({0, 100});
    // At offset 100 the view uses none of the room, so it is removed entirely.
    scroll.set_bottom_room(0);
    EXPECT_EQ(scroll.bottom_room(), 0.0f);
    EXPECT_EQ(scroll.max_offset().height, 800.0f);
    scroll.set_bottom_room(std::nanf(""));
    // NaN is treated as no room.
    EXPECT_EQ(scroll.bottom_room(), 0.0f);
}

TEST(Text, WrapsAtSpacesAndBreaksLongWords) {
    FontSpec font;
    auto lines = wrap_text("alpha beta gamma delta", font, 80);
    ASSERT_GE(lines.size(), 2u);
    // Every wrapped line fits the 80 px width.
    for (const auto& l : lines) EXPECT_LE(text_renderer().measure(l, font).width, 80.0f) << l;
    auto long_word = wrap_text(std::string(60, 'x'), font, 50, 2);
    // Limited to two lines, the 60-character word is cut, and the last line carries the marker
    // checked below.
    EXPECT_EQ(long_word.size(), 2u);
    EXPECT_NE(long_word.back().find("\xE2\x80\xA6"), std::string::npos);
}

TEST(Column, StacksWithSpacingPaddingAndFlex) {
    Column col;
    col.set_spacing(10).set_padding(Insets::all(5));
    auto& a = col.add(std::make_unique<Spacer>(50, 20));
    auto& fill = col.add(std::make_unique<Spacer>(), 1);
    auto& b = col.add(std::make_unique<Spacer>(50, 30));
    // The flex child adds no natural height: 5 + 20 + 10 + 0 + 10 + 30 + 5 = 80.
    EXPECT_EQ(col.measure({200, 1000}).height, 5 + 20 + 10 + 0 + 10 + 30 + 5.0f);
    col.apply_layout(Rect::from_xywh(0, 0, 200, 300));
    // Children span the width inside the padding: 200 − 2 × 5 = 190.
    EXPECT_EQ(a.bounds(), Rect::from_xywh(5, 5, 190, 20));
    // The flex child starts after padding, a and spacing (5 + 20 + 10 = 35). It takes what
    // remains: 300 − 10 padding − 20 spacing − 50 fixed = 220.
    EXPECT_EQ(fill.bounds(), Rect::from_xywh(5, 35, 190, 300 - 10 - 20 - 30 - 20));
    // The last child ends at the bottom padding, 300 − 5.
    EXPECT_EQ(b.bounds().bottom, 295.0f);
}

}  // namespace
}  // namespace vesk_ui::widgets
