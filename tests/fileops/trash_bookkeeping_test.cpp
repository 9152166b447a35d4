// The Trash's bookkeeping around other tools and other file systems: data
// without a record, an undo that must only ever restore what it trashed, an
// undo that can be tried again, restoring onto a volume mounted since, and a
// home trash that stays private.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>

#include "fileops/trash.h"
#include "fileops/trash_commands.h"
#include "fileops/trash_move_back.h"
#include "fileops/trash_ops.h"
#include "fileops/trash_sys.h"
#include "i18n/i18n.h"
#include "trash_test_support.h"

using namespace file_explorer;
using namespace file_explorer::fileops;

using namespace trash_test;

namespace {

// Returns the low permission bits, including setuid, setgid and sticky, read with lstat; a missing
// path yields 0.
mode_t mode_of(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class TrashBookkeeping : public ::testing::Test {
protected:
    // With no name this is the files folder itself; otherwise it is one entry in it.
    std::string files(const std::string& name = {}) const {
        return dir / "data/Trash/files" + (name.empty() ? "" : "/" + name);
    }
    // Info entries carry the .trashinfo suffix, e.g. info("a.txt") is
    // data/Trash/info/a.txt.trashinfo.
    std::string info(const std::string& name = {}) const {
        return dir / "data/Trash/info" + (name.empty() ? "" : "/" + name + ".trashinfo");
    }
    // Names in the can besides "files" and "info" ("directorysizes" aside).
    std::vector<std::string> can_leftovers() const {
        std::vector<std::string> out;
        for (const std::string& name : folder_names(dir / "data/Trash"))
            if (name != "files" && name != "info" && name != "directorysizes") out.push_back(name);
        return out;
    }

    // Members are built in declaration order, so dir exists before data_home and trash use its
    // paths.
    ScratchDir dir;
    DataHome data_home{dir / "data"};
    Trash trash{dir / "data", getuid()};
};

TEST_F(TrashBookkeeping, DataWithoutARecordIsPurgedAndEmptiedButNotRestored) {
    std::optional<TrashUndoRecord> undo;
    // One real trashing gives one recorded item and an undo record. The stray file and folder
    // below are written straight into files with no info record.
    ASSERT_TRUE(trash_selection({dir.file("kept.txt", 1)}, undo));
    write_file(files("stray.txt"), "stray");
    std::filesystem::create_directories(files("stray folder/inner"));
    write_file(files("stray folder/inner/deep.txt"), "deep");

    auto items = trash.list();
    ASSERT_TRUE(items) << items.error().describe();
    // Three items: kept.txt first, then the two strays, which list as unrecorded and without an
    // original path.
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].name, "kept.txt");
    EXPECT_TRUE((*items)[0].recorded);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE((*items)[i].recorded);
        EXPECT_FALSE((*items)[i].original_path);
    }

    // Without a record there is nowhere to restore to, so the restore fails and the file stays.
    auto restored = restore_trash_entries({files("stray.txt")});
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(),
              "failed to restore from trash: " + files("stray.txt") + ": no trash record says where it came from");
    EXPECT_EQ(read_file(files("stray.txt")), "stray");

    // Permanent deletion needs no record and still counts the item.
    EXPECT_EQ(delete_permanently({files("stray.txt")}, undo),
              (TrashCommandResult{counted("files-permanently-deleted", 1), true}));
    EXPECT_FALSE(exists_no_follow(files("stray.txt")));

    // A record that turns up after the listing makes it another item.
    std::vector<TrashItem> stale = *trash.list();
    std::erase_if(stale, [](const TrashItem& item) { return item.name != "stray folder"; });
    ASSERT_EQ(stale.size(), 1u);
    write_file(info("stray folder"), "[Trash Info]\nPath=/somewhere\nDeletionDate=2020-01-01T00:00:00\n");
    // Purging the stale listing returns false once the item has gained a record. The record is
    // then removed so that emptying sees the folder as before.
    EXPECT_FALSE(trash.purge(stale));
    std::filesystem::remove(info("stray folder"));

    // Two items, kept.txt and the stray folder: emptying takes recorded and unrecorded data alike.
    EXPECT_EQ(confirm_empty_trash(undo), (TrashCommandResult{counted("files-emptied-trash", 2), true}));
    EXPECT_TRUE(folder_names(files()).empty());
    EXPECT_TRUE(folder_names(info()).empty());
}

// Undo refuses an item that another tool trashed in the same slot after ours
// was put back.
TEST_F(TrashBookkeeping, UndoNeverRestoresAnItemTrashedLaterUnderTheSameName) {
    // dir.file(name, n) fills the file with n x's, as the later reads of "x", "xx" and "xxx" show.
    const std::string item = dir.file("a.txt", 1);
    std::optional<TrashUndoRecord> undo;
    ASSERT_TRUE(trash_selection({item}, undo));
    ASSERT_TRUE(undo);
    // Our item is put back by another route, which leaves the undo record stale.
    ASSERT_TRUE(trash.restore(*trash.list()));
    std::filesystem::rename(item, dir / "first a.txt");
    write_file(item, "another a");
    // A different file with the same name lands in the same files/a.txt slot the undo record
    // points at.
    auto again = trash.move_to_trash({item});
    ASSERT_TRUE(again);
    ASSERT_EQ(*again, std::vector<std::string>{files("a.txt")});

    // Undo reports itself unavailable and drops the record. The later item is neither restored nor
    // removed from the Trash.
    EXPECT_EQ(undo_move_to_trash(undo).status, i18n::tr("files-undo-trash-unavailable"));
    EXPECT_FALSE(undo);
    EXPECT_FALSE(exists_no_follow(item));
    EXPECT_EQ(read_file(files("a.txt")), "another a");
}

TEST_F(TrashBookkeeping, AnUndoStoppedByATakenNameRestoresNothingAndCanBeRetried) {
    std::vector<std::string> paths = {dir.file("one.txt", 1), dir.file("two.txt", 2), dir.file("three.txt", 3)};
    std::optional<TrashUndoRecord> undo;
    ASSERT_TRUE(trash_selection(paths, undo));
    ASSERT_TRUE(undo);
    const TrashUndoRecord record = *undo;

    // Only the third original path is taken, yet the first two are not restored either.
    write_file(paths[2], "taken");
    TrashCommandResult failed = undo_move_to_trash(undo);
    EXPECT_EQ(failed.status, with_error("files-undo-trash-failed", "failed to restore from trash: " + paths[2] +
                                                                       ": an item with that name already exists"));
    // The record is unchanged, so the same undo can be retried.
    EXPECT_EQ(undo, record);
    EXPECT_FALSE(exists_no_follow(paths[0]));
    EXPECT_FALSE(exists_no_follow(paths[1]));
    EXPECT_EQ(read_file(paths[2]), "taken");

    std::filesystem::remove(paths[2]);
    // Once the name is free, the retry restores all three, e.g. three.txt reads back "xxx".
    EXPECT_EQ(undo_move_to_trash(undo).status, counted("files-undo-trash-restored", 3));
    EXPECT_FALSE(undo);
    EXPECT_EQ(read_file(paths[2]), "xxx");
}

// A restore that fails on its way keeps in the record what is still in the
// Trash, so that the next undo puts back the rest.
TEST_F(TrashBookkeeping, AnUndoThatFailsHalfwayKeepsTheRestForAnotherTry) {
    std::vector<std::string> paths = {dir.file("one.txt", 1), dir.file("two.txt", 2)};
    std::optional<TrashUndoRecord> undo;
    ASSERT_TRUE(trash_selection(paths, undo));
    {
        int moves = 0;
        // Counts only move_item steps; the second fails with EIO, so exactly one item gets back.
        trash_sys::ScopedFault fault([&](trash_sys::Step step) {
            return step == trash_sys::Step::move_item && ++moves == 2 ? EIO : 0;
        });
        TrashCommandResult failed = undo_move_to_trash(undo);
        EXPECT_TRUE(failed.failed);
        EXPECT_TRUE(failed.status.starts_with(with_error("files-undo-trash-failed", "")));
    }
    ASSERT_TRUE(undo);
    // The record shrinks to what is still in the Trash. Which item moved first is not fixed, so
    // the test works out which one came back.
    ASSERT_EQ(undo->paths.size(), 1u);
    const bool first_back = exists_no_follow(paths[0]);
    EXPECT_NE(first_back, exists_no_follow(paths[1]));
    EXPECT_EQ(undo->paths[0], files(first_back ? "two.txt" : "one.txt"));

    // The retry restores the one item left and clears the record.
    EXPECT_EQ(undo_move_to_trash(undo).status, counted("files-undo-trash-restored", 1));
    EXPECT_FALSE(undo);
    EXPECT_EQ(read_file(paths[0]), "x");
    EXPECT_EQ(read_file(paths[1]), "xx");
    EXPECT_TRUE(folder_names(files()).empty());
}

// The folder an item came from is on another file system now: it is copied
// over and removed from the Trash, under its original name even when its
// name in the Trash is a numbered one.
TEST_F(TrashBookkeeping, RestoreOntoAVolumeMountedSinceCopiesAcross) {
    // elsewhere/a.txt is trashed first, so sub/a.txt takes the numbered Trash name "a 2.txt".
    const std::string elsewhere = dir.folder("elsewhere") + "/a.txt";
    write_file(elsewhere, "elsewhere");
    const std::string sub = dir.folder("sub");
    const std::string file = sub + "/a.txt";
    write_file(file, "file");
    std::filesystem::create_directories(sub + "/tree/x");
    write_file(sub + "/tree/x/y.txt", "deep");
    auto moved = trash.move_to_trash({elsewhere, file, sub + "/tree"});
    ASSERT_TRUE(moved) << moved.error().describe();
    ASSERT_EQ(*moved, (std::vector<std::string>{files("a.txt"), files("a 2.txt"), files("tree")}));
    // sub is removed and a second file system is mounted in its place, so the original folder now
    // lives on another volume.
    ASSERT_EQ(rmdir(sub.c_str()), 0);
    SecondFileSystem volume(sub);
    if (!volume.ok()) GTEST_SKIP() << volume.error();

    // Only the two items from sub are restored. They are copied across, and "a 2.txt" lands back
    // at sub/a.txt.
    auto restored = restore_trash_entries({files("a 2.txt"), files("tree")});
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(*restored, 2u);
    EXPECT_EQ(read_file(file), "file");
    EXPECT_EQ(read_file(sub + "/tree/x/y.txt"), "deep");
    EXPECT_EQ(folder_names(files()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(folder_names(info()), std::vector<std::string>{"a.txt.trashinfo"});
    EXPECT_EQ(folder_names(sub), (std::vector<std::string>{"a.txt", "tree"}));
    // No working folders are left in the can.
    EXPECT_TRUE(can_leftovers().empty());
}

TEST_F(TrashBookkeeping, ARestoreAcrossThatFailsLeavesTheItemInTheTrash) {
    const std::string sub = dir.folder("sub");
    const std::string file = sub + "/a.txt";
    write_file(file, "file");
    ASSERT_TRUE(trash.move_to_trash({file}));
    ASSERT_EQ(rmdir(sub.c_str()), 0);
    SecondFileSystem volume(sub);
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    // The new volume is remounted read-only so that copying across fails.
    ASSERT_EQ(mount(nullptr, sub.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    auto restored = restore_trash_entries({files("a.txt")});
    ASSERT_FALSE(restored);
    EXPECT_TRUE(restored.error().starts_with("failed to restore from trash: " + file + ": ")) << restored.error();
    EXPECT_EQ(read_file(files("a.txt")), "file");
    EXPECT_TRUE(exists_no_follow(info("a.txt")));
    // Nothing partial lands in sub, and the item and its record stay in the Trash.
    EXPECT_TRUE(folder_names(sub).empty());
    EXPECT_TRUE(can_leftovers().empty());
}

TEST_F(TrashBookkeeping, TheHomeTrashIsPrivate) {
    struct Case {
        const char* name;
        // Mode set on the can before the call; 0 means the can is not created at all.
        mode_t can_before;    // 0: no can yet
        mode_t files_before;
    };
    const Case cases[] = {
        {"no can yet", 0, 0},
        {"left readable by others", 0755, 0755},
        {"private already", 0700, 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const std::string can = scratch / "share/Trash";
        if (c.can_before != 0) {
            std::filesystem::create_directories(can + "/files");
            std::filesystem::create_directories(can + "/info");
            chmod(can.c_str(), c.can_before);
            chmod((can + "/files").c_str(), c.files_before);
        }
        // Called with only the files path, it must also bring the can and info to 0700, whatever
        // their modes before.
        ensure_trash_files_folder(can + "/files");
        for (const std::string& path : {can, can + "/files", can + "/info"}) EXPECT_EQ(mode_of(path), 0700u) << path;
        // When the can had to be created, the share folder made for it is private too.
        if (c.can_before == 0) {
            EXPECT_EQ(mode_of(scratch / "share"), 0700u);
        }
    }
}

}  // namespace
