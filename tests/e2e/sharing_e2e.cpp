// Sharing end to end: the real program and the stand-in share service,
// driven through the door. A one-use link is a long operation (start,
// completion, then the clipboard holds the link); a share with a person
// chosen in the item menu shows its grant in the Sharing sheet; the item
// menu offers every person who can receive a share; a revoked grant is
// revoked at the service and in the sheet; a held request leaves the window
// answering and refuses a second change.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "program_harness.h"
#include "support/identity_mint.h"
#include "support/share_service.h"

namespace {

using e2e::AutomatedProgram;
using json = nlohmann::json;

// A fixed 16-byte value handed to service.put with the file; no test here reads it back.
constexpr std::array<std::uint8_t, 16> kRecord = {9, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16};

// Three people with a device each, and Dan, who has no device to receive
// a share.
struct ShareWorld {
    files_test::ShareService service;
    e2e::TempFolder home;
    // Members are initialised in declaration order, so home already has its path when identities
    // is built from it; declaring identities before home would build it from an empty path.
    std::string identities = home.path + "/identities.json";

    // Puts plan.txt with its content into the service and writes the identity projection: people 1
    // to 3 have one device each (101 to 103), and person 4 has an empty device list.
    ShareWorld() {
        service.put("plan.txt", "plan", kRecord);
        files_test::write_minted_projection(identities, {{1, "Ann", {{101, "Ann's laptop", std::nullopt}}},
                                                         {2, "Bob", {{102, "Bob's phone", std::nullopt}}},
                                                         {3, "Carol", {{103, "Carol's desktop", std::nullopt}}},
                                                         {4, "Dan", {}}});
    }
    // VESK_WORKSPACE_ROOTS points the program at the service root, and VESK_TRUSTED_IDENTITIES at
    // the projection written by the constructor.
    std::map<std::string, std::string> env() const {
        return {{"HOME", home.path}, {"VESK_UI_HOME", home.path}, {"XDG_CONFIG_HOME", home.path + "/.config"},
                {"XDG_DATA_HOME", home.path + "/.data"}, {"VESK_WORKSPACE_ROOTS", service.root()},
                {"VESK_TRUSTED_IDENTITIES", identities}, {"LANG", "en_US.UTF-8"}, {"LC_ALL", ""},
                {"LANGUAGE", ""}};
    }
    // The grants the service published on the file.
    json published_grants() const {
        // Reads the attribute into a 64 KiB buffer without following links. A negative return,
        // meaning no attribute or a value too large for the buffer, gives an empty array;
        // otherwise the first n bytes are parsed as JSON and its grants member is returned.
        std::string value(65536, '\0');
        const ssize_t n = ::lgetxattr(service.root("plan.txt").c_str(), "user.vesk.share", value.data(), value.size());
        if (n < 0) return json::array();
        return json::parse(value.substr(0, static_cast<std::size_t>(n)))["grants"];
    }
};

// The program on the service's workspace, with the door's requests the
// flows share.
struct Door {
    AutomatedProgram program;

    // Starts the program with the service root as its only path.
    explicit Door(const ShareWorld& world) : program({world.service.root()}, world.env()) {}

    // Waits up to 5 s for the program to settle; the reply is not checked.
    void idle() { program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}}); }
    json tree() { return program.request({{"op", "accessibility"}})["result"]; }
    // Copies the first matching node out of a freshly read tree, because a pointer into the local
    // tree would dangle. It returns an empty object when nothing matches, so callers can use
    // value() without a null check.
    json node(const std::function<bool(const json&)>& match) {
        const json t = tree();
        const json* n = e2e::find_node(t, match);
        return n ? *n : json::object();
    }
    // The first files.entry resource labelled name, or a null json when none is found.
    json entry_resource(const std::string& name) {
        const json resources = program.request({{"op", "resources"}})["result"];
        for (const json& r : resources)
            if (r.value("kind", "") == "files.entry" && r.value("label", "") == name) return r;
        return {};
    }
    // Reads rect as [left, top, right, bottom] and aims 30 units right of the left edge, at the
    // vertical middle; for example [10, 40, 300, 60] gives (40, 50). The click is a move, a press
    // and a release with the given button.
    void click(const json& rect, const char* button = "primary") {
        const double x = rect[0].get<double>() + 30, y = (rect[1].get<double>() + rect[3].get<double>()) / 2;
        for (const char* kind : {"move", "down", "up"})
            program.request({{"op", "pointer"}, {"kind", kind}, {"x", x}, {"y", y}, {"button", button}});
    }
    // The status message: the root's value without the selection count
    // that follows it.
    std::string status() {
        // The value of the node labelled "Files activity", or empty when that node is missing.
        const std::string line =
            node([](const json& n) { return n.value("label", "") == "Files activity"; }).value("value", "");
        // Cuts at the first separator; when there is none, find returns npos and substr keeps the
        // whole line.
        return line.substr(0, line.find("  \xC2\xB7  "));
    }
    // The first dialog serialised as text, or "{}" when none is open; tests search this text for
    // substrings.
    std::string dialog() {
        return node([](const json& n) { return n.value("role", "") == "dialog"; }).dump();
    }

    // Right-clicks the file, which selects it and opens its item menu.
    void open_item_menu(const std::string& file) {
        // The row is found by the id "file_row:" plus the name. With no such row or no rect
        // nothing is clicked, and a following choose finds no menu.
        const json row = node([&](const json& n) { return n.value("id", "") == "file_row:" + file; });
        if (row.contains("rect")) click(row["rect"], "secondary");
    }
    std::vector<std::string> menu_labels() { return e2e::menu_labels(tree()); }
    // Chooses the item labelled `label` in the open menu, scrolling a long
    // menu until the item is in view.
    bool choose(const std::string& label) {
        // Each turn reads the tree again, because scrolling moves the rects. An item lying wholly
        // within the menu's top and bottom is clicked. Otherwise the pointer moves to the menu's
        // centre and the wheel turns one step toward the item: dy 1 when the item is above, -1
        // when below. Returns false after 40 turns, or at once when the label is not among the
        // menu's children.
        for (int turn = 0; turn < 40; ++turn) {
            const json menu = node([](const json& n) { return n.value("role", "") == "menu"; });
            const json items = menu.value("children", json::array());
            const auto item = std::find_if(items.begin(), items.end(),
                                           [&](const json& i) { return i.value("label", "") == label; });
            if (item == items.end()) return false;
            const json &row = (*item)["rect"], &box = menu["rect"];
            if (row[1] >= box[1] && row[3] <= box[3]) {
                click(row);
                return true;
            }
            const double x = (box[0].get<double>() + box[2].get<double>()) / 2;
            const double y = (box[1].get<double>() + box[3].get<double>()) / 2;
            program.request({{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
            program.request({{"op", "wheel"}, {"dx", 0}, {"dy", row[1] < box[1] ? 1 : -1}});
        }
        return false;
    }
    bool choose_in_item_menu(const std::string& file, const std::string& label) {
        open_item_menu(file);
        return choose(label);
    }
    // Invokes the entry-command action with payload "sharing" on the file's resource and returns
    // the reply's ok, or false when ok is absent.
    bool open_sharing_sheet(const std::string& file) {
        const json entry = entry_resource(file);
        return program
            .request({{"op", "invoke"}, {"action", "files.entry-command"}, {"class", 2}, {"resource", entry["id"]},
                      {"payload", "sharing"}})
            .value("ok", false);
    }
};

// Every flow starts with the service and the program on its workspace.
class SharingE2E : public ::testing::Test {
protected:
    // The service starts first so the program can be launched on its root. If that fails, the
    // ASSERT stops the test and door stays empty; idle lets the window settle before the test
    // begins.
    void SetUp() override {
        const auto started = world.service.start();
        ASSERT_TRUE(started) << started.error();
        door.emplace(world);
        ASSERT_TRUE(door->program.connected());
        door->idle();
    }

    ShareWorld world;
    // optional lets the Door be built after the service has started, rather than together with the
    // fixture.
    std::optional<Door> door;
};

// Points into resource at the named operation; null when there is no operations key or no match.
const json* operation(const json& resource, const std::string& name) {
    if (!resource.contains("operations")) return nullptr;
    for (const json& op : resource["operations"])
        if (op.value("name", "") == name) return &op;
    return nullptr;
}

TEST_F(SharingE2E, AOneUseLinkEndsAsACompletedOperationWithTheLinkOnTheClipboard) {
    AutomatedProgram& program = door->program;
    const json entry = door->entry_resource("plan.txt");
    const json* link = operation(entry, "share-link");
    ASSERT_TRUE(link) << entry.dump();
    const json started = program.request({{"op", "start"}, {"action", (*link)["action"]}, {"class", 1},
                                          {"resource", entry["id"]}, {"payload", (*link)["payload"]}});
    ASSERT_EQ(started["result"].value("outcome", ""), "started") << started.dump();
    const std::string id = started["result"]["id"];
    json done;
    // Polls completion up to 500 times, sleeping 10 ms after each null result (about 5 s plus
    // request time).
    for (int i = 0; i < 500 && done.is_null(); ++i) {
        done = program.request({{"op", "completion"}, {"operation", id}})["result"];
        if (done.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(done.is_null());
    EXPECT_TRUE(done.value("success", false)) << done.dump();
    EXPECT_EQ(done.value("text", ""), "Share link copied to clipboard");
    const std::string clipboard = program.request({{"op", "clipboard"}})["result"];
    // Only checks that something was copied; the link text itself is not compared.
    EXPECT_FALSE(clipboard.empty());
    // Given once.
    EXPECT_TRUE(program.request({{"op", "completion"}, {"operation", id}})["result"].is_null());
}

TEST_F(SharingE2E, SharingWithAPersonFromTheMenuShowsTheGrantInTheSheet) {
    // Opens the item menu with a right-click and picks the plain share entry for person 1.
    ASSERT_TRUE(door->choose_in_item_menu("plan.txt", "Share with Ann")) << "no sharing entry in the item menu";
    door->idle();

    ASSERT_TRUE(door->open_sharing_sheet("plan.txt"));
    // The sheet line gives the person, the device, the permission, the state and the expiry of the
    // grant.
    EXPECT_NE(door->dialog().find("Ann · certified devices: Ann's laptop · can view · active · no expiry"),
              std::string::npos)
        << door->dialog();
}

TEST_F(SharingE2E, TheItemMenuOffersNineEntriesPerReachablePersonAndThirteenForLinks) {
    door->open_item_menu("plan.txt");

    // For each person with a device: one plain entry plus 2 permissions × 4 expiries = 9. Then one
    // link entry plus 2 permissions × 3 expiries × 2 use limits = 13. Person 4, with no device,
    // gets none, so 3 × 9 + 13 = 40.
    std::vector<std::string> expected;
    const char* permissions[] = {"can view", "can edit"};
    for (const char* person : {"Ann", "Bob", "Carol"}) {
        expected.push_back(std::string("Share with ") + person);
        for (const char* permission : permissions)
            for (const char* expiry : {"expires in 24 hours", "expires in 7 days", "expires in 30 days", "never expires"})
                expected.push_back(std::string("Share with ") + person + " · " + permission + " · " + expiry);
    }
    expected.push_back("Copy One-Time Share Link");
    for (const char* permission : permissions)
        for (const char* expiry : {"expires in 24 hours", "expires in 7 days", "expires in 30 days"})
            for (const char* uses : {"one use", "up to 10 uses"})
                expected.push_back(std::string("Copy link · ") + permission + " · " + expiry + " · " + uses);
    ASSERT_EQ(expected.size(), 3u * 9 + 13);

    // The sharing part follows Properties… and comes before the folder part.
    const auto labels = door->menu_labels();
    const auto properties = std::find(labels.begin(), labels.end(), "Properties…");
    ASSERT_NE(properties, labels.end()) << json(labels).dump();
    // The slice runs from just after Properties… up to the first New Folder, or to the end of the
    // labels when New Folder is missing.
    const std::vector<std::string> sharing(properties + 1, std::find(properties, labels.end(), "New Folder"));
    EXPECT_EQ(sharing, expected);
}

TEST_F(SharingE2E, ARevokedGrantIsRevokedAtTheServiceAndInTheSheet) {
    ASSERT_TRUE(door->choose_in_item_menu("plan.txt", "Share with Ann"));
    door->idle();
    // Checked after idle, so the share has finished before its status is read.
    ASSERT_EQ(door->status(), "Shared with Ann; delivery completed");

    // After the share, the menu offers a revoke entry for that person; on failure the labels
    // present are printed.
    ASSERT_TRUE(door->choose_in_item_menu("plan.txt", "Revoke access for Ann")) << json(door->menu_labels()).dump();
    door->idle();
    EXPECT_EQ(door->status(), "Access revoked; previously downloaded bytes cannot be recalled");
    // The service keeps the revoked grant with status revoked rather than dropping it, so exactly
    // one grant remains.
    const json grants = world.published_grants();
    ASSERT_EQ(grants.size(), 1u) << grants.dump();
    EXPECT_EQ(grants[0].value("status", ""), "revoked");

    ASSERT_TRUE(door->open_sharing_sheet("plan.txt"));
    const std::string sheet = door->dialog();
    EXPECT_NE(sheet.find("0 active grants"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("Ann · certified devices: Ann's laptop · can view · revoked · no expiry"), std::string::npos)
        << sheet;
    // No grant line in the sheet may still read active.
    EXPECT_EQ(sheet.find("· active ·"), std::string::npos) << sheet;
    // Escape closes the sheet before the menu is opened again.
    door->program.key("Escape");
    door->open_item_menu("plan.txt");
    const auto labels = door->menu_labels();
    // Once access is revoked, the revoke entry is gone from the menu.
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "Revoke access for Ann"), labels.end());
}

TEST_F(SharingE2E, WhileTheServiceHoldsARequestTheWindowAnswersAndASecondShareWaits) {
    // The service now holds requests until resume() is called.
    world.service.stall();

    ASSERT_TRUE(door->choose_in_item_menu("plan.txt", "Share with Ann"));
    // While the request is held, the status shows the share in progress, and the snapshot shows
    // the window still reporting its one entry and selection.
    EXPECT_EQ(door->status(), "Sharing with Ann…");
    const json snapshot = door->program.snapshot();
    EXPECT_EQ(snapshot.value("entry_count", 0), 1) << snapshot.dump();
    EXPECT_EQ(snapshot.value("selected_names", json()), json::array({"plan.txt"})) << snapshot.dump();
    ASSERT_TRUE(door->choose_in_item_menu("plan.txt", "Share with Bob"));
    // The second choice only reports the busy text: after resume exactly one grant exists.
    EXPECT_EQ(door->status(), "A sharing change is already in progress");

    world.service.resume();
    door->idle();
    EXPECT_EQ(door->status(), "Shared with Ann; delivery completed");
    const json grants = world.published_grants();
    ASSERT_EQ(grants.size(), 1u) << grants.dump();
    // The single grant's subject is identity 1's public key, so the second share added nothing.
    EXPECT_EQ(grants[0]["subject"]["person"], json(files_test::identity_pair(1).public_key)) << grants.dump();
}

}  // namespace
