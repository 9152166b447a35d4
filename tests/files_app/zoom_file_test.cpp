/*
 * Tests the zoom step file: parsing text into a clamped step, writing it atomically and reading it
 * back, and refusing anything but a small regular file without blocking. The parse cases show that
 * only an optional sign followed by digits is accepted, clamped to -2..6. Whitespace, trailing
 * text or overflow gives 0.
 */
#include "files_app/zoom_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/fifo_deadline.h"
#include "support/scratch.h"

namespace fa = file_explorer::files_app;

TEST(ZoomFile, ParsesAndClamps) {
    // "-7" clamps to -2 and "9" to 6; "2147483647" still fits an int and clamps to 6, while
    // "99999999999" overflows and gives 0.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},   {"3", 3},    {"-2", -2}, {"-7", -2}, {"9", 6},          {"+3", 3},
        {"+", 0},   {"-", 0},    {"x", 0},   {"", 0},    {"3\n", 0},        {" 3", 0},
        {"2x", 0},  {"6", 6},    {"-0", 0},  {"99999999999", 0}, {"2147483647", 6},
    };
    for (auto [text, step] : cases) EXPECT_EQ(fa::parse_zoom_text(text), step) << '"' << text << '"';
}

TEST(ZoomFile, WritesAtomicallyAndReadsBack) {
    // The process id keeps test processes running at the same time out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("zoom-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::optional<std::string> config = (dir / "vesk-files").string();
    // With the folder removed there is no file yet, so the read falls back to step 0.
    EXPECT_EQ(fa::read_zoom_step(config), 0);
    fa::write_zoom_step(config, -2);
    std::ifstream in(dir / "vesk-files" / "zoom");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "-2");
    EXPECT_EQ(fa::read_zoom_step(config), -2);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "vesk-files"), {}), 1);
    std::filesystem::remove_all(dir);
}

TEST(ZoomFile, OnlyASmallRegularFileIsReadAndNothingBlocks) {
    files_test::TempDir dir;
    const std::optional<std::string> config = dir.path();
    const std::string zoom = dir / "zoom";
    struct Case {
        const char* what;
        std::function<void()> make;
        int step;
    };
    // Only the last case yields its step; a FIFO, a link to /dev/zero, a folder or a 101-byte file
    // all read as 0.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(zoom.c_str(), 0600), 0); }, 0},
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", zoom.c_str()), 0); }, 0},
        {"a folder", [&] { std::filesystem::create_directory(zoom); }, 0},
        {"longer than a step", [&] { std::ofstream(zoom) << std::string(100, '0') + "3"; }, 0},
        {"a plain step", [&] { std::ofstream(zoom) << "3"; }, 3},
    };
    for (const Case& c : cases) {
        // This clears the folder, link or file left by the previous case before the next one is
        // made.
        std::filesystem::remove_all(zoom);
        c.make();
        files_test::FifoDeadline deadline(zoom);
        EXPECT_EQ(fa::read_zoom_step(config), c.step) << c.what;
        EXPECT_FALSE(deadline.dismiss()) << c.what << ": the read blocked";
    }
}
