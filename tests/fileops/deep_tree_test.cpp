// Folder trees far deeper than the descriptors a process may hold, and
// deeper than any path can name: copies and moves work with a bounded number
// of open descriptors and no recursion, a tree too deep to copy fails with
// nothing left behind, and removal takes trees of any depth.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileops/copy_tree.h"
#include "fileops/remove_path.h"
#include "fileops/transfer.h"
#include "fileops/trash.h"
#include "transfer_fixture.h"
#include "trash_test_support.h"

using namespace file_explorer::fileops;
using namespace transfer_test;

namespace {

// Lowers the limit of open descriptors of the process until the end, far
// below the depth of the trees here.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        ok_ = getrlimit(RLIMIT_NOFILE, &previous_) == 0;
        struct rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        ok_ = ok_ && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (ok_) setrlimit(RLIMIT_NOFILE, &previous_);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool ok() const { return ok_; }

private:
    struct rlimit previous_ {};
    bool ok_ = false;
};

constexpr rlim_t kLowLimit = 160;

// The folder `root` with a chain of `levels` folders "d" below it and the
// file "bottom.txt" at the end, built relative to open folders, since the
// deepest paths are longer than the system accepts.
void build_chain(const std::string& root, std::size_t levels) {
    mkdir(root.c_str(), 0755);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < levels && fd >= 0; ++i) {
        mkdirat(fd, "d", 0750);
        int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd < 0) return;
    int file = openat(fd, "bottom.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0640);
    if (file >= 0 && write(file, "end", 3) == 3) fchmod(file, 0640);
    if (file >= 0) close(file);
    close(fd);
}

// The number of "d" levels below `root` when it is exactly such a chain
// ending in "bottom.txt" with "end", else -1.
long chain_levels(const std::string& root) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    long levels = 0;
    while (fd >= 0) {
        int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) break;
        close(fd);
        fd = next;
        ++levels;
    }
    if (fd < 0) return -1;
    char text[8] = {};
    int file = openat(fd, "bottom.txt", O_RDONLY | O_CLOEXEC);
    bool ends = file >= 0 && read(file, text, sizeof text) == 3 && std::string(text) == "end";
    struct stat status {};
    ends = ends && fstatat(fd, "bottom.txt", &status, 0) == 0 && (status.st_mode & 07777) == 0640;
    if (file >= 0) close(file);
    close(fd);
    return ends ? levels : -1;
}

// A source folder and a destination on another file system, both in memory
// where the test may mount (deep chains are slow to remove from some disk
// file systems).
struct TwoFileSystems {
    TempFolder src{"/dev/shm"};
    TempFolder other{"/tmp"};
    trash_test::SecondFileSystem mounted{other / "memory"};
    std::string dst = mounted.ok() ? mounted.path() : other.path();
};

}  // namespace

TEST(DeepTrees, CopyAndMoveWithAFewDescriptors) {
    TwoFileSystems folders;
    const TempFolder& src = folders.src;
    const std::string& dst = folders.dst;
    constexpr std::size_t kLevels = 1500;
    build_chain(src / "deep", kLevels);
    ASSERT_EQ(chain_levels(src / "deep"), static_cast<long>(kLevels));
    {
        DescriptorLimit limit(kLowLimit);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(transfer_entry(src / "deep", dst, TransferMode::copy), dst + "/deep");
        EXPECT_EQ(transfer_entry(src / "deep", src.path(), TransferMode::copy), src / "deep 2");
        // Across file systems, so the source goes through the quarantine.
        EXPECT_EQ(transfer_entry(src / "deep 2", dst, TransferMode::move), dst + "/deep 2");
    }
    EXPECT_EQ(chain_levels(dst + "/deep"), static_cast<long>(kLevels));
    EXPECT_EQ(chain_levels(dst + "/deep 2"), static_cast<long>(kLevels));
    EXPECT_EQ(chain_levels(src / "deep"), static_cast<long>(kLevels));
    EXPECT_FALSE(exists(src / "deep 2"));
    EXPECT_EQ(names_in(src.path()), std::vector<std::string>{"deep"});
    EXPECT_EQ(names_in(dst), (std::vector<std::string>{"deep", "deep 2"}));
    DescriptorLimit limit(kLowLimit);
    for (const std::string& tree : {src / "deep", dst + "/deep", dst + "/deep 2"}) EXPECT_TRUE(remove_path(tree));
}

TEST(DeepTrees, TheDeepestCopyableTreeCopiesAndOneLevelMoreFailsCleanly) {
    struct Row {
        std::size_t levels;  // below the item, so the item makes one more
        bool copies;
    };
    for (Row row : {Row{kDeepestCopiedFolder - 1, true}, Row{kDeepestCopiedFolder, false}}) {
        SCOPED_TRACE(row.levels);
        TwoFileSystems folders;
        const TempFolder& src = folders.src;
        const std::string& dst = folders.dst;
        build_chain(src / "deep", row.levels);
        DescriptorLimit limit(kLowLimit);
        ASSERT_TRUE(limit.ok());
        for (TransferMode mode : {TransferMode::copy, TransferMode::move}) {
            auto result = transfer_entry(src / "deep", dst, mode);
            if (row.copies) {
                EXPECT_EQ(result, dst + "/deep");
                EXPECT_EQ(chain_levels(dst + "/deep"), static_cast<long>(row.levels));
                EXPECT_TRUE(remove_path(dst + "/deep"));
            } else {
                EXPECT_EQ(result, std::unexpected(std::string(kTreeTooDeep)));
            }
            EXPECT_TRUE(names_in(dst).empty());
            if (mode == TransferMode::copy || !row.copies) {
                EXPECT_EQ(chain_levels(src / "deep"), static_cast<long>(row.levels));
            } else {
                EXPECT_FALSE(exists(src / "deep"));
            }
        }
        EXPECT_TRUE(names_with_prefix(src.path(), ".vesk").empty());
        EXPECT_TRUE(remove_path(src / "deep"));
    }
}

TEST(DeepTrees, RemovalTakesTreesOfAnyDepth) {
    TempFolder scratch("/dev/shm");
    // Far beyond what a path names, and deep enough to have overflowed the
    // stack of a recursive walk.
    build_chain(scratch / "deep", 5000);
    ASSERT_EQ(chain_levels(scratch / "deep"), 5000);
    DescriptorLimit limit(kLowLimit);
    ASSERT_TRUE(limit.ok());
    EXPECT_TRUE(remove_path(scratch / "deep"));
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

TEST(DeepTrees, TheTrashMeasuresAndPurgesThem) {
    TempFolder scratch("/dev/shm");
    trash_test::DataHome data_home(scratch / "data");
    Trash trash(scratch / "data", getuid());
    build_chain(scratch / "deep", 3000);
    DescriptorLimit limit(kLowLimit);
    ASSERT_TRUE(limit.ok());
    auto trashed = trash.move_to_trash({scratch / "deep"});
    ASSERT_TRUE(trashed) << trashed.error().describe();
    EXPECT_NE(read_file(scratch / "data/Trash/directorysizes").find(" deep\n"), std::string::npos);
    auto items = trash.list();
    ASSERT_TRUE(items) << items.error().describe();
    ASSERT_EQ(items->size(), 1u);
    auto purged = trash.purge(*items);
    EXPECT_TRUE(purged) << purged.error().describe();
    EXPECT_TRUE(names_in(scratch / "data/Trash/files").empty());
}
