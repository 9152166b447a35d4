/*
 * Exercises ContextMenu through its public calls in the order the widget needs them. Items are
 * pushed first, a viewport may be set, and open_at places the menu. apply_layout must then run
 * before menu_rect, row_rect, item_at or scroll_thumb give positions. Events go through
 * handle_event with an EventContext, and a choice is read once through take_chosen. Drawing is
 * checked against a RecordingPainter, whose recorded operations are looked up by text, colour or
 * kind, and small builders make the key, pointer, wheel and item inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/context_menu.h"

namespace vesk_ui::widgets {
namespace {

// named carries a named key such as "ArrowDown", and text carries typed characters; the
// type-to-jump steps below leave the name empty and pass only text, and modifiers is a bitmask
// such as mods::control.
Event key(std::string named, std::string text = {}, std::uint32_t modifiers = 0) {
    KeyEvent k;
    k.key = std::move(named);
    k.text = std::move(text);
    k.modifiers = modifiers;
    return Event{k};
}

// Coordinates come from menu_rect or row_rect in the tests, so a press lands in the same space the
// layout was computed in.
Event press(float x, float y) {
    PointerEvent p;
    p.kind = PointerKind::Down;
    p.physical = {x, y};
    p.button = PointerButton::Primary;
    return Event{p};
}

// Defaults give an enabled row with no hint that cannot be checked: checked stays nullopt unless a
// caller passes true or false, and submenu marks a row that leads to a further menu.
MenuItem item(std::string label, bool enabled = true, std::optional<bool> checked = std::nullopt,
              std::string hint = {}, bool submenu = false) {
    MenuItem i;
    i.label = std::move(label);
    i.enabled = enabled;
    i.checked = checked;
    i.hint = std::move(hint);
    i.submenu = submenu;
    return i;
}

// Open, Rename, a separator, a disabled Paste, New File ›, Sort (checked).
ContextMenu sample_menu() {
    // Indices count the separator: 0 Open, 1 Rename, 2 separator, 3 Paste, 4 New File, 5 Sort by
    // Name. The keyboard, hit-test and press expectations below use these indices.
    ContextMenu m;
    m.push(item("Open"));
    m.push(item("Rename", true, std::nullopt, "F2"));
    m.push_separator();
    m.push(item("Paste", false));
    m.push(item("New File", true, std::nullopt, {}, true));
    m.push(item("Sort by Name", true, true));
    return m;
}

// The box handed to apply_layout; the widening test treats its 400-unit width as what only a long
// label pushes the menu past.
const Rect kBox = Rect::from_xywh(0, 0, 400, 800);

// Each case opens at a point in an 800 by 600 window. The menu's top-left corner stays at the
// point unless the menu would cross the right or bottom edge, in which case the right or bottom
// edge of the menu lands on the point instead.
TEST(ContextMenu, OpensAtThePointAndFlipsWhereItDoesNotFit) {
    struct Case {
        const char* name;
        Point at;
        // When given, flip_right is the x the menu's right edge takes if it must open leftwards,
        // in place of the click x: opening at 780 with 500 puts the right edge at 500.
        std::optional<float> flip_right;
        bool leftwards, upwards;
    };
    const Rect window = Rect::from_xywh(0, 0, 800, 600);
    const Case cases[] = {
        {"room everywhere", {100, 100}, std::nullopt, false, false},
        {"near the right edge", {780, 100}, std::nullopt, true, false},
        {"near the bottom", {100, 590}, std::nullopt, false, true},
        {"bottom right corner", {790, 595}, std::nullopt, true, true},
        {"flip edge given", {780, 100}, 500.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextMenu m = sample_menu();
        m.set_viewport(window);
        m.open_at(c.at.x, c.at.y, c.flip_right);
        m.apply_layout(kBox);
        const Rect r = m.menu_rect();
        EXPECT_TRUE(rect_within(r, window));
        // value_or falls back to the click x when no flip edge was given.
        if (c.leftwards) EXPECT_FLOAT_EQ(r.right, c.flip_right.value_or(c.at.x));
        else EXPECT_FLOAT_EQ(r.left, c.at.x);
        if (c.upwards) EXPECT_FLOAT_EQ(r.bottom, c.at.y);
        else EXPECT_FLOAT_EQ(r.top, c.at.y);
    }

    // A window shorter than the menu keeps its top edge in view.
    ContextMenu m = sample_menu();
    // Only 60 tall, so a menu opened at y 40 fits neither below nor above; the expected top of 0
    // shows that the window's top edge wins over the click point.
    m.set_viewport(Rect::from_xywh(0, 0, 800, 60));
    m.open_at(10, 40);
    m.apply_layout(kBox);
    EXPECT_FLOAT_EQ(m.menu_rect().top, 0);
}

TEST(ContextMenu, RowsHitTestAndSeparatorsAreThin) {
    ContextMenu m = sample_menu();
    m.open_at(50, 60);
    m.apply_layout(kBox);
    const Rect r = m.menu_rect();
    // Five item rows and one thin separator between the two paddings: the separator has an index
    // but takes separator_height, not row_height.
    EXPECT_FLOAT_EQ(r.height(), 2 * ContextMenu::padding + 5 * ContextMenu::row_height + ContextMenu::separator_height);
    EXPECT_GE(r.width(), ContextMenu::min_width);
    // One unit below the top padding already hits row 0, so hit-testing starts right after the
    // padding.
    EXPECT_EQ(m.item_at({r.left + 10, r.top + ContextMenu::padding + 1}), 0u);
    EXPECT_EQ(m.item_at(m.row_rect(2).center()), 2u);
    // One unit left of the menu is outside it.
    EXPECT_EQ(m.item_at({r.left - 1, r.top + 20}), std::nullopt);
    // Once closed, item_at answers nothing, even at the center of a row that was laid out.
    m.close();
    EXPECT_EQ(m.item_at(m.row_rect(0).center()), std::nullopt);

    // Separators with nothing to set apart take no room.
    ContextMenu edges;
    // Leading, doubled and trailing separators collapse, and only one separator between the two
    // items is counted, so the height holds two rows and one separator.
    edges.push_separator();
    edges.push(item("Empty Trash"));
    edges.push_separator();
    edges.push_separator();
    edges.push(item("Open Terminal"));
    edges.push_separator();
    edges.open_at(0, 0);
    edges.apply_layout(kBox);
    EXPECT_FLOAT_EQ(edges.menu_rect().height(),
                    2 * ContextMenu::padding + 2 * ContextMenu::row_height + ContextMenu::separator_height);
    // Indices still count the collapsed separators: Empty Trash keeps index 1 although the leading
    // separator has no height.
    EXPECT_EQ(edges.item_at(edges.row_rect(1).center()), 1u);
}

// A long label widens the menu past the box it is laid out in, up to its
// viewport; only a label wider than the viewport is cut.
TEST(ContextMenu, WidensToItsLongestLabelUpToTheViewport) {
    // 90 wide letters make a label far wider than the 400-unit box. With a check and a hint beside
    // it, the label still fits a 2000-wide viewport but not a 300-wide one.
    const std::string label(90, 'W');
    struct Case {
        const char* name;
        float viewport_width;
        bool cut;
    };
    const Case cases[] = {{"wide window", 2000, false}, {"narrow window", 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContextMenu m;
        m.push(item("Open"));
        m.push(item(label, true, true, "Ctrl+Shift+N"));
        m.set_viewport(Rect::from_xywh(0, 0, c.viewport_width, 600));
        m.open_at(0, 0);
        m.apply_layout(kBox);
        EXPECT_LE(m.menu_rect().width(), c.viewport_width);
        // The menu grows past kBox exactly when the label is not cut.
        EXPECT_EQ(m.menu_rect().width() > kBox.width(), !c.cut);
        RecordingPainter painter;
        m.draw(painter, DrawContext{Theme::dark(), Clock::time_point{}, 1.0f});
        // When the label is cut, no text operation carries it whole; the hint is drawn in both
        // cases.
        EXPECT_EQ(painter.find_text(label) != nullptr, !c.cut);
        EXPECT_NE(painter.find_text("Ctrl+Shift+N"), nullptr);
    }
}

// Arrows skip index 2 (separator) and 3 (disabled Paste) and wrap between 5 and 0. A typed letter
// jumps to an enabled item whose label starts with it: "r" reaches Rename.
TEST(ContextMenu, KeyboardSkipsSeparatorsAndDisabledItemsAndWraps) {
    ContextMenu m = sample_menu();
    m.open_at(0, 0);
    m.apply_layout(kBox);
    EventContext ctx;
    // The first ArrowDown, with nothing highlighted yet, lands on index 0.
    const std::vector<std::pair<Event, std::optional<std::size_t>>> steps = {
        {key("ArrowDown"), 0}, {key("ArrowDown"), 1}, {key("ArrowDown"), 4}, {key("ArrowDown"), 5},
        {key("ArrowDown"), 0}, {key("ArrowUp"), 5},   {key("Home"), 0},      {key("End"), 5},
        {key("", "r"), 1},     {key("", "P"), 1},  // Paste is disabled: no jump
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Every step must be consumed; << i names the failing step.
        EXPECT_TRUE(m.handle_event(steps[i].first, ctx)) << i;
        EXPECT_EQ(m.highlighted(), steps[i].second) << i;
    }
    // Shortcuts of the window pass through an open menu.
    EXPECT_FALSE(m.handle_event(key("", "c", mods::control), ctx));
    EXPECT_TRUE(m.is_open());

    // Enter chooses and closes; Escape closes without a choice.
    EXPECT_TRUE(m.handle_event(key("Enter"), ctx));
    EXPECT_EQ(m.take_chosen(), 1u);
    // take_chosen hands a choice out once; the second call finds it cleared.
    EXPECT_EQ(m.take_chosen(), std::nullopt);
    EXPECT_FALSE(m.is_open());
    m.open_at(0, 0);
    m.handle_event(key("Escape"), ctx);
    EXPECT_FALSE(m.is_open());
    EXPECT_EQ(m.take_chosen(), std::nullopt);
}

TEST(ContextMenu, ASubmenuItemStaysOpenWhenChosenAndSubmenusCloseLeftwards) {
    ContextMenu m = sample_menu();
    m.open_at(0, 0);
    m.apply_layout(kBox);
    EventContext ctx;
    // Index 4 is New File, a submenu row: ArrowRight reports it as chosen but leaves this menu
    // open.
    m.set_highlight(4);
    m.handle_event(key("ArrowRight"), ctx);
    EXPECT_EQ(m.take_chosen(), 4u);
    EXPECT_TRUE(m.is_open());

    // Presses: a disabled row is swallowed, an enabled one chosen.
    m.handle_event(press(m.row_rect(3).center().x, m.row_rect(3).center().y), ctx);
    EXPECT_EQ(m.take_chosen(), std::nullopt);
    // Pressing the enabled Open row chooses 0 and closes the menu.
    m.handle_event(press(m.row_rect(0).center().x, m.row_rect(0).center().y), ctx);
    EXPECT_EQ(m.take_chosen(), 0u);
    EXPECT_FALSE(m.is_open());

    ContextMenu sub;
    sub.push(item("New Letter"));
    // set_submenu(true) makes ArrowLeft close this menu; no layout is needed for the key to act.
    sub.set_submenu(true);
    sub.open_at(0, 0);
    sub.handle_event(key("ArrowLeft"), ctx);
    EXPECT_FALSE(sub.is_open());
}

// Rename is highlighted before drawing. Pushes and pops must balance, and the surface casts
// exactly one shadow.
TEST(ContextMenu, DrawsSurfaceChecksHintsAndDisabledLabels) {
    ContextMenu m = sample_menu();
    m.open_at(20, 20);
    m.apply_layout(kBox);
    m.set_highlight(1);
    RecordingPainter p;
    const Theme& t = Theme::dark();
    m.draw(p, {t, Clock::time_point{}, 1.0f});
    EXPECT_TRUE(p.balanced());
    EXPECT_EQ(p.count(PaintOp::Kind::Shadow), 1u);

    const PaintOp* label = p.find_text("Rename");
    const PaintOp* hint = p.find_text("F2");
    ASSERT_TRUE(label && hint);
    // The hint's right edge sits 16 units inside the menu's right edge, within one unit.
    EXPECT_NEAR(hint->rect.right, m.menu_rect().right - 16, 1.0f);  // right-aligned
    EXPECT_EQ(hint->color, t.text_tertiary);
    const PaintOp* open = p.find_text("Open");
    ASSERT_TRUE(open);
    // Labels share one left edge, behind the check column.
    EXPECT_FLOAT_EQ(open->rect.left, label->rect.left);
    EXPECT_EQ(p.find_text("Paste")->color, t.text_disabled);
    EXPECT_FALSE(p.with_color(t.selection_focused).empty());  // highlight
    EXPECT_FALSE(p.with_color(t.accent_a).empty());            // the check mark

    auto node = m.accessibility();
    ASSERT_TRUE(node);
    // Separators get no accessibility node, so Paste and Sort by Name are children 2 and 4 here
    // although their menu indices are 3 and 5.
    ASSERT_EQ(node->children.size(), 5u);  // no separator node
    EXPECT_TRUE(node->children[2].flags & access_flags::disabled);
    EXPECT_TRUE(node->children[4].flags & access_flags::checked);
}

// Negative dy scrolls the menu down: one notch of -1 moves it by three rows in the test below.
Event wheel(float x, float y, float dy) {
    WheelEvent w;
    w.physical = {x, y};
    w.dy = dy;
    return Event{w};
}

// 16 people's sharing entries and the link part: far taller than a window.
TEST(ContextMenu, ATallerMenuThanTheWindowIsCutToItAndScrolls) {
    // Opened at y 300 in a 600-tall window, a 157-row menu fits neither below nor above, so it is
    // cut to the full window height.
    ContextMenu m;
    for (int i = 0; i < 157; ++i) m.push(item("Entry " + std::to_string(i)));
    const Rect window = Rect::from_xywh(0, 0, 800, 600);
    m.set_viewport(window);
    m.open_at(100, 300);
    m.apply_layout(kBox);
    EXPECT_EQ(m.menu_rect().top, 0);
    EXPECT_EQ(m.menu_rect().bottom, 600);
    // The content height minus the 600 units shown is how far the menu can scroll.
    const float full = 157 * ContextMenu::row_height + 2 * ContextMenu::padding;
    EXPECT_FLOAT_EQ(m.max_scroll(), full - 600);
    // With rows of 30 and padding 6 (as the 1812 total further down implies), y 590 with no scroll
    // gives (590 - 6) / 30 = 19.47, so row 19.
    EXPECT_EQ(m.item_at({150, 590}), std::optional<std::size_t>(19));

    // The wheel over the menu scrolls it; beside it, it passes on.
    EventContext ctx;
    EXPECT_TRUE(m.handle_event(wheel(150, 300, -1), ctx));
    // After three rows of scroll, y 10 shows (10 - 6 + 90) / 30 = 3.13, so row 3.
    EXPECT_FLOAT_EQ(m.scroll_offset(), 3 * ContextMenu::row_height);
    EXPECT_EQ(m.item_at({150, 10}), std::optional<std::size_t>(3));
    EventContext beside;
    // At x 700 the wheel is beside the menu and is not consumed.
    EXPECT_FALSE(m.handle_event(wheel(700, 300, -1), beside));
    // A press takes the row shown under it.
    EventContext press_ctx;
    // The press picks the row drawn under it, which accounts for the scroll.
    m.handle_event(press(150, 10), press_ctx);
    EXPECT_EQ(m.take_chosen(), std::optional<std::size_t>(3));

    // The keyboard keeps its item in view, down to the last.
    m.open_at(100, 300);
    m.apply_layout(kBox);
    EXPECT_EQ(m.scroll_offset(), 0);
    EventContext keys;
    // End highlights the last row and scrolls all the way, so that row's bottom lies inside the
    // surface.
    m.handle_event(key("End"), keys);
    EXPECT_EQ(m.highlighted(), std::optional<std::size_t>(156));
    EXPECT_FLOAT_EQ(m.scroll_offset(), m.max_scroll());
    EXPECT_LE(m.row_rect(156).bottom, m.menu_rect().bottom);
    m.handle_event(key("Home"), keys);
    EXPECT_EQ(m.scroll_offset(), 0);
    // A positive dy scrolls up, and at offset 0 the scroll clamps.
    m.handle_event(wheel(150, 300, 5), keys);  // already at the top
    EXPECT_EQ(m.scroll_offset(), 0);

    // Only the rows inside the surface are drawn, inside its clip.
    RecordingPainter p;
    m.draw(p, {Theme::dark(), Clock::time_point{}, 1.0f});
    EXPECT_TRUE(p.balanced());
    EXPECT_TRUE(p.find_text("Entry 0"));
    // Entry 100 lies far below the 600 units shown, so it is skipped rather than only clipped.
    EXPECT_FALSE(p.find_text("Entry 100"));
}

// A menu cut to the window shows where in its rows it is; one that fits
// shows nothing.
TEST(ContextMenu, AScrollingMenuDrawsAThumbThatFollowsItsRows) {
    // Sixty rows make 1812 units of content against a 600-tall window, so the menu scrolls.
    ContextMenu m;
    for (int i = 0; i < 60; ++i) m.push(item("Entry " + std::to_string(i)));
    m.set_viewport(Rect::from_xywh(0, 0, 800, 600));
    m.open_at(100, 300);
    m.apply_layout(kBox);
    const auto top = m.scroll_thumb();
    ASSERT_TRUE(top);
    EXPECT_FLOAT_EQ(top->top, m.menu_rect().top + ContextMenu::padding);
    // 600 of the 1812 units of rows are shown.
    EXPECT_NEAR(top->height(), (600 - 2 * ContextMenu::padding) * 600 / (60 * ContextMenu::row_height + 12), 0.01);
    EXPECT_LE(top->right, m.menu_rect().right);
    RecordingPainter p;
    m.draw(p, {Theme::dark(), Clock::time_point{}, 1.0f});
    // The thumb must be painted as a rounded rect at exactly the rect scroll_thumb reports.
    const bool drawn = std::any_of(p.ops().begin(), p.ops().end(), [&](const PaintOp& op) {
        return op.kind == PaintOp::Kind::FillRoundedRect && op.rect == *top;
    });
    EXPECT_TRUE(drawn);

    EventContext keys;
    // End scrolls to max_scroll, which brings the thumb's bottom down to the bottom padding.
    m.handle_event(key("End"), keys);
    const auto end = m.scroll_thumb();
    ASSERT_TRUE(end);
    EXPECT_FLOAT_EQ(end->bottom, m.menu_rect().bottom - ContextMenu::padding);

    ContextMenu fits = sample_menu();
    fits.set_viewport(Rect::from_xywh(0, 0, 800, 600));
    fits.open_at(20, 20);
    fits.apply_layout(kBox);
    // A menu whose rows all fit has no thumb.
    EXPECT_FALSE(fits.scroll_thumb());
}

TEST(ContextMenu, AMenuThatFitsDoesNotScroll) {
    ContextMenu m = sample_menu();
    m.set_viewport(Rect::from_xywh(0, 0, 800, 600));
    m.open_at(20, 20);
    m.apply_layout(kBox);
    EXPECT_EQ(m.max_scroll(), 0);
    EventContext ctx;
    // With nothing to scroll, a wheel over the menu is not consumed.
    EXPECT_FALSE(m.handle_event(wheel(30, 30, -1), ctx));
}

}  // namespace
}  // namespace vesk_ui::widgets
