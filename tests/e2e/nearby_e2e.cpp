// Nearby Send end to end: two real programs offscreen, each with its own
// HOME, nearby-transfer runtime and automation door, like two of one
// person's devices. The Laptop sends a file through the item menu and the
// device picker; the Desktop's window offers it, Enter leads to the
// destination menu, and Save to Inbox brings the same bytes over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "program_harness.h"
#include "support/nearby_runtime.h"

namespace {

using nlohmann::json;
using files_test::NearbyRuntime;

constexpr std::uint8_t kAnn = 1, kLaptop = 11, kDesktop = 12;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One device: its runtime, and the program in a session of that HOME.
struct Device {
    Device(std::uint8_t tag, const std::string& projection, const std::string& announce)
        : runtime(tag, projection, announce) {
        auto started = runtime.start();
        EXPECT_TRUE(started) << (started ? "" : started.error());
        const std::string home = runtime.home();
        std::filesystem::create_directories(home + "/Documents");
        documents = home + "/Documents";
    }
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
                                               {"LC_ALL", "C.UTF-8"}});
        ASSERT_TRUE(program->connected());
    }
    json tree() { return program->request({{"op", "accessibility"}})["result"]; }
    std::string status() { return tree().value("value", ""); }
    const json* node(const std::function<bool(const json&)>& match) {
        last_tree = tree();
        return e2e::find_node(last_tree, match);
    }
    void click(const json& rect, const char* button = "primary") {
        const double x = (rect[0].get<double>() + rect[2].get<double>()) / 2;
        const double y = (rect[1].get<double>() + rect[3].get<double>()) / 2;
        for (const char* kind : {"move", "down", "up"})
            program->request({{"op", "pointer"}, {"kind", kind}, {"x", x}, {"y", y}, {"button", button}});
    }
    // Clicks the menu item labelled `label` once the open menu shows it.
    bool choose(const std::string& label) {
        const json* item = nullptr;
        for (int i = 0; i < 200 && !item; ++i) {
            item = node([&](const json& n) { return n.value("role", "") == "menu_item" && n.value("label", "") == label; });
            if (!item) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!item) return false;
        click((*item)["rect"]);
        return true;
    }
    bool wait_status(const std::string& text, int seconds = 30) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (status().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    NearbyRuntime runtime;
    std::string documents;
    std::unique_ptr<e2e::AutomatedProgram> program;
    json last_tree;
};

TEST(NearbyE2E, ALaptopSendsAFileThroughThePickerAndTheDesktopSavesItAfterAsking) {
    files_test::TempDir world;
    const std::string announce = world.path() + "/announce";
    const std::string projection = world.path() + "/trusted-identities.json";
    std::filesystem::create_directories(announce);
    ASSERT_TRUE(files_test::write_minted_projection(
        projection, {{kAnn, "Ann", {{kLaptop, "Laptop", std::nullopt}, {kDesktop, "Desktop", std::nullopt}}}}));
    Device laptop(kLaptop, projection, announce);
    Device desktop(kDesktop, projection, announce);
    std::string payload(300 * 1024, '\0');
    std::mt19937 random(7);
    for (auto& c : payload) c = char(random());
    std::ofstream(laptop.documents + "/report.bin", std::ios::binary) << payload;
    ASSERT_TRUE(laptop.runtime.wait_available(desktop.runtime.device_id()));
    laptop.open_window();
    desktop.open_window();

    // Right-click the file, Send to Nearby Device…, then the Desktop.
    const json* row = laptop.node([](const json& n) { return n.value("id", "") == "file_row:report.bin"; });
    ASSERT_TRUE(row) << laptop.last_tree.dump();
    laptop.click((*row)["rect"], "secondary");
    ASSERT_TRUE(laptop.choose("Send to Nearby Device…")) << laptop.last_tree.dump();
    ASSERT_TRUE(laptop.choose("Send to Desktop")) << laptop.last_tree.dump();

    // The Desktop's window asks first; nothing is saved before that.
    const json* offer = nullptr;
    for (int i = 0; i < 600 && !offer; ++i) {
        offer = desktop.node([](const json& n) {
            return n.value("role", "") == "dialog" && n.dump().find("Nearby Send from Laptop") != std::string::npos;
        });
        if (!offer) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(offer) << desktop.last_tree.dump();
    EXPECT_NE(offer->dump().find("report.bin"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(desktop.runtime.inbox()));
    desktop.program->key("Enter");
    ASSERT_TRUE(desktop.choose("Save to Inbox")) << desktop.last_tree.dump();

    const std::string arrived = desktop.runtime.inbox() + "/report.bin";
    EXPECT_TRUE(desktop.wait_status("Nearby Send completed: report.bin")) << desktop.status();
    EXPECT_TRUE(laptop.wait_status("Nearby Send completed: report.bin")) << laptop.status();
    EXPECT_EQ(read_all(arrived), payload);

    // The same send as a long operation of the door: started, then ended
    // by the runtime's reply.
    json send_op;
    const json resources = laptop.program->request({{"op", "resources"}})["result"];
    for (const auto& r : resources)
        if (r.value("label", "") == "report.bin")
            for (const auto& op : r["operations"])
                if (op.value("name", "").starts_with("send-nearby-")) send_op = op, send_op["resource"] = r["id"];
    ASSERT_TRUE(send_op.is_object());
    const json started = laptop.program->request({{"op", "start"},
                                                  {"action", "files.nearby-send"},
                                                  {"class", 1},
                                                  {"resource", send_op["resource"]},
                                                  {"payload", send_op["payload"]}});
    ASSERT_EQ(started["result"].value("outcome", ""), "started") << started.dump();
    json done = nullptr;
    for (int i = 0; i < 200 && done.is_null(); ++i) {
        done = laptop.program->request({{"op", "completion"}, {"operation", started["result"]["id"]}})["result"];
        if (done.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(done.is_object());
    EXPECT_EQ(done.value("success", false), true) << done.dump();
}

TEST(NearbyE2E, WithoutARuntimeThePickerSaysNearbySendIsUnavailable) {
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
    const auto answer = program.request({{"op", "invoke"},
                                         {"action", "files.entry-command"},
                                         {"class", 2},
                                         {"resource", entry},
                                         {"payload", "send-nearby"}});
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    std::string status;
    for (int i = 0; i < 100; ++i) {
        status = program.request({{"op", "accessibility"}})["result"].value("value", "");
        if (status.starts_with("Nearby Send unavailable: ")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(status.starts_with("Nearby Send unavailable: no nearby runtime at ")) << status;
}

}  // namespace
