/*
 * Tests the Trash class against a private data folder: each test makes files in a ScratchDir,
 * trashes them with move_to_trash, then checks what landed in the files and info folders, parses
 * the .trashinfo records and lists, restores or purges the items. The fixture's DataHome points
 * XDG_DATA_HOME at dir/data while the test runs, and the Trash object works on that same folder
 * for the current uid. Cases that need a second file system build a SecondFileSystem and skip when
 * this process may not mount one. The last tests reach items through find_trash_items and
 * purge_trash_entries, which take trash paths rather than listed items.
 */
#include "fileops/trash.h"

#include <gtest/gtest.h>

#include "fileops/paths.h"
#include "fileops/trash_info.h"
#include "fileops/trash_ops.h"
#include "trash_test_support.h"

using namespace file_explorer::fileops;

using namespace trash_test;

namespace {

class TrashTest : public ::testing::Test {
protected:
    // With no name this is the files folder itself; with a name it is that entry, and info() also
    // adds ".trashinfo", so info("a.txt") is .../info/a.txt.trashinfo.
    std::string files(const std::string& name = {}) const { return dir / "data/Trash/files" + (name.empty() ? "" : "/" + name); }
    std::string info(const std::string& name = {}) const {
        return dir / "data/Trash/info" + (name.empty() ? "" : "/" + name + ".trashinfo");
    }
    // A failed listing records a non-fatal failure and returns an empty vector, so the callers'
    // size checks fail instead of reading an error as items.
    std::vector<TrashItem> listed() const {
        auto items = trash.list();
        EXPECT_TRUE(items) << items.error().describe();
        return items ? *items : std::vector<TrashItem>{};
    }

    // Members are built in declaration order, so dir exists before data_home and trash take its
    // path.
    ScratchDir dir;
    DataHome data_home{dir / "data"};
    Trash trash{dir / "data", getuid()};
};

TEST_F(TrashTest, OddNamesGoToTheHomeTrashAndComeBack) {
    // Covers a space, a percent sign, a newline, a byte that is not UTF-8 on its own and a leading
    // dot; each must come back under exactly the same bytes.
    const std::vector<std::string> names = {"plain.txt", "with space", "100% done", "line\nbreak", "caf\xe9", ".hidden"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(dir.folder("src") + "/" + name);
        write_file(paths.back(), "content of " + name);
    }
    auto landed = trash.move_to_trash(paths);
    ASSERT_TRUE(landed) << landed.error().describe();
    ASSERT_EQ(landed->size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ((*landed)[i], files(names[i]));
        EXPECT_FALSE(exists_no_follow(paths[i]));
        auto record = parse_trash_info(read_file(info(names[i])));
        ASSERT_TRUE(record) << names[i];
        EXPECT_EQ(record->path, paths[i]);
        EXPECT_TRUE(is_deletion_date(record->deletion_date));
    }
    // The newline must be percent-encoded as %0A; a raw one would split the Path line in two.
    EXPECT_NE(read_file(info("line\nbreak")).find("Path=" + dir.path() + "/src/line%0Abreak\n"), std::string::npos);

    std::vector<TrashItem> items = listed();
    ASSERT_EQ(items.size(), names.size());
    for (const TrashItem& item : items) {
        EXPECT_EQ(item.files_path, files(item.name));
        EXPECT_EQ(item.original_path, dir / "src/" + item.name);
    }
    ASSERT_TRUE(trash.restore(items));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(read_file(paths[i]), "content of " + names[i]);
    EXPECT_TRUE(folder_names(files()).empty());
    EXPECT_TRUE(folder_names(info()).empty());
}

TEST_F(TrashTest, TakenNamesGetTheNextNumber) {
    // 250 letters plus ".txt" is 254 characters, which fits a name, but adding ".trashinfo" would
    // make 264, so the trash has to shorten it.
    std::string long_name(250, 'n');
    long_name += ".txt";
    for (const char* folder : {"a", "b", "c"}) dir.folder(folder);
    std::vector<std::string> paths = {dir.file("a/x.txt"), dir.file("b/x.txt"), dir.file("c/x.txt"),
                                      dir.file(long_name)};
    auto landed = trash.move_to_trash(paths);
    ASSERT_TRUE(landed) << landed.error().describe();
    EXPECT_EQ((*landed)[0], files("x.txt"));
    // A taken name gets a counter before the extension: the second x.txt becomes "x 2.txt", the
    // third "x 3.txt".
    EXPECT_EQ((*landed)[1], files("x 2.txt"));
    EXPECT_EQ((*landed)[2], files("x 3.txt"));
    // "<name>.trashinfo" must still fit a file name; the record keeps the full path.
    std::string short_name(file_name((*landed)[3]));
    // ".trashinfo" is 10 characters, so the shortened name plus it must stay within the 255-byte
    // name limit.
    EXPECT_LE(short_name.size() + 10, 255u);
    EXPECT_TRUE(short_name.ends_with(".txt"));
    EXPECT_EQ(parse_trash_info(read_file(info(short_name)))->path, paths[3]);
}

TEST_F(TrashTest, RestoreStopsAtAnOccupiedPathAndNeverOverwrites) {
    // The second argument sets the content length: 1 gives "x", 4 gives "xxxx", as the checks
    // below show.
    std::vector<std::string> paths = {dir.file("a.txt", 1), dir.file("b.txt", 2), dir.file("c.txt", 3)};
    ASSERT_TRUE(trash.move_to_trash(paths));
    write_file(paths[1], "someone else's b");
    // Restoring a, b, c in order: a comes back, b is blocked by the new file, and c is never
    // tried, so b and c stay in the trash with their records.
    auto restored = trash.restore(listed());
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().operation, TrashOperation::restore);
    EXPECT_NE(restored.error().details.find("b.txt"), std::string::npos);
    EXPECT_EQ(read_file(paths[0]), "x");
    EXPECT_EQ(read_file(paths[1]), "someone else's b");
    EXPECT_FALSE(exists_no_follow(paths[2]));
    EXPECT_EQ(folder_names(files()), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(folder_names(info()), (std::vector<std::string>{"b.txt.trashinfo", "c.txt.trashinfo"}));
}

TEST_F(TrashTest, RestoreRecreatesParentsAndReportsMissingData) {
    dir.folder("sub");
    dir.folder("sub/deep");
    std::string deep = dir.file("sub/deep/f.txt", 4);
    std::string gone = dir.file("gone.txt");
    ASSERT_TRUE(trash.move_to_trash({deep, gone}));
    // Removing the parent folders forces restore to recreate sub/deep; removing the data of
    // gone.txt leaves only its record.
    std::filesystem::remove_all(dir / "sub");
    std::filesystem::remove(files("gone.txt"));

    std::vector<TrashItem> items = listed();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].name, "f.txt");
    ASSERT_TRUE(trash.restore({items[0]}));
    EXPECT_EQ(read_file(deep), "xxxx");

    auto missing = trash.restore({items[1]});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().describe(), std::string("failed to restore from trash: ") + trash_data_missing);
    // A failed restore of missing data must keep the record, so the item still shows in the
    // listing.
    EXPECT_TRUE(exists_no_follow(info("gone.txt")));
}

TEST_F(TrashTest, PurgeDeletesOnlyTheItemsData) {
    std::string outside = dir.file("outside.txt", 5);
    dir.folder("tree");
    dir.folder("tree/locked");
    dir.file("tree/locked/inner.txt", 6);
    dir.link("tree/link-to-outside", outside);
    dir.link("tree/link-to-folder", dir.path());
    // Mode 0500 takes away write permission on locked, so its content cannot be removed without
    // first changing it; the two links lead outside the trashed tree and must be removed, not
    // followed.
    chmod((dir / "tree/locked").c_str(), 0500);
    std::string keep = dir.file("keep.txt", 7);
    ASSERT_TRUE(trash.move_to_trash({dir / "tree", keep}));

    std::vector<TrashItem> items = listed();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[1].name, "tree");
    auto purged = trash.purge({items[1]});
    ASSERT_TRUE(purged) << purged.error().describe();
    EXPECT_EQ(read_file(outside), "xxxxx");
    // Only data and outside.txt remain, so the link target kept its content and nothing under dir
    // was reached through the links.
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"data", "outside.txt"}));
    EXPECT_EQ(folder_names(files()), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(folder_names(info()), std::vector<std::string>{"keep.txt.trashinfo"});
}

TEST_F(TrashTest, DirectorySizesFollowTrashedFolders) {
    dir.folder("one");
    dir.file("one/big", 10000);
    dir.folder("two");
    ASSERT_TRUE(trash.move_to_trash({dir / "one", dir / "two", dir.file("plain")}));
    // Only the two folders get lines; the plain file has none.
    auto lines = parse_directory_sizes(read_file(dir / "data/Trash/directorysizes"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "one");
    EXPECT_EQ(lines[1].name, "two");
    EXPECT_GE(lines[0].size, 10000u);
    struct stat status {};
    ASSERT_EQ(stat(info("one").c_str(), &status), 0);
    // Each line's mtime must equal the mtime of that folder's .trashinfo record.
    EXPECT_EQ(lines[0].mtime, status.st_mtime);

    std::vector<TrashItem> items = listed();
    ASSERT_EQ(items[0].name, "one");
    ASSERT_TRUE(trash.purge({items[0]}));
    ASSERT_TRUE(trash.restore({items[2]}));
    // The file ends empty only if both folder lines went, so purging one and restoring items[2],
    // the folder two here, each drop their own line.
    EXPECT_EQ(read_file(dir / "data/Trash/directorysizes"), "");
}

TEST_F(TrashTest, ActsOnlyOnItemsExactlyAsListed) {
    std::string first = dir.file("x.txt", 1);
    ASSERT_TRUE(trash.move_to_trash({first}));
    // This listing goes stale once the item is purged and a different x.txt takes the freed name.
    std::vector<TrashItem> stale = listed();
    ASSERT_TRUE(trash.purge(stale));
    // A new item takes the freed name; the old listing must not reach it.
    dir.folder("other");
    std::string second = dir.file("other/x.txt", 2);
    ASSERT_TRUE(trash.move_to_trash({second}));
    // The new x.txt has another original path, so the stale item must not match it and its content
    // "xx" stays.
    auto purged = trash.purge(stale);
    ASSERT_FALSE(purged);
    EXPECT_EQ(read_file(files("x.txt")), "xx");

    // A copy of a real item pointed at dir as its can and at "data" as its name must be refused by
    // both purge and restore; acting on it would reach dir/data.
    TrashItem forged = listed()[0];
    forged.can = dir.path();
    forged.name = "data";
    forged.files_path = dir / "files/data";
    forged.info_path = dir / "info/data.trashinfo";
    EXPECT_FALSE(trash.purge({forged}));
    EXPECT_FALSE(trash.restore({forged}));
    EXPECT_TRUE(exists_no_follow(files("x.txt")));
}

TEST_F(TrashTest, RefusesBeforeMovingAnything) {
    std::string a = dir.file("a.txt");
    // A missing path fails the whole batch before anything moves, so a.txt stays where it is.
    EXPECT_FALSE(trash.move_to_trash({a, dir / "missing"}));
    EXPECT_TRUE(exists_no_follow(a));
    // Neither the Trash nor a folder holding it can go into the Trash.
    ASSERT_TRUE(trash.move_to_trash({a}));
    // The data folder, the Trash, an entry inside files, and dir, which holds the Trash, are each
    // refused and left in place.
    for (const std::string& path : {dir / "data", dir / "data/Trash", files("a.txt"), dir.path()}) {
        auto moved = trash.move_to_trash({path});
        EXPECT_FALSE(moved) << path;
        EXPECT_TRUE(exists_no_follow(path)) << path;
    }
    EXPECT_EQ(folder_names(info()), std::vector<std::string>{"a.txt.trashinfo"});
}

TEST_F(TrashTest, OtherFileSystemsUseTheirOwnCans) {
    SecondFileSystem volume(dir / "vol");
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    const std::string uid = std::to_string(getuid());
    struct Case {
        const char* setup;
        std::string expected_can;
    };
    // No .Trash gives .Trash-uid; a sticky .Trash gives .Trash/uid; a .Trash that is not sticky,
    // or a link to a sticky folder elsewhere, falls back to .Trash-uid.
    const Case cases[] = {
        {"none", ".Trash-" + uid},
        {"sticky", ".Trash/" + uid},
        {"not sticky", ".Trash-" + uid},
        {"link", ".Trash-" + uid},
    };
    for (const Case& c : cases) {
        std::string top = volume.path();
        // Each case starts from a clean top: both cans and the link target are removed first.
        std::filesystem::remove_all(top + "/.Trash");
        std::filesystem::remove_all(top + "/.Trash-" + uid);
        std::filesystem::remove_all(dir / "sticky-elsewhere");
        std::string setup = c.setup;
        if (setup == "sticky" || setup == "not sticky") {
            mkdir((top + "/.Trash").c_str(), 0777);
            chmod((top + "/.Trash").c_str(), setup == "sticky" ? 01777 : 0777);
        } else if (setup == "link") {
            mkdir((dir / "sticky-elsewhere").c_str(), 0777);
            chmod((dir / "sticky-elsewhere").c_str(), 01777);
            symlink((dir / "sticky-elsewhere").c_str(), (top + "/.Trash").c_str());
        }
        mkdir((top + "/sub").c_str(), 0755);
        write_file(top + "/sub/f 1.txt", setup);

        auto landed = trash.move_to_trash({top + "/sub/f 1.txt"});
        ASSERT_TRUE(landed) << setup << ": " << landed.error().describe();
        std::string can = top + "/" + c.expected_can;
        EXPECT_EQ(*landed, std::vector<std::string>{can + "/files/f 1.txt"}) << setup;
        struct stat status {};
        ASSERT_EQ(lstat(can.c_str(), &status), 0) << setup;
        // Masking with 07777 drops the file type bits and keeps the permission and special bits;
        // the can must be 0700 in every case.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << setup;
        // Per-mount records hold the path relative to the mount's top.
        EXPECT_NE(read_file(can + "/info/f 1.txt.trashinfo").find("\nPath=sub/f%201.txt\n"), std::string::npos) << setup;
        // Nothing may be written through the link into the folder it points at.
        EXPECT_TRUE(folder_names(dir / "sticky-elsewhere").empty()) << setup;

        std::vector<TrashItem> items = listed();
        ASSERT_EQ(items.size(), 1u) << setup;
        EXPECT_EQ(items[0].can, can);
        EXPECT_EQ(items[0].top, top);
        EXPECT_EQ(items[0].original_path, top + "/sub/f 1.txt");
        ASSERT_TRUE(trash.restore(items)) << setup;
        EXPECT_EQ(read_file(top + "/sub/f 1.txt"), setup);
    }
}

TEST_F(TrashTest, EntriesAreFoundByAnySpellingOfTheirPathAndOnlyOnce) {
    std::vector<std::string> items;
    for (int i = 0; i < 3; ++i) items.push_back(dir.file("item-" + std::to_string(i) + ".txt", 1));
    ASSERT_TRUE(trash.move_to_trash(items));
    // Doubled slashes and "./" must still reach item-1.txt.
    const std::string spelt_oddly = dir / "data//Trash/./files/item-1.txt";
    // The list also holds a duplicate of item-2.txt (once with a trailing slash), a name not in
    // the trash, the files folder itself and an info path; none of these may add a second match or
    // an extra item.
    auto found = find_trash_items({files("item-2.txt"), spelt_oddly, files("item-2.txt") + "/", files("absent.txt"),
                                   files(), dir / "data/Trash/info/item-0.txt"});
    ASSERT_TRUE(found) << found.error();
    std::vector<std::string> names;
    for (const TrashItem& item : *found) names.push_back(item.name);
    // In listing order, each item once.
    EXPECT_EQ(names, (std::vector<std::string>{"item-1.txt", "item-2.txt"}));
}

TEST_F(TrashTest, EntriesMatchOnlyWithinTheirOwnCan) {
    SecondFileSystem volume(dir / "vol");
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    std::string home_item = dir.file("same.txt", 1);
    std::string other_item = volume.path() + "/same.txt";
    write_file(other_item, "other");
    ASSERT_TRUE(trash.move_to_trash({home_item, other_item}));

    // Both cans hold a same.txt; a path in the home can's files folder must match only the home
    // entry.
    auto found = find_trash_items({files("same.txt")});
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].original_path, home_item);
    auto purged = purge_trash_entries({files("same.txt")});
    ASSERT_TRUE(purged) << purged.error();
    // The count is the number of entries purged, here only the home one.
    EXPECT_EQ(*purged, 1u);
    auto rest = listed();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].original_path, other_item);
    EXPECT_EQ(read_file(rest[0].files_path), "other");
}

}  // namespace
