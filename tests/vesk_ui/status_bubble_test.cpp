/*
 * Tests the StatusBubble fade timeline. After poke, alpha rises from 0 to 1, holds, then falls
 * back to 0. needs_frame is true only while alpha is changing, and next_deadline reports when the
 * hold ends. Hover keeps a shown bubble at full alpha and restarts the hold when it ends, but it
 * does not bring back a bubble that has already faded out. A further test checks that draw_pill
 * paints a balanced pill and paints nothing at zero alpha.
 */
#include <gtest/gtest.h>

#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/status_bubble.h"

namespace vesk_ui {
namespace {

using std::chrono::milliseconds;

TEST(StatusBubble, FadeTimeline) {
    const Clock::time_point t0{};
    StatusBubble bubble;
    // Before any poke the bubble is fully transparent.
    EXPECT_EQ(bubble.alpha(t0), 0.0f);  // never poked
    bubble.poke(t0);
    struct Point {
        int ms;
        float min_alpha, max_alpha;
        bool frame;
    };
    // Read from the rows: a 150 ms fade-in, full alpha until 3150 ms, then a 400 ms fade-out that
    // reaches 0 at 3550 ms. Frames are needed at 0 and during the fades, but not while holding or
    // hidden.
    const Point timeline[] = {
        {0, 0.0f, 0.0f, true},        {75, 0.5f, 0.9f, true},     {150, 1.0f, 1.0f, false},
        {2000, 1.0f, 1.0f, false},    {3149, 1.0f, 1.0f, false},  {3350, 0.3f, 0.8f, true},
        {3549, 0.0f, 0.05f, true},    {3550, 0.0f, 0.0f, false},  {60000, 0.0f, 0.0f, false},
    };
    for (const auto& p : timeline) {
        auto now = t0 + milliseconds(p.ms);
        EXPECT_GE(bubble.alpha(now), p.min_alpha) << p.ms;
        EXPECT_LE(bubble.alpha(now), p.max_alpha) << p.ms;
        EXPECT_EQ(bubble.needs_frame(now), p.frame) << p.ms;
    }
    // During the hold the next deadline is the start of the fade-out at 3150 ms. At 3200 ms the
    // fade is under way and no deadline is returned.
    EXPECT_EQ(bubble.next_deadline(t0 + milliseconds(1000)), t0 + milliseconds(3150));
    EXPECT_FALSE(bubble.next_deadline(t0 + milliseconds(3200)));
}

TEST(StatusBubble, HoverHoldsAndRestartsTheHold) {
    const Clock::time_point t0{};
    StatusBubble bubble;
    bubble.poke(t0);
    // Hover starts 150 ms into the fade-out, yet alpha returns to 1 and holds with no frames
    // needed.
    bubble.set_hover(true, t0 + milliseconds(3300));
    EXPECT_EQ(bubble.alpha(t0 + milliseconds(10000)), 1.0f);
    EXPECT_FALSE(bubble.needs_frame(t0 + milliseconds(10000)));
    bubble.set_hover(false, t0 + milliseconds(10000));
    // Hover ends at 10000 ms, so 12000 is still inside the restarted hold. 13600 lies past that
    // hold and its 400 ms fade.
    EXPECT_EQ(bubble.alpha(t0 + milliseconds(12000)), 1.0f);
    EXPECT_EQ(bubble.alpha(t0 + milliseconds(13600)), 0.0f);
}

TEST(StatusBubble, HoverAfterTheFadeKeepsItHiddenUntilAPoke) {
    const Clock::time_point t0{};
    StatusBubble bubble;
    bubble.poke(t0);
    // At 3550 ms alpha has just reached 0, so this hover has nothing to hold.
    bubble.set_hover(true, t0 + milliseconds(3550));  // just faded out
    EXPECT_EQ(bubble.alpha(t0 + milliseconds(4000)), 0.0f);
    EXPECT_FALSE(bubble.needs_frame(t0 + milliseconds(4000)));
    EXPECT_FALSE(bubble.next_deadline(t0 + milliseconds(4000)));
    bubble.set_hover(false, t0 + milliseconds(5000));
    EXPECT_EQ(bubble.alpha(t0 + milliseconds(5100)), 0.0f);

    // A poke while hovered shows it at once and holds it.
    bubble.set_hover(true, t0 + milliseconds(6000));
    // A poke while hovered shows the bubble, and it stays at 1 even 23 s later.
    bubble.poke(t0 + milliseconds(7000));
    EXPECT_EQ(bubble.alpha(t0 + milliseconds(30000)), 1.0f);
}

TEST(StatusBubble, DrawsThePillBalanced) {
    RecordingPainter p;
    const Theme& theme = Theme::dark();
    Size text = StatusBubble::pill_size("12 items");
    // The pill is built around a text rectangle of the measured label size placed at (100, 100).
    Rect pill = StatusBubble::pill_rect(Rect::from_xywh(100, 100, text.width, text.height));
    StatusBubble::draw_pill(p, pill, "12 items", 0.5f, theme);
    EXPECT_TRUE(p.balanced());
    const PaintOp* label = p.find_text("12 items");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(rect_within(label->rect, pill));
    // The alpha passed to draw_pill reaches the label as its opacity.
    EXPECT_FLOAT_EQ(label->opacity, 0.5f);
    EXPECT_EQ(p.count(PaintOp::Kind::Shadow), 1u);
    p.clear();
    StatusBubble::draw_pill(p, pill, "x", 0.0f, theme);
    // At alpha 0 nothing is recorded at all.
    EXPECT_TRUE(p.ops().empty());
}

}  // namespace
}  // namespace vesk_ui
