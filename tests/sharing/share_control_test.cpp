/*
 * Tests how the socket for sharing is found from an extended attribute on a workspace root.
 * valid_share_control decides which values can name a socket, and read_share_control reads and
 * checks the attribute on a root given as a path. share_socket_path finds the first root that
 * holds an item and returns that root's value. Each test writes attributes with lsetxattr on
 * folders in a temporary folder under /dev/shm, which is removed at the end.
 */
#include "sharing/share_control.h"

#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using namespace file_explorer::sharing;

// Attribute values of 4 KiB need a file system that takes them; ext4 here
// does not, tmpfs does.
class ShmDir {
public:
    // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty, which the tests assert
    // on.
    ShmDir() {
        std::string pattern = "/dev/shm/files-share-control-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ShmDir() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool set_control(const std::string& root, std::string_view value) {
    // lsetxattr sets the attribute on the path itself, not a link's target; flags 0 create or
    // replace it.
    return ::lsetxattr(root.c_str(), kShareControlAttribute, value.data(), value.size(), 0) == 0;
}

TEST(ShareControl, ValuesThatCanNameTheSocket) {
    // A slash and kShareControlBound - 1 letters: exactly the bound in bytes, the longest value
    // accepted.
    const std::string at_bound = "/" + std::string(kShareControlBound - 1, 's');
    // Only absolute paths pass; "/" alone does, while empty, relative, invalid UTF-8 (a stray 0xFF
    // or a cut-off two-byte lead) and an embedded NUL do not.
    const std::pair<std::string, bool> cases[] = {
        {"/run/vesk/share.sock", true},
        {"/", true},
        {at_bound, true},
        {at_bound + "s", false},
        {"", false},
        {"run/share.sock", false},
        {"./share.sock", false},
        {"/run/\xFF.sock", false},
        {"/run/\xC3", false},
        {std::string("/run/a\0b", 8), false},
    };
    for (const auto& [value, valid] : cases) {
        // Long values are cut to 40 characters and traced with their byte count.
        SCOPED_TRACE(value.substr(0, 40) + " (" + std::to_string(value.size()) + " bytes)");
        EXPECT_EQ(valid_share_control(value), valid);
    }
}

TEST(ShareControl, ReadFromTheRootThatHoldsTheItem) {
    ShmDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The sibling's name starts with the root's name, to test that matching is by whole path
    // components.
    const std::string root = dir / "ws", sibling = dir / "ws-other", inner = dir / "ws/team";
    std::filesystem::create_directories(inner);
    std::filesystem::create_directories(sibling);
    ASSERT_TRUE(set_control(root, "/run/root.sock"));
    ASSERT_TRUE(set_control(sibling, "/run/sibling.sock"));
    const std::vector<std::string> roots = {root, sibling};

    EXPECT_EQ(share_socket_path(root + "/a.txt", roots), "/run/root.sock");
    EXPECT_EQ(share_socket_path(inner + "/b/c.txt", roots), "/run/root.sock");
    EXPECT_EQ(share_socket_path(sibling + "/a.txt", roots), "/run/sibling.sock");
    // A sibling that shares the root's name as a prefix is not inside it.
    EXPECT_EQ(share_socket_path(sibling + "/a.txt", {root}), std::nullopt);
    EXPECT_EQ(share_socket_path(dir / "elsewhere/a.txt", roots), std::nullopt);
    // The first root that holds the item decides, even without a value.
    EXPECT_EQ(share_socket_path(inner + "/x", {inner, root}), std::nullopt);
}

TEST(ShareControl, AttributeValuesAtAndPastTheBound) {
    ShmDir dir;
    const std::string root = dir / "ws";
    std::filesystem::create_directories(root);
    const std::string at_bound = "/" + std::string(kShareControlBound - 1, 's');
    const std::pair<std::string, bool> cases[] = {
        {at_bound, true},
        {at_bound + "s", false},
        {"relative.sock", false},
        {"/run/\xFE.sock", false},
    };
    for (const auto& [value, readable] : cases) {
        SCOPED_TRACE(value.size());
        ASSERT_TRUE(set_control(root, value));
        // A readable value comes back exactly as written; one that fails the checks reads as
        // nothing.
        EXPECT_EQ(read_share_control(root), readable ? std::optional(value) : std::nullopt);
    }
    // Empty and missing.
    ASSERT_TRUE(set_control(root, ""));
    EXPECT_EQ(read_share_control(root), std::nullopt);
    // Removal must succeed, so the attribute was there before being read as missing.
    ASSERT_EQ(::lremovexattr(root.c_str(), kShareControlAttribute), 0);
    EXPECT_EQ(read_share_control(root), std::nullopt);
}

// The link points at a root whose attribute is set, yet reading through the link gives nothing.
TEST(ShareControl, ALinkedRootIsNotFollowed) {
    ShmDir dir;
    const std::string root = dir / "ws", link = dir / "link";
    std::filesystem::create_directories(root);
    ASSERT_TRUE(set_control(root, "/run/root.sock"));
    std::filesystem::create_directory_symlink(root, link);
    EXPECT_EQ(read_share_control(link), std::nullopt);
}

}  // namespace
