// Folders that hold another mounted file system, and folders seen through a
// bind mount. Nothing of the other file system is ever moved into the Trash,
// copied or deleted, and "same folder" and "inside itself" go by identity.
// Mounts live in the test process's private mount namespace.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "fileops/copy_tree.h"
#include "fileops/move_into.h"
#include "fileops/remove_path.h"
#include "fileops/transfer.h"
#include "fileops/trash.h"
#include "trash_test_support.h"
#include "transfer_fixture.h"

using namespace file_explorer::fileops;

namespace {

// `source` shown again at the existing folder `target` until the end.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& target) : target_(target) {
        if (!trash_test::SecondFileSystem::enter_private_namespace(error_)) return;
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error_ = std::string("cannot bind mount: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~BindMount() {
        if (mounted_) umount2(target_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string target_;
    std::string error_;
    bool mounted_ = false;
};

enum class Kind { tmpfs, bind };

// A project folder with another file system mounted at "project/volume":
// a tmpfs, or a bind mount of a "Documents" folder beside the project.
struct MountedInside {
    MountedInside(const std::string& root, Kind kind) : project(root + "/project"), volume(project + "/volume") {
        mkdir(project.c_str(), 0755);
        transfer_test::write_file(project + "/plan.txt", "plan");
        if (kind == Kind::tmpfs) {
            tmpfs = std::make_unique<trash_test::SecondFileSystem>(volume);
            error = tmpfs->error();
            kept = volume;
        } else {
            kept = root + "/Documents";
            mkdir(kept.c_str(), 0755);
            mkdir(volume.c_str(), 0755);
            bind = std::make_unique<BindMount>(kept, volume);
            error = bind->error();
        }
        transfer_test::write_file(volume + "/letter.txt", "dear");
    }
    bool ok() const { return tmpfs ? tmpfs->ok() : bind && bind->ok(); }
    bool volume_intact() const { return transfer_test::read_file(kept + "/letter.txt") == "dear"; }

    std::string project;
    std::string volume;
    std::string kept;  // where the mounted data lives
    std::string error;
    std::unique_ptr<trash_test::SecondFileSystem> tmpfs;
    std::unique_ptr<BindMount> bind;
};

const char* name_of(Kind kind) { return kind == Kind::tmpfs ? "tmpfs" : "bind mount"; }

}  // namespace

TEST(MountSafety, TheTrashRefusesAFolderHoldingAMount) {
    for (Kind kind : {Kind::tmpfs, Kind::bind}) {
        SCOPED_TRACE(name_of(kind));
        ScratchDir dir;
        trash_test::DataHome data_home(dir / "data");
        Trash trash(dir / "data", getuid());
        MountedInside inside(dir.path(), kind);
        if (!inside.ok()) GTEST_SKIP() << inside.error;

        auto trashed = trash.move_to_trash({inside.project});
        ASSERT_FALSE(trashed);
        EXPECT_EQ(trashed.error().describe(),
                  "failed to move to trash: " + inside.project + ": the item holds another mounted file system");
        EXPECT_EQ(transfer_test::read_file(inside.project + "/plan.txt"), "plan");
        EXPECT_TRUE(inside.volume_intact());
        EXPECT_TRUE(trash_test::folder_names(dir / "data/Trash/files").empty());
        EXPECT_TRUE(trash_test::folder_names(dir / "data/Trash/info").empty());
        // Items beside the mount still go.
        EXPECT_TRUE(trash.move_to_trash({inside.project + "/plan.txt"}));
    }
}

TEST(MountSafety, AFolderHoldingAMountIsNeitherCopiedNorMovedAcross) {
    for (Kind kind : {Kind::tmpfs, Kind::bind}) {
        for (TransferMode mode : {TransferMode::copy, TransferMode::move}) {
            SCOPED_TRACE(std::string(name_of(kind)) + (mode == TransferMode::move ? " (move)" : " (copy)"));
            ScratchDir dir;
            MountedInside inside(dir.path(), kind);
            if (!inside.ok()) GTEST_SKIP() << inside.error;
            trash_test::SecondFileSystem elsewhere(dir / "elsewhere");
            if (!elsewhere.ok()) GTEST_SKIP() << elsewhere.error();

            auto result = transfer_entry(inside.project, elsewhere.path(), mode);
            EXPECT_EQ(result, std::unexpected(std::string(kHoldsMount)));
            EXPECT_TRUE(transfer_test::names_in(elsewhere.path()).empty());
            EXPECT_EQ(transfer_test::read_file(inside.project + "/plan.txt"), "plan");
            EXPECT_TRUE(transfer_test::names_with_prefix(dir.path(), ".vesk").empty());
            EXPECT_TRUE(inside.volume_intact());
        }
    }
}

TEST(MountSafety, TheWalkersStopAtAMountBelowTheItem) {
    for (Kind kind : {Kind::tmpfs, Kind::bind}) {
        SCOPED_TRACE(name_of(kind));
        ScratchDir dir;
        MountedInside inside(dir.path(), kind);
        if (!inside.ok()) GTEST_SKIP() << inside.error;

        // As the quarantine of a failed move, or a staging folder, would be.
        EXPECT_EQ(copy_tree(inside.project, dir / "copy"), std::unexpected(std::string(kHoldsMount)));
        EXPECT_FALSE(exists_no_follow(dir / "copy/volume/letter.txt"));
        EXPECT_EQ(remove_path(inside.project), std::unexpected(std::string(kHoldsMount)));
        EXPECT_TRUE(inside.volume_intact());
        // A mount point itself is busy, and its contents stay.
        EXPECT_EQ(remove_path(inside.volume), std::unexpected(std::string(std::strerror(EBUSY))));
        EXPECT_TRUE(inside.volume_intact());
    }
}

TEST(MountSafety, BindMountsDoNotHideTheSameFolder) {
    ScratchDir dir;
    std::string folder = dir.folder("folder");
    std::string file = dir.file("folder/a.txt", 5);
    std::string tree = dir.folder("folder/tree");
    dir.folder("folder/tree/sub");
    std::string view = dir.folder("view");
    std::string tree_view = dir.folder("tree-view");
    BindMount folder_bind(folder, view);
    if (!folder_bind.ok()) GTEST_SKIP() << folder_bind.error();
    BindMount tree_bind(tree, tree_view);
    if (!tree_bind.ok()) GTEST_SKIP() << tree_bind.error();
    struct stat before {};
    ASSERT_EQ(lstat(file.c_str(), &before), 0);

    // Cut and paste into the same folder under another name of it.
    EXPECT_EQ(transfer_entry(file, view, TransferMode::move), std::unexpected(std::string(kAlreadyInFolder)));
    struct stat after {};
    ASSERT_EQ(lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A folder into its own subfolder, reached through a bind mount of it.
    for (TransferMode mode : {TransferMode::copy, TransferMode::move}) {
        EXPECT_EQ(transfer_entry(tree, tree_view + "/sub", mode), std::unexpected(std::string(kFolderIntoItself)));
        EXPECT_EQ(transfer_entry(tree, tree_view, mode), std::unexpected(std::string(kFolderIntoItself)));
        EXPECT_TRUE(transfer_test::names_in(tree + "/sub").empty());
    }
    // Dropped there, they are skipped like items already in place.
    for (const auto& [items, destination] : {std::pair{std::vector<std::string>{file, tree}, view},
                                             std::pair{std::vector<std::string>{tree}, tree_view + "/sub"}}) {
        MoveSummary summary = move_items_into(items, destination);
        EXPECT_EQ(summary.moved, 0u);
        EXPECT_EQ(summary.failed, 0u);
    }
    EXPECT_TRUE(exists_no_follow(file));
    // A copy into the other name of its folder is still an ordinary copy.
    EXPECT_EQ(transfer_entry(file, view, TransferMode::copy), view + "/a 2.txt");
}
