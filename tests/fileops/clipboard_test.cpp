/*
 * Tests FileClipboard against real temporary folders: a copy keeps its paths for any number of
 * pastes, and a cut is pasted once and then forgotten, except for the items whose move failed.
 * Each paste_into returns a report whose status text is compared with the translated message and
 * whose action_result joins the failures. An empty clipboard makes paste_into return nothing. One
 * test swaps the default spdlog logger to read the warning a failed paste writes.
 */
#include "fileops/clipboard.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "fileops/transfer.h"
#include "i18n/i18n.h"
#include "transfer_fixture.h"

using namespace file_explorer;
using namespace file_explorer::fileops;
using namespace transfer_test;

namespace {

// Builds the expected status from the same message id and count argument, so the comparison holds
// in any language the catalogue gives.
std::string counted(const char* id, double count) { return i18n::tr_args(id, i18n::Args().number("count", count)); }

}  // namespace

TEST(Clipboard, CopyPastesAgainAndAgain) {
    TempFolder src;
    TempFolder dst;
    write_file(src / "a.txt", "a");
    write_file(src / "b.txt", "b");
    FileClipboard clipboard;
    EXPECT_EQ(clipboard.copy({src / "a.txt", src / "b.txt"}), counted("files-copied", 2));
    // The second round finds both names taken, so it must add numbered copies rather than fail.
    for (int round = 0; round < 2; ++round) {
        auto report = clipboard.paste_into(dst.path());
        ASSERT_TRUE(report);
        EXPECT_EQ(report->status(), counted("files-pasted", 2));
        EXPECT_TRUE(report->action_result());
    }
    // Names come back in byte order, and the space in "a 2.txt" sorts before the dot in "a.txt".
    EXPECT_EQ(names_in(dst.path()), (std::vector<std::string>{"a 2.txt", "a.txt", "b 2.txt", "b.txt"}));
    EXPECT_EQ(clipboard.paths(), (std::vector<std::string>{src / "a.txt", src / "b.txt"}));
    EXPECT_FALSE(clipboard.is_cut());
}

TEST(Clipboard, CutMovesOnceAndForgets) {
    TempFolder src;
    TempFolder dst;
    write_file(src / "a.txt", "a");
    write_file(src / "b.txt", "b");
    FileClipboard clipboard;
    EXPECT_EQ(clipboard.cut({src / "a.txt", src / "b.txt"}), counted("files-cut", 2));
    auto report = clipboard.paste_into(dst.path());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status(), counted("files-pasted", 2));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_TRUE(names_in(src.path()).empty());
    // After the cut is pasted the clipboard holds nothing, so there is no report.
    EXPECT_FALSE(clipboard.paste_into(dst.path()));
}

TEST(Clipboard, FailedCutItemsStay) {
    TempFolder dir;
    mkdir((dir / "folder").c_str(), 0755);
    mkdir((dir / "folder/sub").c_str(), 0755);
    write_file(dir / "gone.txt", "x");
    mkdir((dir / "dest").c_str(), 0755);
    FileClipboard clipboard;
    clipboard.cut({dir / "gone.txt", dir / "folder"});
    // Deleting the file after the cut makes its paste fail with ENOENT, while "folder" fails
    // because it is pasted into its own subfolder.
    unlink((dir / "gone.txt").c_str());

    auto report = clipboard.paste_into(dir / "folder/sub");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status(), i18n::tr_args("files-pasted-with-failures",
                                              i18n::Args().number("count", 0).number("failed", 2)));
    // Failures are joined with "; " in the order the items were cut, after a single "paste failed:
    // " prefix.
    EXPECT_EQ(report->action_result(),
              std::unexpected("paste failed: " + dir / "gone.txt" + ": " + strerror(ENOENT) + "; " + dir / "folder" +
                              ": " + kFolderIntoItself));
    EXPECT_EQ(clipboard.paths(), (std::vector<std::string>{dir / "gone.txt", dir / "folder"}));
    EXPECT_TRUE(clipboard.is_cut());

    // Pasting what is left elsewhere moves the folder and keeps only the failure.
    report = clipboard.paste_into(dir / "dest");
    // The second paste moves the folder and counts one success, and the missing file fails again.
    EXPECT_EQ(report->status(), i18n::tr_args("files-pasted-with-failures",
                                              i18n::Args().number("count", 1).number("failed", 1)));
    EXPECT_EQ(clipboard.paths(), std::vector<std::string>{dir / "gone.txt"});
    EXPECT_TRUE(exists(dir / "dest/folder/sub"));
}

TEST(Clipboard, CutItemsPastedWhereTheyAreStay) {
    TempFolder dir;
    write_file(dir / "a.txt", "a");
    FileClipboard clipboard;
    clipboard.cut({dir / "a.txt"});
    auto report = clipboard.paste_into(dir.path());
    // A cut item pasted into the folder it already sits in counts as a failure and stays on the
    // clipboard.
    EXPECT_EQ(report->action_result(), std::unexpected("paste failed: " + dir / "a.txt" + ": " + kAlreadyInFolder));
    EXPECT_EQ(clipboard.paths(), std::vector<std::string>{dir / "a.txt"});
}

// The warning of a failed paste names the folder pasted into.
TEST(Clipboard, FailedPasteWarnsAboutTheDestination) {
    TempFolder src;
    TempFolder dst;
    write_file(src / "a.txt", "a");
    // The log sink writes into this stream so that the test can search the warning text.
    std::ostringstream log;
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("paste-test", std::make_shared<spdlog::sinks::ostream_sink_st>(log)));
    FileClipboard clipboard;
    clipboard.copy({src / "a.txt"});
    const std::string missing = dst / "missing";
    auto report = clipboard.paste_into(missing);
    // The logger is put back before any ASSERT, because a failed ASSERT returns early and would
    // leave the test logger installed for later tests.
    spdlog::set_default_logger(previous);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->failures.size(), 1u);
    EXPECT_NE(log.str().find("could not paste into " + missing + ": "), std::string::npos) << log.str();
    // The warning names only the destination, never the pasted item.
    EXPECT_EQ(log.str().find(src / "a.txt"), std::string::npos) << log.str();
}

TEST(Clipboard, EmptySelection) {
    FileClipboard clipboard;
    // Zero items still give a status message, with a count of zero.
    EXPECT_EQ(clipboard.copy({}), counted("files-copied", 0));
    EXPECT_EQ(clipboard.cut({}), counted("files-cut", 0));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_FALSE(clipboard.paste_into("/tmp"));
}
