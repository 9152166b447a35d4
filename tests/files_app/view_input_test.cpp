// Pointer input on the file view as the root widget routes it: the inline
// rename field over its row, the hover across rebuilds, and the status
// bubble's hold, on the toolkit's clock.
#include "overlay_fixture.h"

#include <chrono>

#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/text_input.h"

namespace {

using namespace overlay_test;
using namespace std::chrono_literals;
using vesk_ui::Point;
using vesk_ui::PointerKind;
using vesk_ui::Rect;

class ViewInputTest : public OverlayTest {
protected:
    static constexpr float kWidth = 1000, kHeight = 700;

    // One event as the toolkit delivers it: a rebuild when the root asks for one.
    void deliver(PointerKind kind, Point at, int clicks = 1) {
        vesk_ui::PointerEvent p;
        p.kind = kind;
        p.physical = at;
        p.button = kind == PointerKind::Down || kind == PointerKind::Up ? vesk_ui::Button::Primary
                                                                         : vesk_ui::Button::None;
        p.click_count = clicks;
        send(vesk_ui::Event{p});
        settle();
    }
    void settle() {
        if (widget_->take_structure_dirty()) layout(kWidth, kHeight);
    }
    void press_release(Point at, int clicks = 1) {
        deliver(PointerKind::Down, at, clicks);
        deliver(PointerKind::Up, at, clicks);
    }
    vesk_ui::RecordingPainter frame(vesk_ui::Clock::time_point now) {
        vesk_ui::RecordingPainter p;
        widget_->draw(p, {vesk_ui::Theme::dark(), now, 1.0f});
        return p;
    }
    // Opens the rename of `name`; the field is laid out over its row.
    const vesk_ui::widgets::TextInput& rename(const std::string& name) {
        select({name.c_str()});
        widget_->start_rename();
        settle();
        layout(kWidth, kHeight);
        return widget_->rename_field();
    }
    // A point inside the field, `fraction` of its width from the left.
    static Point in_field(const vesk_ui::widgets::TextInput& field, float fraction) {
        const Rect r = field.bounds();
        return {r.left + 4 + (r.width() - 8) * fraction, (r.top + r.bottom) / 2};
    }
};

// A click places the caret, a double-click selects a word, and a press and
// drag selects text; none of them clicks, opens or drags the item below.
TEST_F(ViewInputTest, PressesInTheRenameFieldGoToTheField) {
    for (const char* d : {"Photo Album", "Other"}) fs::create_directories(root_ / "work" / d);
    open(work());
    const auto& field = rename("Photo Album");
    ASSERT_EQ(widget_->rename_target(), index_of("Photo Album"));
    ASSERT_TRUE(field.bounds().valid());
    ASSERT_TRUE(field.has_selection());  // the whole name, as the rename starts

    const Point start = in_field(field, 0.0f);
    deliver(PointerKind::Move, start);
    press_release(start);
    EXPECT_EQ(widget_->rename_target(), index_of("Photo Album"));
    EXPECT_FALSE(field.has_selection());
    EXPECT_EQ(field.caret(), 0u);

    // The second press of a double click: the first word, and the folder stays unopened.
    press_release(start, 2);
    EXPECT_EQ(widget_->location(), work());
    EXPECT_EQ(widget_->rename_target(), index_of("Photo Album"));
    EXPECT_EQ(field.selected_text(), "Photo");

    // Press and drag: a text selection, no file drag.
    deliver(PointerKind::Down, start);
    deliver(PointerKind::Move, {start.x + 40, start.y});
    EXPECT_TRUE(widget_->dragged_paths().empty());
    deliver(PointerKind::Move, in_field(field, 1.0f));
    deliver(PointerKind::Up, in_field(field, 1.0f));
    EXPECT_TRUE(widget_->dragged_paths().empty());
    EXPECT_EQ(field.selected_text(), "Photo Album");
    EXPECT_EQ(widget_->rename_target(), index_of("Photo Album"));
    EXPECT_TRUE(fs::is_directory(root_ / "work" / "Photo Album"));

    // Typing goes on where the pointer left the selection; a press outside commits.
    send(vesk_ui::Event{vesk_ui::TextInputEvent{"Trip", ""}});
    press_release(Point{kWidth - 20, kHeight - 120});
    EXPECT_FALSE(widget_->rename_target());
    EXPECT_TRUE(fs::is_directory(root_ / "work" / "Trip"));
}

// A press on another row commits the rename. The renamed item moves in the
// order and stays selected; the press selects nothing else: the row under it
// belonged to the old listing. Moves outside the field still reach the view.
TEST_F(ViewInputTest, APressOutsideTheRenameFieldCommitsIt) {
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) write(root_ / "work" / f);
    open(work());
    const auto& field = rename("a.txt");
    send(vesk_ui::Event{vesk_ui::KeyEvent{"", "a", vesk_ui::mods::control}});
    send(vesk_ui::Event{vesk_ui::TextInputEvent{"z.txt", ""}});
    ASSERT_EQ(field.text(), "z.txt");
    widget_->selection().clear();
    const Rect c = row("c.txt");
    const Point on_c{c.left + 60, (c.top + c.bottom) / 2};
    deliver(PointerKind::Move, on_c);
    press_release(on_c);
    EXPECT_FALSE(widget_->rename_target());
    EXPECT_TRUE(fs::exists(root_ / "work" / "z.txt"));
    ASSERT_EQ(widget_->selection().selected().size(), 1u);
    EXPECT_EQ(widget_->entries()[widget_->selection().selected().front()].name, "z.txt");

    // The next press lands on the listing as it is now.
    press_release(on_c);
    ASSERT_EQ(widget_->selection().selected().size(), 1u);
    EXPECT_EQ(widget_->entries()[widget_->selection().selected().front()].name, "z.txt");
    const Rect b = row("b.txt");
    deliver(PointerKind::Move, {b.left + 60, b.top + 5});
    EXPECT_FALSE(frame(vesk_ui::Clock::now()).with_color(vesk_ui::Theme::dark().selection_hover).empty());
}

// The hover repaints through the rebuild it causes, in the list and in the grid.
TEST_F(ViewInputTest, HoverIsPaintedInTheListAndTheGrid) {
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) write(root_ / "work" / f);
    open(work());
    const auto& theme = vesk_ui::Theme::dark();
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        if (grid) {
            widget_->execute(file_explorer::command::SetViewMode{file_explorer::model::ViewMode::Grid});
            settle();
        }
        const Rect b = row("b.txt");
        deliver(PointerKind::Move, {b.left + 20, b.top + 10});
        auto painted = frame(vesk_ui::Clock::now());
        auto hovered = painted.with_color(theme.selection_hover);
        ASSERT_EQ(hovered.size(), 1u);
        EXPECT_TRUE(vesk_ui::rect_within(hovered[0]->rect, b));

        deliver(PointerKind::Leave, {b.left + 20, b.top + 10});
        EXPECT_TRUE(frame(vesk_ui::Clock::now()).with_color(theme.selection_hover).empty());
    }
}

// A bubble that has faded stays hidden when the pointer comes over its place;
// a new text shows it, held while the pointer stays, and a pointer that
// leaves the window from there lets it fade.
TEST_F(ViewInputTest, TheBubbleHoldsOnlyWhatIsShownAndLetsGoWhenThePointerLeaves) {
    write(root_ / "work" / "a.txt");
    open(work());
    const auto t0 = vesk_ui::Clock::now();
    const std::string count = widget_->status_text();
    frame(t0);  // the first text pokes the bubble
    auto shown = frame(t0 + 1s);
    const vesk_ui::PaintOp* pill = shown.find_text(count);
    ASSERT_NE(pill, nullptr);
    const Point over{(pill->rect.left + pill->rect.right) / 2, (pill->rect.top + pill->rect.bottom) / 2};
    ASSERT_EQ(frame(t0 + 10s).find_text(count), nullptr);  // faded

    deliver(PointerKind::Move, over);
    EXPECT_EQ(frame(t0 + 11s).find_text(count), nullptr);
    EXPECT_EQ(frame(t0 + 20s).find_text(count), nullptr);

    widget_->set_status("Copied 1 item");
    settle();
    frame(t0 + 21s);
    auto held = frame(t0 + 40s);
    const vesk_ui::PaintOp* text = held.find_text("Copied 1 item");
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->opacity, 1.0f);

    deliver(PointerKind::Leave, over);
    EXPECT_NE(frame(t0 + 41s).find_text("Copied 1 item"), nullptr);  // the hold runs again
    EXPECT_EQ(frame(t0 + 45s).find_text("Copied 1 item"), nullptr);
}

}  // namespace
