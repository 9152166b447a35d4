// Sharing end to end: the real program and the stand-in share service,
// driven through the door. A one-use link is a long operation (start,
// completion, then the clipboard holds the link); a share with a person
// chosen in the item menu shows its grant in the Sharing sheet.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "program_harness.h"
#include "support/identity_mint.h"
#include "support/share_service.h"
#include "vesk_user_identity/records_json.h"

namespace {

using e2e::AutomatedProgram;
using json = nlohmann::json;
namespace vui = vesk_user_identity;

constexpr std::array<std::uint8_t, 16> kRecord = {9, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16};

struct ShareWorld {
    files_test::ShareService service;
    e2e::TempFolder home;
    std::string identities = home.path + "/identities.json";

    ShareWorld() {
        service.put("plan.txt", "plan", kRecord);
        vui::TrustedIdentityProjectionV2 projection;
        const auto ann = files_test::identity_pair(1);
        projection.humans.push_back({ann.public_key, "Ann",
                                     {files_test::minted_device(ann, 101, "Ann's laptop",
                                                                1'700'000'000'000'000'000, std::nullopt)}});
        std::ofstream(identities) << vui::to_json(projection).dump();
    }
    std::map<std::string, std::string> env() const {
        return {{"HOME", home.path}, {"VESK_UI_HOME", home.path}, {"XDG_CONFIG_HOME", home.path + "/.config"},
                {"XDG_DATA_HOME", home.path + "/.data"}, {"VESK_WORKSPACE_ROOTS", service.root()},
                {"VESK_TRUSTED_IDENTITIES", identities}, {"LANG", "en_US.UTF-8"}, {"LC_ALL", ""},
                {"LANGUAGE", ""}};
    }
};

json entry_resource(AutomatedProgram& program, const std::string& name) {
    const json resources = program.request({{"op", "resources"}})["result"];
    for (const json& r : resources)
        if (r.value("kind", "") == "files.entry" && r.value("label", "") == name) return r;
    return {};
}

const json* operation(const json& resource, const std::string& name) {
    if (!resource.contains("operations")) return nullptr;
    for (const json& op : resource["operations"])
        if (op.value("name", "") == name) return &op;
    return nullptr;
}

// The row of `name` in the file list, or the menu item labelled so.
std::optional<std::array<double, 4>> rect_of(AutomatedProgram& program, const std::string& id, const std::string& label) {
    const json tree = program.request({{"op", "accessibility"}})["result"];
    const json* node = e2e::find_node(tree, [&](const json& n) {
        return (!id.empty() && n.value("id", "") == id) || (!label.empty() && n.value("label", "") == label);
    });
    if (!node) return std::nullopt;
    return std::array<double, 4>{(*node)["rect"][0], (*node)["rect"][1], (*node)["rect"][2], (*node)["rect"][3]};
}

void press(AutomatedProgram& program, const std::array<double, 4>& r, const char* button) {
    const double x = r[0] + 30, y = (r[1] + r[3]) / 2;
    program.request({{"op", "pointer"}, {"kind", "move"}, {"x", x}, {"y", y}});
    program.request({{"op", "pointer"}, {"kind", "down"}, {"x", x}, {"y", y}, {"button", button}});
    program.request({{"op", "pointer"}, {"kind", "up"}, {"x", x}, {"y", y}, {"button", button}});
}

TEST(SharingE2E, AOneUseLinkEndsAsACompletedOperationWithTheLinkOnTheClipboard) {
    ShareWorld setup;
    ASSERT_TRUE(setup.service.start()) << "the share service did not start";
    AutomatedProgram program({setup.service.root()}, setup.env());
    ASSERT_TRUE(program.connected());
    const json entry = entry_resource(program, "plan.txt");
    const json* link = operation(entry, "share-link");
    ASSERT_TRUE(link) << entry.dump();
    const json started = program.request({{"op", "start"}, {"action", (*link)["action"]}, {"class", 1},
                                          {"resource", entry["id"]}, {"payload", (*link)["payload"]}});
    ASSERT_EQ(started["result"].value("outcome", ""), "started") << started.dump();
    const std::string id = started["result"]["id"];
    json done;
    for (int i = 0; i < 500 && done.is_null(); ++i) {
        done = program.request({{"op", "completion"}, {"operation", id}})["result"];
        if (done.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(done.is_null());
    EXPECT_TRUE(done.value("success", false)) << done.dump();
    EXPECT_EQ(done.value("text", ""), "Share link copied to clipboard");
    const std::string clipboard = program.request({{"op", "clipboard"}})["result"];
    EXPECT_FALSE(clipboard.empty());
    // Given once.
    EXPECT_TRUE(program.request({{"op", "completion"}, {"operation", id}})["result"].is_null());
}

TEST(SharingE2E, SharingWithAPersonFromTheMenuShowsTheGrantInTheSheet) {
    ShareWorld setup;
    ASSERT_TRUE(setup.service.start()) << "the share service did not start";
    AutomatedProgram program({setup.service.root()}, setup.env());
    ASSERT_TRUE(program.connected());
    program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
    const auto row = rect_of(program, "file_row:plan.txt", "");
    ASSERT_TRUE(row);
    press(program, *row, "primary");
    press(program, *row, "secondary");
    const auto item = rect_of(program, "", "Share with Ann");
    ASSERT_TRUE(item) << "no sharing entry in the item menu";
    press(program, *item, "primary");
    program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});

    const json entry = entry_resource(program, "plan.txt");
    const json opened = program.request({{"op", "invoke"}, {"action", "files.entry-command"}, {"class", 2},
                                         {"resource", entry["id"]}, {"payload", "sharing"}});
    ASSERT_TRUE(opened.value("ok", false)) << opened.dump();
    const json tree = program.request({{"op", "accessibility"}})["result"];
    const json* dialog = e2e::find_node(tree, [](const json& n) { return n.value("role", "") == "dialog"; });
    ASSERT_TRUE(dialog) << tree.dump();
    const std::string text = dialog->dump();
    EXPECT_NE(text.find("Ann · certified devices: Ann's laptop · can view · active · no expiry"), std::string::npos)
        << text;
}

}  // namespace
