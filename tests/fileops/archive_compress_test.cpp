/*
 * Tests ZIP creation: how the target is named and numbered, what create_zip packs, and the fixed
 * metadata it writes, read back from the archive's own central directory. They also check that the
 * failures tried leave neither a ZIP nor a part file, that an existing target or a linked part
 * name is never written through, and the status texts of the compress_selection command. Each test
 * builds source trees in scratch folders and checks the result by extracting it, listing its
 * index, or parsing its bytes with the small reader defined here. Failures are compared as exact
 * error strings inside std::unexpected.
 */
#include "fileops/archive_compress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive_fixtures.h"
#include "fileops/archive_commands.h"
#include "fileops/archive_extract.h"
#include "fileops/archive_listing.h"
#include "i18n/i18n.h"
#include "scratch_dir.h"

namespace file_explorer::fileops {
namespace {

using archive_fixtures::names_in;
using archive_fixtures::snapshot;
using Tree = std::map<std::string, std::string>;

// Builds the value from the last byte down, shifting left 8 bits each step, so the bytes 0x34 0x12
// give 0x1234. Offsets are not checked against b's size, so the archive passed in must be intact.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The central directory records of a ZIP, as its own bytes say.
struct Record {
    std::string name;
    // flags, method, time and date come from 2-byte fields; external is the 4-byte external
    // attributes, whose high 16 bits carry the Unix mode tested below.
    std::uint32_t flags, method, time, date, external;
};

// Finds the last end-of-central-directory signature and reads the directory's start offset at +16
// and the total entry count at +10. It then walks that many records, each 46 fixed bytes plus the
// name, extra field and comment lengths found at +28, +30 and +32. Each record gives flags +8,
// method +10, time +12, date +14, external +38 and the name at +46. Without the signature it
// returns an empty vector.
std::vector<Record> central_directory(const std::string& zip) {
    std::vector<Record> out;
    std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return out;
    std::size_t at = le(zip, end + 16, 4);
    for (std::uint32_t n = le(zip, end + 10, 2); n > 0; --n) {
        std::uint32_t name_len = le(zip, at + 28, 2);
        out.push_back({zip.substr(at + 46, name_len), le(zip, at + 8, 2), le(zip, at + 10, 2), le(zip, at + 12, 2),
                       le(zip, at + 14, 2), le(zip, at + 38, 4)});
        at += 46 + name_len + le(zip, at + 30, 2) + le(zip, at + 32, 2);
    }
    return out;
}

// One item gives its name without the last extension plus .zip, so a.tar.gz becomes a.tar.zip and
// .bashrc keeps its dot name; a name already taken gets " 2". Several items, and the escaped-byte
// name, fall back to Archive, numbered 3 because Archive.zip and Archive 2.zip exist.
TEST(ZipTarget, NamesAndNumbering) {
    ScratchDir dir;
    dir.file("Budget.zip");
    dir.file("Archive.zip");
    dir.file("Archive 2.zip");
    struct Case {
        std::vector<std::string> items;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"/x/Budget.ods"}, dir / "Budget 2.zip"},
        {{"/x/Report.pdf"}, dir / "Report.zip"},
        {{"/x/photos"}, dir / "photos.zip"},
        {{"/x/a.tar.gz"}, dir / "a.tar.zip"},
        {{"/x/.bashrc"}, dir / ".bashrc.zip"},
        {{"/x/\xff.txt"}, dir / "Archive 3.zip"},
        {{"/x/a", "/x/b"}, dir / "Archive 3.zip"},
    };
    for (const Case& c : cases) EXPECT_EQ(zip_target_path(dir.path(), c.items), c.expected) << c.items.front();
    // The part path is the target with ".part" appended.
    EXPECT_EQ(zip_part_path("/x/Archive 2.zip"), "/x/Archive 2.zip.part");
}

class CreateZip : public ::testing::Test {
protected:
    ScratchDir dir_;
    // Built from dir_, which is declared above it and so already exists.
    std::string target_ = dir_ / "Archive.zip";

    // Neither the ZIP nor its part file exists.
    void expect_nothing_left() {
        EXPECT_FALSE(exists_no_follow(target_));
        EXPECT_FALSE(exists_no_follow(zip_part_path(target_)));
    }
};

TEST_F(CreateZip, PacksItemsFoldersAndFollowsOnlySelectedLinks) {
    ScratchDir src;
    src.file("top.txt", 10);
    src.folder("docs");
    src.folder("docs/sub");
    src.file("docs/sub/b.txt", 70000);
    src.file("docs/grün.txt", 3);
    src.link("docs/link", src / "top.txt");
    ASSERT_EQ(mkfifo((src / "docs/pipe").c_str(), 0644), 0);
    src.folder("real");
    src.file("real/r.txt", 1);
    src.link("alias", src / "real");

    // docs/link, a link inside a selected folder, and the pipe are left out of the archive. alias,
    // a link selected itself, is packed as a folder holding r.txt.
    ASSERT_TRUE(create_zip({src / "top.txt", src / "docs", src / "alias"}, target_));
    EXPECT_FALSE(exists_no_follow(zip_part_path(target_)));

    ASSERT_TRUE(extract_archive(target_, dir_ / "out"));
    Tree expected = {
        {"top.txt", std::string(10, 'x')}, {"docs", "dir"},      {"docs/sub", "dir"},
        {"docs/sub/b.txt", std::string(70000, 'x')},  {"docs/grün.txt", "xxx"},
        {"alias", "dir"},                  {"alias/r.txt", "x"},
    };
    EXPECT_EQ(snapshot(dir_ / "out"), expected);

    for (const Record& r : central_directory(archive_fixtures::read_file(target_))) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.time, 0u);       // 00:00:00
        EXPECT_EQ(r.date, 0x21u);    // 1980-01-01
        bool ascii = std::all_of(r.name.begin(), r.name.end(), [](char c) { return (c & 0x80) == 0; });
        // docs/grün.txt is the only non-ASCII name, so only its record may carry the flag.
        EXPECT_EQ((r.flags & 0x800) != 0, !ascii);  // UTF-8 flag where the name needs it
        bool folder = r.name.ends_with("/");
        if (!folder) {
            // Only files are checked for Deflate; folder records end in "/" and hold no data.
            EXPECT_EQ(r.method, 8u);  // Deflate
        }
        EXPECT_EQ(r.external >> 16, folder ? 040755u : 0100644u);  // fixed, not the items' own
    }
}

// Files are read to their end, not to the size they report: /proc files
// report 0 bytes.
TEST_F(CreateZip, FilesAreReadToTheirEnd) {
    // /proc/version reports a size of 0 yet has content; the test is skipped when that content is
    // empty.
    const std::string expected = archive_fixtures::read_file("/proc/version");
    if (expected.empty()) GTEST_SKIP() << "/proc/version cannot be read";
    ASSERT_TRUE(create_zip({"/proc/version"}, target_));
    ASSERT_EQ(extract_archive(target_, dir_ / "out"), 1u);
    EXPECT_EQ(archive_fixtures::read_file(dir_ / "out/version"), expected);
    // The index gives the full content size, not the reported 0.
    std::vector<ArchiveEntry> listed = {{"version", expected.size(), false}};
    EXPECT_EQ(read_archive_index(target_), listed);
}

TEST_F(CreateZip, StalePartFileIsReplaced) {
    ScratchDir src;
    src.file("a.txt", 5);
    // A 100000-byte leftover under the part name must not survive: afterwards only Archive.zip
    // remains, and its index shows just the 5-byte a.txt.
    ASSERT_TRUE(archive_fixtures::write_file(zip_part_path(target_), std::string(100000, 'j')));
    ASSERT_TRUE(create_zip({src / "a.txt"}, target_));
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Archive.zip"});
    std::vector<ArchiveEntry> expected = {{"a.txt", 5, false}};
    EXPECT_EQ(read_archive_index(target_), expected);
}

TEST_F(CreateZip, FailuresLeaveNothingBehind) {
    ScratchDir a;
    ScratchDir b;
    a.file("same", 1);
    b.file("same", 2);
    b.folder("folder");

    // Both items are named "same", so they would collide at the archive's top level.
    auto duplicate = create_zip({a / "same", b / "same"}, target_);
    EXPECT_EQ(duplicate, std::unexpected(std::string("duplicate file name in the archive: same")));
    expect_nothing_left();

    // "/" has no final name component to store.
    EXPECT_EQ(create_zip({a / "same", "/"}, target_), std::unexpected(std::string("path has no file name")));
    expect_nothing_left();

    EXPECT_EQ(create_zip({a / "missing"}, target_), std::unexpected(std::string("No such file or directory")));
    expect_nothing_left();

    // Items that leave nothing to pack give no ZIP of nothing.
    a.link("link", a / "same");
    ASSERT_EQ(mkfifo((a / "pipe").c_str(), 0644), 0);
    // A selected link to a file, alone or with a pipe, gives the nothing-to-compress error.
    for (const std::vector<std::string>& items : {std::vector<std::string>{a / "link"}, {a / "link", a / "pipe"}}) {
        EXPECT_EQ(create_zip(items, target_), std::unexpected(std::string("nothing to compress")));
        expect_nothing_left();
    }

    if (geteuid() != 0) {  // root reads everything
        b.file("folder/locked", 4);
        // With mode 0 on one file inside a selected folder, the whole create fails with the
        // system's message instead of skipping that file.
        chmod((b / "folder/locked").c_str(), 0);
        EXPECT_EQ(create_zip({b / "folder"}, target_), std::unexpected(std::string("Permission denied")));
        expect_nothing_left();
    }
    // After every failure above the target folder is empty: no ZIP and no part file.
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{});
}

TEST_F(CreateZip, NeverReplacesOrFollowsLinks) {
    ScratchDir src;
    src.file("a.txt", 5);
    dir_.file("Archive.zip", 7);
    // An existing target is not replaced: the call fails, its 7 bytes are intact, and no part file
    // is made.
    EXPECT_EQ(create_zip({src / "a.txt"}, target_), std::unexpected(std::string("File exists")));
    EXPECT_EQ(archive_fixtures::read_file(target_), "xxxxxxx");
    EXPECT_FALSE(exists_no_follow(zip_part_path(target_)));

    // A link planted under the part name is not written through.
    std::string victim = src.file("victim", 9);
    std::string other = dir_ / "Other.zip";
    // Other.zip.part is a link to victim; create_zip fails instead of writing through it, victim
    // keeps its 9 bytes and Other.zip is absent.
    dir_.link("Other.zip.part", victim);
    EXPECT_FALSE(create_zip({src / "a.txt"}, other));
    EXPECT_EQ(archive_fixtures::read_file(victim), "xxxxxxxxx");
    EXPECT_FALSE(exists_no_follow(other));
}

TEST_F(CreateZip, CompressCommand) {
    ScratchDir src;
    src.file("Budget.ods", 5);
    // The ZIP is named as zip_target_path would name it in the destination, so a second run gives
    // Budget 2.zip; a success asks for a reload.
    ArchiveCommandOutcome outcome = compress_selection({src / "Budget.ods"}, dir_.path());
    EXPECT_EQ(outcome.status, i18n::tr_args("files-archive-created", i18n::Args().text("name", "Budget.zip")));
    EXPECT_TRUE(outcome.reload);
    outcome = compress_selection({src / "Budget.ods"}, dir_.path());
    EXPECT_EQ(outcome.status, i18n::tr_args("files-archive-created", i18n::Args().text("name", "Budget 2.zip")));

    // A missing item gives the failed text with the system error, and no reload.
    outcome = compress_selection({src / "gone"}, dir_.path());
    EXPECT_EQ(outcome.status, i18n::tr_args("files-archive-create-failed",
                                            i18n::Args().text("error", "No such file or directory")));
    EXPECT_FALSE(outcome.reload);
    // An empty selection only gives the prompt to select items.
    EXPECT_EQ(compress_selection({}, dir_.path()).status, i18n::tr("files-archive-select-compress"));
    // Only the two ZIPs exist; the failed and empty runs left nothing in the folder.
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"Budget 2.zip", "Budget.zip"}));
}

}  // namespace
}  // namespace file_explorer::fileops
