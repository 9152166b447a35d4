/*
 * Checks the menu builders as plain functions of a MenuContext over a fixed listing of four
 * entries, turning each entry back into its message id so that the expected tables hold in any
 * locale. The item, view-options, sort, place and template menus are covered this way. The second
 * half drives menus through the widget on the overlay fixture's workspace: anchored placement
 * against the window edges, view-options content by window width, menus opened by pointer and by
 * keyboard with their origins, the templates submenu beside its row, and the sidebar's place menu.
 */
#include "files_app/menus.h"

#include "fileops/templates.h"
#include "overlay_fixture.h"
#include "vesk_ui/widgets/context_menu.h"

namespace command = file_explorer::command;

namespace overlay_test {
namespace {

using file_explorer::command::Command;
using file_explorer::files_app::MenuCheck;
using file_explorer::files_app::MenuContext;
using file_explorer::files_app::MenuEntry;
namespace files_app = file_explorer::files_app;
namespace model = file_explorer::model;

// Entries as message ids ("-" for a separator, a leading "✓ " for checked,
// "( )" around a disabled entry), so the tables read in any locale.
std::vector<std::string> ids(const std::vector<MenuEntry>& entries, const std::vector<std::string>& known) {
    // Labels that match no known id stay as their raw text. When several ids translate to the same
    // label, the last one in known wins.
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) {
        if (e.is_separator()) {
            out.push_back("-");
            continue;
        }
        std::string id = e.label;
        for (const auto& k : known)
            if (file_explorer::i18n::tr(k) == e.label) id = k;
        if (e.check == MenuCheck::Checked) id = "✓ " + id;
        if (!e.command) id = "(" + id + ")";
        out.push_back(id);
    }
    return out;
}

// Every id the expected tables use; a label whose id is missing here would appear as translated
// text and fail the comparison.
const std::vector<std::string> kIds = {
    "files-menu-open", "files-menu-rename", "files-menu-cut", "files-menu-copy", "files-menu-send-nearby",
    "files-archive-extract-here",
    "files-archive-compress", "files-menu-properties", "files-menu-paste", "files-menu-new-folder",
    "files-menu-new-file", "files-menu-move-trash", "files-menu-add-favourite", "files-menu-remove-favourite",
    "files-menu-hide-hidden", "files-menu-show-hidden", "files-menu-sort-name", "files-menu-sort-size",
    "files-menu-sort-type", "files-menu-sort-date", "files-menu-open-terminal", "files-archive-extract",
    "files-menu-restore", "files-menu-delete-permanently", "files-menu-empty-trash", "files-forward",
    "files-view-list", "files-view-grid", "files-sort-by", "files-undo-move-trash", "files-shortcuts-title",
    "files-sort-name", "files-sort-size", "files-sort-type", "files-sort-date", "files-sort-ascending",
    "files-sort-descending",
};

// Entries live under "/data" and are files unless dir is set.
model::FileEntry file(const char* name, bool dir = false) {
    model::FileEntry e;
    e.name = name;
    e.path = std::string("/data/") + name;
    e.is_dir = dir;
    return e;
}

// Indices used below: 0 is the folder Photos, 1 the archive a.zip, 2 and 3 plain files.
const std::vector<model::FileEntry> kEntries = {file("Photos", true), file("a.zip"), file("notes.txt"),
                                                file("report.pdf")};

// The context points at the static kEntries, so the pointer stays valid for as long as the menu is
// built and read.
MenuContext context(std::vector<std::size_t> selected, std::optional<std::size_t> primary) {
    MenuContext c;
    c.entries = &kEntries;
    c.selected = std::move(selected);
    c.primary = primary;
    c.location = "/data";
    return c;
}

// The closing run shared by item menus outside the Trash and outside archives.
const std::vector<std::string> kFolderTail = {
    "-", "files-menu-show-hidden", "-", "files-menu-sort-name", "files-menu-sort-size", "files-menu-sort-type",
    "files-menu-sort-date", "-", "files-menu-open-terminal"};

std::vector<std::string> with_tail(std::vector<std::string> head) {
    head.insert(head.end(), kFolderTail.begin(), kFolderTail.end());
    return head;
}

TEST(ItemMenu, EntriesFollowLocationAndSelection) {
    struct Case {
        const char* name;
        MenuContext context;
        std::vector<std::string> expected;
    };
    // The clipboard adds Paste, templates add New File, and shown hidden files swap the toggle's
    // wording to Hide.
    MenuContext filled = context({}, std::nullopt);
    filled.clipboard_filled = filled.has_templates = filled.show_hidden = true;
    MenuContext trash_empty = context({}, std::nullopt);
    trash_empty.in_trash = true;
    MenuContext trash_selected = context({2}, 2);
    trash_selected.in_trash = true;
    MenuContext archive = context({1, 2}, 2);
    archive.in_archive = true;
    MenuContext favourite_file = context({2}, 2);
    favourite_file.location_removable_favourite = true;
    MenuContext favourite_folder = context({0}, 0);
    favourite_folder.selected_favourite = favourite_folder.selected_removable_favourite = true;
    favourite_folder.location_removable_favourite = true;
    // The Home folder counts as a favourite but not a removable one, so its menu has no favourite
    // entry at all.
    MenuContext home_folder = context({0}, 0);
    home_folder.selected_favourite = true;

    // With two items selected and no primary, Open is listed but disabled. The archive among them
    // brings Extract Here, while Send Nearby and Properties drop out.
    const std::vector<Case> cases = {
        {"background", context({}, std::nullopt), with_tail({"-", "files-menu-new-folder"})},
        {"background with clipboard, templates, hidden shown", filled,
         {"files-menu-paste", "-", "files-menu-new-folder", "files-menu-new-file", "-", "files-menu-hide-hidden",
          "-", "files-menu-sort-name", "files-menu-sort-size", "files-menu-sort-type", "files-menu-sort-date", "-",
          "files-menu-open-terminal"}},
        {"one file", context({2}, 2),
         with_tail({"files-menu-open", "-", "files-menu-rename", "-", "files-menu-cut", "files-menu-copy",
                    "files-menu-send-nearby", "files-archive-compress", "files-menu-properties", "-", "files-menu-new-folder", "-",
                    "files-menu-move-trash"})},
        {"one folder", context({0}, 0),
         with_tail({"files-menu-open", "-", "files-menu-rename", "-", "files-menu-cut", "files-menu-copy",
                    "files-menu-send-nearby", "files-archive-compress", "files-menu-properties", "-", "files-menu-new-folder", "-",
                    "files-menu-move-trash", "-", "files-menu-add-favourite"})},
        {"one folder that is a favourite", favourite_folder,
         with_tail({"files-menu-open", "-", "files-menu-rename", "-", "files-menu-cut", "files-menu-copy",
                    "files-menu-send-nearby", "files-archive-compress", "files-menu-properties", "-", "files-menu-new-folder", "-",
                    "files-menu-move-trash", "-", "files-menu-remove-favourite"})},
        {"the Home folder", home_folder,
         with_tail({"files-menu-open", "-", "files-menu-rename", "-", "files-menu-cut", "files-menu-copy",
                    "files-menu-send-nearby", "files-archive-compress", "files-menu-properties", "-", "files-menu-new-folder", "-",
                    "files-menu-move-trash"})},
        {"two files with an archive, no primary", context({1, 2}, std::nullopt),
         with_tail({"(files-menu-open)", "-", "files-menu-rename", "-", "files-menu-cut", "files-menu-copy",
                    "files-archive-extract-here", "files-archive-compress", "-", "files-menu-new-folder", "-",
                    "files-menu-move-trash"})},
        {"file in a favourite folder", favourite_file,
         with_tail({"files-menu-open", "-", "files-menu-rename", "-", "files-menu-cut", "files-menu-copy",
                    "files-menu-send-nearby", "files-archive-compress", "files-menu-properties", "-", "files-menu-new-folder", "-",
                    "files-menu-move-trash", "-", "files-menu-remove-favourite"})},
        {"trash, nothing selected", trash_empty, {"-", "files-menu-empty-trash"}},
        {"trash, one selected", trash_selected,
         {"files-menu-open", "-", "files-menu-restore", "files-menu-delete-permanently", "-",
          "files-menu-empty-trash"}},
        {"archive, two selected", archive, {"files-menu-open", "-", "files-archive-extract"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(files_app::item_menu(c.context), kIds), c.expected);
    }
}

TEST(ItemMenu, EntriesCarryTheirCommands) {
    // Open carries the primary's index, and the folder's Add Favourite carries its full path.
    auto menu = files_app::item_menu(context({0}, 0));
    ASSERT_TRUE(menu[0].command);
    EXPECT_TRUE(menu[0].command->is<command::OpenItem>());
    EXPECT_EQ(menu[0].command->get<command::OpenItem>()->index, 0u);
    auto favourite = std::find_if(menu.begin(), menu.end(),
                                  [](const MenuEntry& e) { return e.command && e.command->is<command::AddFavourite>(); });
    ASSERT_NE(favourite, menu.end());
    EXPECT_EQ(favourite->command->get<command::AddFavourite>()->path, "/data/Photos");

    // A favourite folder's entry removes that folder, not the one shown.
    MenuContext known = context({0}, 0);
    known.selected_favourite = known.selected_removable_favourite = known.location_removable_favourite = true;
    const auto removal = files_app::item_menu(known);
    auto remove = std::find_if(removal.begin(), removal.end(), [](const MenuEntry& e) {
        return e.command && e.command->is<command::RemoveFavourite>();
    });
    ASSERT_NE(remove, removal.end());
    EXPECT_EQ(remove->command->get<command::RemoveFavourite>()->path, "/data/Photos");

    // The sort entries name Name, Size, Type, Modified in that order.
    std::vector<int> keys;
    // The sort keys are compared as the enum's integer values, so reordering that enum changes
    // this expectation.
    for (const auto& e : menu)
        if (e.command && e.command->is<command::SetSortKey>()) keys.push_back(int(e.command->get<command::SetSortKey>()->key));
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 3, 2}));

    // Delete Permanently inside the Trash runs Move to Trash, which asks first.
    MenuContext trash = context({2}, 2);
    trash.in_trash = true;
    // Index 3 follows the Trash table: Open, separator, Restore, Delete Permanently.
    EXPECT_TRUE(files_app::item_menu(trash)[3].command->is<command::MoveToTrash>());
}

TEST(ViewOptionsMenu, CompactToolbarUndoAndTrash) {
    MenuContext plain = context({}, std::nullopt);
    MenuContext full = context({}, std::nullopt);
    // A compact toolbar brings Forward, the view modes and Sort By into the menu. Grid shows as
    // checked, templates add New File, and the trash undo appears.
    full.toolbar_compact = full.can_go_forward = full.has_templates = full.has_trash_undo = true;
    full.show_hidden = true;
    full.view_mode = model::ViewMode::Grid;
    // Nothing is created inside the Trash.
    MenuContext trash = context({}, std::nullopt);
    trash.in_trash = trash.has_templates = trash.has_trash_undo = true;
    MenuContext archive = context({}, std::nullopt);
    archive.in_archive = true;
    MenuContext archive_compact = archive;
    archive_compact.toolbar_compact = true;

    // Without a compact toolbar the plain folder gets neither the view modes nor Forward.
    EXPECT_EQ(ids(files_app::view_options_menu(plain), kIds),
              (std::vector<std::string>{"files-menu-new-folder", "-", "files-menu-show-hidden", "-",
                                        "files-menu-open-terminal", "-", "files-shortcuts-title"}));
    EXPECT_EQ(ids(files_app::view_options_menu(full), kIds),
              (std::vector<std::string>{"files-forward", "-", "files-view-list", "✓ files-view-grid", "-",
                                        "files-sort-by", "-", "files-menu-new-folder", "files-menu-new-file", "-",
                                        "files-undo-move-trash", "-", "✓ files-menu-show-hidden", "-",
                                        "files-menu-open-terminal", "-", "files-shortcuts-title"}));
    // Inside the Trash, New Folder and New File vanish while Undo and Empty Trash appear.
    EXPECT_EQ(ids(files_app::view_options_menu(trash), kIds),
              (std::vector<std::string>{"files-undo-move-trash", "-", "files-menu-show-hidden", "-",
                                        "files-menu-empty-trash", "-", "files-menu-open-terminal", "-",
                                        "files-shortcuts-title"}));
    // An archive offers only Extract, plus the view and sort choices when the toolbar is compact.
    EXPECT_EQ(ids(files_app::view_options_menu(archive), kIds), (std::vector<std::string>{"files-archive-extract"}));
    EXPECT_EQ(ids(files_app::view_options_menu(archive_compact), kIds),
              (std::vector<std::string>{"✓ files-view-list", "files-view-grid", "-", "files-sort-by", "-",
                                        "files-archive-extract"}));
    // Unchecked choices still show that they can be checked.
    EXPECT_EQ(files_app::view_options_menu(plain)[2].check, MenuCheck::Unchecked);
}

TEST(SortPlaceAndTemplateMenus, ChecksHomeAndTemplates) {
    // Modified maps to the Date entry, and the direction is a second checked group after the
    // separator.
    EXPECT_EQ(ids(files_app::sort_menu({model::SortKey::Modified, model::SortDirection::Descending}), kIds),
              (std::vector<std::string>{"files-sort-name", "files-sort-size", "files-sort-type", "✓ files-sort-date",
                                        "-", "files-sort-ascending", "✓ files-sort-descending"}));
    // With true the place menu has Open only; with false it adds the removal of that exact path.
    EXPECT_EQ(ids(files_app::place_menu("/home/u", true), kIds), (std::vector<std::string>{"files-menu-open"}));
    auto place = files_app::place_menu("/home/u/Music", false);
    EXPECT_EQ(ids(place, kIds), (std::vector<std::string>{"files-menu-open", "-", "files-menu-remove-favourite"}));
    EXPECT_TRUE(place[0].command->is<command::NavigateToPath>());
    EXPECT_EQ(place[2].command->get<command::RemoveFavourite>()->path, "/home/u/Music");

    // Each template is given as path, label and id; the label is shown as given, and the command
    // carries the path.
    auto templates = files_app::template_menu({{"/t/Letter.odt", "New Letter", "id1"}, {"/t/Memo.txt", "New Memo", "id2"}});
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[1].label, "New Memo");
    EXPECT_TRUE(templates[1].command->is<command::NewFromTemplate>());
    EXPECT_EQ(templates[1].command->get<command::NewFromTemplate>()->template_path, "/t/Memo.txt");
}

// --- through the widget ---------------------------------------------------

class MenuWidgetTest : public OverlayTest {};

// The menu's right edge sits at the anchor unless the anchor lies left of the menu's width; then
// the menu starts at x = 0 and its right edge is its width. Vertically it starts at below_y when
// there is room, ends at above_y in a 400-high window with the anchor at 300, and in a 200-high
// window, with room on neither side, starts at the top.
TEST_F(MenuWidgetTest, AnchoredMenusOpenBelowOrAboveTheirControl) {
    struct Case {
        const char* name;
        float window_height;
        float anchor_x, below_y, above_y;
        const char* expect;  // "below", "above" or "top"
    };
    const Case cases[] = {
        {"room below", 700, 900, 50, 14, "below"},
        {"short window opens upwards", 400, 900, 300, 264, "above"},
        {"no room either way stays in the window", 200, 900, 150, 114, "top"},
        {"anchor left of the menu's width", 700, 40, 50, 14, "below"},
    };
    auto& w = open(work());
    const auto entries = files_app::sort_menu({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout(1000, c.window_height);
        w.open_anchored_menu(entries, c.anchor_x, c.below_y, c.above_y);
        const auto* menu = w.open_main_menu();
        ASSERT_NE(menu, nullptr);
        const vesk_ui::Rect r = menu->menu_rect();
        EXPECT_FLOAT_EQ(r.right, std::max(c.anchor_x, r.width()));
        const std::string expect = c.expect;
        const float edge = expect == "below" ? r.top : expect == "above" ? r.bottom : r.top;
        const float wanted = expect == "below" ? c.below_y : expect == "above" ? c.above_y : 0;
        EXPECT_FLOAT_EQ(edge, wanted);
    }
}

TEST_F(MenuWidgetTest, ViewOptionsStartWithTheHiddenToolbarControlsInNarrowWindows) {
    // At 700 wide the view options begin with the view mode that the toolbar no longer shows. At
    // 800 they begin with New Folder and stay inside the window.
    auto& w = open(work(), 700, 600);
    w.execute(command::ShowViewMenu{});
    ASSERT_NE(w.open_main_menu(), nullptr);
    EXPECT_TRUE(w.main_menu_commands().front()->is<command::SetViewMode>());
    layout(800, 600);
    w.execute(command::ShowViewMenu{});
    EXPECT_TRUE(w.main_menu_commands().front()->is<command::NewFolder>());
    EXPECT_LE(w.open_main_menu()->menu_rect().right, 800);
}

TEST_F(MenuWidgetTest, SecondaryPressOpensTheItemMenuAndAPressRunsAnEntry) {
    for (const char* f : {"a.txt", "b.txt"}) write(work(f));
    auto& w = open(work());
    // The press lands below the two rows, so the selection stays empty and the menu opens at the
    // press point.
    const vesk_ui::Point at{500, 400};  // the background below the rows
    click(at, vesk_ui::Button::Secondary);
    const auto* menu = w.open_main_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(w.selection().empty());
    EXPECT_EQ(menu->menu_rect().origin(), at);

    // Show Hidden Files runs and closes the menu.
    std::size_t hidden = 0;
    // The last entry carrying ToggleHidden is the one pressed.
    for (std::size_t i = 0; i < w.main_menu_commands().size(); ++i)
        if (w.main_menu_commands()[i] && w.main_menu_commands()[i]->is<command::ToggleHidden>()) hidden = i;
    click(menu->row_rect(hidden).center());
    EXPECT_TRUE(w.show_hidden());
    EXPECT_FALSE(w.menu_open());

    // A press outside closes without running anything.
    click(at, vesk_ui::Button::Secondary);
    // A press outside the menu closes it, and Show Hidden keeps the state it had.
    click({5, 5});
    EXPECT_FALSE(w.menu_open());
    EXPECT_TRUE(w.show_hidden());

    // A right click on an unselected item selects it for its menu.
    const vesk_ui::Rect b = row("b.txt");
    // A secondary press on an unselected row makes that row the whole selection and opens the item
    // menu at the press point.
    click(b.center(), vesk_ui::Button::Secondary);
    EXPECT_EQ(w.selection().selected(), (std::vector<std::size_t>{*index_of("b.txt")}));
    ASSERT_TRUE(w.main_menu_commands().front());
    EXPECT_TRUE(w.main_menu_commands().front()->is<command::OpenItem>());
    EXPECT_EQ(w.open_main_menu()->menu_rect().origin(), b.center());
}

TEST_F(MenuWidgetTest, APressWithoutAMoveBeforeItOpensTheMenuWhereItIs) {
    for (const char* f : {"a.txt", "b.txt"}) write(work(f));
    auto& w = open(work());
    // No Move event comes before these presses, yet the menu still opens at the press point, on
    // the background and on a row alike.
    for (const vesk_ui::Point at : {vesk_ui::Point{500, 400}, row("b.txt").center()}) {
        send(pointer(vesk_ui::PointerKind::Down, at, vesk_ui::Button::Secondary));
        send(pointer(vesk_ui::PointerKind::Up, at, vesk_ui::Button::Secondary));
        ASSERT_NE(w.open_main_menu(), nullptr);
        EXPECT_EQ(w.open_main_menu()->menu_rect().origin(), at);
        w.close_menus();
    }
}

TEST_F(MenuWidgetTest, NewFileOpensTheTemplatesBesideTheMenu) {
    write(root_ / "Templates" / "Memo.txt");
    write(root_ / "Templates" / "Letter.odt");
    auto& w = open(work());
    const vesk_ui::Point at{300, 300};
    click(at, vesk_ui::Button::Secondary);
    const auto* menu = w.open_main_menu();
    ASSERT_NE(menu, nullptr);
    std::size_t new_file = 0;
    for (std::size_t i = 0; i < w.main_menu_commands().size(); ++i)
        if (w.main_menu_commands()[i] && w.main_menu_commands()[i]->is<command::ShowTemplateMenu>()) new_file = i;
    // New File is found by its ShowTemplateMenu command and cannot be the first entry.
    ASSERT_GT(new_file, 0u);
    const vesk_ui::Point row = menu->row_rect(new_file).center();
    click(row);
    const auto* sub = w.open_template_submenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(w.open_main_menu());
    // The submenu overlaps the menu's right edge by 6 units and starts 10 units above the centre
    // of the row that opened it. Letter.odt is listed before Memo.txt, with the label
    // template_label gives it.
    EXPECT_FLOAT_EQ(sub->menu_rect().left, menu->menu_rect().right - 6);
    EXPECT_FLOAT_EQ(sub->menu_rect().top, row.y - 10);
    ASSERT_EQ(sub->item_count(), 2u);
    EXPECT_EQ(sub->item(0).label, file_explorer::fileops::template_label((root_ / "Templates" / "Letter.odt").string()));

    // Both stay in the accessibility tree, the menu before its submenu.
    std::vector<const vesk_ui::AccessNode*> menus;
    const auto tree = w.accessibility();
    ASSERT_TRUE(tree);
    // The two menus are direct children of the root node: the main menu first, with its own items,
    // then the two template items.
    for (const auto& child : tree->children)
        if (child.role == vesk_ui::Role::Menu) menus.push_back(&child);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_TRUE(std::any_of(menus[0]->children.begin(), menus[0]->children.end(), [](const auto& item) {
        return item.label == file_explorer::i18n::tr("files-menu-new-folder");
    }));
    ASSERT_EQ(menus[1]->children.size(), 2u);
    EXPECT_EQ(menus[1]->children[0].label, sub->item(0).label);

    // Choosing a template creates the file and starts its rename.
    click(sub->row_rect(0).center());
    EXPECT_FALSE(w.menu_open());
    EXPECT_TRUE(fs::exists(work("Letter.odt")));
    ASSERT_TRUE(w.rename_target());
    EXPECT_EQ(w.entries()[*w.rename_target()].name, "Letter.odt");

    // Pressing outside the template list closes both menus.
    w.cancel_rename();
    layout(1000, 700);
    click(at, vesk_ui::Button::Secondary);
    click(w.open_main_menu()->row_rect(new_file).center());
    ASSERT_TRUE(w.open_template_submenu());
    click({5, 650});
    EXPECT_FALSE(w.menu_open());
}

TEST_F(MenuWidgetTest, KeyboardMenuOpensAtThePrimaryRowAndPassesShortcuts) {
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) write(work(f));
    auto& w = open(work());
    // Nothing selected: the folder's own menu.
    EXPECT_TRUE(send(key("ContextMenu")));
    ASSERT_TRUE(w.menu_open());
    EXPECT_TRUE(std::any_of(w.main_menu_commands().begin(), w.main_menu_commands().end(),
                            [](const auto& c) { return c && c->template is<command::NewFolder>(); }));
    w.close_menus();

    select({"b.txt"});
    layout(1000, 700);
    send(key("ContextMenu"));
    const auto* menu = w.open_main_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(w.main_menu_commands().front()->is<command::OpenItem>());
    const vesk_ui::Rect b = row("b.txt");
    // With a primary item the keyboard menu opens 24 units right of and below the row's top-left
    // corner.
    EXPECT_EQ(menu->menu_rect().origin(), (vesk_ui::Point{b.left + 24, b.top + 24}));

    // Arrow keys move within the menu; Primary + A passes to the window.
    send(key("ArrowDown"));
    EXPECT_EQ(menu->highlighted(), 0u);
    send(key("", "a", vesk_ui::mods::control));
    EXPECT_EQ(w.selection().size(), 3u);
    EXPECT_TRUE(w.menu_open());

    // Enter on Rename runs it and closes the menu.
    select({"b.txt"});
    send(key("ContextMenu"));
    // Two presses reach index 2, which is Rename, past Open and a separator.
    send(key("ArrowDown"));
    send(key("ArrowDown"));
    send(key("Enter"));
    EXPECT_FALSE(w.menu_open());
    EXPECT_EQ(w.rename_target(), index_of("b.txt"));
}

// Ctrl-clicking an item twice leaves the cursor on it, unselected: the
// selection has no primary, so the menu is not placed at that row but at the
// window's corner, and its Open is disabled.
TEST_F(MenuWidgetTest, KeyboardMenuWithoutAPrimaryOpensAtTheWindowCorner) {
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) write(work(f));
    auto& w = open(work());
    select({"a.txt"});
    w.selection().apply_click(*index_of("c.txt"), true, false);
    w.selection().apply_click(*index_of("c.txt"), true, false);
    layout(1000, 700);
    ASSERT_EQ(w.selection().primary(), index_of("c.txt"));
    ASSERT_EQ(w.selection().selected(), (std::vector<std::size_t>{*index_of("a.txt")}));

    send(key("ContextMenu"));
    const auto* menu = w.open_main_menu();
    ASSERT_NE(menu, nullptr);
    // With no primary the menu opens at (24, 72), and its first entry, Open, has no command.
    EXPECT_EQ(menu->menu_rect().origin(), (vesk_ui::Point{24, 72}));
    EXPECT_FALSE(w.main_menu_commands().front());
}

TEST_F(MenuWidgetTest, PlaceMenuOpensForTheFavouriteTheSidebarNamed) {
    auto& w = open(work());
    // The pointer is moved first, so the place menu opens where it rests.
    send(pointer(vesk_ui::PointerKind::Move, {120, 200}));
    // The favourite is named through the channel before the press, and the press opens that
    // favourite's place menu. Home gets Open alone.
    w.channel()->push(command::FavouriteContextMenu{root_.string()});
    send(pointer(vesk_ui::PointerKind::Down, {120, 200}, vesk_ui::Button::Secondary));
    ASSERT_EQ(w.main_menu_commands().size(), 1u);  // Home has only Open
    EXPECT_TRUE(w.main_menu_commands()[0]->is<command::NavigateToPath>());

    // Any other favourite adds a separator and its removal, with the menu still at the pointer.
    w.channel()->push(command::FavouriteContextMenu{work()});
    send(pointer(vesk_ui::PointerKind::Down, {120, 200}, vesk_ui::Button::Secondary));
    ASSERT_EQ(w.main_menu_commands().size(), 3u);
    EXPECT_TRUE(w.main_menu_commands()[2]->is<command::RemoveFavourite>());
    EXPECT_EQ(w.open_main_menu()->menu_rect().origin(), (vesk_ui::Point{120, 200}));
}

}  // namespace
}  // namespace overlay_test
