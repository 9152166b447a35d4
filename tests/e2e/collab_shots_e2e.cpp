// The screenshot scenes of collaborative folders, whose fixtures write the
// attributes the workspace service would publish.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "program_harness.h"
#include "vesk_ui/backend.h"
#include "vesk_ui/image_codec.h"

namespace fs = std::filesystem;
using e2e::TempFolder;

namespace {

// A private home and temporary folder, so the fixtures of parallel runs do
// not meet.
std::map<std::string, std::string> shot_env(const TempFolder& sandbox, const std::string& lang = "en_US.UTF-8") {
    fs::create_directories(sandbox.path + "/tmp");
    return {{"HOME", sandbox.path},
            {"VESK_UI_HOME", sandbox.path},
            {"TMPDIR", sandbox.path + "/tmp"},
            {"XDG_CONFIG_HOME", sandbox.path + "/.config"},
            {"XDG_STATE_HOME", sandbox.path + "/.state"},
            {"XDG_DATA_HOME", sandbox.path + "/.data"},
            {"VESK_WORKSPACE_ROOTS", ""},
            {"LANG", lang},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

e2e::RunResult shoot(const std::string& scene, const std::string& out, std::map<std::string, std::string> env,
                     std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--shot", scene, "--output", out, "--size", "1200x720"};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::run_program(args, env);
}

// Column ranges (x from, x to) in which the two pictures differ.
std::vector<std::pair<int, int>> differing_columns(const vesk_ui::Image& a, const vesk_ui::Image& b) {
    std::vector<std::pair<int, int>> ranges;
    bool open = false;
    for (int x = 0; x < a.width; ++x) {
        int differing = 0;
        for (int y = 0; y < a.height; ++y) {
            auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x);
            differing += (*a.pixels)[i] != (*b.pixels)[i];
        }
        if (differing > 0 && !open) ranges.push_back({x, x});
        if (differing > 0) ranges.back().second = x;
        open = differing > 0;
    }
    return ranges;
}

}  // namespace

TEST(CollabShots, SyncIsTheSamePictureOnEveryRun) {
    TempFolder sandbox;
    const auto env = shot_env(sandbox);
    const std::string first = sandbox.path + "/sync-1.png", second = sandbox.path + "/sync-2.png";
    auto run = shoot("sync", first, env);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find("fixture:"), std::string::npos) << run.err;
    // Whatever the first run left (files, cached pictures) must not show.
    std::ofstream(sandbox.path + "/tmp/vesk-files-sync-demo/stray.txt") << "left by someone";
    run = shoot("sync", second, env);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string a = read_bytes(first), b = read_bytes(second);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the two runs drew different pictures";

    const std::string german = sandbox.path + "/sync-de.png";
    run = shoot("sync", german, shot_env(sandbox, "de_DE.UTF-8"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(read_bytes(german), a);
}

TEST(CollabShots, ThumbnailsFsPaintsThePicturesPublishedOnTheFiles) {
    TempFolder sandbox;
    auto env = shot_env(sandbox);
    const std::string published = sandbox.path + "/published.png", tiles = sandbox.path + "/tiles.png";
    auto run = shoot("thumbnails-fs", published, env);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find("fixture:"), std::string::npos) << run.err;

    // The same folder, drawn with nothing published, shows the category tiles.
    const std::string folder = sandbox.path + "/tmp/vesk-files-thumbnails-fs-demo";
    int files = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        EXPECT_EQ(::lremovexattr(item.path().c_str(), "user.vesk.thumb"), 0) << item.path();
        ++files;
    }
    ASSERT_EQ(files, 5);
    env["VESK_WORKSPACE_ROOTS"] = folder;
    run = shoot("grid", tiles, env, {"--path", folder});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    vesk_ui::ensure_gui_app();
    auto a = vesk_ui::image_codec::decode_file(published, 0);
    auto b = vesk_ui::image_codec::decode_file(tiles, 0);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    // The grid is one row of five cells: the pictures differ from the tiles in
    // five separate column ranges, each about as wide as an icon box.
    auto ranges = differing_columns(*a, *b);
    ASSERT_EQ(ranges.size(), 5u);
    for (auto [from, to] : ranges) EXPECT_GE(to - from, 40) << from;
}
