// The keyboard of someone who lives in the file manager: the cursor stays in
// sight, names typed select, history and folder keys, menus from the
// keyboard, the toolbar in the Tab order and rename keeping its item.
#include "files_app/explorer_widget.h"
#include "files_app/type_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "views/places_sidebar/places_sidebar.h"
#include "views/toolbar/toolbar.h"
#include "vesk_ui/access.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/nav_shell.h"
#include "vesk_ui/widgets/text_input.h"

namespace {

namespace fs = std::filesystem;
namespace command = file_explorer::command;
namespace mods = vesk_ui::mods;
using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;
using file_explorer::files_app::TypeAhead;

// Builds a key event. Named keys pass an empty text; typed characters pass an empty name and the
// text.
vesk_ui::Event key(std::string name, std::string text = {}, std::uint32_t modifiers = 0) {
    vesk_ui::KeyEvent k;
    k.key = std::move(name);
    k.text = std::move(text);
    k.modifiers = modifiers;
    return vesk_ui::Event{k};
}

// Pre-order depth-first search that checks the node itself before its children and returns the
// first match, or nullptr. The pointer lives only as long as the tree it came from.
const vesk_ui::AccessNode* find(const vesk_ui::AccessNode& node, const std::function<bool(const vesk_ui::AccessNode&)>& match) {
    if (match(node)) return &node;
    for (const auto& c : node.children)
        if (const auto* hit = find(c, match)) return hit;
    return nullptr;
}

// Each test gets its own scratch root named by process id and test name. Anything left from an
// earlier run is removed before the folders are made.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        root_ = fs::temp_directory_path() / ("keyboard-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home/config");
        fs::create_directories(root_ / "many");
        // 32 files: more than a 720-unit window shows.
        for (int i = 0; i < 32; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "file %02d.txt", i);
            std::ofstream(root_ / "many" / name) << i;
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    // Home and the config folder sit inside the scratch root and there are no workspace roots. The
    // widget is framed once, so it has a layout before the first event.
    std::unique_ptr<FileExplorerWidget> make(const std::string& start) {
        ExplorerConfig config;
        config.home = p("home");
        config.config_dir = p("home/config/vesk-files");
        config.fixed_workspace_roots = std::vector<std::string>{};
        auto w = std::make_unique<FileExplorerWidget>(std::move(config), start);
        frame(*w);
        return w;
    }
    void frame(FileExplorerWidget& w) const {
        // take_structure_dirty consumes the flag, so the layout is rebuilt only after a structural
        // change; the window rect is applied on every frame, so a changed window_ takes effect on
        // the next call.
        if (w.take_structure_dirty()) w.build_layout();
        w.apply_layout(window_);
    }
    // Each event gets a fresh context and is followed by a frame, so geometry read after send
    // reflects the event. The result is whether the widget used the event.
    bool send(FileExplorerWidget& w, const vesk_ui::Event& e) const {
        vesk_ui::EventContext ctx;
        bool used = w.handle_event(e, ctx);
        frame(w);
        return used;
    }
    std::string p(const std::string& rel) const { return (root_ / rel).string(); }

    // Where the cursor's row stands against the part of the list that is
    // seen: the list node is the view clipped to its viewport.
    struct Seen {
        bool visible = false;
        std::string name;
    };
    // The list is the first List node whose first child id starts with "file_row:". Without one,
    // without a cursor, or with a cursor beyond its rows, the result is the default: not visible
    // and no name.
    static Seen cursor_seen(const FileExplorerWidget& w, float header) {
        const auto tree = w.accessibility();
        const auto* list = find(*tree, [](const auto& n) {
            return n.role == vesk_ui::Role::List && !n.children.empty() && n.children[0].id.starts_with("file_row:");
        });
        const auto cursor = w.selection().primary();
        if (!list || !cursor || *cursor >= list->children.size()) return {};
        const vesk_ui::Rect row = list->children[*cursor].rect;
        // The row must start below the list top plus the header height and end above the list
        // bottom, with half a unit of slack. With the list top at 100 and a 30-unit header, a row
        // top of 129.6 still counts as seen.
        return {row.top >= list->rect.top + header - 0.5f && row.bottom <= list->rect.bottom + 0.5f,
                list->children[*cursor].label};
    }

    fs::path root_;
    // The default window; tests that reassign it see the change at their next frame.
    vesk_ui::Rect window_{0, 0, 1200, 720};
};

TEST_F(KeyboardTest, TheCursorAlwaysScrollsIntoView) {
    struct Step {
        const char* what;
        vesk_ui::Event event;
        std::size_t cursor;
        std::size_t selected;
    };
    auto w = make(p("many"));
    // One page is measured as the index PageDown reaches from the first row, so the steps below
    // hold for any row height.
    const std::size_t page = [&] {
        send(*w, key("Home"));
        send(*w, key("PageDown"));
        return *w->selection().primary();
    }();
    // A 720-unit window shows well under 32 rows of 34 units, but several.
    ASSERT_GT(page, 5u);
    ASSERT_LT(page, 20u);
    // Shift+End selects all 32, from the anchor at 0 to 31. Shift+PageUp from 31 selects 31−page
    // through 31, which is page+1 items. PageDown at the end and PageUp at the top stay put, yet
    // are still reported as handled.
    const std::vector<Step> steps = {
        {"End", key("End"), 31, 1},
        {"Home", key("Home"), 0, 1},
        {"Shift + End", key("End", "", mods::shift), 31, 32},
        {"PageUp from the last", key("PageUp"), 31 - page, 1},
        {"PageDown", key("PageDown"), 31, 1},
        {"PageDown at the end", key("PageDown"), 31, 1},
        {"Shift + PageUp", key("PageUp", "", mods::shift), 31 - page, page + 1},
        {"Home", key("Home"), 0, 1},
        {"PageUp at the top", key("PageUp"), 0, 1},
        {"ArrowDown", key("ArrowDown"), 1, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(send(*w, s.event));
        EXPECT_EQ(w->selection().primary(), s.cursor);
        EXPECT_EQ(w->selection().size(), s.selected);
        EXPECT_TRUE(cursor_seen(*w, 30).visible);
    }
    // Arrows one at a time down the whole list keep each row in sight.
    send(*w, key("Home"));
    // 31 presses walk the cursor from 0 to 31, and each row is checked as it comes in.
    for (int i = 0; i < 31; ++i) {
        send(*w, key("ArrowDown"));
        ASSERT_TRUE(cursor_seen(*w, 30).visible) << i;
    }

    // The grid moves by pages of rows of cells, and keeps the cell in sight
    // (a low window, so that the 32 cells do not fit).
    window_ = {0, 0, 1200, 420};
    w->set_view_mode(file_explorer::model::ViewMode::Grid);
    frame(*w);
    send(*w, key("Home"));
    send(*w, key("PageDown"));
    // The grid's page is likewise measured from the first cell, so PageUp from the last cell must
    // move back by the same count.
    const std::size_t grid_page = *w->selection().primary();
    ASSERT_GT(grid_page, 0u);
    ASSERT_LT(grid_page, 31u);
    send(*w, key("End"));
    EXPECT_EQ(w->selection().primary(), 31u);
    // The grid is checked with no header allowance.
    EXPECT_TRUE(cursor_seen(*w, 0).visible);
    send(*w, key("PageUp"));
    EXPECT_EQ(w->selection().primary(), 31u - grid_page);
    EXPECT_TRUE(cursor_seen(*w, 0).visible);
}

TEST_F(KeyboardTest, TypeAheadMatchesPrefixesAndStartsOverAfterAPause) {
    std::vector<file_explorer::model::FileEntry> entries(5);
    const char* names[] = {"Alpha", "beta", "Beta 2", "Ärger", "gamma"};
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].name = names[i];
    struct Step {
        const char* text;
        int after_ms;
        std::optional<std::size_t> match;
    };
    // Within the short gaps (200–300 ms) the prefix grows: "Beta" still matches index 1, and "beta
    // " moves to "Beta 2". Gaps of 1200 ms and more start a new prefix, so "g" finds "gamma", "ä"
    // finds "Ärger" and "A" finds "Alpha". "gx" matches nothing.
    const std::vector<Step> steps = {
        {"B", 0, 1},       // case does not matter
        {"e", 200, 1},     //
        {"t", 200, 1},     //
        {"a", 200, 1},     //
        {" ", 200, 2},     // a space belongs to the name
        {"g", 1500, 4},    // after a pause: a new prefix
        {"x", 300, {}},    // "gx": nothing
        {"ä", 2000, 3},    // beyond ASCII
        {"A", 1200, 0},
    };
    TypeAhead typed;
    // The clock starts an hour past its epoch and moves only by each step's after_ms, so the test
    // never depends on real time.
    auto now = vesk_ui::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& s : steps) {
        now += std::chrono::milliseconds(s.after_ms);
        EXPECT_EQ(typed.type(s.text, now, entries), s.match) << s.text;
    }
    // A shifted letter counts as typed text; a Control chord and a tab do not.
    EXPECT_TRUE(file_explorer::files_app::types_text("a", mods::shift));
    EXPECT_FALSE(file_explorer::files_app::types_text("a", mods::control));
    EXPECT_FALSE(file_explorer::files_app::types_text("\t", 0));
}

TEST_F(KeyboardTest, TypingInTheFilesSelectsTheNameAndKeepsQuestionMarkForHelp) {
    auto w = make(p("many"));
    // Each character is handled as typing, and "file 27" lands the cursor on file 27.txt with only
    // that item selected.
    for (const char* c : {"f", "i", "l", "e", " ", "2", "7"}) EXPECT_TRUE(send(*w, key("", c)));
    EXPECT_EQ(cursor_seen(*w, 30).name, "file 27.txt");
    EXPECT_TRUE(cursor_seen(*w, 30).visible);
    EXPECT_EQ(w->selection().size(), 1u);
    // Not while typing a name: "?" alone still opens the shortcuts.
    auto fresh = make(p("many"));
    send(*fresh, key("", "?"));
    ASSERT_TRUE(fresh->sheet().has_value());
}

TEST_F(KeyboardTest, AltKeysAndPointerButtonsWalkHistoryAndFolders) {
    fs::create_directories(root_ / "home/a/b/c");
    // Forty sibling folders d10–d49 make folder b's list longer than the window, so selecting d48
    // on the way up also has to scroll.
    for (int i = 0; i < 40; ++i) fs::create_directories(root_ / ("home/a/b/d" + std::to_string(10 + i)));
    auto w = make(p("home/a/b/d48"));
    struct Step {
        const char* what;
        vesk_ui::Event event;
        std::string location;
        std::optional<std::string> cursor;  // the item selected after it
    };
    // Alt+Up goes to the parent and selects the folder it came from. Alt+Left and Alt+Right and
    // the pointer's back and forward buttons walk the history. Backspace goes to the parent,
    // selecting b, rather than going back.
    const std::vector<Step> steps = {
        {"Alt + Up", key("ArrowUp", "", mods::alt), p("home/a/b"), "d48"},
        {"Alt + Left", key("ArrowLeft", "", mods::alt), p("home/a/b/d48"), {}},
        {"Alt + Right", key("ArrowRight", "", mods::alt), p("home/a/b"), {}},
        {"Alt + Home", key("Home", "", mods::alt), p("home"), {}},
        {"back button", key("BrowserBack"), p("home/a/b"), {}},
        {"forward button", key("BrowserForward"), p("home"), {}},
        {"back button again", key("BrowserBack"), p("home/a/b"), {}},
        {"Backspace", key("Backspace"), p("home/a"), "b"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(send(*w, s.event));
        EXPECT_EQ(w->location(), s.location);
        if (s.cursor) {
            EXPECT_EQ(cursor_seen(*w, 30).name, *s.cursor);
            EXPECT_TRUE(cursor_seen(*w, 30).visible);
        }
    }
    // Back from deep inside selects the folder on the way there.
    w->navigate(p("home/a/b/c"));
    w->navigate(p("home"));
    w->go_back();
    w->go_back();
    EXPECT_EQ(w->location(), p("home/a"));
    frame(*w);
    EXPECT_EQ(cursor_seen(*w, 30).name, "b");
}

TEST_F(KeyboardTest, MenuKeyAndShiftF10OpenTheFolderMenuWithNothingSelected) {
    auto w = make(p("many"));
    // Both keys are tried with the selection cleared, and the folder menu is recognised by its New
    // Folder command.
    for (const auto& open : {key("ContextMenu"), key("F10", "", mods::shift)}) {
        w->selection().clear();
        ASSERT_TRUE(send(*w, open));
        ASSERT_TRUE(w->menu_open());
        bool new_folder = false;
        for (const auto& c : w->main_menu_commands()) new_folder = new_folder || (c && c->is<command::NewFolder>());
        EXPECT_TRUE(new_folder);
        w->close_menus();
    }
    // With an item selected the same keys open the item's menu.
    send(*w, key("Home"));
    ASSERT_TRUE(send(*w, key("F10", "", mods::shift)));
    bool rename = false;
    for (const auto& c : w->main_menu_commands()) rename = rename || (c && c->is<command::StartRename>());
    EXPECT_TRUE(rename);
}

TEST_F(KeyboardTest, TabReachesTheToolbarButtonsWithAFocusRing) {
    fs::create_directories(root_ / "home/inner");
    auto w = make(p("home"));
    // The 7-stop cycle is read from eight Tab presses, so stop 7 wraps round to stop 0. The
    // focused node is the first non-Pane node flagged as focused, named by its id or, failing
    // that, its label.
    w->navigate(p("home/inner"));  // Back and Up enabled, Forward not
    frame(*w);
    std::vector<std::string> stops;
    for (int i = 0; i < 8; ++i) {
        send(*w, key("Tab"));
        const auto tree = w->accessibility();
        const auto* focused = find(*tree, [](const auto& n) {
            return (n.flags & vesk_ui::access_flags::focused) && n.role != vesk_ui::Role::Pane;
        });
        stops.push_back(focused ? (focused->id.empty() ? focused->label : focused->id) : "-");
    }
    // Sidebar, Back, Up, breadcrumbs, view mode, View options, files, sidebar…
    ASSERT_EQ(stops.size(), 8u);
    EXPECT_EQ(stops[1], "files.back");
    EXPECT_EQ(stops[2], "files.up");
    EXPECT_EQ(stops[4], "files.view-mode");
    EXPECT_EQ(stops[5], "files.view_menu");
    EXPECT_EQ(stops[7], stops[0]);
    // Enter on the focused View options button opens its menu.
    send(*w, key("Tab", "", mods::shift));
    // Two steps back from stop 7, which is stop 0, land on stop 5, the View options button.
    send(*w, key("Tab", "", mods::shift));
    ASSERT_TRUE(send(*w, key("Enter")));
    EXPECT_TRUE(w->menu_open());
}

TEST_F(KeyboardTest, NarrowWindowsGetASidebarButton) {
    // At 640 wide the sidebar is not shown, and a button for it leads the toolbar.
    window_ = {0, 0, 640, 720};
    auto w = make(p("home"));
    frame(*w);
    const auto ids = w->toolbar()->control_ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "files.sidebar");
    EXPECT_FALSE(w->nav_shell()->sidebar_shown());
    // By keyboard: Tab to it, Enter.
    send(*w, key("Tab"));
    ASSERT_TRUE(send(*w, key("Enter")));
    w->nav_shell()->snap_open(false);
    frame(*w);
    EXPECT_TRUE(w->nav_shell()->sidebar_shown());
    EXPECT_TRUE(w->sidebar()->focused());
    // Escape closes it, and the keyboard is back with the files.
    ASSERT_TRUE(send(*w, key("Escape")));
    frame(*w);
    EXPECT_FALSE(w->sidebar()->focused());
    send(*w, key("ArrowDown"));
    EXPECT_TRUE(w->selection().primary().has_value());
    // Wide again: docked, and no button.
    window_ = {0, 0, 1200, 720};
    frame(*w);
    EXPECT_NE(w->toolbar()->control_ids().front(), "files.sidebar");
}

TEST_F(KeyboardTest, RenamePreselectsTheStemAndKeepsTheItemSelected) {
    fs::create_directories(root_ / "names/photos.2024");
    for (const char* f : {"report.txt", "archive.tar.gz", ".profile", "README"}) std::ofstream(root_ / "names" / f) << f;
    struct Case {
        const char* name;
        const char* selected;
    };
    // Only the last extension is left unselected ("archive.tar.gz" keeps "archive.tar"). A leading
    // dot, a name with no dot and a folder keep the whole name selected.
    const std::vector<Case> cases = {{"photos.2024", "photos.2024"},
                                     {"report.txt", "report"},
                                     {"archive.tar.gz", "archive.tar"},
                                     {".profile", ".profile"},
                                     {"README", "README"}};
    auto w = make(p("names"));
    // Hidden files are shown so that ".profile" is listed.
    w->toggle_hidden();
    frame(*w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < w->entries().size(); ++i)
            if (w->entries()[i].name == c.name) w->selection().select_only(i);
        w->start_rename();
        ASSERT_TRUE(w->rename_target());
        EXPECT_EQ(w->rename_field().selected_text(), c.selected);
        w->cancel_rename();
    }

    // Renamed to a name sorted elsewhere, the item stays selected and in sight.
    for (std::size_t i = 0; i < w->entries().size(); ++i)
        if (w->entries()[i].name == "report.txt") w->selection().select_only(i);
    send(*w, key("F2"));
    // The typed z's replace the selected stem "report", giving "zzz.txt", which sorts after the
    // other files.
    for (const char* c : {"z", "z", "z"}) send(*w, key("", c));
    ASSERT_TRUE(send(*w, key("Enter")));
    ASSERT_EQ(w->selection().size(), 1u);
    EXPECT_EQ(w->entries()[*w->selection().primary()].name, "zzz.txt");
}

TEST_F(KeyboardTest, TheRenameFieldIsInTheAccessibilityTreeWithItsCaret) {
    auto w = make(p("many"));
    send(*w, key("Home"));
    send(*w, key("F2"));
    const auto tree = w->accessibility();
    // The field is found by its TextInput role and its id, and its value starts as the full name.
    const auto* field = find(*tree, [](const auto& n) { return n.role == vesk_ui::Role::TextInput && n.id == "files.rename_input"; });
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, "file 00.txt");
    ASSERT_TRUE(field->text_caret);
    EXPECT_EQ(field->text_caret->anchor, 0u);
    EXPECT_EQ(field->text_caret->caret, 7u);  // "file 00" selected
    EXPECT_TRUE(field->flags & vesk_ui::access_flags::focused);
}

TEST_F(KeyboardTest, TheSelectionFollowsItsItemsAcrossReloads) {
    fs::create_directories(root_ / "mixed");
    for (const char* f : {"a.txt", "b.txt", "c.txt", ".hidden"}) std::ofstream(root_ / "mixed" / f) << f;
    auto w = make(p("mixed"));
    auto name_at_cursor = [&] {
        auto c = w->selection().primary();
        return c && *c < w->entries().size() ? w->entries()[*c].name : std::string("-");
    };
    // Hidden files are not shown yet, so End lands on c.txt, the third of three.
    send(*w, key("End"));
    ASSERT_EQ(name_at_cursor(), "c.txt");
    send(*w, key("", "h", mods::control));  // ".hidden" comes in first
    EXPECT_EQ(name_at_cursor(), "c.txt");
    EXPECT_EQ(w->selection().size(), 1u);
    // Hiding it again shifts the rows back; the selection still follows c.txt.
    send(*w, key("", "h", mods::control));
    EXPECT_EQ(name_at_cursor(), "c.txt");

    // Copy and paste: the copy comes in, the original stays selected.
    send(*w, key("Home"));
    // Only the three visible files plus the copy are listed, which makes four entries, and the
    // cursor stays on a.txt.
    send(*w, key("", "c", mods::control));
    send(*w, key("", "v", mods::control));
    ASSERT_EQ(w->entries().size(), 4u);
    EXPECT_EQ(name_at_cursor(), "a.txt");
}

TEST_F(KeyboardTest, ARepeatedRenameFailureShowsItsMessageAgain) {
    fs::create_directories(root_ / "two");
    for (const char* f : {"a.txt", "b.txt"}) std::ofstream(root_ / "two" / f) << f;
    auto w = make(p("two"));
    vesk_ui::Theme theme = vesk_ui::Theme::dark();
    // Draws one frame at time t into a recording painter and reports whether the status text was
    // drawn.
    auto pill_shown_at = [&](vesk_ui::Clock::time_point t) {
        vesk_ui::RecordingPainter painter;
        const vesk_ui::DrawContext ctx{theme, t};
        w->draw(painter, ctx);
        return painter.find_text(*w->status_message(), false) != nullptr;
    };
    send(*w, key("Home"));
    // Rename starts on a.txt with its stem selected.
    send(*w, key("F2"));
    // "b" typed over the selected stem: "b.txt", which is taken.
    auto fail = [&] {
        send(*w, key("", "b"));
        send(*w, key("Enter"));
    };
    const auto t0 = vesk_ui::Clock::now();
    fail();
    ASSERT_TRUE(w->rename_target());  // still editing
    const std::string message = *w->status_message();
    // The result of this first draw at the failure time is not checked.
    pill_shown_at(t0);
    EXPECT_TRUE(pill_shown_at(t0 + std::chrono::seconds(1)));
    // Thirty seconds on, the message has faded from the drawing.
    EXPECT_FALSE(pill_shown_at(t0 + std::chrono::seconds(30)));  // faded
    // The same failure again: the same text, shown again.
    send(*w, key("Enter"));
    EXPECT_EQ(*w->status_message(), message);
    // The repeated failure brings back the same text, which is drawn again one second after this
    // frame even though the text did not change.
    pill_shown_at(t0 + std::chrono::seconds(30));
    EXPECT_TRUE(pill_shown_at(t0 + std::chrono::seconds(31)));
}

}  // namespace
