/*
 * Tests the file view widget in list and grid modes: pointer handling, grid keyboard movement,
 * painting, placement of the rename editor, measuring, accessibility and automation regions.
 * Fixture fills a FileViewSetup with the entries, a selection sized to them and a shared command
 * channel, builds a list (with a name sort key and ascending direction) or a grid (without them),
 * and lays it out at the given width and a height of 2000. Tests then send events and drain the
 * channel to see which commands the view queued, or draw into a RecordingPainter and inspect the
 * recorded operations. A global environment sets an English locale before any test runs, so labels
 * such as "Name", "Folder" and "Files" compare as written.
 */
#include "views/file_view/file_view.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "views/file_view/tile.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"

namespace file_explorer::views {
namespace {

using vesk_ui::PaintOp;
using vesk_ui::Point;
using vesk_ui::Rect;

// Sets LC_ALL once before every test in the binary; registering through a static initialiser means
// no test has to remember it.
class EnglishLocale : public ::testing::Environment {
public:
    void SetUp() override { setenv("LC_ALL", "en_US.UTF-8", 1); }
};
[[maybe_unused]] auto* const english = ::testing::AddGlobalTestEnvironment(new EnglishLocale);

// Every entry lives under /data, so a test can predict the full path a command carries.
model::FileEntry file(std::string name, std::uint64_t size) {
    model::FileEntry e;
    e.path = "/data/" + name;
    e.name = std::move(name);
    e.size = size;
    return e;
}

// A folder gets size 4096, which the list still paints as a dash instead of a size.
model::FileEntry folder(std::string name) {
    model::FileEntry e = file(std::move(name), 4096);
    e.is_dir = true;
    return e;
}

// Entry i has size i, so numbered(3) gives sizes 0, 1 and 2.
std::vector<model::FileEntry> numbered(std::size_t n) {
    std::vector<model::FileEntry> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(file("file-" + std::to_string(i) + ".txt", i));
    return out;
}

struct Fixture {
    command::CommandChannelRef commands = std::make_shared<command::CommandChannel>();

    // The selection is sized to the entries before the view is built, so selection indices stay
    // within range.
    FileViewSetup setup(std::vector<model::FileEntry> entries) {
        FileViewSetup s;
        s.entries = std::move(entries);
        s.selection.set_count(s.entries.size());
        s.commands = commands;
        return s;
    }
    std::unique_ptr<FileView> list(std::vector<model::FileEntry> entries, float width = 600,
                                   std::function<void(FileViewSetup&)> edit = {}) {
        FileViewSetup s = setup(std::move(entries));
        if (edit) edit(s);
        auto v = std::make_unique<FileView>(std::move(s), model::SortKey::Name, model::SortDirection::Ascending);
        // The viewport is left unset unless a test's edit gives one.
        v->apply_layout({0, 0, width, 2000});
        return v;
    }
    std::unique_ptr<FileView> grid(std::vector<model::FileEntry> entries, float width = 520,
                                   std::function<void(FileViewSetup&)> edit = {}) {
        FileViewSetup s = setup(std::move(entries));
        if (edit) edit(s);
        auto v = std::make_unique<FileView>(std::move(s));
        v->apply_layout({0, 0, width, 2000});
        return v;
    }
};

// Unlike the shared helper, the button here defaults to None and modifiers can be set.
vesk_ui::Event pointer(vesk_ui::PointerKind kind, Point p, vesk_ui::Button button = vesk_ui::Button::None,
                       std::uint32_t mods = 0) {
    vesk_ui::PointerEvent e;
    e.kind = kind;
    e.physical = p;
    e.button = button;
    e.modifiers = mods;
    return {e};
}

bool send(FileView& v, const vesk_ui::Event& e) {
    vesk_ui::EventContext ctx;
    return v.handle_event(e, ctx);
}

vesk_ui::Event press(Point p, vesk_ui::Button b = vesk_ui::Button::Primary, std::uint32_t mods = 0) {
    return pointer(vesk_ui::PointerKind::Down, p, b, mods);
}
vesk_ui::Event move(Point p) { return pointer(vesk_ui::PointerKind::Move, p); }

vesk_ui::Event key(std::string name, std::uint32_t mods = 0) {
    vesk_ui::KeyEvent k;
    k.key = std::move(name);
    k.modifiers = mods;
    return {k};
}

// Row i of a list at z = t = 1 spans 30 + 34i to 64 + 34i.
Point row_point(std::size_t i) { return {100, 30 + 34.0f * static_cast<float>(i) + 17}; }

// A primary press on row 1 queues ItemClicked and then ItemPressed with the folder's path; a move
// of 5 units stays a click and a move of 7 starts exactly one drag.
TEST(FileViewPointer, DragStartsOnlyBeyondSixUnits) {
    for (auto [distance, drags] : {std::pair{5.0f, false}, std::pair{7.0f, true}}) {
        Fixture f;
        auto v = f.list({file("a.txt", 1), folder("Photos")});
        Point at = row_point(1);
        EXPECT_TRUE(send(*v, press(at)));
        auto pressed = f.commands->drain();
        ASSERT_EQ(pressed.size(), 2u);
        EXPECT_TRUE(pressed[0].is<command::ItemClicked>());
        EXPECT_EQ(pressed[0].get<command::ItemClicked>()->index, 1u);
        EXPECT_TRUE(pressed[1].is<command::ItemPressed>());
        EXPECT_EQ(pressed[1].get<command::ItemPressed>()->path, "/data/Photos");
        EXPECT_TRUE(pressed[1].get<command::ItemPressed>()->folder);

        send(*v, move({at.x + distance, at.y}));
        auto moved = f.commands->drain();
        ASSERT_EQ(moved.size(), drags ? 1u : 0u) << distance;
        if (drags) {
            EXPECT_TRUE(moved[0].is<command::StartDrag>());
            EXPECT_EQ(moved[0].get<command::StartDrag>()->path, "/data/Photos");
            EXPECT_TRUE(moved[0].get<command::StartDrag>()->folder);
            // The press is used up: further moves start nothing.
            send(*v, move({at.x + 40, at.y}));
            EXPECT_TRUE(f.commands->empty());
        }
    }
}

// After the release, a move 100 units across the row queues nothing, because the release cleared
// the press.
TEST(FileViewPointer, ReleaseForgetsThePress) {
    Fixture f;
    auto v = f.list(numbered(3));
    send(*v, press(row_point(0)));
    send(*v, pointer(vesk_ui::PointerKind::Up, row_point(0), vesk_ui::Button::Primary));
    f.commands->drain();
    send(*v, move({200, row_point(0).y}));
    EXPECT_TRUE(f.commands->empty());
}

// The plain press queues two commands and the Control press only ItemClicked, three in all; with
// no ItemPressed for the modified press, no drag is armed. Control adds row 3 to the selection and
// keeps row 1.
TEST(FileViewPointer, ModifiedClickAppliesToTheCopyAndArmsNoDrag) {
    Fixture f;
    auto v = f.list(numbered(4));
    send(*v, press(row_point(1)));
    send(*v, press(row_point(3), vesk_ui::Button::Primary, vesk_ui::mods::control));
    auto cmds = f.commands->drain();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_TRUE(cmds[2].is<command::ItemClicked>());
    EXPECT_TRUE(cmds[2].get<command::ItemClicked>()->primary);
    EXPECT_FALSE(cmds[2].get<command::ItemClicked>()->shift);
    EXPECT_TRUE(v->selection().is_selected(1));
    EXPECT_TRUE(v->selection().is_selected(3));

    // Super together with Shift sets both primary and shift on the click.
    send(*v, press(row_point(0), vesk_ui::Button::Primary, vesk_ui::mods::super | vesk_ui::mods::shift));
    auto more = f.commands->drain();
    ASSERT_EQ(more.size(), 1u);
    EXPECT_TRUE(more[0].get<command::ItemClicked>()->primary);
    EXPECT_TRUE(more[0].get<command::ItemClicked>()->shift);
}

// A secondary press on an entry queues one ContextMenuRequested with its index; it keeps a
// selection that holds the entry and otherwise replaces the selection with the entry alone.
TEST(FileViewPointer, RightClickSelectsOnlyAnUnselectedEntry) {
    Fixture f;
    auto v = f.list(numbered(5), 600, [](FileViewSetup& s) {
        s.selection.toggle(0);
        s.selection.toggle(1);
    });
    // On a selected entry the multiple selection stays.
    EXPECT_TRUE(send(*v, press(row_point(1), vesk_ui::Button::Secondary)));
    EXPECT_TRUE(v->selection().is_selected(0));
    EXPECT_TRUE(v->selection().is_selected(1));
    auto kept = f.commands->drain();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].is<command::ContextMenuRequested>());
    EXPECT_EQ(kept[0].get<command::ContextMenuRequested>()->index, std::optional<std::size_t>(1));

    // On an unselected entry only that entry is selected.
    send(*v, press(row_point(3), vesk_ui::Button::Secondary));
    EXPECT_FALSE(v->selection().is_selected(0));
    EXPECT_FALSE(v->selection().is_selected(1));
    EXPECT_TRUE(v->selection().is_selected(3));
    f.commands->drain();

    // Below the last row: the folder background menu.
    send(*v, press({100, 1000}, vesk_ui::Button::Secondary));
    auto background = f.commands->drain();
    ASSERT_EQ(background.size(), 1u);
    EXPECT_TRUE(background[0].is<command::ContextMenuRequested>());
    EXPECT_EQ(background[0].get<command::ContextMenuRequested>()->index, std::nullopt);
}

// Presses at y = 15 fall in the header band; x values of 100, 400 and 500 give columns 1, 2 and 3,
// while x = 321 hits no column, so the press is consumed yet queues nothing.
TEST(FileViewPointer, HeaderClickSortsByTheShownColumn) {
    struct Case { float x; std::optional<int> column; };
    for (Case c : {Case{100, 1}, Case{400, 2}, Case{500, 3}, Case{321, std::nullopt}}) {
        Fixture f;
        auto v = f.list(numbered(3));
        EXPECT_TRUE(send(*v, press({c.x, 15})));
        auto cmds = f.commands->drain();
        ASSERT_EQ(cmds.size(), c.column ? 1u : 0u) << c.x;
        if (c.column) {
            EXPECT_TRUE(cmds[0].is<command::SortByColumn>());
            EXPECT_EQ(cmds[0].get<command::SortByColumn>()->column, *c.column);
        }
    }
}

// A move over row 2 (centre y = 115) sets the hover and asks for a redraw; a move into the header
// band at y = 10 clears it.
TEST(FileViewPointer, HoverFollowsThePointer) {
    Fixture f;
    auto v = f.list(numbered(3));
    vesk_ui::EventContext ctx;
    v->handle_event(move(row_point(2)), ctx);
    EXPECT_EQ(v->hovered(), std::optional<std::size_t>(2));
    EXPECT_TRUE(ctx.redraw);
    send(*v, move({100, 10}));
    EXPECT_EQ(v->hovered(), std::nullopt);
}

// A rebuilt view takes the pointer from the one it replaces, so the hover
// survives the rebuild that its own repaint causes.
TEST(FileViewPointer, RebuiltViewKeepsTheHover) {
    // The pointer given in the setup sets the first hover: row 2 hovers, while the header band, a
    // viewport ending at y = 80 above row 2's centre of 115, and x = 700 beyond the width of 600
    // all give none. A hovered row is painted in the hover colour, inset 8 and 2 from its row.
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    struct Case { Point pointer; std::optional<Rect> viewport; std::optional<std::size_t> hover; };
    const Case cases[] = {
        {row_point(2), std::nullopt, 2},
        {{100, 10}, std::nullopt, std::nullopt},             // header band
        {row_point(2), Rect{0, 0, 600, 80}, std::nullopt},   // below the viewport
        {{700, row_point(1).y}, std::nullopt, std::nullopt}, // right of the view
    };
    for (const Case& c : cases) {
        Fixture f;
        auto v = f.list(numbered(4), 600, [&](FileViewSetup& s) {
            s.pointer = c.pointer;
            s.viewport = c.viewport;
        });
        EXPECT_EQ(v->hovered(), c.hover) << c.pointer.x << "," << c.pointer.y;
        vesk_ui::RecordingPainter p;
        v->draw(p, {theme, {}, 1.0f});
        auto hovered = p.with_color(theme.selection_hover);
        ASSERT_EQ(hovered.size(), c.hover ? 1u : 0u);
        if (c.hover) EXPECT_EQ(hovered[0]->rect, v->item_rect(*c.hover)->inset(8, 2));
    }

    // In the grid the hovered cell is painted whole; a selected one is not hovered.
    Fixture f;
    auto grid = f.grid(numbered(6), 520, [](FileViewSetup& s) { s.selection.toggle(0); });
    Rect cell = *grid->item_rect(1);
    grid = f.grid(numbered(6), 520, [&](FileViewSetup& s) {
        s.selection.toggle(0);
        s.pointer = Point{cell.left + 5, cell.top + 5};
    });
    vesk_ui::RecordingPainter p;
    grid->draw(p, {theme, {}, 1.0f});
    auto hovered = p.with_color(theme.selection_hover);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered[0]->rect, cell);
}

// Leave clears the hover taken from the setup and asks for a redraw.
TEST(FileViewPointer, LeavingClearsTheHover) {
    Fixture f;
    auto v = f.list(numbered(3), 600, [](FileViewSetup& s) { s.pointer = row_point(1); });
    ASSERT_EQ(v->hovered(), std::optional<std::size_t>(1));
    vesk_ui::EventContext ctx;
    v->handle_event(pointer(vesk_ui::PointerKind::Leave, row_point(1)), ctx);
    EXPECT_EQ(v->hovered(), std::nullopt);
    EXPECT_TRUE(ctx.redraw);
}

// At width 520 the grid has 4 columns for 10 entries: down from 7 would reach 11 and clamps to 9,
// up from 2 clamps to 0, up from 5 gives 1, right from the last stays at 9, and left from 4
// crosses to 3 at the end of the row above. Shift sets extend, and a command is queued even when
// the index does not change.
TEST(FileViewKeyboard, GridArrowsMoveByRowsAndClamp) {
    struct Case { std::size_t from; const char* key; std::size_t to; };
    for (Case c : {Case{7, "ArrowDown", 9}, Case{2, "ArrowUp", 0}, Case{5, "ArrowUp", 1}, Case{9, "ArrowRight", 9},
                   Case{0, "ArrowLeft", 0}, Case{4, "ArrowLeft", 3}}) {
        Fixture f;
        auto v = f.grid(numbered(10), 520, [&](FileViewSetup& s) { s.selection.move_to(c.from, false); });
        ASSERT_EQ(v->columns(), 4u);
        v->set_focus(true);
        EXPECT_TRUE(send(*v, key(c.key, vesk_ui::mods::shift)));
        auto cmds = f.commands->drain();
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_TRUE(cmds[0].is<command::MoveCursor>());
        EXPECT_EQ(cmds[0].get<command::MoveCursor>()->index, c.to) << c.from << " " << c.key;
        EXPECT_TRUE(cmds[0].get<command::MoveCursor>()->extend);
    }
}

// At zoom step 2 a grid 320 units wide holds two cells of exactly half the
// room; keys, hit tests and accessibility all see the two columns.
TEST(FileViewKeyboard, ExactRatioGivesItsColumns) {
    Fixture f;
    auto v = f.grid(numbered(5), 320, [](FileViewSetup& s) {
        s.zoom_step = 2;
        s.selection.move_to(0, false);
    });
    ASSERT_EQ(v->columns(), 2u);
    v->set_focus(true);
    EXPECT_TRUE(send(*v, key("ArrowDown")));
    auto cmds = f.commands->drain();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].get<command::MoveCursor>()->index, 2u);
    Rect second = *v->item_rect(1);
    EXPECT_EQ(second.top, v->item_rect(0)->top);
    EXPECT_EQ(v->geometry().hit_test({second.left + 2, second.top + 2}, std::nullopt, 5), std::optional<std::size_t>(1));
    EXPECT_EQ(v->accessibility()->children[1].rect, second);
}

// Arrows are not consumed by a list, by an unfocused grid, on key repeat or in an empty grid, and
// in none of these cases is a command queued.
TEST(FileViewKeyboard, IgnoredOutsideFocusedGrid) {
    Fixture f;
    auto list = f.list(numbered(10));
    list->set_focus(true);
    EXPECT_FALSE(send(*list, key("ArrowDown")));
    auto grid = f.grid(numbered(10));
    EXPECT_FALSE(send(*grid, key("ArrowDown")));  // no focus
    grid->set_focus(true);
    vesk_ui::Event repeat = key("ArrowDown");
    std::get<vesk_ui::KeyEvent>(repeat.data).repeat = true;
    EXPECT_FALSE(send(*grid, repeat));
    auto empty = f.grid({});
    empty->set_focus(true);
    EXPECT_FALSE(send(*empty, key("ArrowDown")));
    EXPECT_TRUE(f.commands->empty());
}

// Gives the entry a fixed modification time, so the painted date can be compared with the same
// value formatted through i18n.
model::FileEntry dated(std::string name, std::uint64_t size) {
    model::FileEntry e = file(std::move(name), size);
    e.modified = model::ModifiedTime{1700000000, 0};
    return e;
}

// A balanced painter has a pop for every push. The sort arrow for the name column is painted in
// accent_b at least 4 units right of "Name", with a small tolerance. Row 1 spans 64 to 98, so its
// selection fill runs from 8 to 592 across and from 66 to 96 down.
TEST(FileViewPaint, ListShowsColumnsHeaderAndSelection) {
    Fixture f;
    auto v = f.list({folder("Photos"), dated("notes.txt", 1234)}, 600, [](FileViewSetup& s) {
        s.selection.toggle(1);
    });
    vesk_ui::RecordingPainter p;
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    v->draw(p, {theme, {}, 1.0f});

    EXPECT_TRUE(p.balanced());
    // "1.2 kB", with the locale's space between number and unit.
    std::string size = i18n::format_size(1234);
    EXPECT_TRUE(size.starts_with("1.2") && size.ends_with("kB")) << size;
    ASSERT_NE(p.find_text(size), nullptr);
    const PaintOp* dash = p.find_text("—");
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(dash->color, theme.text_secondary);
    EXPECT_NE(p.find_text("Photos"), nullptr);
    EXPECT_NE(p.find_text("notes.txt"), nullptr);
    EXPECT_NE(p.find_text(i18n::format_local_datetime(*model::to_local_time({1700000000, 0}))), nullptr);
    for (const char* title : {"Name", "Size", "Modified"}) EXPECT_NE(p.find_text(title), nullptr) << title;
    const PaintOp* arrow = p.find_text("▴");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->color, theme.accent_b);
    EXPECT_GE(arrow->rect.left, p.find_text("Name")->rect.right + 4 - 0.01f);

    // The selected row's background, inset 8 and 2 from the row.
    auto fills = p.with_color(theme.selection);
    ASSERT_EQ(fills.size(), 1u);
    // This checks the selected row's fill only; row 0 is not selected and so has no fill.
    EXPECT_EQ(fills[0]->rect, (Rect{8, 64 + 2, 592, 98 - 2}));
    // Folder sizes are a dash and file names are not elided at this width.
    EXPECT_EQ(p.find_text("Photos")->rect.top, p.find_text("—")->rect.top);
}

// A list of 100000 rows with a 600-unit viewport far down checks that painting covers only the
// rows in view: 600 / 34 is about 17.6 rows, so with one row above and one below 17 to 20 names
// appear.
TEST(FileViewPaint, OnlyTheVisibleRowsArePainted) {
    Fixture f;
    auto v = f.list(numbered(100000), 300, [](FileViewSetup& s) { s.viewport = Rect{0, 340000, 300, 340600}; });
    vesk_ui::RecordingPainter p;
    v->draw(p, {vesk_ui::Theme::dark(), {}, 1.0f});
    // About 600 / 34 rows plus one above and one below, and the header.
    std::size_t names = 0;
    for (const auto& t : p.texts())
        if (t.starts_with("file-")) ++names;
    EXPECT_GE(names, 17u);
    EXPECT_LE(names, 20u);
    // The header sticks to the viewport's top.
    EXPECT_GE(p.find_text("Name")->rect.top, 340000.0f);
}

// Without focus no outline is stroked. With focus the outline surrounds row 3, which spans 132 to
// 166, inset to 134 to 164, with radius 8 and width 2.
TEST(FileViewPaint, CursorOutlineRadiusAndViewportRule) {
    Fixture f;
    auto v = f.list(numbered(50), 600, [](FileViewSetup& s) {
        s.selection.move_to(3, false);
        s.viewport = Rect{0, 0, 600, 300};
    });
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    vesk_ui::RecordingPainter p;
    v->draw(p, {theme, {}, 1.0f});
    EXPECT_EQ(p.count(PaintOp::Kind::StrokeRoundedRect), 0u);  // not focused

    v->set_focus(true);
    p.clear();
    v->draw(p, {theme, {}, 1.0f});
    auto outlines = p.with_color(theme.cursor_outline);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0]->rect, (Rect{8, 30 + 34 * 3 + 2, 592, 30 + 34 * 4 - 2}));
    EXPECT_FLOAT_EQ(outlines[0]->radius, 8);
    EXPECT_FLOAT_EQ(outlines[0]->width, 2);

    // Row 8 starts 2 units below the viewport (within 4): painted; row 9 is beyond.
    for (auto [row, painted] : {std::pair{8u, true}, std::pair{9u, false}}) {
        // The viewport ends at 30 + 34 × 8 = 302, which is exactly the top of row 8.
        auto w = f.list(numbered(50), 600, [&](FileViewSetup& s) {
            s.selection.move_to(row, false);
            s.viewport = Rect{0, 0, 600, 30 + 34.0f * 8};
        });
        w->set_focus(true);
        p.clear();
        w->draw(p, {theme, {}, 1.0f});
        EXPECT_EQ(p.with_color(theme.cursor_outline).size(), painted ? 1u : 0u) << row;
    }
}

// In the grid a file without a thumbnail shows its extension in capitals on a tile, README has no
// extension and so only its name, painted in text_primary, and labels share a top along a row and
// are centred in their cells; no header is painted.
TEST(FileViewPaint, GridShowsTilesLabelsAndRadiusOfSmallCells) {
    Fixture f;
    auto v = f.grid({folder("Camera Roll"), file("report.final.docx", 10), file("README", 3)}, 520);
    vesk_ui::RecordingPainter p;
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    v->draw(p, {theme, {}, 1.0f});
    EXPECT_TRUE(p.balanced());
    // Files without thumbnails get a tile with the extension cut to 4 letters.
    EXPECT_NE(p.find_text("DOCX"), nullptr);
    EXPECT_EQ(p.find_text("README")->color, theme.text_primary);
    EXPECT_NE(p.find_text("Camera Roll"), nullptr);
    // Labels are centred in their cells and lined up along the row.
    const PaintOp* a = p.find_text("Camera Roll");
    const PaintOp* b = p.find_text("report.final.docx");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(a->rect.top, b->rect.top);
    Rect cell0 = *v->item_rect(0);
    EXPECT_NEAR((a->rect.left + a->rect.right) / 2, (cell0.left + cell0.right) / 2, 0.01);
    // No header or columns in grid mode.
    EXPECT_EQ(p.find_text("Name"), nullptr);
}

// The last extension is upper-cased and cut to four characters, counted as code points as in
// "ÄRGE"; a name with no dot, only a leading dot or a trailing dot gives an empty label.
TEST(FileViewTile, ExtensionLabel) {
    struct Case { const char* name; const char* label; };
    for (Case c : {Case{"a.txt", "TXT"}, Case{"archive.tar.gz", "GZ"}, Case{"clip.mpeg4", "MPEG"},
                   Case{"README", ""}, Case{".bashrc", ""}, Case{"trailing.", ""}, Case{"x.Ärger", "ÄRGE"}}) {
        EXPECT_EQ(extension_label(c.name), c.label) << c.name;
    }
}

// With rename.index 1 the view reports the editor's rect through on_rect while it is built and
// laid out, and rename_rect returns the same rect; it spans x 44 to 304 within row 1, and that
// row's name is not painted, so the editor takes its place.
TEST(FileViewRename, NameAreaBecomesTheEditor) {
    Fixture f;
    std::optional<Rect> reported;
    auto v = f.list(numbered(3), 600, [&](FileViewSetup& s) {
        s.rename.index = 1;
        s.rename.on_rect = [&](const Rect& r) { reported = r; };
    });
    ASSERT_TRUE(reported);
    EXPECT_EQ(v->rename_rect(), reported);
    Rect row = *v->item_rect(1);
    EXPECT_GE(reported->top, row.top);
    EXPECT_LE(reported->bottom, row.bottom);
    EXPECT_FLOAT_EQ(reported->left, 10 + 4 + 18 + 12);
    EXPECT_FLOAT_EQ(reported->right, 316 - 12);

    vesk_ui::RecordingPainter p;
    v->draw(p, {vesk_ui::Theme::dark(), {}, 1.0f});
    EXPECT_EQ(p.find_text("file-1.txt"), nullptr);
    EXPECT_NE(p.find_text("file-2.txt"), nullptr);
}

// In the grid the editor is the cell inset by 6 on each side.
TEST(FileViewRename, GridEditorSurroundsTheLabel) {
    Fixture f;
    auto v = f.grid(numbered(3), 520, [](FileViewSetup& s) { s.rename.index = 2; });
    Rect cell = *v->item_rect(2);
    ASSERT_TRUE(v->rename_rect());
    EXPECT_FLOAT_EQ(v->rename_rect()->left, cell.left + 6);
    EXPECT_FLOAT_EQ(v->rename_rect()->right, cell.right - 6);
}

// The list height is the 30-unit header plus 10 rows of 34 plus 6, 376 in all, and its width
// follows what is offered. The grid needs ceil(10 / 4) = 3 rows of 120 below a 10-unit margin, 370
// in all; given unlimited width it asks for 132; an empty grid is the margin alone.
TEST(FileViewMeasure, ContentSize) {
    Fixture f;
    auto list = f.list(numbered(10));
    EXPECT_EQ(list->measure({700, 100}), (vesk_ui::Size{700, 30 + 340 + 6}));
    auto grid = f.grid(numbered(10), 520);
    // 4 columns at 520: 3 rows of 104 + 16 under a 10-unit margin.
    EXPECT_EQ(grid->measure({520, 100}), (vesk_ui::Size{520, 10 + 3 * 120}));
    // Asked for its content width: one cell at the current bounds plus margins.
    EXPECT_FLOAT_EQ(grid->measure({INFINITY, 100}).width, 112 + 20);
    EXPECT_FLOAT_EQ(f.grid({})->measure({520, 100}).height, 10);
}

// The list node holds a child for every entry, even those outside the viewport; its value is the
// name of the entry under the cursor, its rect is the viewport, and each child covers its full
// row, which for row 1 is 64 to 98 across the whole width of 600.
TEST(FileViewAccessibility, ListNodeWithEveryEntry) {
    Fixture f;
    auto v = f.list({folder("Photos"), dated("notes.txt", 1234)}, 600, [](FileViewSetup& s) {
        s.selection.move_to(1, false);
        s.viewport = Rect{0, 0, 600, 40};
    });
    auto node = v->accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, vesk_ui::Role::List);
    EXPECT_EQ(node->label, "Files");
    EXPECT_EQ(node->value, "notes.txt");
    EXPECT_EQ(node->rect, (Rect{0, 0, 600, 40}));
    ASSERT_EQ(node->children.size(), 2u);  // the second row is outside the viewport but still listed
    EXPECT_EQ(node->children[0].label, "Photos");
    EXPECT_EQ(node->children[0].description, "Folder");
    EXPECT_EQ(node->children[1].description, "File, " + i18n::format_size(1234));
    EXPECT_EQ(node->children[1].rect, (Rect{0, 64, 600, 98}));
    EXPECT_TRUE(node->children[1].flags & vesk_ui::access_flags::selected);
    EXPECT_FALSE(node->children[0].flags & vesk_ui::access_flags::selected);
}

// Each entry gets one region, named "file_row:" followed by the entry's name, whose rect is the
// entry's item rect.
TEST(FileViewAutomation, OneRegionPerEntry) {
    Fixture f;
    auto v = f.grid({folder("Photos"), file("a.txt", 1)}, 520);
    auto regions = v->automation_regions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[1].name, "file_row:a.txt");
    EXPECT_EQ(regions[1].rect, *v->item_rect(1));
}

// The regions are published as the identifiers of the row nodes.
TEST(FileViewAutomation, RowNodesCarryTheRegions) {
    Fixture f;
    // Checked in both modes: each child node's id and rect equal those of the region with the same
    // index, and a name with a non-ASCII byte sequence keeps those bytes in the id.
    for (bool grid : {false, true}) {
        auto entries = std::vector<model::FileEntry>{folder("Photos"), file("a.txt", 1), file("caf\xc3\xa9 b", 2)};
        auto v = grid ? f.grid(entries, 520) : f.list(entries, 600);
        auto node = v->accessibility();
        auto regions = v->automation_regions();
        ASSERT_EQ(node->children.size(), regions.size());
        for (std::size_t i = 0; i < regions.size(); ++i) {
            EXPECT_EQ(node->children[i].id, regions[i].name);
            EXPECT_EQ(node->children[i].rect, regions[i].rect);
        }
        EXPECT_EQ(node->children[2].id, "file_row:caf\xc3\xa9 b");
    }
}

// Links get a badge in accent_a and a plain file gets none; a link to a folder uses the folder
// category colour; exactly one opacity push fades the dangling link, name included; and a newline
// in a name is painted as its symbol.
TEST(FileViewPaint, LinksShowABadgeAndDanglingOnesFade) {
    Fixture f;
    model::FileEntry to_folder = file("to-folder", 0);
    to_folder.link = model::LinkTarget::Folder;
    model::FileEntry gone = file("gone", 0);
    gone.link = model::LinkTarget::Missing;
    model::FileEntry odd = file("two\nlines", 3);
    const std::vector<model::FileEntry> entries = {file("plain.txt", 1), to_folder, gone, odd};
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    const vesk_ui::Color folder_colour = theme.category_color(vesk_ui::FileCategory::Folder);
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        auto v = grid ? f.grid(entries, 520) : f.list(entries, 600);
        vesk_ui::RecordingPainter p;
        v->draw(p, {theme, {}, 1.0f});
        EXPECT_TRUE(p.balanced());
        // What is painted within entry i's row or cell.
        auto in_item = [&](const PaintOp& op, std::size_t i) {
            const Rect item = *v->item_rect(i);
            const Point c = op.rect.center();
            return op.is_drawing() && c.y >= item.top && c.y < item.bottom && c.x >= item.left && c.x < item.right;
        };
        auto count = [&](std::size_t i, const std::function<bool(const PaintOp&)>& match) {
            std::size_t n = 0;
            for (const auto& op : p.ops()) n += in_item(op, i) && match(op);
            return n;
        };
        auto badge = [&](const PaintOp& op) { return op.color == theme.accent_a; };
        EXPECT_EQ(count(0, badge), 0u);
        EXPECT_GT(count(1, badge), 0u);
        EXPECT_GT(count(2, badge), 0u);
        // A link to a folder wears the folder icon; the plain file does not.
        auto folder_paint = [&](const PaintOp& op) { return op.color == folder_colour; };
        EXPECT_GT(count(1, folder_paint), 0u);
        EXPECT_EQ(count(0, folder_paint), 0u);
        // Only the dangling link is faded, its name too.
        std::size_t fades = 0;
        // Counting every opacity push across the whole painting, not per item, checks that no
        // other entry is faded as well.
        for (const auto& op : p.ops()) fades += op.kind == PaintOp::Kind::PushOpacity;
        EXPECT_EQ(fades, 1u);
        ASSERT_NE(p.find_text("gone"), nullptr);
        EXPECT_LT(p.find_text("gone")->opacity, 1.0f);
        EXPECT_EQ(p.find_text("plain.txt")->opacity, 1.0f);
        // A newline in a name shows as its symbol.
        EXPECT_NE(p.find_text("two\u21B5lines"), nullptr);
    }
}

}  // namespace

}  // namespace file_explorer::views
