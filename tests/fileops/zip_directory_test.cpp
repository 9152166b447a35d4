// The ZIP central directory as the index's source: names, sizes and folder
// flags come from it, damaged directories fail cleanly, and members whose
// local header disagrees are refused at extraction.
#include "fileops/zip_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "archive_fixtures.h"
#include "fileops/archive_extract.h"
#include "fileops/archive_listing.h"
#include "fileops/owned_fd.h"
#include "scratch_dir.h"

namespace file_explorer::fileops {
namespace {

using archive_fixtures::put_le;
using archive_fixtures::ZipBuilder;
using archive_fixtures::ZipMember;
using archive_fixtures::zip_member;

// The exact error texts the reader returns; the cases compare whole strings, so any change of
// wording must be made here as well.
const std::string kDamaged = "damaged ZIP central directory";
const std::string kNotZip = "not a ZIP archive: no end of central directory record";
const std::string kSplit = "split ZIP archives are not supported";
const std::string kDisagrees = "ZIP entry header disagrees with the central directory";

// Offset of the last end-of-central-directory signature; rfind skips any earlier copy of those
// bytes.
std::size_t end_record(const std::string& zip) { return zip.rfind(std::string("PK\x05\x06", 4)); }
// Offset of the first central directory file header, which is the first member's record.
std::size_t first_record(const std::string& zip) { return zip.find(std::string("PK\x01\x02", 4)); }

// Overwrites width bytes at offset at with value in little-endian order, the byte order ZIP fields
// use.
void set_le(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    std::string field;
    put_le(field, value, width);
    bytes.replace(at, static_cast<std::size_t>(width), field);
}

// Opens the file read-only and passes the descriptor to read_zip_directory; OwnedFd closes it on
// return.
std::expected<std::vector<ZipRecord>, std::string> directory_of(const std::string& path) {
    OwnedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return read_zip_directory(fd.get());
}

// Each case edits the bytes of a small valid ZIP.
TEST(ZipDirectory, DamagedDirectoriesFailCleanly) {
    // Two members give two central records, and each case locates its field from end_record or
    // first_record on its own copy.
    const std::string two = ZipBuilder().file("a.txt", "alpha").file("b.txt", "beta").bytes();
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        // Either the expected record count or the exact error.
        std::expected<std::size_t, std::string> records;
    };
    const std::vector<Case> cases = {
        {"intact", [&] { return two; }, 2},
        {"only the end record", [] { return ZipBuilder().bytes(); }, 0},
        {"a comment after the end record", [&] {
             std::string z = two;
             // Offset 20 of the end record is the comment length. Setting it to 7 and appending
             // the 7 bytes of comment keeps the archive valid.
             set_le(z, end_record(z) + 20, 7, 2);
             return z + "comment";
         }, 2},
        {"no end record", [] { return std::string("PK\x03\x04 and nothing else of a ZIP"); }, std::unexpected(kNotZip)},
        {"shorter than an end record", [] { return std::string("PK\x05\x06"); }, std::unexpected(kNotZip)},
        {"a comment longer than the file", [&] {
             std::string z = two;
             // A declared 500-byte comment runs past the end of the file, so no end record fits
             // and the file is taken as not a ZIP.
             set_le(z, end_record(z) + 20, 500, 2);
             return z;
         }, std::unexpected(kNotZip)},
        {"directory offset past the end record", [&] {
             std::string z = two;
             // Offset 16 holds where the directory starts; setting it to the file size puts it
             // beyond the end record.
             set_le(z, end_record(z) + 16, z.size(), 4);
             return z;
         }, std::unexpected(kDamaged)},
        {"directory size past the end record", [&] {
             std::string z = two;
             // Offset 12 holds the directory size.
             set_le(z, end_record(z) + 12, 0x7fffffff, 4);
             return z;
         }, std::unexpected(kDamaged)},
        {"more records than the directory holds", [&] {
             std::string z = two;
             // Offsets 8 and 10 hold the record counts on this disk and in total; both now say 40
             // where only 2 exist.
             set_le(z, end_record(z) + 8, 40, 2);
             set_le(z, end_record(z) + 10, 40, 2);
             return z;
         }, std::unexpected(kDamaged)},
        {"a name running past the directory", [&] {
             std::string z = two;
             // Offset 28 of a central record is its name length, and 0xffff bytes cannot fit in
             // this directory.
             set_le(z, first_record(z) + 28, 0xffff, 2);
             return z;
         }, std::unexpected(kDamaged)},
        {"a record without its signature", [&] {
             std::string z = two;
             // Breaks the third byte of the first record's signature.
             z[first_record(z) + 2] = 'X';
             return z;
         }, std::unexpected(kDamaged)},
        {"a local header offset inside the directory", [&] {
             std::string z = two;
             // Offset 42 is the member's local header offset, here aimed at the directory itself.
             set_le(z, first_record(z) + 42, first_record(z), 4);
             return z;
         }, std::unexpected(kDamaged)},
        {"two records sharing a local header", [&] {
             std::string z = two;
             std::size_t second = z.find(std::string("PK\x01\x02", 4), first_record(z) + 4);
             // The first member's local header sits at offset 0, so the second record now points
             // at it too.
             set_le(z, second + 42, 0, 4);
             return z;
         }, std::unexpected(std::string("ZIP entries share one local header"))},
        {"a saturated size without its ZIP64 field", [&] {
             std::string z = two;
             // Offset 24 is the uncompressed size. 0xffffffff says the real size lives in a ZIP64
             // extra field, which this record lacks.
             set_le(z, first_record(z) + 24, 0xffffffff, 4);
             return z;
         }, std::unexpected(kDamaged)},
        {"a second disk", [&] {
             std::string z = two;
             // Offset 4 of the end record is the number of this disk.
             set_le(z, end_record(z) + 4, 1, 2);
             return z;
         }, std::unexpected(kSplit)},
        {"a member on another disk", [&] {
             std::string z = two;
             // Offset 34 of a central record is the disk where the member starts.
             set_le(z, first_record(z) + 34, 1, 2);
             return z;
         }, std::unexpected(kSplit)},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one file name, and each write replaces the previous bytes.
        ASSERT_TRUE(archive_fixtures::write_file(dir / "z.zip", c.bytes()));
        auto records = directory_of(dir / "z.zip");
        if (c.records) {
            ASSERT_TRUE(records) << records.error();
            EXPECT_EQ(records->size(), *c.records);
        } else {
            // Compared whole, so the error must match exactly.
            EXPECT_EQ(records, std::unexpected(c.records.error()));
        }
    }
}

// A ZIP64 directory gives the wide sizes its extra fields carry.
TEST(ZipDirectory, Zip64SizesAndCounts) {
    ScratchDir dir;
    ZipMember big = zip_member("big", "tiny");
    // This declares 5 << 32 bytes (21474836480), wider than a 32-bit size field, while the member
    // holds only four bytes.
    big.declared = 5ull << 32;
    ZipBuilder zip;
    zip.add(big);
    // 0xffff more members make 65536 records in all, one more than a 16-bit count field holds, so
    // the count must also come from ZIP64.
    for (int i = 0; i < 0xffff; ++i) zip.file("f" + std::to_string(i), "");
    ASSERT_TRUE(zip.write(dir / "wide.zip"));
    auto records = directory_of(dir / "wide.zip");
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), 0x10000u);
    EXPECT_EQ(records->front().size, 5ull << 32);
    // The loop's last index is 65534.
    EXPECT_EQ(records->back().name, "f65534");
}

// What the listing shows is what the directory says, whatever the local
// headers claim; extraction refuses a member whose local header differs.
TEST(ZipDirectory, TheDirectoryNamesSizesAndFolders) {
    const auto [renamed, resized, dos_folder, unix_folder] = archive_fixtures::two_story_members("sized.txt");
    struct Case {
        const char* what;
        ZipMember entry;
        ArchiveEntry listed;
        // The number extract_archive reports, or its error.
        std::expected<std::uint64_t, std::string> extracted;
    };
    const std::vector<Case> cases = {
        {"central name", renamed, {"cd-name.txt", 3, false}, std::unexpected(kDisagrees)},
        {"central size", resized, {"sized.txt", 7000, false}, std::unexpected(kDisagrees)},
        {"MS-DOS folder attribute", dos_folder, {"dosdir", 0, false}, 1},
        {"Unix folder mode", unix_folder, {"unixdir", 0, false}, 1},
        {"backslash", zip_member("win\\path.txt", "hello"), {"win\\path.txt", 5, false}, 1},
        {"slash", zip_member("real/", ""), {"real", 0, true}, 0},
        {"UTF-8 flag on bytes that are not", zip_member("bad\xff.txt", "raw"), {"bad\xff.txt", 3, false}, 1},
    };
    // Name and size come from the central record, and a disagreeing local header is refused at
    // extraction. MS-DOS or Unix folder attributes do not make an entry a folder; only a trailing
    // slash does. Such a folder extracts with a count of 0, and each plain file counts 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, since a refused extraction is checked to leave nothing but
        // the archive.
        ScratchDir dir;
        std::string zip = dir / "z.zip";
        ASSERT_TRUE(ZipBuilder().add(c.entry).write(zip));
        EXPECT_EQ(list_archive_folder(zip, ""), std::vector<ArchiveEntry>{c.listed});
        EXPECT_EQ(extract_archive(zip, dir / "out"), c.extracted);
        // A refusal must not even create the out folder.
        if (!c.extracted) {
            EXPECT_EQ(archive_fixtures::names_in(dir.path()), std::vector<std::string>{"z.zip"});
        } else if (!c.listed.is_dir) {
            EXPECT_EQ(archive_fixtures::read_file(dir / ("out/" + c.listed.path)), c.entry.data);
        }
    }
}

// One member whose name does not decode leaves the others readable.
TEST(ZipDirectory, AnUndecodableNameSpoilsNothingElse) {
    ScratchDir dir;
    std::string zip = dir / "z.zip";
    // Two members under docs, one of whose names is not valid UTF-8. Both are listed with their
    // raw bytes, and both are extracted, the bad name's content included.
    ASSERT_TRUE(ZipBuilder().file("docs/bad\xff\xfe.txt", "1").file("docs/good.txt", "22").write(zip));
    std::vector<ArchiveEntry> docs = {{"docs/bad\xff\xfe.txt", 1, false}, {"docs/good.txt", 2, false}};
    EXPECT_EQ(list_archive_folder(zip, "docs"), docs);
    EXPECT_EQ(extract_archive(zip, dir / "out"), 2u);
    EXPECT_EQ(archive_fixtures::read_file(dir / "out/docs/bad\xff\xfe.txt"), "1");
}

// Each record is paired with the member libarchive reads at its local
// header, in whatever order the directory lists them.
TEST(ZipDirectory, ADirectoryInAnotherOrderStillPairsItsMembers) {
    ScratchDir dir;
    std::string zip = ZipBuilder().file("a.txt", "alpha").file("b.txt", "beta").bytes();
    std::size_t first = first_record(zip);
    std::size_t second = zip.find(std::string("PK\x01\x02", 4), first + 4);
    std::size_t end = end_record(zip);
    // Swaps the two central records while the members stay where they are, so the directory now
    // lists b.txt before a.txt.
    zip = zip.substr(0, first) + zip.substr(second, end - second) + zip.substr(first, second - first) + zip.substr(end);
    ASSERT_TRUE(archive_fixtures::write_file(dir / "z.zip", zip));
    // The index follows the directory's order, and each record keeps its own member's size (beta
    // 4, alpha 5).
    std::vector<ArchiveEntry> listed = {{"b.txt", 4, false}, {"a.txt", 5, false}};
    EXPECT_EQ(read_archive_index(dir / "z.zip"), listed);
    // Extraction pairs each record with the member at its local header offset, so each name
    // receives its own content.
    EXPECT_EQ(extract_archive(dir / "z.zip", dir / "out"), 2u);
    EXPECT_EQ(archive_fixtures::read_file(dir / "out/a.txt"), "alpha");
    EXPECT_EQ(archive_fixtures::read_file(dir / "out/b.txt"), "beta");
}

}  // namespace
}  // namespace file_explorer::fileops
