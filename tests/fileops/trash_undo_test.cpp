/*
 * Tests the Move to Trash commands and their single-step Undo against a scratch data home that
 * holds the Trash. undo_record_from turns a before and after listing of the Trash into an undo
 * record only when exactly the expected number of new entries appeared. trash_selection fills a
 * shared optional record that undo_move_to_trash and the later restore, delete and empty commands
 * receive. The tests check that Undo restores all or nothing, and that it consumes the record
 * after a try unless the restore failed. They also check that each command reports a localized,
 * counted status.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fileops/trash_commands.h"
#include "fileops/trash_ops.h"
#include "i18n/i18n.h"
#include "trash_test_support.h"

using namespace file_explorer;
using namespace file_explorer::fileops;

using namespace trash_test;

namespace {

// Each case compares two listings of the Trash files folder with the count just trashed. Before
// {a, c} and after {a, b, c, d} give two new entries, so a count of 2 yields the record {b, d} and
// a count of 1 yields none. An absent listing on either side also yields none.
TEST(TrashUndo, RecordFromSnapshots) {
    using Snapshot = std::optional<std::vector<std::string>>;
    struct Case {
        Snapshot before;
        Snapshot after;
        std::size_t trashed;
        // The expected result, or nullopt where no Undo may be offered.
        std::optional<TrashUndoRecord> record;
    };
    const Snapshot before = std::vector<std::string>{"/T/a", "/T/c"};
    const Case cases[] = {
        {before, std::vector<std::string>{"/T/a", "/T/b", "/T/c", "/T/d"}, 2, TrashUndoRecord{{"/T/b", "/T/d"}}},
        {std::vector<std::string>{}, std::vector<std::string>{"/T/a"}, 1, TrashUndoRecord{{"/T/a"}}},
        // Another program trashed something meanwhile, or an item went elsewhere.
        {before, std::vector<std::string>{"/T/a", "/T/b", "/T/c", "/T/d"}, 1, std::nullopt},
        {before, std::vector<std::string>{"/T/a", "/T/c"}, 1, std::nullopt},
        {std::nullopt, std::vector<std::string>{"/T/a"}, 1, std::nullopt},
        {before, std::nullopt, 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(undo_record_from(c.before, c.after, c.trashed), c.record);
}

// One Move to Trash of three files, something done to the Trash, then Undo.
TEST(TrashUndo, UndoRules) {
    // Each row is a change made between trashing and Undo, the status Undo must then report, and
    // whether all three originals come back. meanwhile receives a copy of the record, the live
    // undo record and the scratch folder.
    struct Row {
        const char* name;
        std::function<void(const std::vector<std::string>& record, std::optional<TrashUndoRecord>& undo,
                           const ScratchDir& dir)>
            meanwhile;
        std::string status;
        bool restores_all;
    };
    const Row rows[] = {
        {"record exact", [](auto&, auto&, auto&) {}, counted("files-undo-trash-restored", 3), true},
        {"emptied by the user",
         [](auto&, auto& undo, auto&) { confirm_empty_trash(undo); },
         i18n::tr("files-undo-trash-unavailable"), false},
        {"one entry permanently deleted",
         [](auto& record, auto& undo, auto&) { delete_permanently({record[1]}, undo); },
         i18n::tr("files-undo-trash-unavailable"), false},
        {"one entry purged by another program",
         [](auto& record, auto&, auto&) {
             // record[1] is three.txt's trashed copy, because the record lists trashed paths
             // sorted by name (one, three, two).
             std::string name(record[1].substr(record[1].rfind('/') + 1));
             std::filesystem::remove(record[1]);
             // The matching .trashinfo in the sibling info folder goes too, so the entry leaves
             // the Trash entirely, as a purge by another program would.
             std::filesystem::remove(record[1].substr(0, record[1].rfind("/files/")) + "/info/" + name + ".trashinfo");
         },
         i18n::tr("files-undo-trash-unavailable"), false},
        {"one record removed by another program",
         [](auto& record, auto&, auto&) {
             std::string name(record[0].substr(record[0].rfind('/') + 1));
             // Only one.txt's info file is removed; its trashed copy stays in files, and that
             // alone makes the record unusable.
             std::filesystem::remove(record[0].substr(0, record[0].rfind("/files/")) + "/info/" + name + ".trashinfo");
         },
         i18n::tr("files-undo-trash-unavailable"), false},
        {"Trash folder gone",
         [](auto&, auto&, auto& dir) { std::filesystem::remove_all(dir / "data/Trash"); },
         i18n::tr("files-undo-trash-unavailable"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh scratch folder with its data home inside it, so the Trash starts
        // empty and no row sees another's leftovers.
        ScratchDir dir;
        DataHome data_home(dir / "data");
        // dir.file(name, n) writes content that reads back as n copies of x, as the later
        // read_file checks show.
        std::vector<std::string> paths = {dir.file("one.txt", 1), dir.file("two.txt", 2), dir.file("three.txt", 3)};
        std::optional<TrashUndoRecord> undo;
        auto moved = trash_selection(paths, undo);
        ASSERT_TRUE(moved);
        EXPECT_EQ(*moved, (TrashCommandResult{counted("files-moved-to-trash", 3), true}));
        ASSERT_TRUE(undo);
        std::string files = *trash_files_folder();
        // The record holds paths inside the Trash files folder in name order, not selection order.
        EXPECT_EQ(undo->paths, (std::vector<std::string>{files + "/one.txt", files + "/three.txt", files + "/two.txt"}));

        // The copy is taken before meanwhile runs, because a row may hand the live record to a
        // command that changes it.
        std::vector<std::string> record = undo->paths;
        row.meanwhile(record, undo, dir);
        TrashCommandResult result = undo_move_to_trash(undo);
        EXPECT_EQ(result.status, row.status);
        // Undo consumes the record whether it restored everything or found the Trash no longer
        // matching.
        EXPECT_FALSE(undo);
        for (const std::string& path : paths) EXPECT_EQ(exists_no_follow(path), row.restores_all) << path;
        // Nothing is restored piecemeal: what was still in the Trash stays there.
        if (!row.restores_all) {
            // No item may be both still in the Trash and back at its original place.
            for (const std::string& path : record) {
                std::string original = dir / path.substr(path.rfind('/') + 1);
                EXPECT_FALSE(exists_no_follow(path) && exists_no_follow(original)) << path;
            }
        }
    }
}

// Each item goes to the trash of its own file system: near.txt to the data home's Trash and
// far.txt to the volume's .Trash-<uid> folder. A single Undo then restores both.
TEST(TrashUndo, ItemsOnAnotherFileSystemAreUndoneFromTheirOwnCan) {
    ScratchDir dir;
    DataHome data_home(dir / "data");
    SecondFileSystem volume(dir / "vol");
    // Needs a second mounted file system; without one the test is skipped and the reason is
    // printed.
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    const std::string near = dir.file("near.txt", 4);
    const std::string far = volume.path() + "/far.txt";
    write_file(far, "far");
    // An earlier record is replaced by the record of this move.
    std::optional<TrashUndoRecord> undo = TrashUndoRecord{{"/earlier"}};
    auto moved = trash_selection({near, far}, undo);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, counted("files-moved-to-trash", 2));
    ASSERT_TRUE(undo);
    // A per-volume trash folder named after the user id, as the FreeDesktop Trash layout defines
    // for volumes other than the home one.
    const std::string far_can = volume.path() + "/.Trash-" + std::to_string(getuid()) + "/files/far.txt";
    EXPECT_EQ(undo->paths, (std::vector<std::string>{dir / "data/Trash/files/near.txt", far_can}));
    EXPECT_FALSE(exists_no_follow(far));

    EXPECT_EQ(undo_move_to_trash(undo).status, counted("files-undo-trash-restored", 2));
    EXPECT_FALSE(undo);
    EXPECT_EQ(read_file(far), "far");
    EXPECT_TRUE(exists_no_follow(near));
    EXPECT_FALSE(exists_no_follow(far_can));
}

// Recreating a.txt before Undo makes the restore collide. The record survives and the new file is
// untouched. Once the obstacle is removed, a second Undo brings back the original one-byte
// content.
TEST(TrashUndo, AFailedUndoKeepsTheRecordForAnotherTry) {
    ScratchDir dir;
    DataHome data_home(dir / "data");
    std::string item = dir.file("a.txt", 1);
    std::optional<TrashUndoRecord> undo;
    ASSERT_TRUE(trash_selection({item}, undo));
    write_file(item, "new a");
    TrashCommandResult failed = undo_move_to_trash(undo);
    EXPECT_EQ(failed.status, with_error("files-undo-trash-failed",
                                        "failed to restore from trash: " + item + ": an item with that name already exists"));
    ASSERT_TRUE(undo);
    EXPECT_EQ(read_file(item), "new a");

    std::filesystem::remove(item);
    EXPECT_EQ(undo_move_to_trash(undo).status, counted("files-undo-trash-restored", 1));
    EXPECT_EQ(read_file(item), "x");
}

// Four files are trashed. a and b are restored (count 2), c is blocked by an occupant and then
// deleted permanently (count 1), which leaves only d for Empty Trash (count 1).
TEST(TrashCommands, RestorePurgeAndEmptyReportTheirCounts) {
    ScratchDir dir;
    DataHome data_home(dir / "data");
    std::optional<TrashUndoRecord> undo;
    // An empty selection yields no command result at all, rather than a zero count.
    EXPECT_EQ(trash_selection({}, undo), std::nullopt);
    EXPECT_EQ(confirm_empty_trash(undo), (TrashCommandResult{i18n::tr("files-trash-already-empty"), true}));

    std::vector<std::string> paths = {dir.file("a", 1), dir.file("b", 2), dir.file("c", 3), dir.file("d", 4)};
    ASSERT_TRUE(trash_selection(paths, undo));
    std::string files = *trash_files_folder();
    // The files folder with a trailing slash still counts as that folder.
    EXPECT_TRUE(is_trash_files_folder(files + "/"));
    EXPECT_FALSE(is_trash_files_folder(dir.path()));

    auto restored = restore_selection({files + "/a", files + "/b"}, undo);
    EXPECT_EQ(restored, (TrashCommandResult{counted("files-restored", 2), true}));
    // Restoring clears the undo record.
    EXPECT_FALSE(undo);
    EXPECT_EQ(read_file(paths[1]), "xx");

    write_file(paths[2], "occupied");
    auto collided = restore_selection({files + "/c"}, undo);
    ASSERT_TRUE(collided);
    EXPECT_EQ(collided->status, with_error("files-restore-failed", "failed to restore from trash: " + paths[2] +
                                                                       ": an item with that name already exists"));
    EXPECT_EQ(read_file(paths[2]), "occupied");
    // A failed restore leaves the trashed copy in place and the occupant unchanged.
    EXPECT_EQ(read_file(files + "/c"), "xxx");

    EXPECT_EQ(delete_permanently({files + "/c"}, undo), (TrashCommandResult{counted("files-permanently-deleted", 1), true}));
    EXPECT_EQ(confirm_empty_trash(undo), (TrashCommandResult{counted("files-emptied-trash", 1), true}));
    EXPECT_TRUE(folder_names(files).empty());
    EXPECT_EQ(read_file(paths[2]), "occupied");
}

// When moving fails, the status carries the same error text a direct move_to_trash gives, and the
// earlier undo record stays as it was.
TEST(TrashCommands, MoveFailureShowsTheFacilitysMessageAndKeepsTheRecord) {
    ScratchDir dir;
    DataHome data_home(dir / "data");
    std::optional<TrashUndoRecord> undo = TrashUndoRecord{{"/kept"}};
    auto moved = trash_selection({dir / "missing"}, undo);
    ASSERT_TRUE(moved);
    auto direct = move_to_trash({dir / "missing"});
    ASSERT_FALSE(direct);
    EXPECT_EQ(moved->status, with_error("files-delete-failed", direct.error()));
    EXPECT_TRUE(direct.error().starts_with("failed to move to trash: "));
    EXPECT_EQ(undo, (TrashUndoRecord{{"/kept"}}));
}

}  // namespace
