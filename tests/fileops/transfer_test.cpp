/*
 * Exercises transfer_entry, which copies or moves one entry into a destination folder and returns
 * either the path it ended at or an error text. Results are checked through snapshots, listings
 * and inodes from the shared fixture. ScopedFaultHook, live for its scope, lets a test fail, watch
 * or interfere with named steps: make_folder, rename, create_file, copy_data and remove. Forcing
 * EXDEV on the final rename is the usual way to send a move down the staged copy path.
 * StagingGuard is driven directly to check its cleanup on destruction, and CaptureStdout checks
 * what cleanup problems log.
 */
#include "fileops/transfer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "fileops/copy_tree.h"
#include "fileops/fault_seam.h"
#include "i18n/i18n.h"
#include "transfer_fixture.h"

using namespace file_explorer;
using namespace file_explorer::fileops;
using namespace transfer_test;

namespace {

// Wraps an expected error text so it compares equal to a failed std::expected from transfer_entry.
std::expected<std::string, std::string> failure(std::string text) { return std::unexpected(std::move(text)); }

// Modes 0750, 0700 and 0640 plus a relative symlink make snapshot equality also check permissions
// and that the link was not followed.
void build_tree(const std::string& root) {
    mkdir(root.c_str(), 0750);
    write_file(root + "/a.txt", "alpha");
    mkdir((root + "/sub").c_str(), 0700);
    write_file(root + "/sub/b.txt", "beta", 0640);
    symlink("../a.txt", (root + "/sub/link").c_str());
}

// Uses lstat, so a symlink gives its own inode. A failed lstat leaves the zeroed struct and yields
// 0.
ino_t inode_of(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_ino;
}

// Records the staging folders the engine tries to create.
struct StagingWatch {
    std::vector<std::string> created;
    ScopedFaultHook hook{[this](FaultSite site, std::string_view path) {
        // Records only make_folder calls whose path contains the staging prefix.
        if (site == FaultSite::make_folder && path.find(kStagingPrefix) != std::string_view::npos)
            created.emplace_back(path);
        return 0;
    }};
};

}  // namespace

TEST(Transfer, CopyIntoItsOwnFolderNumbersAndMoveRefuses) {
    TempFolder dir;
    write_file(dir / "a.txt", "content", 0640);
    // a.txt is taken in its own folder, so the copy is numbered from 2: stem "a" plus " 2" plus
    // ".txt" gives "a 2.txt", keeping the source's 0640 mode.
    EXPECT_EQ(transfer_entry(dir / "a.txt", dir.path(), TransferMode::copy), dir / "a 2.txt");
    EXPECT_EQ(read_file(dir / "a 2.txt"), "content");
    EXPECT_EQ(snapshot(dir / "a 2.txt").at("").mode, 0640u);
    // A move into the folder the item already sits in is refused, not numbered. The "/./" form
    // shows the check does not compare the raw text.
    EXPECT_EQ(transfer_entry(dir / "a.txt", dir.path(), TransferMode::move), failure(kAlreadyInFolder));
    EXPECT_EQ(transfer_entry(dir / "a.txt", dir.path() + "/./", TransferMode::move), failure(kAlreadyInFolder));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a 2.txt", "a.txt"}));
}

TEST(Transfer, FolderIntoItselfChangesNothing) {
    TempFolder dir;
    build_tree(dir / "tree");
    Snapshot before = snapshot(dir.path());
    for (TransferMode mode : {TransferMode::copy, TransferMode::move}) {
        // Both the folder itself and a folder inside it are refused in either mode, and the
        // snapshot below shows nothing was created.
        EXPECT_EQ(transfer_entry(dir / "tree", dir / "tree", mode), failure(kFolderIntoItself));
        EXPECT_EQ(transfer_entry(dir / "tree", dir / "tree/sub", mode), failure(kFolderIntoItself));
    }
    EXPECT_EQ(snapshot(dir.path()), before);
    // A link to a folder is not the folder: copying it into the folder is fine.
    symlink("tree", (dir / "tree-link").c_str());
    // The link's target is tree, yet the result is a new entry tree/tree-link, so the link itself
    // was copied.
    EXPECT_EQ(transfer_entry(dir / "tree-link", dir / "tree", TransferMode::copy), dir / "tree/tree-link");
}

TEST(Transfer, MoveOnOneFileSystemIsARename) {
    TempFolder dir;
    build_tree(dir / "tree");
    mkdir((dir / "dest").c_str(), 0755);
    // The inode is read first, so an equal inode afterwards shows the folder was renamed, not
    // rebuilt.
    ino_t inode = inode_of(dir / "tree");
    StagingWatch watch;
    EXPECT_EQ(transfer_entry(dir / "tree", dir / "dest", TransferMode::move), dir / "dest/tree");
    EXPECT_EQ(inode_of(dir / "dest/tree"), inode);
    EXPECT_FALSE(exists(dir / "tree"));
    // No staging folder was even attempted.
    EXPECT_TRUE(watch.created.empty());
}

class TransferAcross : public ::testing::TestWithParam<TransferMode> {};

TEST_P(TransferAcross, BetweenFileSystems) {
    // Runs in both directions between /tmp and /dev/shm.
    for (auto [from, to] : {std::pair{"/tmp", "/dev/shm"}, std::pair{"/dev/shm", "/tmp"}}) {
        TempFolder src(from);
        TempFolder dst(to);
        build_tree(src / "tree");
        write_file(src / "photo.jpg", "new photo", 0604);
        // "photo.jpg" and "photo 2.jpg" are taken, so the incoming photo is numbered "photo
        // 3.jpg".
        write_file(dst / "photo.jpg", "old");
        write_file(dst / "photo 2.jpg", "old 2");
        Snapshot tree = snapshot(src / "tree");

        EXPECT_EQ(transfer_entry(src / "tree", dst.path(), GetParam()), dst / "tree");
        EXPECT_EQ(transfer_entry(src / "photo.jpg", dst.path(), GetParam()), dst / "photo 3.jpg");
        EXPECT_EQ(snapshot(dst / "tree"), tree);
        EXPECT_EQ(read_file(dst / "photo.jpg"), "old");
        EXPECT_EQ(read_file(dst / "photo 3.jpg"), "new photo");
        EXPECT_EQ(snapshot(dst / "photo 3.jpg").at("").mode, 0604u);
        bool moved = GetParam() == TransferMode::move;
        EXPECT_EQ(exists(src / "tree"), !moved);
        EXPECT_EQ(exists(src / "photo.jpg"), !moved);
        // The prefix is checked without its trailing dash, so any staging or quarantine name on
        // either side fails the test.
        EXPECT_TRUE(names_with_prefix(dst.path(), ".vesk-transfer").empty());
        EXPECT_TRUE(names_with_prefix(src.path(), ".vesk-transfer").empty());
    }
}

// Runs BetweenFileSystems once for copy and once for move.
INSTANTIATE_TEST_SUITE_P(Modes, TransferAcross, ::testing::Values(TransferMode::copy, TransferMode::move));

TEST(Transfer, LinksTravelAsLinks) {
    TempFolder src;
    TempFolder dst("/dev/shm");
    // A dangling link and a link to a folder: both must arrive as links holding the same target
    // text.
    symlink("/nonexistent/target", (src / "dangling").c_str());
    mkdir((src / "folder").c_str(), 0755);
    symlink("folder", (src / "folder-link").c_str());
    EXPECT_EQ(transfer_entry(src / "dangling", dst.path(), TransferMode::move), dst / "dangling");
    EXPECT_EQ(transfer_entry(src / "folder-link", dst.path(), TransferMode::copy), dst / "folder-link");
    EXPECT_EQ(snapshot(dst / "dangling").at(""), (Node{'l', 0, "/nonexistent/target"}));
    EXPECT_EQ(snapshot(dst / "folder-link").at(""), (Node{'l', 0, "folder"}));
    EXPECT_FALSE(exists(src / "dangling"));
}

TEST(Transfer, SpecialFileInsideAFolderFailsTheWholeCopy) {
    TempFolder src;
    TempFolder dst;
    build_tree(src / "tree");
    // The fifo sits deep in the tree, and the rename fault sends both modes down the copying path
    // that walks into it.
    ASSERT_EQ(mkfifo((src / "tree/sub/pipe").c_str(), 0644), 0);
    for (TransferMode mode : {TransferMode::copy, TransferMode::move}) {
        ScopedFaultHook cross(failing({{FaultSite::rename, exactly(dst / "tree"), 0, EXDEV}}));
        // The whole transfer fails, and not even a partial tree is left in the destination.
        EXPECT_EQ(transfer_entry(src / "tree", dst.path(), mode), failure(kSourceTypeChanged));
        EXPECT_TRUE(names_in(dst.path()).empty());
        EXPECT_TRUE(exists(src / "tree/sub/pipe"));
    }
}

TEST(Transfer, ReadOnlyFolderArrivesReadOnlyWithItsContents) {
    TempFolder src;
    TempFolder dst("/dev/shm");
    mkdir((src / "ro").c_str(), 0755);
    write_file(src / "ro/inside.txt", "inside", 0444);
    // The folder is made read-only only after its file is written. The copy must still fill it and
    // then end up with the same 0555 mode, which the snapshot comparison checks.
    chmod((src / "ro").c_str(), 0555);
    EXPECT_EQ(transfer_entry(src / "ro", dst.path(), TransferMode::copy), dst / "ro");
    EXPECT_EQ(snapshot(dst / "ro"), snapshot(src / "ro"));
}

TEST(Transfer, NamesKeepTheirRawBytes) {
    TempFolder src;
    TempFolder dst;
    // The name carries a byte that is not valid UTF-8, and the copy must keep exactly these bytes.
    std::string raw = std::string("caf\xE9", 4) + ".txt";
    write_file(src / raw, "latin-1 name");
    EXPECT_EQ(transfer_entry(src / raw, dst.path(), TransferMode::copy), dst / raw);
    EXPECT_EQ(read_file(dst / raw), "latin-1 name");
    EXPECT_EQ(names_in(dst.path()), std::vector<std::string>{raw});
}

TEST(Transfer, BadSourcesAndDestinations) {
    TempFolder dir;
    write_file(dir / "a.txt", "a");
    write_file(dir / "file", "");
    mkdir((dir / "dest").c_str(), 0755);
    const std::string einval = strerror(EINVAL);
    // A missing source gives ENOENT. A NUL inside the source or destination, kept by the explicit
    // lengths 7 and 6, gives EINVAL, because such a path cannot be passed as one C string.
    EXPECT_EQ(transfer_entry(dir / "missing", dir / "dest", TransferMode::copy), failure(strerror(ENOENT)));
    EXPECT_EQ(transfer_entry(dir / std::string("a.txt\0x", 7), dir / "dest", TransferMode::copy), failure(einval));
    EXPECT_EQ(transfer_entry(dir / "a.txt", dir / std::string("dest\0x", 6), TransferMode::move), failure(einval));
    // The root as source counts as a folder into itself, since every destination lies under it.
    EXPECT_EQ(transfer_entry("/", dir / "dest", TransferMode::copy), failure(kFolderIntoItself));
    TempFolder elsewhere("/dev/shm");
    // dir/.. has no last name of its own to place under, so it is refused.
    EXPECT_EQ(transfer_entry(dir.path() + "/..", elsewhere.path(), TransferMode::copy),
              failure(i18n::tr("files-source-no-name")));
    // A regular file as destination fails while inspecting the would-be item path dir/file/a.txt,
    // with ENOTDIR.
    EXPECT_EQ(transfer_entry(dir / "a.txt", dir / "file", TransferMode::copy),
              failure(i18n::tr_args("files-destination-inspect-failed",
                                    i18n::Args().text("path", dir / "file/a.txt").text("error", strerror(ENOTDIR)))));
    for (TransferMode mode : {TransferMode::copy, TransferMode::move})
        EXPECT_EQ(transfer_entry(dir / "a.txt", dir / "gone", mode), failure(strerror(ENOENT)));
    // None of the failed calls above left anything behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.txt", "dest", "file"}));
}

TEST(Transfer, ExhaustedNamesLeaveTheSourceAlone) {
    TempFolder src;
    TempFolder dst;
    write_file(src / "x", "mine");
    write_file(dst / "x", "");
    // Takes "x" and "x 2" through "x 9999", so the test expects numbering to give up after "x
    // 9999" in both modes.
    for (int n = 2; n <= 9999; ++n) write_file(dst / ("x " + std::to_string(n)), "");
    const auto exhausted =
        failure(i18n::tr_args("files-destination-names-exhausted", i18n::Args().text("name", "x").text("path", dst.path())));
    ino_t inode = inode_of(src / "x");
    EXPECT_EQ(transfer_entry(src / "x", dst.path(), TransferMode::copy), exhausted);
    EXPECT_EQ(transfer_entry(src / "x", dst.path(), TransferMode::move), exhausted);
    // The inode is unchanged, so the failed move did not even rename the source.
    EXPECT_EQ(inode_of(src / "x"), inode);
    EXPECT_EQ(read_file(src / "x"), "mine");
    EXPECT_TRUE(names_with_prefix(dst.path(), ".vesk").empty());
    // 1 + 9998 = 9999 names, and no staging was left.
    EXPECT_EQ(names_in(dst.path()).size(), 9999u);
}

TEST(Transfer, ReadOnlyDestination) {
    TempFolder src;
    TempFolder dst;
    write_file(src / "a.txt", "a");
    {
        // Every folder creation or rename under the destination fails with EROFS, as on a
        // read-only mount.
        ScopedFaultHook read_only(failing({{FaultSite::make_folder, containing(dst.path()), 0, EROFS},
                                           {FaultSite::rename, containing(dst.path()), 0, EROFS}}));
        for (TransferMode mode : {TransferMode::copy, TransferMode::move})
            EXPECT_EQ(transfer_entry(src / "a.txt", dst.path(), mode), failure(strerror(EROFS)));
    }
    EXPECT_EQ(read_file(src / "a.txt"), "a");
    EXPECT_TRUE(names_in(dst.path()).empty());

    // The EROFS half above has already run; only the permission half needs a non-root user.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into folders without write permission";
    chmod(dst.path().c_str(), 0555);
    for (TransferMode mode : {TransferMode::copy, TransferMode::move})
        EXPECT_EQ(transfer_entry(src / "a.txt", dst.path(), mode), failure(strerror(EACCES)));
    EXPECT_EQ(read_file(src / "a.txt"), "a");
}

TEST(Transfer, FullDestination) {
    TempFolder src;
    TempFolder dst;
    // Lays a 256 KiB tmpfs over the destination; mounting needs privileges, so the test skips when
    // it is refused.
    if (mount("tmpfs", dst.path().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << strerror(errno);
    write_file(src / "small.txt", "fits");
    // 1 MiB cannot fit in 256 KiB, so both modes hit ENOSPC.
    write_file(src / "large.bin", std::string(1 << 20, 'L'));
    for (TransferMode mode : {TransferMode::copy, TransferMode::move})
        EXPECT_EQ(transfer_entry(src / "large.bin", dst.path(), mode), failure(strerror(ENOSPC)));
    EXPECT_TRUE(names_in(dst.path()).empty());
    EXPECT_EQ(read_file(src / "large.bin"), std::string(1 << 20, 'L'));
    EXPECT_TRUE(names_with_prefix(src.path(), ".vesk").empty());
    // After the failed transfers, a small move into the same volume still succeeds.
    EXPECT_EQ(transfer_entry(src / "small.txt", dst.path(), TransferMode::move), dst / "small.txt");
    EXPECT_EQ(read_file(dst / "small.txt"), "fits");
    umount(dst.path().c_str());
}

TEST(Transfer, LeftoverEmptyStagingIsOnlyAWarning) {
    TempFolder src;
    TempFolder dst;
    write_file(src / "a.txt", "a");
    const std::string staging_prefix = dst / ".vesk-transfer-";
    ScopedFaultHook hook([&](FaultSite site, std::string_view path) {
        // Fails only removal of the staging container itself, for paths not ending in payload. The
        // item is still placed, and only the empty container remains.
        if (site == FaultSite::remove && path.starts_with(staging_prefix) && !path.ends_with("payload")) return EBUSY;
        return 0;
    });
    testing::internal::CaptureStdout();
    auto result = transfer_entry(src / "a.txt", dst.path(), TransferMode::copy);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, dst / "a.txt");
    std::vector<std::string> left = names_with_prefix(dst.path(), ".vesk-transfer-");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(names_in(dst / left[0]).empty());
    // The warning goes to stdout with a module tag and names the container that was left behind.
    EXPECT_NE(log.find("[file_explorer::fileops]"), std::string::npos) << log;
    EXPECT_NE(log.find("warning"), std::string::npos) << log;
    EXPECT_NE(log.find("empty Files transfer staging container could not be removed"), std::string::npos) << log;
    EXPECT_NE(log.find(dst / left[0]), std::string::npos) << log;
}

// A guard destroyed without being settled removes both the staging folder and its payload.
TEST(Transfer, UnsettledGuardRemovesItsStaging) {
    TempFolder dst;
    mkdir((dst / ".vesk-transfer-x").c_str(), 0700);
    write_file(dst / ".vesk-transfer-x/payload", "partial");
    { StagingGuard guard(dst / ".vesk-transfer-x", dst / ".vesk-transfer-x/payload"); }
    EXPECT_TRUE(names_in(dst.path()).empty());

    mkdir((dst / ".vesk-transfer-y").c_str(), 0700);
    write_file(dst / ".vesk-transfer-y/payload", "partial");
    // With every removal of a payload path failing, destruction must log and go on, leaving the
    // payload in place.
    ScopedFaultHook hook(failing({{FaultSite::remove, containing("payload"), 0, EBUSY}}));
    testing::internal::CaptureStdout();
    { StagingGuard guard(dst / ".vesk-transfer-y", dst / ".vesk-transfer-y/payload"); }
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Files transfer staging cleanup failed during unwinding"), std::string::npos) << log;
    EXPECT_TRUE(exists(dst / ".vesk-transfer-y/payload"));
    { StagingGuard settled(dst / ".vesk-transfer-y", dst / ".vesk-transfer-y/payload"); settled.settled = true; }
}

TEST(Transfer, LongNameWithoutRoomForANumber) {
    TempFolder dir;
    // 255 bytes is the usual NAME_MAX, so the numbered name with " 2" is 257 bytes and inspecting
    // it fails with ENAMETOOLONG.
    const std::string name(255, 'n');
    write_file(dir / name, "long");
    const std::string numbered = dir / (name + " 2");
    EXPECT_EQ(transfer_entry(dir / name, dir.path(), TransferMode::copy),
              failure(i18n::tr_args("files-destination-inspect-failed",
                                    i18n::Args().text("path", numbered).text("error", strerror(ENAMETOOLONG)))));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
}
