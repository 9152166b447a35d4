/*
 * Tests for the file explorer widget, run against a throwaway folder tree made fresh for each test
 * under the system temp directory. Each fixture test builds its widget through make, which points
 * both home and config_dir into that tree, so settings the widget saves (such as the zoom file)
 * stay inside it and are removed in TearDown. Tests drive the widget directly: command values
 * through execute, synthetic key, text and pointer events through handle_event, and invocations
 * through invoke_resource_operation_v2. They then check location, history, selection, entries,
 * status text and the files on disk. A few plain tests call refresh_interval, carry_selection and
 * drag_card_text on their own, with no widget.
 */
#include "files_app/explorer_widget.h"
#include "files_app/drag_card.h"
#include "files_app/item_keys.h"
#include "files_app/refresh_interval.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "command/local_key.h"
#include "i18n/i18n.h"

namespace command = file_explorer::command;

namespace fs = std::filesystem;
using file_explorer::command::Command;
using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;

namespace {

// Fixture tree: A holds five small text files, B, C and D are empty folders, and config is the
// folder the widget saves its settings to.
class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so two test processes, or two
        // tests in one run, work in different trees.
        root_ = fs::temp_directory_path() / ("explorer-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run left behind if it stopped before TearDown, so entry
        // counts start from the five files written below.
        fs::remove_all(root_);
        for (const char* d : {"A", "B", "C", "D", "config"}) fs::create_directories(root_ / d);
        // Each file holds its own name, so none is empty and each differs from the others.
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) std::ofstream(root_ / "A" / f) << f;
    }
    void TearDown() override { fs::remove_all(root_); }

    // No layout is built here, unlike the chrome tests; a test that needs geometry or a ready
    // snapshot calls build_layout and apply_layout itself.
    std::unique_ptr<FileExplorerWidget> make(const std::string& start) {
        ExplorerConfig config;
        config.config_dir = (root_ / "config").string();
        config.home = root_.string();
        config.fixed_workspace_roots = std::vector<std::string>{};
        return std::make_unique<FileExplorerWidget>(std::move(config), start);
    }
    // Joins a name under the test root; used for folders passed to make and navigate and for file
    // paths alike.
    std::string p(const char* name) const { return (root_ / name).string(); }

    fs::path root_;
};

}  // namespace

// Each navigate pushes the old location onto the back stack, and go_back moves it onto the forward
// stack; a fresh navigate clears the forward stack.
TEST_F(ExplorerTest, HistoryFollowsNavigateBackAndForward) {
    auto w = make(p("A"));
    w->navigate(p("B"));
    w->navigate(p("C"));
    w->go_back();
    w->go_back();
    EXPECT_EQ(w->location(), p("A"));
    // After going back from C to B and then to A, C is pushed first and B last, so B, the folder
    // the next go_forward would open, is at the back.
    EXPECT_EQ(w->forward_stack(), (std::vector<std::string>{p("C"), p("B")}));
    w->navigate(p("D"));
    EXPECT_TRUE(w->forward_stack().empty());
    w->go_back();
    EXPECT_EQ(w->location(), p("A"));

    // The folder already shown reloads without touching history.
    const auto back = w->back_stack();
    // Navigating to the folder already shown must not push a duplicate onto the back stack.
    w->navigate(p("A"));
    EXPECT_EQ(w->back_stack(), back);

    // Empty stacks change nothing.
    auto fresh = make(p("A"));
    // A new widget has empty stacks, so both calls leave the location at A.
    fresh->go_back();
    fresh->go_forward();
    EXPECT_EQ(fresh->location(), p("A"));
}

// go_up at the filesystem root has nowhere to go and keeps "/". A missing folder still becomes the
// location and is recorded in history: load_error is set, no entries are shown, and "/" is the
// back target.
TEST_F(ExplorerTest, UpStopsAtRootAndFailedLoadsStillMove) {
    auto w = make("/");
    w->go_up();
    EXPECT_EQ(w->location(), "/");
    w->navigate(p("missing"));
    EXPECT_EQ(w->location(), p("missing"));
    ASSERT_TRUE(w->load_error());
    EXPECT_TRUE(w->entries().empty());
    EXPECT_EQ(w->back_stack().back(), "/");
}

// Ten ZoomIn commands stop at step 6. The step is saved as bare text in config/zoom, and a second
// widget with the same config_dir starts at that step.
TEST_F(ExplorerTest, ZoomStepsClampAndPersist) {
    auto w = make(p("A"));
    for (int i = 0; i < 10; ++i) w->execute(command::ZoomIn{});
    EXPECT_EQ(w->zoom_step(), 6);
    std::ifstream in(root_ / "config" / "zoom");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The saved file holds only the number, with no newline or other text.
    EXPECT_EQ(text, "6");
    auto again = make(p("A"));
    EXPECT_EQ(again->zoom_step(), 6);
}

// ItemClicked takes an index, a primary-modifier flag and a Shift flag: a plain click on 0 sets
// the anchor, and Shift on 2 extends over 0, 1 and 2.
TEST_F(ExplorerTest, ClicksSelectAndRightClickKeepsASelectedGroup) {
    auto w = make(p("A"));
    ASSERT_EQ(w->entries().size(), 5u);
    w->execute(command::ItemClicked{0, false, false});
    w->execute(command::ItemClicked{2, false, true});  // Shift extends
    EXPECT_EQ(w->selection().selected(), (std::vector<std::size_t>{0, 1, 2}));
    // A menu on an item inside the selection keeps the group, a menu on one outside it selects
    // only that item, and nullopt (empty space) clears the selection.
    w->execute(command::ContextMenuRequested{1});  // selected: keeps the group
    EXPECT_EQ(w->selection().selected().size(), 3u);
    w->execute(command::ContextMenuRequested{4});  // unselected: only it
    EXPECT_EQ(w->selection().selected(), (std::vector<std::size_t>{4}));
    w->execute(command::ContextMenuRequested{std::nullopt});
    EXPECT_TRUE(w->selection().empty());
    // Indices past the end are ignored.
    EXPECT_FALSE(w->execute(command::ItemClicked{99, false, false}));
}

// The descending sort moves a.txt from index 0 to the end, and the selection follows that item
// instead of staying at index 0.
TEST_F(ExplorerTest, ResortKeepsTheSameItemsSelected) {
    auto w = make(p("A"));
    w->execute(command::ItemClicked{0, false, false});  // a.txt
    w->execute(command::SetSortDirection{file_explorer::model::SortDirection::Descending});
    ASSERT_EQ(w->selection().selected().size(), 1u);
    EXPECT_EQ(w->entries()[w->selection().selected().front()].name, "a.txt");
}

// Ctrl+A inside the rename field selects the old name, so the typed text replaces it. A name of
// only spaces ends the rename with no change; "  z.txt " is trimmed to z.txt before the rename.
TEST_F(ExplorerTest, RenameCommitsTrimsAndIgnoresUnchangedNames) {
    auto w = make(p("A"));
    w->selection().select_only(0);
    w->start_rename();
    ASSERT_EQ(w->rename_target(), 0u);
    vesk_ui::EventContext ctx;
    vesk_ui::Event select_all{vesk_ui::KeyEvent{"", "a", vesk_ui::mods::control}};
    // Only white space: the rename ends without a message or a change.
    w->handle_event(select_all, ctx);
    w->handle_event(vesk_ui::Event{vesk_ui::TextInputEvent{"   ", ""}}, ctx);
    w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{"Enter", "", 0}}, ctx);
    EXPECT_FALSE(w->rename_target());
    EXPECT_FALSE(w->status_message());
    EXPECT_TRUE(fs::exists(root_ / "A" / "a.txt"));

    w->selection().select_only(0);
    w->start_rename();
    w->handle_event(select_all, ctx);
    w->handle_event(vesk_ui::Event{vesk_ui::TextInputEvent{"  z.txt ", ""}}, ctx);
    w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{"Enter", "", 0}}, ctx);
    EXPECT_FALSE(w->rename_target());
    EXPECT_TRUE(fs::exists(root_ / "A" / "z.txt"));
    EXPECT_FALSE(fs::exists(root_ / "A" / "a.txt"));
    EXPECT_EQ(w->status_message(), file_explorer::i18n::tr("files-renamed"));
}

// b.txt already exists, so the rename fails: the editor stays on item 0 for another try, and the
// status names the name that clashed.
TEST_F(ExplorerTest, FailedRenameKeepsTheEditorOpen) {
    auto w = make(p("A"));
    w->selection().select_only(0);
    w->start_rename();
    vesk_ui::EventContext ctx;
    w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{"", "a", vesk_ui::mods::control}}, ctx);
    w->handle_event(vesk_ui::Event{vesk_ui::TextInputEvent{"b.txt", ""}}, ctx);
    w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{"Enter", "", 0}}, ctx);
    EXPECT_EQ(w->rename_target(), 0u);
    ASSERT_TRUE(w->status_message());
    EXPECT_NE(w->status_message()->find("b.txt"), std::string::npos);
    EXPECT_TRUE(fs::exists(root_ / "A" / "a.txt"));
}

// Each "é" is two bytes in UTF-8, so 600 of them make 1200 bytes. A limit of 512 characters keeps
// 1024 bytes, which shows the cut counts characters and does not split one.
TEST_F(ExplorerTest, StatusTextIsCutAt512Characters) {
    auto w = make(p("A"));
    std::string long_text;
    for (int i = 0; i < 600; ++i) long_text += "é";
    w->set_status(long_text);
    ASSERT_TRUE(w->status_message());
    EXPECT_EQ(w->status_message()->size(), 512u * 2);
}

// With no cursor, ArrowUp lands on item 0. End goes to item 4, and ArrowDown there stays at 4.
// Shift+ArrowUp from 4 selects 3 and 4, and Escape clears the selection.
TEST_F(ExplorerTest, KeyboardMovesTheCursorWithinBounds) {
    auto w = make(p("A"));
    auto key = [&](const char* name, std::uint32_t mods = 0) {
        vesk_ui::EventContext ctx;
        w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{name, "", mods}}, ctx);
    };
    key("ArrowUp");
    EXPECT_EQ(w->selection().primary(), 0u);
    key("End");
    key("ArrowDown");
    EXPECT_EQ(w->selection().primary(), 4u);
    key("ArrowUp", vesk_ui::mods::shift);
    EXPECT_EQ(w->selection().selected(), (std::vector<std::size_t>{3, 4}));
    key("Escape");
    EXPECT_TRUE(w->selection().empty());
}

// Before any layout the snapshot is not ready and has no viewport, but it already counts the five
// entries loaded by the constructor.
TEST_F(ExplorerTest, SnapshotReportsStateAndSelection) {
    auto w = make(p("A"));
    auto before = nlohmann::json::parse(w->automation_snapshot());
    EXPECT_EQ(before["app"], "ex.vesk.file-explorer");
    EXPECT_EQ(before["entry_count"], 5);
    EXPECT_FALSE(before["ready"]);  // no layout yet
    EXPECT_TRUE(before["viewport_rect"].is_null());
    EXPECT_TRUE(before["primary_index"].is_null());
    EXPECT_TRUE(before["selected_names"].empty());

    // Once laid out and with b.txt clicked, the snapshot is ready and reports the selection by
    // name and index. Only the length of order_hash is checked.
    w->build_layout();
    w->apply_layout({0, 0, 800, 600});
    w->execute(command::ItemClicked{1, false, false});
    auto after = nlohmann::json::parse(w->automation_snapshot());
    EXPECT_TRUE(after["ready"]);
    EXPECT_EQ(after["selected_names"], nlohmann::json::array({"b.txt"}));
    EXPECT_EQ(after["primary_index"], 1);
    EXPECT_EQ(after["view_mode"], "List");
    EXPECT_EQ(after["sort_by"], "Name");
    EXPECT_EQ(after["order_hash"].get<std::string>().size(), 64u);
}

// The error flag sits on the root node. The state node is the last child, and its only child is
// the retry control, found by its id.
TEST_F(ExplorerTest, ErrorStateOffersTryAgain) {
    auto w = make(p("missing"));
    w->build_layout();
    w->apply_layout({0, 0, 800, 600});
    auto node = w->accessibility();
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->flags & vesk_ui::access_flags::error);
    ASSERT_FALSE(node->children.empty());
    const auto& state = node->children.back();  // after the toolbar
    ASSERT_EQ(state.children.size(), 1u);
    EXPECT_EQ(state.children[0].id, "files-retry-folder");
    // The folder is created before the retry, so the reload through the retry control's Default
    // action succeeds and clears load_error.
    fs::create_directories(root_ / "missing");
    EXPECT_TRUE(w->perform_semantic_action("files-retry-folder", vesk_ui::SemanticAction::Default));
    EXPECT_FALSE(w->load_error());
}

// The file's bytes are not a real archive, yet Copy at this location is still refused with the
// archive read-only message.
TEST_F(ExplorerTest, ArchiveLocationsRefuseWrites) {
    std::ofstream(root_ / "A" / "bundle.zip") << "not really a zip";
    auto w = make((root_ / "A" / "bundle.zip").string());
    w->execute(command::Copy{});
    EXPECT_EQ(w->status_message(), file_explorer::i18n::tr("files-archive-read-only"));
}

// Each pair sits on one side of a threshold: up to 511 entries wait 750 ms, 512 to 4095 wait 3000,
// 4096 to 19999 wait 12000, and 20000 or more wait 30000.
TEST(RefreshInterval, GrowsWithTheFolder) {
    using file_explorer::files_app::refresh_interval;
    const std::pair<std::size_t, int> cases[] = {{0, 750},     {511, 750},    {512, 3000}, {4095, 3000},
                                                 {4096, 12000}, {19999, 12000}, {20000, 30000}};
    for (auto [n, ms] : cases) EXPECT_EQ(refresh_interval(n).count(), ms) << n;
}

// silent_refresh returns false when the listing is unchanged. A new file that sorts first shifts
// c.txt from index 2 to 3, and both the selection and the cursor follow it.
TEST_F(ExplorerTest, SilentRefreshMergesAndKeepsTheSelection) {
    auto w = make(p("A"));
    w->execute(command::ItemClicked{2, false, false});  // c.txt
    EXPECT_FALSE(w->silent_refresh());                    // nothing changed

    std::ofstream(root_ / "A" / "0-new.txt") << "new";
    ASSERT_TRUE(w->silent_refresh());
    ASSERT_EQ(w->entries().size(), 6u);
    EXPECT_EQ(w->entries()[0].name, "0-new.txt");
    ASSERT_EQ(w->selection().selected().size(), 1u);
    EXPECT_EQ(w->entries()[w->selection().selected().front()].name, "c.txt");
    EXPECT_EQ(w->selection().primary(), w->selection().selected().front());

    // A selected item renamed outside the program leaves the selection.
    fs::rename(root_ / "A" / "c.txt", root_ / "A" / "cc.txt");
    // In this folder the entries have no record ids, so the renamed c.txt is a different item by
    // path and drops out of the selection.
    ASSERT_TRUE(w->silent_refresh());
    EXPECT_TRUE(w->selection().empty());

    // A vanished folder keeps what is shown until the next explicit load.
    fs::remove_all(root_ / "A");
    // When the folder itself is gone, the refresh reports no change and keeps the six shown
    // entries without setting a load error; only an explicit load shows the error.
    EXPECT_FALSE(w->silent_refresh());
    EXPECT_EQ(w->entries().size(), 6u);
    EXPECT_FALSE(w->load_error());
}

// The cursor follows its own item only: when that item is gone or renamed
// outside the program there is no cursor, whatever else stays selected.
TEST_F(ExplorerTest, SilentRefreshDropsACursorWhoseItemIsGone) {
    // Each case clicks names with the primary modifier, applies one change on disk, then gives the
    // expected selected names and cursor name.
    struct Case {
        const char* what;
        std::vector<const char*> clicks;  // primary-modifier clicks, in order
        std::function<void()> change;
        std::vector<std::string> selected;
        std::optional<std::string> cursor;
    };
    const fs::path a = root_ / "A";
    const Case cases[] = {
        {"selected cursor item deleted", {"a.txt", "c.txt"}, [&] { fs::remove(a / "c.txt"); }, {"a.txt"}, std::nullopt},
        {"selected cursor item renamed", {"a.txt", "c.txt"}, [&] { fs::rename(a / "c.txt", a / "z.txt"); }, {"a.txt"},
         std::nullopt},
        {"unselected cursor item deleted", {"a.txt", "c.txt", "c.txt"}, [&] { fs::remove(a / "c.txt"); }, {"a.txt"},
         std::nullopt},
        {"cursor item still there", {"a.txt", "c.txt"}, [&] { std::ofstream(a / "0.txt") << "0"; },
         {"a.txt", "c.txt"}, "c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds A with four files, so changes made by one case do not reach the next.
        fs::remove_all(a);
        fs::create_directories(a);
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"}) std::ofstream(a / f) << f;
        auto w = make(p("A"));
        // Positions depend on the sort order, so items are found by name. A missing name records a
        // failure and returns 0 so the case can still run.
        auto index = [&](const char* name) {
            for (std::size_t i = 0; i < w->entries().size(); ++i)
                if (w->entries()[i].name == name) return i;
            ADD_FAILURE() << name;
            return std::size_t(0);
        };
        // Each primary-modifier click toggles the item and moves the cursor to it; clicking c.txt
        // twice leaves it unselected while the cursor stays on it, which is the third case.
        for (const char* name : c.clicks) w->execute(command::ItemClicked{index(name), true, false});
        c.change();
        // Every change alters the listing, so each refresh must report a change.
        ASSERT_TRUE(w->silent_refresh());
        std::vector<std::string> selected;
        for (std::size_t i : w->selection().selected()) selected.push_back(w->entries()[i].name);
        EXPECT_EQ(selected, c.selected);
        const auto cursor = w->selection().primary();
        // The cursor is compared by name, or as nullopt when there is none.
        EXPECT_EQ(cursor ? std::optional(w->entries()[*cursor].name) : std::nullopt, c.cursor);
    }
}

// Entries with a record id keep their selection under a new name; entries
// without one are known by their path only.
TEST(CarrySelection, RecordIdsElsePaths) {
    using file_explorer::model::FileEntry;
    // Path and name are the same string, and the record id is set only when one is given.
    auto entry = [](const char* path, std::optional<std::uint8_t> record = std::nullopt) {
        FileEntry e;
        e.path = path;
        e.name = path;
        if (record) e.collab.edit().record_id = file_explorer::model::RecordId{*record};
        return e;
    };
    // Only b carries a record id (7), so a and c can be matched by path alone.
    const std::vector<FileEntry> before = {entry("/w/a"), entry("/w/b", 7), entry("/w/c")};
    struct Case {
        std::vector<FileEntry> after;
        std::vector<std::size_t> selected;
        std::optional<std::size_t> cursor;
        const char* what;
    };
    // The third case shows that b, which had record id 7 and now has none, is not kept even though
    // its path is the same. The fourth case shows that id 8 is a different item from id 7.
    const Case cases[] = {
        {{entry("/w/0"), entry("/w/a"), entry("/w/b", 7), entry("/w/c")}, {1, 2, 3}, 3, "new item before all"},
        {{entry("/w/a"), entry("/w/renamed", 7), entry("/w/c")}, {0, 1, 2}, 2, "record id follows a rename"},
        {{entry("/w/a"), entry("/w/b"), entry("/w/c2")}, {0}, std::nullopt, "path keys drop renamed items"},
        {{entry("/w/a"), entry("/w/b", 8), entry("/w/c")}, {0, 2}, 2, "another record id is another item"},
    };
    for (const auto& c : cases) {
        // Each case selects 0, 1, 2 and 9 with the cursor on 2 (/w/c). Index 9 is past the end of
        // before and is never carried. In the first case every item moves down one, giving 1, 2, 3
        // with the cursor at 3.
        const auto carried = file_explorer::files_app::carry_selection(before, {0, 1, 2, 9}, 2, c.after);
        EXPECT_EQ(carried.selected, c.selected) << c.what;
        EXPECT_EQ(carried.cursor, c.cursor) << c.what;
    }
}

// The drag starts only past six units: from a press at (100, 100), a move to x 105 is five units
// and stays a click, while x 107 is seven units and starts a drag of a.txt.
TEST_F(ExplorerTest, PressAndMoveBeyondSixUnitsStartsADrag) {
    auto w = make(p("A"));
    auto move = [&](float x, float y) {
        vesk_ui::EventContext ctx;
        vesk_ui::PointerEvent e;
        e.kind = vesk_ui::PointerKind::Move;
        e.physical = {x, y};
        w->handle_event(vesk_ui::Event{e}, ctx);
    };
    const std::string a = p("A") + "/a.txt";
    w->execute(command::ItemPressed{a, 100, 100, false});
    move(105, 100);
    EXPECT_TRUE(w->dragged_paths().empty());  // 5 units: still a click
    move(107, 100);
    EXPECT_EQ(w->dragged_paths(), std::vector<std::string>{a});

    // Pressing one of three selected items drags all three.
    auto v = make(p("A"));
    // The Shift click selects 0 to 2. A plain click on b.txt, already inside that group, is
    // followed by StartDrag, and all three items are dragged.
    v->execute(command::ItemClicked{0, false, false});
    v->execute(command::ItemClicked{2, false, true});
    v->execute(command::ItemClicked{1, false, false});
    v->execute(command::ItemPressed{p("A") + "/b.txt", 10, 10, false});
    v->execute(command::StartDrag{p("A") + "/b.txt", false});
    EXPECT_EQ(v->dragged_paths().size(), 3u);

    // Several paths show the translated count text. A single path shows its name, with the line
    // break replaced by the ↵ sign so the card stays on one line.
    EXPECT_EQ(file_explorer::files_app::drag_card_text({"/x/a", "/x/b", "/x/c"}),
              file_explorer::i18n::tr_args("files-drag-items", file_explorer::i18n::Args().number("count", 3)));
    EXPECT_EQ(file_explorer::files_app::drag_card_text({"/x/two\nlines"}), "two\u21B5lines");
}

TEST_F(ExplorerTest, InvocationAnswers) {
    using vesk_actions::Invocation;
    using vesk_actions::InvokeOutcome;
    using vesk_actions::OperationClass;
    auto w = make(p("A"));
    const std::string folder = file_explorer::command::folder_resource_id(p("A"));
    const std::string entry_a = file_explorer::command::entry_resource_id(p("A") + "/a.txt");
    const std::string gone = file_explorer::command::entry_resource_id(p("A") + "/gone.txt");
    struct Case {
        OperationClass cls;
        const char* action;
        const char* payload;
        std::string resource;
        InvokeOutcome::Kind kind;
        const char* failure;
    };
    // A mismatched operation class is refused as an invalid kind: "up" is refused as an Effect,
    // while "grid" succeeds as a View. The other cases cover a stale entry, an unknown command,
    // the wrong resource kind, a null name, a vanished path and an unknown action, which is
    // NotHandled with no text.
    const Case cases[] = {
        {OperationClass::Effect, "files.folder-command", "\"up\"", folder, InvokeOutcome::Kind::Failure,
         "file command has an invalid operation kind"},
        {OperationClass::View, "files.folder-command", "\"grid\"", folder, InvokeOutcome::Kind::Success, ""},
        {OperationClass::View, "files.entry-command", "\"copy\"", entry_a, InvokeOutcome::Kind::Failure,
         "file command has an invalid operation kind"},
        {OperationClass::Effect, "files.entry-command", "\"copy\"", gone, InvokeOutcome::Kind::Failure,
         "file entry is no longer visible"},
        {OperationClass::Effect, "files.entry-command", "\"fly\"", entry_a, InvokeOutcome::Kind::Failure,
         "missing file command"},
        {OperationClass::Effect, "files.entry-command", "\"copy\"", folder, InvokeOutcome::Kind::Failure,
         "missing file resource"},
        {OperationClass::Effect, "files.rename", "null", entry_a, InvokeOutcome::Kind::Failure, "missing new file name"},
        {OperationClass::View, "files.open", "\"/no/such/path\"", folder, InvokeOutcome::Kind::Failure,
         "file location is no longer available"},
        {OperationClass::Effect, "files.unknown", "null", folder, InvokeOutcome::Kind::NotHandled, ""},
        {OperationClass::View, "files.folder-command", "\"terminal\"", folder, InvokeOutcome::Kind::Failure,
         "file command has an invalid operation kind"},
    };
    // All cases run on one widget, so the successful "grid" case changes the view mode checked
    // after the loop.
    for (const auto& c : cases) {
        Invocation inv;
        inv.operation_class = c.cls;
        inv.action = c.action;
        inv.payload_json = c.payload;
        inv.resource_id = c.resource;
        const auto outcome = w->invoke_resource_operation_v2(inv);
        EXPECT_EQ(outcome.kind, c.kind) << c.action << " " << c.payload;
        EXPECT_EQ(outcome.failure, c.failure) << c.action << " " << c.payload;
    }
    EXPECT_EQ(w->view_mode(), file_explorer::model::ViewMode::Grid);
    EXPECT_EQ(w->location(), p("A"));  // "up" with the wrong class did not move

    // A terminal that cannot start is a failure with the system's reason.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", p("config").c_str(), 1);
    // PATH points at the empty config folder, so no terminal program can be found there. The old
    // PATH is put back before the check, so a failed expectation cannot leave it changed for later
    // tests.
    Invocation terminal;
    terminal.operation_class = OperationClass::Effect;
    terminal.action = "files.folder-command";
    terminal.payload_json = "\"terminal\"";
    terminal.resource_id = folder;
    const auto started = w->invoke_resource_operation_v2(terminal);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(started.failure, "could not open terminal: No such file or directory");

    // Folder resource: published with its identifier and operations.
    auto folder_resource = w->resource(folder);
    // The published resources are exactly the folder, one per place and one per shown entry, which
    // the count below checks.
    ASSERT_TRUE(folder_resource);
    EXPECT_EQ(folder_resource->kind, "files.folder");
    std::size_t places = 0;
    for (const auto& r : w->resources()) places += r.kind == "files.place";
    EXPECT_EQ(w->resources().size(), 1u + places + w->entries().size());
}

// An empty clipboard makes paste fail with a message. A name of only spaces is refused with the
// translated empty-name message, and "Reports" is created.
TEST_F(ExplorerTest, PasteAndNewFolderThroughTheActionDoor) {
    using vesk_actions::Invocation;
    using vesk_actions::OperationClass;
    auto w = make(p("B"));
    Invocation paste;
    paste.operation_class = OperationClass::Effect;
    paste.action = "files.paste";
    paste.resource_id = file_explorer::command::folder_resource_id(w->location());
    EXPECT_EQ(w->invoke_resource_operation_v2(paste).failure, "The clipboard is empty");

    Invocation folder;
    folder.operation_class = OperationClass::Effect;
    folder.action = "files.new-folder";
    folder.resource_id = paste.resource_id;
    folder.text_args["value"] = "   ";
    EXPECT_EQ(w->invoke_resource_operation_v2(folder).failure, file_explorer::i18n::tr("files-folder-name-empty"));
    folder.text_args["value"] = "Reports";
    EXPECT_EQ(w->invoke_resource_operation_v2(folder).kind, vesk_actions::InvokeOutcome::Kind::Success);
    EXPECT_TRUE(fs::is_directory(root_ / "B" / "Reports"));
    // B was empty, so the single entry shows the listing was read again after the folder was made.
    EXPECT_EQ(w->entries().size(), 1u);
}

// Each case gets a new widget after the zoom file and any New Folder in A are removed. Otherwise a
// saved zoom step or a folder from an earlier case would change the result.
TEST_F(ExplorerTest, ShortcutTable) {
    using vesk_ui::mods::control;
    using vesk_ui::mods::shift;
    using vesk_ui::mods::super;
    struct Case {
        const char* key;
        const char* text;
        std::uint32_t mods;
        std::function<bool(FileExplorerWidget&)> effect;
        const char* what;
    };
    // Counts everything in A, files and folders alike. The count taken before the table is the
    // five files, so each new-folder shortcut must add exactly one entry.
    const auto folder_count = [this] {
        return std::distance(fs::directory_iterator(root_ / "A"), fs::directory_iterator{});
    };
    const auto files_only = folder_count();
    const Case cases[] = {
        {"", "a", control, [](auto& w) { return w.selection().size() == 5; }, "Ctrl+A selects all"},
        {"", "h", control, [](auto& w) { return w.show_hidden(); }, "Ctrl+H shows hidden files"},
        {"", "=", control, [](auto& w) { return w.zoom_step() == 1; }, "Ctrl+= zooms in"},
        {"", "-", control, [](auto& w) { return w.zoom_step() == -1; }, "Ctrl+- zooms out"},
        {"", "+", control, [](auto& w) { return w.zoom_step() == 1; }, "Ctrl++ zooms in"},
        {"", "_", control, [](auto& w) { return w.zoom_step() == -1; }, "Ctrl+_ zooms out"},
        // "+" and "=" need Shift on some layouts and not on others.
        {"", "=", control | shift, [](auto& w) { return w.zoom_step() == 1; }, "Ctrl+Shift+= zooms in"},
        {"", "+", control | shift, [](auto& w) { return w.zoom_step() == 1; }, "Ctrl+Shift++ zooms in"},
        {"", "-", control | shift, [](auto& w) { return w.zoom_step() == -1; }, "Ctrl+Shift+- zooms out"},
        {"", "_", super | shift, [](auto& w) { return w.zoom_step() == -1; }, "Super+Shift+_ zooms out"},
        {"", "=", 0, [](auto& w) { return w.zoom_step() == 0; }, "= alone does not zoom"},
        {"", "N", control | shift, [&](auto&) { return folder_count() == files_only + 1; }, "Ctrl+Shift+N"},
        {"", "n", super | shift, [&](auto&) { return folder_count() == files_only + 1; }, "Super+Shift+N"},
        {"", "n", control, [&](auto&) { return folder_count() == files_only; }, "Ctrl+N does nothing"},
        {"Backspace", "", 0, [this](auto& w) { return w.location() == root_.string(); }, "Backspace goes up"},
        {"F2", "", 0, [](auto& w) { return !w.rename_target(); }, "F2 needs one selected item"},
    };
    for (const auto& c : cases) {
        fs::remove_all(root_ / "A" / "New Folder");
        fs::remove(root_ / "config" / "zoom");
        auto w = make(p("A"));
        vesk_ui::EventContext ctx;
        w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{c.key, c.text, c.mods}}, ctx);
        EXPECT_TRUE(c.effect(*w)) << "case: " << c.what;
    }

    // Primary + 0 goes back to step 0, with or without Shift.
    for (std::uint32_t mods : {control, control | shift, super | shift}) {
        fs::remove(root_ / "config" / "zoom");
        auto w = make(p("A"));
        w->execute(command::ZoomIn{});
        w->execute(command::ZoomIn{});
        vesk_ui::EventContext ctx;
        w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{"", "0", mods}}, ctx);
        EXPECT_EQ(w->zoom_step(), 0) << "modifiers " << mods;
    }

    // During an inline rename, Delete edits the name and trashes nothing.
    auto w = make(p("A"));
    w->selection().select_only(0);
    w->start_rename();
    vesk_ui::EventContext ctx;
    w->handle_event(vesk_ui::Event{vesk_ui::KeyEvent{"Delete", "", 0}}, ctx);
    EXPECT_TRUE(w->rename_target());
    EXPECT_TRUE(fs::exists(root_ / "A" / "a.txt"));
}
