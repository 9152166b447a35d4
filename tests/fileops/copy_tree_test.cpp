/*
 * Tests copy_tree against real trees: each kind of entry, sparse files, sizes around the copy's
 * step boundaries, and files that report no size. Every test runs with the destination both in
 * /tmp and in /dev/shm. snapshot from the fixture compares the two trees entry by entry. Special
 * files, bad paths and existing targets must yield the exact error strings shown, and set-id bits
 * survive only for files the copier owns.
 */
#include "fileops/copy_tree.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "transfer_fixture.h"

using namespace file_explorer::fileops;
using namespace transfer_test;

namespace {

// A fixed seed gives the same bytes on every run. Each mt19937 output is cut down to one char.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(gen());
    return out;
}

// A tree with every kind of entry the walker copies.
void build_tree(const std::string& root) {
    // The root is 0750 so that its own mode is checked too. Big.bin is 3 << 20, which is 3,145,728
    // bytes.
    mkdir(root.c_str(), 0750);
    write_file(root + "/plain.txt", "hello");
    write_file(root + "/script.sh", "#!/bin/sh\n", 0751);
    write_file(root + "/empty", "");
    write_file(root + "/big.bin", random_bytes(3 << 20, 7));
    mkdir((root + "/sub").c_str(), 0755);
    write_file(root + "/sub/inner.txt", "inner", 0600);
    symlink("../plain.txt", (root + "/sub/link").c_str());
    symlink("/nonexistent/dangling", (root + "/dangling").c_str());
    symlink("sub", (root + "/folder-link").c_str());
    // "locked" is made 0555 only after kept.txt exists, so the copy has to create a file inside a
    // folder that ends up read-only.
    mkdir((root + "/locked").c_str(), 0755);
    write_file(root + "/locked/kept.txt", "kept", 0444);
    chmod((root + "/locked").c_str(), 0555);
}

// Writes 4 bytes at offset 0 and 6 bytes at size/2, then extends the file to its full size, so
// everything else is holes. For 64 MiB the middle lands at 32 MiB.
void make_sparse(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(pwrite(fd, "middle", 6, size / 2), 6);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// st_blocks counts 512-byte units, so this is the space actually allocated, not the length of the
// file.
off_t allocated(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_blocks * 512;
}

}  // namespace

class CopyTreeAcross : public ::testing::TestWithParam<const char*> {};

// Same file system, and across file systems where the kernel copy is refused.
TEST_P(CopyTreeAcross, CopiesEveryKindFaithfully) {
    TempFolder src;
    TempFolder dst(GetParam());
    build_tree(src / "tree");
    ASSERT_TRUE(copy_tree(src / "tree", dst / "copy"));
    EXPECT_EQ(snapshot(dst / "copy"), snapshot(src / "tree"));
}

TEST_P(CopyTreeAcross, SparseFilesStaySparse) {
    TempFolder src;
    TempFolder dst(GetParam());
    const off_t size = 64 << 20;
    make_sparse(src / "sparse", size);
    ASSERT_TRUE(copy_tree(src / "sparse", dst / "sparse"));
    EXPECT_EQ(read_file(dst / "sparse"), read_file(src / "sparse"));
    // A 64 MiB copy using under 1 MiB shows that the holes were kept and not written out as zeros.
    EXPECT_LT(allocated(dst / "sparse"), off_t{1} << 20);
}

// Sizes on both sides of the steps the contents move in, so that a short
// last step or an offset that is not page aligned loses nothing. The files
// of one walk share the copy's pipe.
TEST_P(CopyTreeAcross, EverySizeArrivesWhole) {
    TempFolder src;
    TempFolder dst(GetParam());
    // Sizes sit just below, at and just above one page, 64 KiB and 1 MiB, plus one large size that
    // is not aligned.
    const std::size_t sizes[] = {1, 4095, 65537, (1 << 20) - 1, 1 << 20, (1 << 20) + 1, (5 << 20) + 12345};
    mkdir((src / "sizes").c_str(), 0755);
    unsigned seed = 1;
    // Each file gets its own seed so that contents cannot be mixed up between files.
    for (std::size_t size : sizes) write_file(src / "sizes/" + std::to_string(size), random_bytes(size, seed++));
    ASSERT_TRUE(copy_tree(src / "sizes", dst / "sizes"));
    EXPECT_EQ(snapshot(dst / "sizes"), snapshot(src / "sizes"));
}

// Files that report no size are read to their end.
TEST_P(CopyTreeAcross, FilesWithoutASizeAreReadToTheirEnd) {
    TempFolder dst(GetParam());
    // /proc/version reports a size of zero but has text, so a copy that trusts st_size would
    // produce an empty file.
    const std::string expected = read_file("/proc/version");
    if (expected.empty()) GTEST_SKIP() << "/proc/version cannot be read";
    ASSERT_TRUE(copy_tree("/proc/version", dst / "version"));
    EXPECT_EQ(read_file(dst / "version"), expected);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CopyTreeAcross, ::testing::Values("/tmp", "/dev/shm"));

TEST(CopyTree, RefusesSpecialFilesWithoutBlocking) {
    TempFolder dir;
    mkdir((dir / "tree").c_str(), 0755);
    // A FIFO inside the tree makes the whole copy fail. Opening a FIFO for reading would wait for
    // a writer, which is what "without blocking" guards against.
    ASSERT_EQ(mkfifo((dir / "tree/pipe").c_str(), 0644), 0);
    EXPECT_EQ(copy_tree(dir / "tree", dir / "copy"), std::unexpected(std::string(kSourceTypeChanged)));
    EXPECT_EQ(copy_tree(dir / "tree/pipe", dir / "pipe-copy"), std::unexpected(std::string(kSourceTypeChanged)));

    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socket_path = dir / "sock";
    // Copying at most size - 1 bytes leaves the zeroed last byte as the terminator.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(copy_tree(socket_path, dir / "sock-copy"), std::unexpected(std::string(kSourceTypeChanged)));
    close(sock);
    EXPECT_EQ(copy_tree("/dev/null", dir / "null-copy"), std::unexpected(std::string(kSourceTypeChanged)));
    // The refused FIFO leaves no partial target behind.
    EXPECT_FALSE(exists(dir / "pipe-copy"));
}

TEST(CopyTree, BadPathsAndExistingTargets) {
    TempFolder dir;
    write_file(dir / "a", "a");
    write_file(dir / "b", "b");
    EXPECT_EQ(copy_tree("/", dir / "x"), std::unexpected(std::string("source has no parent directory")));
    // An existing target is an EEXIST error, and its contents stay as they were.
    EXPECT_EQ(copy_tree(dir / "a", dir / "b"), std::unexpected(std::string(strerror(EEXIST))));
    EXPECT_EQ(read_file(dir / "b"), "b");
    EXPECT_EQ(copy_tree(dir / "missing", dir / "c"), std::unexpected(std::string(strerror(ENOENT))));
    // The three-byte string keeps the embedded NUL, which a path cannot hold, hence EINVAL.
    EXPECT_EQ(copy_tree(dir / std::string("a\0b", 3), dir / "c"), std::unexpected(std::string(strerror(EINVAL))));
}

TEST(CopyTree, SetIdBitsOnlyStayWithTheOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    TempFolder dir;
    write_file(dir / "own", "x", 04755);
    write_file(dir / "foreign", "x", 04755);
    ASSERT_EQ(chmod((dir / "own").c_str(), 04755), 0);
    ASSERT_EQ(chown((dir / "foreign").c_str(), 65534, 65534), 0);
    // chmod comes after chown because Linux clears set-id bits when a file's owner changes.
    ASSERT_EQ(chmod((dir / "foreign").c_str(), 06755), 0);
    ASSERT_TRUE(copy_tree(dir / "own", dir / "own-copy"));
    ASSERT_TRUE(copy_tree(dir / "foreign", dir / "foreign-copy"));
    // at("") is the copied entry itself. The foreign file loses both set-id bits, so 06755 becomes
    // 0755.
    EXPECT_EQ(snapshot(dir / "own-copy").at("").mode, 04755u);
    EXPECT_EQ(snapshot(dir / "foreign-copy").at("").mode, 0755u);
}
