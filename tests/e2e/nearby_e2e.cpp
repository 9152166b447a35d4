// Nearby Send end to end: two real programs offscreen, each with its own
// HOME, nearby-transfer runtime and automation door, like two of one
// person's devices. The Laptop sends a file through the item menu and the
// device picker; the Desktop's window offers it, Enter leads to the
// destination menu, and Save to Inbox brings the same bytes over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <signal.h>

#include "program_harness.h"
#include "support/nearby_runtime.h"

namespace {

using nlohmann::json;
using files_test::NearbyRuntime;

// Tags for one person and that person's two devices, written into the shared identity projection
// and passed to each device's runtime.
constexpr std::uint8_t kAnn = 1, kLaptop = 11, kDesktop = 12;

// Reads the whole file as bytes. A missing file gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The people and announcements two devices of one test share.
struct World {
    // Creates the announcement folder both runtimes use and writes one person, Ann, owning both
    // devices. A failed write is reported without stopping the constructor.
    World() {
        std::filesystem::create_directories(announce);
        EXPECT_TRUE(files_test::write_minted_projection(
            projection, {{kAnn, "Ann", {{kLaptop, "Laptop", std::nullopt}, {kDesktop, "Desktop", std::nullopt}}}}));
    }
    // Declared before `announce` and `projection`, so it is constructed first and their
    // initializers can use its path.
    files_test::TempDir dir;
    std::string announce = dir.path() + "/announce";
    std::string projection = dir.path() + "/trusted-identities.json";
};

// Deterministic filler: the same size and seed always give the same bytes. Each byte is the low
// eight bits of one generator draw.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (auto& c : bytes) c = char(random());
    return bytes;
}

// The names in a folder, hidden ones too.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// One device: its runtime, and the program in a session of that HOME.
struct Device {
    // Starts the device's runtime and creates the Documents folder the window will show. The
    // window itself is opened later by open_window(), after meet() has seen both runtimes.
    Device(const World& world, std::uint8_t tag, files_test::NearbyOptions options = {})
        : runtime(tag, world.projection, world.announce, options) {
        auto started = runtime.start();
        EXPECT_TRUE(started) << (started ? "" : started.error());
        const std::string home = runtime.home();
        std::filesystem::create_directories(home + "/Documents");
        documents = home + "/Documents";
    }
    // Reads `locale` when called, so a locale set after construction still applies. LANGUAGE is
    // the locale up to its first dot, for example "de_DE.UTF-8" gives "de_DE" and "C.UTF-8" gives
    // "C". The runtime's inbox is passed as the workspace root.
    void open_window() {
        const std::string home = runtime.home();
        program = std::make_unique<e2e::AutomatedProgram>(
            std::vector<std::string>{documents},
            std::map<std::string, std::string>{{"HOME", home},
                                               {"VESK_UI_HOME", home},
                                               {"XDG_RUNTIME_DIR", home + "/run"},
                                               {"XDG_CONFIG_HOME", home + "/.config"},
                                               {"XDG_DATA_HOME", home + "/.local/share"},
                                               {"XDG_STATE_HOME", home + "/.local/state"},
                                               {"VESK_WORKSPACE_ROOTS", runtime.inbox()},
                                               {"LC_ALL", locale},
                                               {"LANG", locale},
                                               {"LANGUAGE", locale.substr(0, locale.find('.'))}});
        ASSERT_TRUE(program->connected());
    }
    json tree() { return program->request({{"op", "accessibility"}})["result"]; }
    // The status line is the value of the tree's root node.
    std::string status() { return tree().value("value", ""); }
    // Keeps the fetched tree in last_tree, and the returned pointer points into it. The pointer is
    // only valid until the next node() or wait_node() call on this device. Failure messages dump
    // last_tree to show what was seen.
    const json* node(const std::function<bool(const json&)>& match) {
        last_tree = tree();
        return e2e::find_node(last_tree, match);
    }
    // The first node that match accepts, waiting up to `seconds` for it.
    const json* wait_node(const std::function<bool(const json&)>& match, int seconds = 30) {
        const json* found = nullptr;
        for (int i = 0; i < seconds * 20 && !found; ++i) {
            found = node(match);
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return found;
    }
    // Presses at the centre of a [left, top, right, bottom] rect, with the primary or secondary
    // button.
    void click(const json& rect, const char* button = "primary") {
        const double x = (rect[0].get<double>() + rect[2].get<double>()) / 2;
        const double y = (rect[1].get<double>() + rect[3].get<double>()) / 2;
        for (const char* kind : {"move", "down", "up"})
            program->request({{"op", "pointer"}, {"kind", kind}, {"x", x}, {"y", y}, {"button", button}});
    }
    // Clicks the menu item labelled `label` once the open menu shows it.
    bool choose(const std::string& label) {
        const json* item =
            wait_node([&](const json& n) { return n.value("role", "") == "menu_item" && n.value("label", "") == label; }, 10);
        if (!item) return false;
        click((*item)["rect"]);
        return true;
    }
    // Polls the status line every 50 ms. Returns true at the first status containing `text`, or
    // false after `seconds` have passed.
    bool wait_status(const std::string& text, int seconds = 30) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (status().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Right-clicks the item `name`, Send to Nearby Device…, then `device`.
    bool send_through_picker(const std::string& name, const std::string& device) {
        const json* row = wait_node([&](const json& n) { return n.value("id", "") == "file_row:" + name; }, 10);
        if (!row) return false;
        click((*row)["rect"], "secondary");
        return choose("Send to Nearby Device…") && choose("Send to " + device);
    }
    // The open dialog whose text has `text`, waiting for it.
    const json* wait_dialog(const std::string& text) {
        return wait_node([&](const json& n) {
            return n.value("role", "") == "dialog" && n.dump().find(text) != std::string::npos;
        });
    }
    // Enter on the offer sheet, then Save to Inbox.
    bool save_to_inbox() {
        program->key("Enter");
        return choose("Save to Inbox");
    }
    // The door's operation `name` of the transfer resource labelled
    // `label`, with the resource's id under "resource"; null when it did not
    // appear within 30 s.
    json transfer_operation(const std::string& label, const std::string& name) {
        for (int i = 0; i < 600; ++i) {
            const json resources = program->request({{"op", "resources"}})["result"];
            for (const auto& r : resources)
                if (r.value("kind", "") == "files.nearby-transfer" && r.value("label", "") == label)
                    for (json op : r["operations"])
                        if (op.value("name", "") == name) {
                            op["resource"] = r["id"];
                            return op;
                        }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
    // Waits until this runtime has moved bytes of the transfer named `name`.
    bool under_way(const std::string& name) {
        return runtime.wait_transfer([&](const json& t) { return t["name"] == name && t["completed"] > 0; }).is_object();
    }
    // Invokes the operation `name` of the transfer labelled `label`; the
    // door's answer, or an empty object when the operation never appeared.
    json run_transfer_operation(const std::string& label, const std::string& name) {
        const json op = transfer_operation(label, name);
        return op.is_object() ? invoke(op) : json::object();
    }
    json invoke(const json& op) {
        return program->request({{"op", "invoke"},
                                 {"action", op["action"]},
                                 {"class", op["class"]},
                                 {"resource", op["resource"]},
                                 {"payload", op["payload"]}});
    }

    // The first entry resource labelled `label`.
    json entry(const std::string& label) {
        const json resources = program->request({{"op", "resources"}})["result"];
        for (const auto& r : resources)
            if (r.value("label", "") == label && r.value("id", "").starts_with("files.entry:")) return r;
        return nullptr;
    }
    void render(const std::string& path) { program->request({{"op", "render"}, {"path", path}}); }
    void point(double x, double y) { program->request({{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}}); }

    // Declared first among the data members, so it is constructed before the others, as the
    // constructor's initializer list requires.
    NearbyRuntime runtime;
    std::string locale = "C.UTF-8";
    std::string documents;
    std::unique_ptr<e2e::AutomatedProgram> program;
    json last_tree;
};

// Both windows open, and each runtime sees the other.
void meet(Device& laptop, Device& desktop) {
    // Each runtime must see the other before either window opens, so the picker can list the other
    // device.
    ASSERT_TRUE(laptop.runtime.wait_available(desktop.runtime.device_id()));
    ASSERT_TRUE(desktop.runtime.wait_available(laptop.runtime.device_id()));
    laptop.open_window();
    desktop.open_window();
}

// The Laptop sends `name` through its picker; the Desktop saves it into its
// Inbox from the offer sheet.
void send_and_save(Device& laptop, Device& desktop, const std::string& name) {
    ASSERT_TRUE(laptop.send_through_picker(name, "Desktop")) << laptop.last_tree.dump();
    ASSERT_TRUE(desktop.wait_dialog("Nearby Send from Laptop")) << desktop.last_tree.dump();
    ASSERT_TRUE(desktop.save_to_inbox()) << desktop.last_tree.dump();
}

// Compares two folders by their relative paths and file contents. Directories are recorded as "/",
// so empty folders count too. Both lists are sorted because directory iteration order is
// unspecified.
bool same_tree(const std::string& a, const std::string& b) {
    std::vector<std::pair<std::string, std::string>> left, right;
    for (auto* side : {&left, &right}) {
        const std::string& root = side == &left ? a : b;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            side->emplace_back(std::filesystem::relative(e.path(), root).string(),
                               e.is_regular_file() ? read_all(e.path().string()) : std::string("/"));
        std::sort(side->begin(), side->end());
    }
    return left == right;
}

TEST(NearbyE2E, ALaptopSendsAFileThroughThePickerAndTheDesktopSavesItAfterAsking) {
    World world;
    Device laptop(world, kLaptop);
    Device desktop(world, kDesktop);
    // 300 KiB of seed-7 bytes, so the received file can be compared byte for byte.
    const std::string payload = random_bytes(300 * 1024, 7);
    std::ofstream(laptop.documents + "/report.bin", std::ios::binary) << payload;
    meet(laptop, desktop);

    ASSERT_TRUE(laptop.send_through_picker("report.bin", "Desktop")) << laptop.last_tree.dump();

    // The Desktop's window asks first; nothing is saved before that.
    const json* offer = desktop.wait_dialog("Nearby Send from Laptop");
    ASSERT_TRUE(offer) << desktop.last_tree.dump();
    EXPECT_NE(offer->dump().find("report.bin"), std::string::npos);
    // Before the offer is answered, the Desktop's inbox must still be empty.
    EXPECT_TRUE(std::filesystem::is_empty(desktop.runtime.inbox()));
    // Enter with the pointer never in this window: the destinations open in
    // its middle, where the offer sheet was, not in its top-left corner.
    desktop.program->key("Enter");
    const json* menu = desktop.wait_node([](const json& n) { return n.value("role", "") == "menu"; }, 10);
    ASSERT_TRUE(menu) << desktop.last_tree.dump();
    // Both rects are [left, top, right, bottom], and the window is the tree's root. For a window
    // 1200 wide and 720 tall, the menu must start right of 300 and below 180.
    const json window = desktop.last_tree["rect"], placed = (*menu)["rect"];
    EXPECT_GT(placed[0].get<double>(), window[2].get<double>() / 4) << placed.dump();
    EXPECT_GT(placed[1].get<double>(), window[3].get<double>() / 4) << placed.dump();
    ASSERT_TRUE(desktop.choose("Save to Inbox")) << desktop.last_tree.dump();

    const std::string arrived = desktop.runtime.inbox() + "/report.bin";
    EXPECT_TRUE(desktop.wait_status("Nearby Send completed: report.bin")) << desktop.status();
    EXPECT_TRUE(laptop.wait_status("Nearby Send completed: report.bin")) << laptop.status();
    EXPECT_EQ(read_all(arrived), payload);

    // The same send as a long operation of the door: started, then ended
    // by the runtime's reply.
    json send_op;
    // Looks for the entry's per-device send operation, whose name starts with "send-nearby-", and
    // keeps the resource id with it.
    const json resources = laptop.program->request({{"op", "resources"}})["result"];
    for (const auto& r : resources)
        if (r.value("label", "") == "report.bin")
            for (const auto& op : r["operations"])
                if (op.value("name", "").starts_with("send-nearby-")) send_op = op, send_op["resource"] = r["id"];
    ASSERT_TRUE(send_op.is_object());
    // "start" runs the send as a long operation. Its id is then polled with "completion" until a
    // result comes back.
    const json started = laptop.program->request({{"op", "start"},
                                                  {"action", "files.nearby-send"},
                                                  {"class", 1},
                                                  {"resource", send_op["resource"]},
                                                  {"payload", send_op["payload"]}});
    ASSERT_EQ(started["result"].value("outcome", ""), "started") << started.dump();
    json done = nullptr;
    // Up to 200 polls 50 ms apart, about 10 s, until the result is no longer null.
    for (int i = 0; i < 200 && done.is_null(); ++i) {
        done = laptop.program->request({{"op", "completion"}, {"operation", started["result"]["id"]}})["result"];
        if (done.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(done.is_object());
    EXPECT_EQ(done.value("success", false), true) << done.dump();
}

TEST(NearbyE2E, AFolderSentOntoATakenNameArrivesUnderTheNextFreeName) {
    World world;
    Device laptop(world, kLaptop);
    Device desktop(world, kDesktop);
    const std::string sent = laptop.documents + "/Photos";
    // The sent folder has files at two depths and an empty subfolder. same_tree then checks that
    // the structure, empty folder included, arrives.
    std::filesystem::create_directories(sent + "/2025/empty");
    std::ofstream(sent + "/cover.jpg", std::ios::binary) << random_bytes(40 * 1024, 1);
    std::ofstream(sent + "/2025/beach.jpg", std::ios::binary) << random_bytes(90 * 1024, 2);
    // The Desktop already owns a "Photos" folder with its own file, so the incoming folder must
    // take another name.
    const std::string taken = desktop.runtime.inbox() + "/Photos";
    std::filesystem::create_directories(taken);
    std::ofstream(taken + "/mine.txt") << "the Desktop's own";
    meet(laptop, desktop);

    ASSERT_NO_FATAL_FAILURE(send_and_save(laptop, desktop, "Photos"));

    EXPECT_TRUE(desktop.wait_status("Nearby Send completed: Photos")) << desktop.status();
    EXPECT_TRUE(laptop.wait_status("Nearby Send completed: Photos")) << laptop.status();
    // The next free name is "Photos 2", and nothing else appears in the inbox.
    EXPECT_EQ(names_in(desktop.runtime.inbox()), (std::set<std::string>{"Photos", "Photos 2"}));
    EXPECT_TRUE(same_tree(sent, desktop.runtime.inbox() + "/Photos 2"));
    // The existing folder keeps only its own file, with the same contents.
    EXPECT_EQ(names_in(taken), std::set<std::string>{"mine.txt"});
    EXPECT_EQ(read_all(taken + "/mine.txt"), "the Desktop's own");
}

TEST(NearbyE2E, DecliningThroughTheDoorTellsTheSenderAndSavesNothing) {
    World world;
    Device laptop(world, kLaptop);
    Device desktop(world, kDesktop);
    std::ofstream(laptop.documents + "/notes.txt") << "not for the Desktop";
    meet(laptop, desktop);

    ASSERT_TRUE(laptop.send_through_picker("notes.txt", "Desktop")) << laptop.last_tree.dump();
    // The decline is done through the door on the Desktop, not through the offer sheet.
    const json decline = desktop.transfer_operation("notes.txt", "decline");
    ASSERT_TRUE(decline.is_object());
    EXPECT_EQ(decline["action"], "files.nearby-decide");
    const json answer = desktop.invoke(decline);
    EXPECT_EQ(answer.value("result", ""), "success") << answer.dump();

    // The Desktop's offer sheet goes with the offer.
    EXPECT_TRUE(laptop.wait_status("Nearby Send cancelled: notes.txt")) << laptop.status();
    EXPECT_TRUE(desktop.wait_status("Nearby Send cancelled: notes.txt")) << desktop.status();
    // After a decline, nothing at all is left in the inbox.
    EXPECT_TRUE(names_in(desktop.runtime.inbox()).empty());
}

TEST(NearbyE2E, CancellingMidSendEndsBothSidesAndLeavesNoStaging) {
    World world;
    // At 256 KiB per second a 4 MiB file needs about 16 s, which leaves time to cancel while the
    // transfer is still running.
    Device laptop(world, kLaptop, {.throttle_bytes_per_second = 256 * 1024});
    Device desktop(world, kDesktop);
    std::ofstream(laptop.documents + "/big.bin", std::ios::binary) << random_bytes(4 << 20, 3);
    meet(laptop, desktop);

    ASSERT_NO_FATAL_FAILURE(send_and_save(laptop, desktop, "big.bin"));
    // The cancel comes only after the Desktop's runtime has received some bytes, so any partly
    // written data would have to be removed.
    ASSERT_TRUE(desktop.under_way("big.bin"));
    const json answer = laptop.run_transfer_operation("big.bin", "cancel");
    EXPECT_EQ(answer.value("result", ""), "success") << answer.dump();

    EXPECT_TRUE(laptop.wait_status("Nearby Send cancelled: big.bin")) << laptop.status();
    EXPECT_TRUE(desktop.wait_status("Nearby Send cancelled: big.bin")) << desktop.status();
    // An empty inbox means nothing received before the cancel was kept. The runtime's log is
    // printed to help when this fails.
    EXPECT_TRUE(names_in(desktop.runtime.inbox()).empty()) << desktop.runtime.log();
}

TEST(NearbyE2E, AStalledSendShowsTheFailureSheetAndARetryBringsTheWholeFile) {
    World world;
    // Both sides give up after 1 s without progress. The 3 MiB file takes about 3 s at 1 MiB per
    // second, so the pause below hits a send still under way.
    Device laptop(world, kLaptop, {.throttle_bytes_per_second = 1 << 20, .stall_timeout_ms = 1000});
    Device desktop(world, kDesktop, {.stall_timeout_ms = 1000});
    const std::string payload = random_bytes(3 << 20, 5);
    std::ofstream(laptop.documents + "/big.bin", std::ios::binary) << payload;
    meet(laptop, desktop);

    ASSERT_NO_FATAL_FAILURE(send_and_save(laptop, desktop, "big.bin"));
    ASSERT_TRUE(desktop.under_way("big.bin"));
    ::kill(laptop.runtime.pid(), SIGSTOP);
    EXPECT_TRUE(desktop.wait_dialog("Nearby Send failed")) << desktop.last_tree.dump();
    ::kill(laptop.runtime.pid(), SIGCONT);
    EXPECT_TRUE(laptop.wait_dialog("Nearby Send failed")) << laptop.last_tree.dump();

    // The retry is started from the sender.
    const json answer = laptop.run_transfer_operation("big.bin", "retry");
    EXPECT_EQ(answer.value("result", ""), "success") << answer.dump();

    EXPECT_TRUE(desktop.wait_status("Nearby Send completed: big.bin")) << desktop.status();
    EXPECT_TRUE(laptop.wait_status("Nearby Send completed: big.bin")) << laptop.status();
    // The whole payload arrives under the file's own name, with no second copy and nothing else
    // left in the inbox.
    EXPECT_EQ(read_all(desktop.runtime.inbox() + "/big.bin"), payload);
    EXPECT_EQ(names_in(desktop.runtime.inbox()), std::set<std::string>{"big.bin"});
    // Both failure sheets went with the failure.
    EXPECT_FALSE(laptop.node([](const json& n) { return n.value("role", "") == "dialog"; }));
    EXPECT_FALSE(desktop.node([](const json& n) { return n.value("role", "") == "dialog"; }));
}

// Not a test: renders the device picker, the offer sheet, the destination
// menu and the failure sheet for looking at them: scripts/nearby-shots.
TEST(NearbyE2E, DISABLED_RendersTheOverlays) {
    // Both variables are required. The locale sets both windows' language, and its first five
    // characters prefix the picture names, for example "de_DE-offer-sheet.png".
    const char* dir = std::getenv("NEARBY_SHOTS_DIR");
    const char* locale = std::getenv("NEARBY_SHOTS_LOCALE");
    ASSERT_TRUE(dir && locale);
    const std::string prefix = std::string(dir) + "/" + std::string(locale).substr(0, 5) + "-";
    World world;
    Device laptop(world, kLaptop, {.throttle_bytes_per_second = 1 << 20, .stall_timeout_ms = 1000});
    Device desktop(world, kDesktop, {.stall_timeout_ms = 1000});
    laptop.locale = desktop.locale = locale;
    // A long name shows how the overlays handle text that does not fit.
    std::ofstream(laptop.documents + "/Quarterly report with a rather long name (final).bin", std::ios::binary)
        << random_bytes(3 << 20, 9);
    meet(laptop, desktop);
    const std::string name = "Quarterly report with a rather long name (final).bin";

    const json* row = laptop.wait_node([&](const json& n) { return n.value("id", "") == "file_row:" + name; }, 10);
    ASSERT_TRUE(row);
    laptop.click((*row)["rect"], "secondary");
    const json entry = laptop.entry(name);
    // The class 2 invocation of "send-nearby" opens the device picker, which is waited for below.
    laptop.program->request(
        {{"op", "invoke"}, {"action", "files.entry-command"}, {"class", 2}, {"resource", entry["id"]}, {"payload", "send-nearby"}});
    // The item menu stays until the picker replaces it.
    ASSERT_TRUE(laptop.wait_node([](const json& n) {
        return n.value("role", "") == "menu_item" && n.value("label", "").find("Desktop") != std::string::npos;
    }, 10));
    laptop.render(prefix + "device-picker.png");
    laptop.program->key("Escape");
    // After the picker is closed, the send itself is started with the entry's per-device operation
    // fetched before the picker was opened.
    for (const auto& op : entry["operations"])
        if (op.value("name", "").starts_with("send-nearby-"))
            laptop.program->request(
                {{"op", "invoke"}, {"action", op["action"]}, {"class", op["class"]}, {"resource", entry["id"]}, {"payload", op["payload"]}});

    ASSERT_TRUE(desktop.wait_node([](const json& n) { return n.value("role", "") == "dialog"; }));
    desktop.render(prefix + "offer-sheet.png");
    // The pointer is placed near the bottom-right corner before Enter.
    desktop.point(1100, 700);  // near the corner: the menu must stay inside
    desktop.program->key("Enter");
    ASSERT_TRUE(desktop.wait_node([](const json& n) { return n.value("role", "") == "menu_item"; }, 10));
    desktop.render(prefix + "destination-menu.png");
    desktop.program->key("Escape");
    // Accepts through the door, polling up to 200 times 50 ms apart for an operation whose name
    // starts with "accept-".
    json accept;
    for (int i = 0; i < 200 && !accept.is_object(); ++i) {
        const json resources = desktop.program->request({{"op", "resources"}})["result"];
        for (const auto& r : resources)
            if (r.value("kind", "") == "files.nearby-transfer")
                for (json op : r["operations"])
                    if (op.value("name", "").starts_with("accept-")) accept = op, accept["resource"] = r["id"];
        if (!accept.is_object()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(accept.is_object());
    desktop.invoke(accept);
    ASSERT_TRUE(desktop.under_way(name));
    ::kill(laptop.runtime.pid(), SIGSTOP);
    ASSERT_TRUE(desktop.runtime.wait_transfer([](const json& t) { return t["status"] == 5; }).is_object());
    ::kill(laptop.runtime.pid(), SIGCONT);
    ASSERT_TRUE(laptop.runtime.wait_transfer([](const json& t) { return t["status"] == 5; }).is_object());
    ASSERT_TRUE(laptop.wait_node([](const json& n) { return n.value("role", "") == "dialog"; }));
    laptop.render(prefix + "failure-sheet.png");
}

TEST(NearbyE2E, WithoutARuntimeThePickerSaysNearbySendIsUnavailable) {
    // A HOME with a run folder but no runtime started. The program must report that Nearby Send is
    // unavailable instead of failing to open.
    files_test::TempDir home;
    std::filesystem::create_directories(home.path() + "/run");
    std::filesystem::create_directories(home.path() + "/Documents");
    std::ofstream(home.path() + "/Documents/a.txt") << "a";
    e2e::AutomatedProgram program({home.path() + "/Documents"}, {{"HOME", home.path()},
                                                                 {"VESK_UI_HOME", home.path()},
                                                                 {"XDG_RUNTIME_DIR", home.path() + "/run"},
                                                                 {"LC_ALL", "C.UTF-8"}});
    ASSERT_TRUE(program.connected());
    const auto resources = program.request({{"op", "resources"}})["result"];
    std::string entry;
    for (const auto& r : resources)
        if (r.value("label", "") == "a.txt") entry = r["id"];
    ASSERT_FALSE(entry.empty());
    // The invocation itself succeeds, and the unavailability shows only in the status line.
    const auto answer = program.request({{"op", "invoke"},
                                         {"action", "files.entry-command"},
                                         {"class", 2},
                                         {"resource", entry},
                                         {"payload", "send-nearby"}});
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    std::string status;
    // Polls the status up to 100 times, 50 ms apart, about 5 s, until it starts with the
    // unavailable text.
    for (int i = 0; i < 100; ++i) {
        status = program.request({{"op", "accessibility"}})["result"].value("value", "");
        if (status.starts_with("Nearby Send unavailable: ")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The message must name the place where a runtime was looked for.
    EXPECT_TRUE(status.starts_with("Nearby Send unavailable: no nearby runtime at ")) << status;
}

}  // namespace
