// A received-share link end to end: the stand-in share service launches the
// real program with the received-file service handed over and the link on
// its standard input; the door shows where the window opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "program_harness.h"
#include "sharing/service_channel.h"

namespace {

namespace fs = std::filesystem;
using e2e::AutomatedProgram;
using e2e::TempFolder;
using json = nlohmann::json;

constexpr std::array<std::uint8_t, 16> kRecord = {1, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16};

// A workspace with one shared file, a received folder and a private home.
struct ShareSetup {
    TempFolder dir;
    std::string root = dir.path + "/Workspace";
    std::string received = dir.path + "/Received";
    std::string home = dir.path + "/home";
    std::string link_input = dir.path + "/link";

    ShareSetup() {
        fs::create_directories(root);
        fs::create_directories(home);
        std::ofstream(home + "/notes.txt") << "home";
        std::ofstream(root + "/plan.txt") << "plan";
        ::lsetxattr((root + "/plan.txt").c_str(), "user.vesk.record-id", kRecord.data(), kRecord.size(), 0);
    }

    // The stand-in's command line: it launches the program.
    std::vector<std::string> args() const {
        return {"--root", root, "--socket", dir.path + "/share.sock", "--received", received,
                "--stdin", link_input, "--launch", FILES_EXPLORER, "--open-share-stdin"};
    }
    std::map<std::string, std::string> env() const {
        return {{"HOME", home}, {"VESK_UI_HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"},
                {"XDG_DATA_HOME", home + "/.data"}, {"VESK_WORKSPACE_ROOTS", root}, {"LANG", "en_US.UTF-8"},
                {"LC_ALL", ""}, {"LANGUAGE", ""}};
    }
};

// The status the window shows (the activity pane's value).
std::string shown_status(AutomatedProgram& program) {
    const json tree = program.request({{"op", "accessibility"}})["result"];
    const json* pane = e2e::find_node(tree, [](const json& n) { return n.value("role", "") == "pane"; });
    return pane ? pane->value("value", "") : "";
}

// Makes a link on the share socket the service announces on the root and
// writes it into the pipe the program reads; the error text, or "".
std::string hand_over_link(const ShareSetup& setup, int writer) {
    std::string socket(4096, '\0');
    for (int i = 0; i < 400; ++i) {
        const ssize_t n = ::lgetxattr(setup.root.c_str(), "user.vesk.share-control", socket.data(), socket.size());
        if (n > 0) {
            socket.resize(static_cast<std::size_t>(n));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const auto expiry = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()) + 3600000;
    namespace sh = file_explorer::sharing;
    auto link = sh::run_share_request(socket, sh::CreateLink{kRecord, sh::Permission::View, expiry, 1});
    if (!link) return link.error();
    if (!std::holds_alternative<sh::ShareLink>(*link)) return "the service made no link";
    const std::string text = std::get<sh::ShareLink>(*link).text + "\r\n";
    if (::write(writer, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "the pipe took no link";
    return "";
}

TEST(ReceivedShareE2E, AnAdmittedLinkOpensTheReceivedFileSelected) {
    ShareSetup setup;
    // The program reads the link from a pipe that only gets it once the
    // service, started with the program, made it. The program is started on
    // this thread: it dies with the thread that started it.
    ASSERT_EQ(::mkfifo(setup.link_input.c_str(), 0600), 0);
    const int writer = ::open(setup.link_input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    auto handed = std::async(std::launch::async, [&] {
        std::string error = hand_over_link(setup, writer);
        ::close(writer);
        return error;
    });
    AutomatedProgram window(setup.args(), setup.env());
    EXPECT_EQ(handed.get(), "");

    ASSERT_TRUE(window.connected());
    window.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
    const json snapshot = window.snapshot();
    EXPECT_EQ(snapshot["directory"], setup.received);
    EXPECT_EQ(snapshot["selected_names"], json::array({"plan.txt"}));
    EXPECT_EQ(shown_status(window), "Received shared file  ·  1 selected");
}

TEST(ReceivedShareE2E, ARefusedLinkStillOpensTheWindowWithItsMessage) {
    ShareSetup setup;
    std::ofstream(setup.link_input) << "vesk://share/not-a-link\n";
    AutomatedProgram window(setup.args(), setup.env());
    ASSERT_TRUE(window.connected());
    window.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
    // The usual start: the first workspace root.
    EXPECT_EQ(window.snapshot()["directory"], setup.root);
    EXPECT_EQ(shown_status(window), "Received-file service refused the link (InvalidLink)");
}

}  // namespace
