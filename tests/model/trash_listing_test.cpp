// The Trash place lists the items of every can of the user, and restore and
// purge reach each of them through the path the listing gives.
#include <gtest/gtest.h>

#include "fileops/trash_commands.h"
#include "fileops/trash_ops.h"
#include "model/load.h"
#include "trash_test_support.h"

using namespace file_explorer;
using namespace trash_test;

namespace {

// Reduces entries to (name, path) pairs so that a whole listing, order included, can be compared
// in one EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> names_and_paths(const std::vector<model::FileEntry>& entries) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : entries) out.emplace_back(e.name, e.path);
    return out;
}

}  // namespace

TEST(TrashListing, ShowsEveryCanAndRestoreAndPurgeReachEachItem) {
    ScratchDir dir;
    DataHome data_home(dir / "data");
    SecondFileSystem volume(dir / "vol");
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    const std::string home_files = dir / "data/Trash/files";
    // The second file system has its own can, .Trash-<uid>, at its root, so items trashed from
    // there stay on that volume.
    const std::string volume_files = volume.path() + "/.Trash-" + std::to_string(getuid()) + "/files";
    const std::string near = dir.file("near.txt", 4);
    const std::string far = volume.path() + "/far.txt";
    const std::string gone = volume.path() + "/gone.txt";
    write_file(far, "far");
    write_file(gone, "gone");
    // near.txt lands in the home can, while far.txt and gone.txt land in the volume's can because
    // they live on the second file system.
    ASSERT_TRUE(fileops::move_to_trash({near, far, gone}));

    model::LoadOptions named;
    named.trash_files_folder = home_files;
    // The periodic refresh loads the same folder without naming the Trash.
    for (const model::LoadOptions& options : {named, model::LoadOptions{}}) {
        // Loading the home can's files folder must list the items of both cans, sorted by name
        // (far, gone, near), each with its path inside its own can.
        model::LoadOutcome outcome = model::load_location(home_files, options);
        ASSERT_FALSE(outcome.error) << *outcome.error;
        EXPECT_EQ(names_and_paths(outcome.entries),
                  (std::vector<std::pair<std::string, std::string>>{{"far.txt", volume_files + "/far.txt"},
                                                                    {"gone.txt", volume_files + "/gone.txt"},
                                                                    {"near.txt", home_files + "/near.txt"}}));
    }
    // Only paths of items inside a can's files folder are kept, in input order; the original
    // location, the files folder itself and the already moved source are dropped.
    EXPECT_EQ(fileops::trash_entry_paths({volume_files + "/far.txt", home_files + "/near.txt", dir / "near.txt",
                                          volume_files, far}),
              (std::vector<std::string>{volume_files + "/far.txt", home_files + "/near.txt"}));

    std::optional<fileops::TrashUndoRecord> undo;
    // Restoring through the listed volume path must put far.txt back at its original place and
    // request a reload.
    auto restored = fileops::restore_selection({volume_files + "/far.txt"}, undo);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->reload);
    EXPECT_EQ(read_file(far), "far");
    auto purged = fileops::delete_permanently({volume_files + "/gone.txt"}, undo);
    EXPECT_TRUE(purged.reload);
    EXPECT_TRUE(folder_names(volume_files).empty());
    // Purging must remove the item's entry under info as well as its file, leaving the volume can
    // fully empty.
    EXPECT_EQ(folder_names(volume_files + "/../info"), std::vector<std::string>{});
    EXPECT_EQ(read_file(gone), "<missing>");

    // With both volume items gone, only the home can's item remains in the listing.
    model::LoadOutcome after = model::load_location(home_files, named);
    EXPECT_EQ(names_and_paths(after.entries),
              (std::vector<std::pair<std::string, std::string>>{{"near.txt", home_files + "/near.txt"}}));
}
