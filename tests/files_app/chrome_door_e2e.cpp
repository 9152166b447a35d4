// The window's chrome end to end through the automation door: a path typed
// with completion, the places and toolbar in the accessibility tree, a file
// dragged onto a place, menus and zoom from the keyboard, the cursor across
// a refresh. The root widget is served in-process by the toolkit's
// window-less host; a client thread speaks the door's protocol.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "files_app/explorer_widget.h"
#include "support.h"
#include "vesk_ui/automation.h"

namespace {

using json = nlohmann::json;
using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;
using vesk_ui::test::DoorClient;
namespace fs = std::filesystem;

// Sends one request and checks that the reply has "ok" set to true, printing both sides if not.
// EXPECT lets the test go on after a failed call. The caller gets the reply's "result", or a null
// json when the reply is not an object or has no result.
json ok(DoorClient& c, const json& request) {
    json reply = c.call(request);
    EXPECT_EQ(reply.value("ok", false), true) << request.dump() << " -> " << reply.dump();
    return reply.is_object() && reply.contains("result") ? reply["result"] : json();
}

// Sends a named key. `mods` is a modifier bitmask; elsewhere in these tests 0x20 is Control and
// 0x4 is Shift.
void press(DoorClient& c, const std::string& key, int mods = 0) {
    ok(c, {{"op", "key"}, {"key", key}, {"mods", mods}});
}

// Sends each character as its own "key" request carrying text, so the widget sees one keystroke at
// a time, as it would from a person typing.
void type(DoorClient& c, const std::string& text) {
    for (char ch : text) ok(c, {{"op", "key"}, {"text", std::string(1, ch)}});
}

// Blocks until the door reports the widget idle, allowing up to ten seconds. The tests call it
// after typing or reloading so that sliced work has finished before the tree is read.
void idle(DoorClient& c) { ok(c, {{"op", "wait_idle"}, {"timeout_ms", 10000}}); }

// The first node, depth first, that `match` accepts.
const json* find_node(const json& node, const std::function<bool(const json&)>& match) {
    // Pre-order: a node is tested before its children, so a matching ancestor is returned ahead of
    // any matching descendant.
    if (match(node)) return &node;
    if (node.contains("children"))
        for (const json& child : node["children"])
            if (const json* found = find_node(child, match)) return found;
    return nullptr;
}

// Counts the node itself and every descendant whose "label" equals `label`. A node without a label
// counts as the empty label.
std::size_t count_labelled(const json& node, const std::string& label) {
    std::size_t n = node.value("label", "") == label ? 1 : 0;
    if (node.contains("children"))
        for (const json& child : node["children"]) n += count_labelled(child, label);
    return n;
}

// Returns the first node with this label in depth-first order, or nullptr.
const json* by_label(const json& tree, const std::string& label) {
    return find_node(tree, [&](const json& n) { return n.value("label", "") == label; });
}

// The labels of the open menus' items, menu by menu, in tree order.
std::vector<std::vector<std::string>> open_menus(const json& node) {
    std::vector<std::vector<std::string>> out;
    // A node with the "menu" role adds one vector holding the labels of its direct children. Each
    // child is expected to carry a string label.
    if (node.value("role", "") == "menu") {
        std::vector<std::string> items;
        for (const json& item : node["children"]) items.push_back(item["label"]);
        out.push_back(std::move(items));
    }
    // The search goes on below a menu too, so a menu nested in another is listed after its parent.
    if (node.contains("children"))
        for (const json& child : node["children"])
            for (auto& menu : open_menus(child)) out.push_back(std::move(menu));
    return out;
}

bool holds(const std::vector<std::string>& items, const std::string& label) {
    return std::find(items.begin(), items.end(), label) != items.end();
}

// A rect is read as [left, top, right, bottom]; for example, [100, 40, 300, 60] gives a centre of
// (200, 50).
float centre_x(const json& node) { return (node["rect"][0].get<float>() + node["rect"][2].get<float>()) / 2; }
float centre_y(const json& node) { return (node["rect"][1].get<float>() + node["rect"][3].get<float>()) / 2; }

class ChromeDoor : public ::testing::Test {
protected:
    // Fixes the process locale before the widget is built, so text and ordering do not follow the
    // caller's environment.
    void SetUp() override {
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        // The process id in the folder name keeps test processes running at the same time apart.
        // remove_all clears anything left by an earlier run.
        root_ = fs::temp_directory_path() / ("chrome-door-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        home_ = (root_ / "home").string();
        // Home ends up holding Documents, Downloads, config and notes.txt. Documents/Reports holds
        // only 2026, which is the single entry counted after the typed-path test.
        for (const char* d : {"Documents/Reports/2026", "Documents/Receipts", "Downloads", "config"})
            fs::create_directories(fs::path(home_) / d);
        std::ofstream(fs::path(home_) / "notes.txt") << "notes";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Serves a root widget opened at the home folder while `body` runs as a
    // client; the client's final "quit" ends the loop.
    void with_door(const std::function<void(DoorClient&)>& body) {
        // Places come from the user-dirs text, with $HOME expanded against `home_`. That gives the
        // Documents and Downloads places. The workspace roots are set to an empty list.
        ExplorerConfig config;
        config.home = home_;
        config.config_dir = home_ + "/config/vesk-files";
        config.user_dirs = vesk_ui::sysdirs::UserDirs::from_text(
            "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home_);
        config.fixed_workspace_roots = std::vector<std::string>{};
        const std::string socket = vesk_ui::test::unique_socket_path();
        // The host takes ownership of the widget and serves it at 1200 by 720 on a socket path
        // that is not shared with other runs.
        auto host = vesk_ui::AutomationHost::create(std::make_unique<FileExplorerWidget>(std::move(config), home_),
                                                    {1200, 720}, socket);
        // If the host cannot be created, the ASSERT returns from with_door and `body` is never
        // run.
        ASSERT_TRUE(host) << host.error();
        // The client runs on its own thread because run() below blocks this one and serves every
        // request. The thread captures by reference, which holds only because join() waits until
        // run() has returned.
        std::thread client([&] {
            DoorClient c(socket);
            EXPECT_TRUE(c.connected());
            body(c);
            EXPECT_EQ(c.request(R"({"op":"quit"})").value("ok", false), true);
        });
        // If the client never sends quit, for example because it is stuck, the watchdog stops the
        // host after 60 seconds. The failure is then recorded instead of hanging the suite.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "door did not quit";
            (*host)->stop();
        });
        watchdog.start(60000);
        (*host)->run();
        client.join();
    }

    fs::path root_;
    std::string home_;
};

TEST_F(ChromeDoor, ATypedPathWithCompletionOpensOnEnter) {
    with_door([&](DoorClient& c) {
        // The widget opens in the configured home folder.
        EXPECT_EQ(ok(c, {{"op", "snapshot"}})["directory"], home_);
        ok(c, {{"op", "key"}, {"text", "l"}, {"mods", 32}});  // Control + L
        json tree = ok(c, {{"op", "accessibility"}});
        const json* field = find_node(tree, [](const json& n) { return n.value("id", "") == "files.path_input"; });
        ASSERT_NE(field, nullptr);
        // The path field shows the home folder as "~".
        EXPECT_EQ((*field)["value"], "~");

        type(c, "~/Do");
        idle(c);  // completion runs in slices between frames
        tree = ok(c, {{"op", "accessibility"}});
        field = find_node(tree, [](const json& n) { return n.value("id", "") == "files.path_input"; });
        ASSERT_NE(field, nullptr);
        // The suggestion list is the field's only child. Only Documents and Downloads start with
        // "Do", so config and notes.txt are excluded.
        ASSERT_EQ((*field)["children"].size(), 1u);
        const json& list = (*field)["children"][0];
        ASSERT_EQ(list["children"].size(), 2u);
        EXPECT_EQ(list["children"][0]["label"], "Documents");
        EXPECT_EQ(list["children"][1]["label"], "Downloads");

        press(c, "Tab");  // takes the first: ~/Documents/
        // Lowercase "rep" matches Reports and not Receipts, so exactly one suggestion is left.
        type(c, "rep");   // any case
        idle(c);
        press(c, "ArrowDown");
        press(c, "Enter");  // takes the highlighted suggestion
        tree = ok(c, {{"op", "accessibility"}});
        field = find_node(tree, [](const json& n) { return n.value("id", "") == "files.path_input"; });
        ASSERT_NE(field, nullptr);
        // Taking a folder suggestion leaves a trailing slash and keeps the field open. That is why
        // a second Enter is needed to submit.
        EXPECT_EQ((*field)["value"], "~/Documents/Reports/");
        press(c, "Enter");  // submits

        json snap = ok(c, {{"op", "snapshot"}});
        EXPECT_EQ(snap["directory"], home_ + "/Documents/Reports");
        // Reports holds only the 2026 folder.
        EXPECT_EQ(snap["entry_count"], 1);
        tree = ok(c, {{"op", "accessibility"}});
        // After navigation the path field has left the tree.
        EXPECT_EQ(find_node(tree, [](const json& n) { return n.value("id", "") == "files.path_input"; }), nullptr);
        const json* crumbs = by_label(tree, "Breadcrumbs");
        ASSERT_NE(crumbs, nullptr);
        // The three crumbs are home, Documents and Reports. The first is labelled with the full
        // home path, not "~".
        ASSERT_EQ((*crumbs)["children"].size(), 3u);
        EXPECT_EQ((*crumbs)["children"][0]["label"], "Open " + home_);
    });
}

TEST_F(ChromeDoor, PlacesAndToolbarReachTheTreeAndTakeDrops) {
    with_door([&](DoorClient& c) {
        json tree = ok(c, {{"op", "accessibility"}});
        // Each part is described once.
        for (const char* label : {"Places", "Breadcrumbs", "Files", "Back", "notes.txt"})
            EXPECT_EQ(count_labelled(tree, label), 1u) << label;
        const json* places = by_label(tree, "Places");
        ASSERT_NE(places, nullptr);
        std::vector<std::string> labels;
        for (const json& p : (*places)["children"]) labels.push_back(p["label"]);
        // The user-dirs places come between Home and the fixed Root and Trash entries.
        EXPECT_EQ(labels, (std::vector<std::string>{"Home", "Documents", "Downloads", "Root", "Trash"}));
        EXPECT_EQ((*places)["children"][0]["description"], "Favourite, " + home_);
        const json* toolbar = find_node(tree, [](const json& n) { return n.value("role", "") == "toolbar"; });
        ASSERT_NE(toolbar, nullptr);
        EXPECT_NE(by_label(*toolbar, "Back"), nullptr);
        EXPECT_NE(by_label(*toolbar, "View options"), nullptr);

        // Drag notes.txt from the list onto the Downloads place.
        const json* notes = by_label(tree, "notes.txt");
        const json* place = by_label(*places, "Downloads");
        ASSERT_NE(notes, nullptr);
        ASSERT_NE(place, nullptr);
        const json downloads = *place;  // the tree is read again below
        const float x = centre_x(*notes), y = centre_y(*notes);
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
        ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", x}, {"y", y}, {"button", "primary"}});
        // The pointer leaves the press point before heading for the place, so the drag starts
        // before the drop target is reached.
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", x - 40}, {"y", y + 20}});
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", centre_x(downloads)}, {"y", centre_y(downloads)}});
        ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", centre_x(downloads)}, {"y", centre_y(downloads)},
               {"button", "primary"}});
        // The drop moved the file; it did not copy it.
        EXPECT_TRUE(fs::exists(fs::path(home_) / "Downloads" / "notes.txt"));
        EXPECT_FALSE(fs::exists(fs::path(home_) / "notes.txt"));
        tree = ok(c, {{"op", "accessibility"}});
        EXPECT_EQ(by_label(tree, "notes.txt"), nullptr);  // the folder was read again

        // The place's action opens it.
        ok(c, {{"op", "invoke"}, {"action", "files.open"}, {"class", 2},
               {"payload", home_ + "/Downloads"}, {"resource", downloads["id"]}});
        EXPECT_EQ(ok(c, {{"op", "snapshot"}})["directory"], home_ + "/Downloads");
    });
}

// The keyboard reaches every menu: the Menu key on a favourite opens its
// menu at once and leaves nothing for the next right click, and the New File
// submenu joins its menu in the tree instead of replacing it.
TEST_F(ChromeDoor, MenusFromTheKeyboardAndTheirTree) {
    // The template folder holds one file. The variable is set before the door starts, so the
    // widget built inside with_door sees it.
    const fs::path templates = root_ / "Templates";
    fs::create_directories(templates);
    std::ofstream(templates / "Memo.txt") << "memo";
    ::setenv("XDG_TEMPLATES_DIR", templates.c_str(), 1);
    with_door([&](DoorClient& c) {
        // Tab puts focus on the sidebar with its cursor on Home. ArrowDown then moves to
        // Documents, which is a favourite.
        press(c, "Tab");  // the sidebar, its cursor on Home
        press(c, "ArrowDown");
        press(c, "ContextMenu");
        auto menus = open_menus(ok(c, {{"op", "accessibility"}}));
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0], (std::vector<std::string>{"Open", "Remove from Favourites"}));
        press(c, "Escape");
        // Escape closes the keyboard-opened menu completely.
        EXPECT_TRUE(open_menus(ok(c, {{"op", "accessibility"}})).empty());

        // Elsewhere and later, a right click is the item menu.
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", 700}, {"y", 600}});
        ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", 700}, {"y", 600}, {"button", "secondary"}});
        ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", 700}, {"y", 600}, {"button", "secondary"}});
        json tree = ok(c, {{"op", "accessibility"}});
        menus = open_menus(tree);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_TRUE(holds(menus[0], "New Folder"));
        EXPECT_FALSE(holds(menus[0], "Remove from Favourites"));

        // New File opens the templates beside the menu; both are in the tree.
        const json* new_file = by_label(tree, "New File");
        ASSERT_NE(new_file, nullptr);
        const float x = centre_x(*new_file), y = centre_y(*new_file);
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
        ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", x}, {"y", y}, {"button", "primary"}});
        ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", x}, {"y", y}, {"button", "primary"}});
        menus = open_menus(ok(c, {{"op", "accessibility"}}));
        // The parent menu and the submenu are both listed, parent first. The submenu's single item
        // comes from the one template file.
        ASSERT_EQ(menus.size(), 2u);
        EXPECT_TRUE(holds(menus[0], "New Folder"));
        EXPECT_EQ(menus[1].size(), 1u);
        // Each Escape closes one level, innermost first.
        press(c, "Escape");  // the submenu
        press(c, "Escape");  // the menu
        EXPECT_TRUE(open_menus(ok(c, {{"op", "accessibility"}})).empty());
    });
    ::unsetenv("XDG_TEMPLATES_DIR");
}

// The zoom keys as layouts type them: with or without Shift.
TEST_F(ChromeDoor, ZoomKeysWithOrWithoutShift) {
    // These are the same bit values the other tests pass as raw numbers, 32 for Control and 0x4
    // for Shift.
    constexpr int control = 0x20, shift = 0x4;
    with_door([&](DoorClient& c) {
        // Zoom is measured as the height of the notes.txt row, or 0 if that row is not in the
        // tree.
        auto row_height = [&] {
            const json tree = ok(c, {{"op", "accessibility"}});
            const json* row = by_label(tree, "notes.txt");
            return row ? (*row)["rect"][3].get<float>() - (*row)["rect"][1].get<float>() : 0.0f;
        };
        const float plain = row_height();
        ASSERT_GT(plain, 0);
        struct Case {
            const char* text;
            int mods;
            int direction;  // taller, same, smaller than at step 0
        };
        // The "=" and "+" cases zoom in and the "-" and "_" cases zoom out. A plain "=" must leave
        // the size unchanged.
        const Case cases[] = {
            {"=", control, 1},          {"=", control | shift, 1}, {"+", control | shift, 1},
            {"-", control, -1},         {"-", control | shift, -1}, {"_", control | shift, -1},
            {"=", 0, 0},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.text) + " with modifiers " + std::to_string(k.mods));
            ok(c, {{"op", "key"}, {"text", k.text}, {"mods", k.mods}});
            const float h = row_height();
            // The height is mapped to a sign against the starting size; for example, 24 against 20
            // gives 1 and 18 against 20 gives -1.
            EXPECT_EQ(h > plain ? 1 : h < plain ? -1 : 0, k.direction) << h << " against " << plain;
            // Ctrl+0 resets the zoom, sent with Shift after a zoom-in case. Each case must come
            // back to exactly the starting height, so the cases do not add up.
            ok(c, {{"op", "key"}, {"text", "0"}, {"mods", k.direction > 0 ? control | shift : control}});
            EXPECT_EQ(row_height(), plain);
        }
    });
}

// When the cursor's item is renamed outside, the periodic refresh leaves no
// cursor rather than moving it to another item; the rest stays selected.
TEST_F(ChromeDoor, ARefreshDropsACursorWhoseItemIsGone) {
    // Both files exist before the door starts, so they are in the first listing.
    for (const char* f : {"a.txt", "b.txt"}) std::ofstream(fs::path(home_) / f) << f;
    with_door([&](DoorClient& c) {
        auto click = [&](const std::string& name, int mods) {
            const json tree = ok(c, {{"op", "accessibility"}});
            const json* row = by_label(tree, name);
            ASSERT_NE(row, nullptr) << name;
            const float x = centre_x(*row), y = centre_y(*row);
            ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
            ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", x}, {"y", y}, {"button", "primary"}, {"mods", mods}});
            ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", x}, {"y", y}, {"button", "primary"}, {"mods", mods}});
        };
        auto cursor = [&] {
            const json tree = ok(c, {{"op", "accessibility"}});
            const json* list = by_label(tree, "Files");
            // The "Files" list's value is the name of the cursor's item. "(no list)" tells a
            // missing list apart from an empty cursor.
            return list ? (*list)["value"].get<std::string>() : std::string("(no list)");
        };
        // A plain click on a.txt, then a Control-click (0x20) on b.txt, selects both files and
        // leaves the cursor on b.txt.
        click("a.txt", 0);
        click("b.txt", 0x20);
        EXPECT_EQ(cursor(), "b.txt");

        // The file is renamed behind the widget's back, so only the periodic refresh can notice
        // it.
        fs::rename(fs::path(home_) / "b.txt", fs::path(home_) / "z.txt");
        bool seen = false;
        // Polls up to 50 times, waiting for idle and then 100 ms each round, until z.txt appears
        // in the tree.
        for (int i = 0; i < 50 && !seen; ++i) {
            idle(c);
            seen = by_label(ok(c, {{"op", "accessibility"}}), "z.txt") != nullptr;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(seen);
        EXPECT_EQ(cursor(), "");
        // The item still present keeps its selection.
        EXPECT_EQ(ok(c, {{"op", "snapshot"}})["selected_names"], json::array({"a.txt"}));
    });
}

}  // namespace

// Through the door: the title follows the shown folder, a favourite folder's
// menu offers its removal, and the sort menu checks the key and direction.
TEST_F(ChromeDoor, TitleFavouriteEntriesAndSortChecks) {
    with_door([&](DoorClient& c) {
        // The title is the last part of the shown folder's path, here "home", followed by an em
        // dash and "Files".
        EXPECT_EQ(ok(c, {{"op", "title"}}), "home \u2014 Files");

        // Right-clicks the row whose id is "file_row:" plus `name`, reads the first open menu's
        // labels and closes it with Escape. EXPECT is used instead of ASSERT because gtest's
        // ASSERT can only appear in a function returning void. A missing row or an empty menu
        // gives an empty vector.
        auto menu_for = [&](const std::string& name) {
            const json tree = ok(c, {{"op", "accessibility"}});
            const json* row = find_node(tree, [&](const json& n) { return n.value("id", "") == "file_row:" + name; });
            EXPECT_NE(row, nullptr) << name;
            if (!row) return std::vector<std::string>{};
            const float x = centre_x(*row), y = centre_y(*row);
            ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
            ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", x}, {"y", y}, {"button", "secondary"}});
            ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", x}, {"y", y}, {"button", "secondary"}});
            auto menus = open_menus(ok(c, {{"op", "accessibility"}}));
            press(c, "Escape");
            return menus.empty() ? std::vector<std::string>{} : menus.front();
        };
        const auto documents = menu_for("Documents");  // a favourite by default
        EXPECT_TRUE(holds(documents, "Remove from Favourites"));
        EXPECT_FALSE(holds(documents, "Add to Favourites"));
        fs::create_directories(fs::path(home_) / "Projects");
        // F5 reloads the folder so that the newly made Projects folder is listed.
        ok(c, {{"op", "key"}, {"key", "F5"}});
        idle(c);
        const auto projects = menu_for("Projects");
        EXPECT_TRUE(holds(projects, "Add to Favourites"));
        EXPECT_FALSE(holds(projects, "Remove from Favourites"));

        // In the grid the Sort by button opens the sort menu; the current key
        // and direction carry the check mark.
        auto folder_command = [&](const char* what) {
            std::string folder;
            for (const json& r : ok(c, {{"op", "resources"}}))
                if (r.value("id", "").starts_with("files.folder:")) folder = r["id"];
            ok(c, {{"op", "invoke"}, {"action", "files.folder-command"}, {"class", 2}, {"payload", what},
                   {"resource", folder}});
        };
        folder_command("grid");
        folder_command("sort-modified");
        // Despite the name, this holds the whole accessibility tree.
        const json toolbar = ok(c, {{"op", "accessibility"}});
        const json* sort = by_label(toolbar, "Sort by");
        ASSERT_NE(sort, nullptr);
        const float x = centre_x(*sort), y = centre_y(*sort);
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
        ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", x}, {"y", y}, {"button", "primary"}});
        ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", x}, {"y", y}, {"button", "primary"}});
        const json tree = ok(c, {{"op", "accessibility"}});
        std::vector<std::string> checked;
        // The predicate always returns false, so find_node visits every node. Along the way it
        // gathers the labels of checked menu items in depth-first order.
        find_node(tree, [&](const json& n) {
            if (n.value("role", "") == "menu_item" && (n.value("flags", 0u) & vesk_ui::access_flags::checked))
                checked.push_back(n.value("label", ""));
            return false;
        });
        // One check marks the sort key and another marks the direction, in menu order.
        EXPECT_EQ(checked, (std::vector<std::string>{"Modified", "Ascending"}));
        press(c, "Escape");

        // Opening a folder names it in the title.
        folder_command("list");
        const json listing = ok(c, {{"op", "accessibility"}});
        const json* docs = find_node(listing, [](const json& n) { return n.value("id", "") == "file_row:Documents"; });
        ASSERT_NE(docs, nullptr);
        ok(c, {{"op", "pointer"}, {"kind", "move"}, {"x", centre_x(*docs)}, {"y", centre_y(*docs)}});
        ok(c, {{"op", "pointer"}, {"kind", "down"}, {"x", centre_x(*docs)}, {"y", centre_y(*docs)}});
        ok(c, {{"op", "pointer"}, {"kind", "up"}, {"x", centre_x(*docs)}, {"y", centre_y(*docs)}});
        // The click puts the cursor on Documents, and Enter opens it.
        press(c, "Enter");
        idle(c);
        EXPECT_EQ(ok(c, {{"op", "title"}}), "Documents \u2014 Files");
    });
}
