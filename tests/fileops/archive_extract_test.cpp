/*
 * Tests extraction of archives into folders: how a destination name is derived from an archive
 * name, what a successful extraction writes, how hostile or broken archives fail, and how the
 * multi-archive and browsed-archive commands report their outcome. Archives are built byte by byte
 * with the fixture builders, so each header claims exactly what a case needs. The Extract fixture
 * runs extractions through a helper that also inspects the scratch folders afterwards. Each test
 * therefore checks the returned count or error, and also that no temporary folder, partial
 * destination or escaped file survives.
 */
#include "fileops/archive_extract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive_fixtures.h"
#include "fileops/archive_commands.h"
#include "fileops/archive_listing.h"
#include "fileops/archive_reader.h"
#include "fileops/paths.h"
#include "i18n/i18n.h"
#include "scratch_dir.h"

namespace file_explorer::fileops {
namespace {

using archive_fixtures::names_in;
using archive_fixtures::snapshot;
using archive_fixtures::TarBuilder;
using archive_fixtures::ZipBuilder;
using archive_fixtures::ZipMember;
using ::testing::HasSubstr;

using Tree = std::map<std::string, std::string>;

// extraction_destination only consults its second argument when the archive path has no folder of
// its own, so "/unused" is never read by these cases.
TEST(ExtractionDestination, NumberingAndSuffixRules) {
    ScratchDir dir;
    dir.folder("photos");
    dir.folder("music");
    dir.folder("music 2");
    // The link points at a path that is never created, so "dangling" exists only as a broken link;
    // the dangling.zip case then expects that name to count as free.
    dir.link("dangling", dir / "nowhere");
    struct Case {
        std::string archive;
        std::string expected;
    };
    // Expected results: photos exists, so photos.tar.gz goes to photos 2. music and music 2 both
    // exist, so music.zip goes to music 3. a.tar.gz.gz loses all its suffixes, while
    // b.tar.tar.zip.zip keeps b.tar.tar. A .tgz suffix is kept. The last name, made of raw bytes,
    // expects the fallback name Archive.
    const std::vector<Case> cases = {
        {dir / "photos.tar.gz", dir / "photos 2"},
        {dir / "music.zip", dir / "music 3"},
        {dir / "Report.ZIP", dir / "Report.ZIP"},  // suffixes are removed case-sensitively
        {dir / "a.tar.gz.gz", dir / "a"},
        {dir / "b.tar.tar.zip.zip", dir / "b.tar.tar"},
        {dir / "c.tgz", dir / "c.tgz"},
        {dir / "dangling.zip", dir / "dangling"},  // existence follows links
        {dir / "\xff\xfe.zip", dir / "Archive"},
    };
    // The archive path is streamed into a failing expectation, so the report names the case that
    // broke.
    for (const Case& c : cases) EXPECT_EQ(extraction_destination(c.archive, "/unused"), c.expected) << c.archive;

    // An existing archive whose name keeps no suffix collides with itself.
    dir.file("Report.ZIP");
    EXPECT_EQ(extraction_destination(dir / "Report.ZIP", "/unused"), dir / "Report.ZIP 2");
    // Without a folder of its own the archive goes to the current folder.
    EXPECT_EQ(extraction_destination("x.zip", dir.path()), dir / "x");
}

// Each test gets two scratch folders. dir_ holds the archives and the dest_ target. outside_ holds
// only a canary file that hostile archives aim at, so any write that escapes the destination shows
// up there.
class Extract : public ::testing::Test {
protected:
    // Only builds a path inside dir_; no file is created, because each test writes its own archive
    // there.
    std::string archive(const char* name) const { return dir_ / name; }
    // Extracts into dest and checks that nothing but the archive and, on
    // success, the destination remains beside it; nothing appears outside.
    std::expected<std::uint64_t, std::string> extract(const std::string& path) {
        auto result = extract_archive(path, dest_);
        // names_in returns a sorted list, so allowed is sorted before comparing. A leftover
        // temporary folder or a partial destination appears as an extra name and fails the check.
        std::vector<std::string> left = names_in(dir_.path());
        std::vector<std::string> allowed = {std::string(file_name(path))};
        // dest may only exist after success; a failed extraction must remove it entirely.
        if (result) allowed.push_back("dest");
        std::sort(allowed.begin(), allowed.end());
        EXPECT_EQ(left, allowed);
        // outside_ must still hold exactly its canary. This catches entries that escape through
        // absolute paths, dot-dot segments or links.
        EXPECT_EQ(names_in(outside_.path()), std::vector<std::string>{"canary"});
        return result;
    }

    ScratchDir outside_;
    ScratchDir dir_;
    // dest_ reads dir_, which is declared before it, so dir_ is already constructed when this
    // initializer runs.
    std::string dest_ = dir_ / "dest";

    // Created before every test, so the check in extract can expect the same one-name listing for
    // outside_.
    void SetUp() override { outside_.file("canary", 3); }
};

TEST_F(Extract, WritesFilesAndFoldersButNoLinksOrDevices) {
    std::string tar = archive("t.tar");
    TarBuilder builder;
    // The leading "./" and the inner "./" segments are expected to collapse, so the file lands at
    // docs/a.txt. The docs folder itself is created implicitly.
    builder.folder("./empty/")
        .file("./docs/./a.txt", "hello")
        .special("link", '2', outside_.path())
        .file("link/evil.txt", "stays inside")  // the skipped link is a plain folder here
        .special("hard", '1', "docs/a.txt")
        .special("pipe", '6')
        .special("disk", '4');
    // A regular file whose header mode is 04777, given in TarMember field order: name, type, data,
    // declared size, link, sparse flag, mode.
    builder.add({"secret", '0', "data", 4, {}, false, 04777});
    ASSERT_TRUE(builder.write(tar));
    // The umask is pinned to 022, so the expected modes below are 0644 for files and 0755 for
    // folders, whatever the runner's umask is.
    mode_t old_mask = umask(022);
    auto count = extract(tar);
    // The umask is restored before any ASSERT can return early, so a failure cannot leave the
    // process umask changed.
    umask(old_mask);
    ASSERT_TRUE(count) << count.error();
    // The count is the number of regular files written: docs/a.txt, link/evil.txt and secret.
    // Folders, the skipped link, the hard link, the FIFO and the device add nothing.
    EXPECT_EQ(*count, 3u);
    Tree expected = {{"empty", "dir"},      {"docs", "dir"},          {"docs/a.txt", "hello"},
                     {"link", "dir"},       {"link/evil.txt", "stays inside"}, {"secret", "data"}};
    EXPECT_EQ(snapshot(dest_), expected);
    struct stat status {};
    ASSERT_EQ(stat((dest_ + "/secret").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);  // no permissions come from the archive
    ASSERT_EQ(stat((dest_ + "/empty").c_str(), &status), 0);
    // The folder gets 0755 from the fixed umask, not the 0755 stored in its header, as the 04777
    // file shows.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(Extract, ZipSymbolicLinksAreSkipped) {
    std::string zip = archive("z.zip");
    // The link's target is the canary. Had the link been created, snapshot would list it as "link"
    // and the count would differ.
    ASSERT_TRUE(ZipBuilder().symlink("link", outside_ / "canary").file("a.txt", "A").write(zip));
    auto count = extract(zip);
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 1u);
    EXPECT_EQ(snapshot(dest_), (Tree{{"a.txt", "A"}}));
}

// Every hostile archive fails as a whole and leaves nothing behind.
TEST_F(Extract, HostileArchives) {
    // Shared message for every case whose entry would land outside the destination.
    const std::string escapes = "archive entry escapes its destination";
    // 70000 bytes is more than one stored Deflate block of 0xffff bytes, and more than the 2048
    // bytes the tar truncation case keeps.
    std::string big(70000, 'x');
    struct Case {
        const char* what;
        const char* name;
        std::function<bool(const std::string&)> build;
        std::vector<std::string> errors;  // any of these
    };
    const std::vector<Case> cases = {
        {"zip dot-dot", "a.zip", [](auto& p) { return ZipBuilder().file("ok", "1").file("../evil.txt", "x").write(p); },
         {escapes}},
        {"tar dot-dot", "a.tar", [](auto& p) { return TarBuilder().file("ok", "1").file("../evil.txt", "x").write(p); },
         {escapes}},
        {"zip absolute", "a.zip", [&](auto& p) { return ZipBuilder().file(outside_ / "evil", "x").write(p); }, {escapes}},
        {"tar absolute", "a.tar", [&](auto& p) { return TarBuilder().file(outside_ / "evil", "x").write(p); }, {escapes}},
        {"tar nested dot-dot", "a.tar",
         [](auto& p) { return TarBuilder().folder("d/").file("d/../../evil", "x").write(p); }, {escapes}},
        {"zip dot alone", "a.zip", [](auto& p) { return ZipBuilder().file("ok", "1").folder("./").write(p); },
         {"empty archive entry"}},
        {"tar dot alone", "a.tar", [](auto& p) { return TarBuilder().file("ok", "1").folder("./").write(p); },
         {"empty archive entry"}},
        {"zip duplicate", "a.zip", [](auto& p) { return ZipBuilder().file("a.txt", "1").file("a.txt", "2").write(p); },
         {"File exists"}},
        {"tar file below a file", "a.tar", [](auto& p) { return TarBuilder().file("a", "1").file("a/b", "2").write(p); },
         {"Not a directory", "File exists"}},
        {"zip declares more than it holds", "a.zip",
         [](auto& p) { return ZipBuilder().add(ZipMember{"short", "12345", 9, 0}).write(p); },
         {"truncated ZIP entry", "ZIP uncompressed data is wrong size (read 5, expected 9)"}},
        {"zip declares less than it holds", "a.zip",
         [&](auto& p) { return ZipBuilder().add(ZipMember{"long", big, 10, 0}).write(p); }, {"truncated ZIP entry"}},
        {"zip contents that fail their CRC", "a.zip",
         [](auto& p) {
             // bytes() is used instead of write(), so the data can be altered after the CRC was
             // computed.
             std::string bytes = ZipBuilder().file("a", "hello world").bytes();
             // Changes the first byte of the stored data. Sizes stay right but the checksum no
             // longer matches. No message is pinned for this case, so only failure is required.
             bytes[bytes.find("hello world")] = 'j';
             return archive_fixtures::write_file(p, bytes);
         },
         {}},
        {"tar cut inside a member", "a.tar",
         [&](auto& p) { return TarBuilder().file("ok", "1").file("cut", big).write(p) && truncate(p.c_str(), 2048) == 0; },
         {"truncated TAR entry", "Truncated tar archive"}},
        {"tar beyond the size limit", "a.tar",
         [](auto& p) { return TarBuilder().file("ok", "1").hollow("huge", 17'179'869'185ull).write(p); },
         {"archive expands beyond the safety limit"}},
        {"corrupt gzip stream", "a.tar.gz",
         [&](auto& p) {
             // The plain tar is written beside the target and removed once read, so only the gzip
             // file is left for extract's leftover check.
             std::string tar_path = p + ".plain";
             if (!TarBuilder().file("a", big).file("b", big).write(tar_path)) return false;
             std::string tar = archive_fixtures::read_file(tar_path);
             unlink(tar_path.c_str());
             if (!archive_fixtures::write_gzip(p, tar)) return false;
             std::string gz = archive_fixtures::read_file(p);
             // Inverts 16 bytes from the middle of the compressed stream, well past the gzip
             // header, so the damage is met only while decompressing.
             for (std::size_t i = gz.size() / 2; i < gz.size() / 2 + 16; ++i) gz[i] = static_cast<char>(~gz[i]);
             return archive_fixtures::write_file(p, gz);
         },
         {}},
        {"not gzip at all", "a.tar.gz", [](auto& p) { return TarBuilder().file("a", "1").write(p); },
         {"invalid gzip header"}},
        {"zero-byte tar", "a.tar", [](auto& p) { return archive_fixtures::write_file(p, ""); },
         {"the archive file is empty"}},
        {"zero-byte tar.gz", "a.tar.gz", [](auto& p) { return archive_fixtures::write_file(p, ""); },
         {"the archive file is empty"}},
        {"zero-byte zip", "a.zip", [](auto& p) { return archive_fixtures::write_file(p, ""); },
         {"the archive file is empty"}},
        {"zip local name differs from the directory", "a.zip",
         [](auto& p) {
             // The local header says local.txt while the central directory says central.txt,
             // through central_name.
             ZipMember m{"local.txt", "abc", 3, 0};
             m.central_name = "central.txt";
             return ZipBuilder().file("ok", "1").add(m).write(p);
         },
         {"ZIP entry header disagrees with the central directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = archive(c.name);
        // ASSERT ends the whole test at the first case whose archive could not be built.
        ASSERT_TRUE(c.build(path));
        auto result = extract(path);
        ASSERT_FALSE(result);
        // An empty error list only requires failure; otherwise Contains demands that the actual
        // error be one of the listed messages.
        if (!c.errors.empty()) {
            EXPECT_THAT(c.errors, ::testing::Contains(result.error()));
        }
        // Several cases reuse the same file name. The archive is removed so that extract's check
        // for the next case does not see a stale file beside the new one.
        unlink(path.c_str());
    }
}

// A ZIP of nothing but its end record is an empty folder, in both listing
// and extraction.
TEST_F(Extract, EmptyZipGivesAnEmptyFolder) {
    std::string zip = archive("empty.zip");
    // A builder with no members writes only the end-of-central-directory record.
    ASSERT_TRUE(ZipBuilder().write(zip));
    EXPECT_EQ(list_archive_folder(zip, ""), std::vector<ArchiveEntry>{});
    // An expected holding a value compares equal to 0u only when that value is 0; an error never
    // matches.
    EXPECT_EQ(extract(zip), 0u);
    EXPECT_EQ(snapshot(dest_), Tree{});
}

TEST_F(Extract, CountLimitAppliesWhileExtracting) {
    // Exactly max_entries must succeed and one more must fail, so the test shows that the limit
    // itself is allowed.
    for (std::uint64_t count : {ArchiveLimits::max_entries, ArchiveLimits::max_entries + 1}) {
        TarBuilder tar;
        // FIFO members carry no data, so each adds only a 512-byte header and the archive stays
        // small.
        for (std::uint64_t i = 0; i < count; ++i) tar.special("p" + std::to_string(i), '6');
        std::string path = archive("fifos.tar");
        ASSERT_TRUE(tar.write(path));
        auto result = extract(path);
        if (count == ArchiveLimits::max_entries) {
            EXPECT_EQ(result, 0u);  // FIFOs are counted but never created
        } else {
            EXPECT_EQ(result, std::unexpected(std::string("archive has too many entries")));
        }
        // Both rounds use the same dest_. An existing destination is refused, so it is removed
        // before the next round. The tar file is simply overwritten.
        std::filesystem::remove_all(dest_);
    }
}

TEST_F(Extract, DestinationRules) {
    std::string zip = archive("z.zip");
    ASSERT_TRUE(ZipBuilder().file("a", "1").write(zip));
    dir_.folder("taken");
    // An existing destination is refused before anything is written, and the check below shows it
    // stays empty.
    EXPECT_EQ(extract_archive(zip, dir_ / "taken"), std::unexpected(std::string("the destination already exists")));
    // A destination ending in ".." is rejected with this message, and nothing is created for it.
    EXPECT_EQ(extract_archive(zip, dir_ / "missing/.."), std::unexpected(std::string("destination has no parent")));
    EXPECT_TRUE(names_in(dir_ / "taken").empty());

    // Missing ancestors of the destination are created.
    EXPECT_EQ(extract_archive(zip, dir_ / "new/deeper/out"), 1u);
    // snapshot reports paths relative to "new", so the created ancestors appear as deeper and
    // deeper/out.
    EXPECT_EQ(snapshot(dir_ / "new"), (Tree{{"deeper", "dir"}, {"deeper/out", "dir"}, {"deeper/out/a", "1"}}));
}

TEST_F(Extract, TemporaryFolderNames) {
    std::string zip = archive("z.zip");
    ASSERT_TRUE(ZipBuilder().file("a", "1").write(zip));
    // The test rebuilds the temporary-folder name it expects: a dot, the destination name,
    // ".extracting-", the process id and a counter.
    std::string prefix = ".dest.extracting-" + std::to_string(getpid()) + "-";
    dir_.file(prefix + "0", 1);  // taken: the next counter is used and the taken one left alone
    EXPECT_EQ(extract_archive(zip, dest_), 1u);
    // After success only the pre-existing taken name remains beside dest; the temporary folder
    // used was renamed or removed.
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{prefix + "0", "dest", "z.zip"}));

    // With counters 0 to 999 all taken, the test expects reservation to fail and no destination to
    // appear.
    for (int i = 1; i < 1000; ++i) dir_.file(prefix + std::to_string(i));
    std::filesystem::remove_all(dest_);
    EXPECT_EQ(extract_archive(zip, dest_),
              std::unexpected(std::string("could not reserve a temporary extraction folder")));
    EXPECT_FALSE(exists_no_follow(dest_));
}

TEST_F(Extract, SelectedArchivesContinueAfterAFailure) {
    std::string good = archive("good.zip");
    std::string bad = archive("bad.tar");
    ASSERT_TRUE(ZipBuilder().file("a", "1").file("b", "2").write(good));
    // Content that is no tar, so this archive fails.
    ASSERT_TRUE(archive_fixtures::write_file(bad, "garbage that is no tar"));
    // A selected file that is no archive; it is passed along with the archives.
    std::string other = dir_.file("notes.txt");

    // bad comes first, showing that later archives are still extracted after a failure.
    ArchiveCommandOutcome outcome = extract_selected_archives({bad, other, good}, dir_.path());
    EXPECT_TRUE(outcome.reload);
    EXPECT_EQ(snapshot(dir_ / "good"), (Tree{{"a", "1"}, {"b", "2"}}));
    EXPECT_FALSE(exists_no_follow(dir_ / "bad"));
    // The expected start uses count 2, the files in good.zip, and a failure text that begins with
    // bad's path and ": ". Only this prefix is compared, because the real status goes on with the
    // error itself.
    std::string expected_start = i18n::tr_args(
        "files-archive-extracted-partial", i18n::Args().number("count", 2).text("failures", bad + ": "));
    EXPECT_THAT(outcome.status, HasSubstr(bad + ": "));
    EXPECT_EQ(outcome.status.substr(0, expected_start.size()), expected_start);

    // good is taken now, so the second extraction goes to "good 2" by the numbering rule.
    outcome = extract_selected_archives({good}, dir_.path());
    EXPECT_EQ(outcome.status, i18n::tr_args("files-archive-extracted", i18n::Args().number("count", 2)));
    EXPECT_TRUE(exists_no_follow(dir_ / "good 2/a"));

    // With no archive selected, the command gives the selection hint and asks for no reload.
    outcome = extract_selected_archives({other}, dir_.path());
    EXPECT_EQ(outcome.status, i18n::tr("files-archive-select"));
    EXPECT_FALSE(outcome.reload);
}

TEST_F(Extract, BrowsedArchive) {
    std::string good = archive("good.tar");
    ASSERT_TRUE(TarBuilder().file("a", "1").write(good));
    // The browsed location is a path inside the archive. Extraction still reads the archive file
    // and lands beside it, as good.
    ArchiveCommandOutcome outcome = extract_browsed_archive(good, good + "/inner");
    EXPECT_EQ(outcome.status, i18n::tr_args("files-archive-extracted", i18n::Args().number("count", 1)));
    EXPECT_TRUE(exists_no_follow(dir_ / "good/a"));

    std::string bad = archive("bad.tar");
    ASSERT_TRUE(TarBuilder().file("../x", "1").write(bad));
    // The failure text wraps the extraction error in the extract-failed message.
    outcome = extract_browsed_archive(bad, bad);
    EXPECT_EQ(outcome.status, i18n::tr_args("files-archive-extract-failed",
                                            i18n::Args().text("error", "archive entry escapes its destination")));
}

}  // namespace
}  // namespace file_explorer::fileops
