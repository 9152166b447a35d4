/*
 * Checks the readers that turn an item's user.vesk.* extended attributes into collaborative fields
 * and a sync state. Each test writes attributes with lsetxattr onto fresh items in a TempDir and
 * reads them back through three routes that must agree. The routes are list_collab_attributes for
 * the presence mask, read_item_collab or read_listed_collab for every field at once, and one
 * read_* function per field. The cases cover well-formed values, near-miss names, malformed or
 * over-bound values, items removed or replaced by a link between listing and reading, and whole
 * directory listings.
 */
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "collab_samples.h"
#include "model/collab_decode.h"
#include "model/listing.h"
#include "support/scratch.h"

using namespace file_explorer::model;
using files_test::TempDir;

namespace {

::testing::AssertionResult set_attribute(const std::string& path, const std::string& name, const std::string& value) {
    // lsetxattr acts on the link itself rather than its target, and flags 0 either creates the
    // attribute or replaces an existing value.
    if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0)
        return ::testing::AssertionSuccess();
    // errno is read right after the failing call, so the message names the real cause, for example
    // a file system that takes no user attributes.
    return ::testing::AssertionFailure() << "lsetxattr " << name << " on " << path << ": " << std::strerror(errno);
}

// The std::ofstream is a temporary, so it is flushed and closed at the end of the statement,
// before the path is returned.
std::string make_file(const TempDir& dir, const std::string& name) {
    std::string path = dir / name;
    std::ofstream(path) << "content";
    return path;
}

// These lengths are the accepted ones: BadValuesReadAsAbsent expects 31- and 33-byte hashes and
// 15- and 17-character record ids to read as absent.
const std::string kHash(32, '\x11');
const std::string kRecord = "0123456789abcdef";

// Every collaborative attribute, well formed, on `path`.
::testing::AssertionResult publish_all(const std::string& path) {
    // One well-formed value per collaborative name; the sync value keeps its trailing newline,
    // which the reader must tolerate.
    const std::pair<std::string, std::string> attributes[] = {
        {"user.vesk.sync", "projected\n"},
        {"user.vesk.content-hash", kHash},
        {"user.vesk.record-id", kRecord},
        {"user.vesk.availability", collab_samples::availability().dump()},
        {"user.vesk.share", collab_samples::share().dump()},
        {"user.vesk.history", collab_samples::history().dump()},
        {"user.vesk.metadata", collab_samples::metadata().dump()},
    };
    // Stops at the first failed write and returns that failure, so the test's message names the
    // attribute that could not be set.
    for (const auto& [name, value] : attributes) {
        auto result = set_attribute(path, name, value);
        if (!result) return result;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CollabReaders, ReadsEveryPublishedFieldOfAFile) {
    TempDir dir;
    std::string file = make_file(dir, "file.png");
    ASSERT_TRUE(publish_all(file));
    ASSERT_TRUE(set_attribute(file, "user.other", "x"));

    // Seven names are published and the expected mask has seven bits set; the extra user.other
    // attribute adds no bit.
    EXPECT_EQ(list_collab_attributes(file), 0x7F);
    // false reads the item as a file, so the file-only fields (content hash and metadata) are
    // included.
    ItemCollab item = read_item_collab(file, false);
    EXPECT_EQ(item.sync_state, SyncState::Projected);
    const CollabFields& f = item.fields;
    ASSERT_TRUE(f.content_hash && f.record_id && f.availability && f.share && f.history && f.metadata);
    // kHash is 32 bytes of 0x11, so the first byte shows the raw bytes were kept undecoded.
    EXPECT_EQ((*f.content_hash)[0], 0x11);
    EXPECT_EQ((*f.record_id)[15], 'f');
    // The share sample holds one "active" grant and one "revoked" grant, so only one counts as
    // active.
    EXPECT_EQ(active_grant_count(*f.share), 1u);
    // 480 comes from the metadata sample's image_height.
    EXPECT_EQ(f.metadata->properties.image_height, 480u);

    // The single-field readers agree with the listing's reader.
    EXPECT_EQ(read_sync_state(file), SyncState::Projected);
    // Each single reader returns an optional that must equal the matching field of the combined
    // read, including when it is empty.
    EXPECT_EQ(read_content_hash(file), f.content_hash);
    EXPECT_EQ(read_record_id(file), f.record_id);
    EXPECT_EQ(read_availability(file), f.availability);
    EXPECT_EQ(read_share(file), f.share);
    EXPECT_EQ(read_history(file), f.history);
    EXPECT_EQ(read_metadata(file), f.metadata);
}

// The folder gets the same attributes as a file, but read as a folder its sync state stays Unknown
// and the content hash and metadata are not read; the other four fields still are.
TEST(CollabReaders, FoldersSkipTheFileOnlyFields) {
    TempDir dir;
    std::string folder = dir / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(publish_all(folder));
    ItemCollab item = read_item_collab(folder, true);
    EXPECT_EQ(item.sync_state, SyncState::Unknown);
    EXPECT_FALSE(item.fields.content_hash);
    EXPECT_FALSE(item.fields.metadata);
    EXPECT_TRUE(item.fields.record_id && item.fields.availability && item.fields.share && item.fields.history);
}

// Names that differ only by a suffix, a missing letter or an extra component add nothing to the
// mask; only the exact name user.vesk.share sets kShareAttribute.
TEST(CollabReaders, OnlyTheKnownNamesCount) {
    TempDir dir;
    std::string file = make_file(dir, "f");
    ASSERT_TRUE(set_attribute(file, "user.vesk.sync2", "local"));
    ASSERT_TRUE(set_attribute(file, "user.vesk.syn", "local"));
    ASSERT_TRUE(set_attribute(file, "user.vesk.record-id.v2", kRecord));
    ASSERT_TRUE(set_attribute(file, "user.vesk.pin", "pinned"));
    EXPECT_EQ(list_collab_attributes(file), 0);
    ASSERT_TRUE(set_attribute(file, "user.vesk.share", "{}"));
    EXPECT_EQ(list_collab_attributes(file), kShareAttribute);
    ItemCollab item = read_item_collab(file, false);
    // "{}" counts for the mask but fails to decode as a share, so the combined read holds no
    // fields.
    EXPECT_TRUE(item.fields.empty());  // present but invalid
    EXPECT_EQ(item.sync_state, SyncState::Unknown);
}

TEST(CollabReaders, BadValuesReadAsAbsent) {
    // Each case writes one attribute and says, through `present`, whether the single-field reader
    // accepts it.
    struct Case {
        const char* name;
        std::string value;
        std::function<bool(const std::string&)> present;
    };
    // An absent sync value and an Unknown one are treated alike, since both mean no usable state.
    auto sync_known = [](const std::string& p) { return read_sync_state(p).value_or(SyncState::Unknown) != SyncState::Unknown; };
    auto hash = [](const std::string& p) { return read_content_hash(p).has_value(); };
    auto record = [](const std::string& p) { return read_record_id(p).has_value(); };
    auto availability = [](const std::string& p) { return read_availability(p).has_value(); };
    auto metadata = [](const std::string& p) { return read_metadata(p).has_value(); };
    // A well-formed availability document, grown in place by padded() to test the size bound.
    const std::string good = collab_samples::availability().dump();
    const Case cases[] = {
        {"user.vesk.sync", " projected\n", sync_known},
        {"user.vesk.sync", "Projected", sync_known},
        {"user.vesk.sync", std::string(kSyncStateBound, ' ') + "local", sync_known},
        {"user.vesk.sync", "\xFFlocal", sync_known},
        {"user.vesk.content-hash", std::string(31, 'h'), hash},
        {"user.vesk.content-hash", std::string(33, 'h'), hash},
        {"user.vesk.record-id", std::string(15, 'r'), record},
        {"user.vesk.record-id", std::string(17, 'r'), record},
        {"user.vesk.availability", collab_samples::padded(good, kAvailabilityBound), availability},
        {"user.vesk.availability", collab_samples::padded(good, kAvailabilityBound + 1), availability},
        {"user.vesk.availability", collab_samples::padded(good, 3500), availability},
        {"user.vesk.availability", good + std::string("\0", 1), availability},
        {"user.vesk.availability", "", availability},
        {"user.vesk.metadata", collab_samples::padded(collab_samples::metadata().dump(), kMetadataBound + 1), metadata},
    };
    // A leading space before "projected" is tolerated, and availability padded to exactly
    // kAvailabilityBound is accepted. Wrong case, padding past kSyncStateBound, a 0xFF byte, wrong
    // lengths, a byte past a bound, a trailing NUL and an empty value all read as absent.
    const bool expected[] = {true, false, false, false, false, false, false, false, true, false, false, false, false, false};
    // Keeps the two parallel tables the same length, so adding a case without its expectation
    // fails to compile.
    static_assert(std::size(cases) == std::size(expected));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A new folder and file per case, so an attribute from one case cannot leak into the next.
        TempDir dir;
        std::string file = make_file(dir, "f");
        ASSERT_TRUE(set_attribute(file, cases[i].name, cases[i].value)) << i;
        EXPECT_EQ(cases[i].present(file), expected[i]) << cases[i].name << " case " << i;
        ItemCollab item = read_item_collab(file, false);
        // The combined reader must drop the same bad values as the single reader, counting the
        // sync state as present only when it is known.
        EXPECT_EQ(!item.fields.empty() || item.sync_state != SyncState::Unknown, expected[i]) << "listing, case " << i;
    }
}

// The presence mask is taken before the unlink, so read_listed_collab is asked for attributes the
// item no longer has; it must yield nothing rather than fail.
TEST(CollabReaders, AnItemRemovedAfterListingReadsAsNothing) {
    TempDir dir;
    std::string file = make_file(dir, "f");
    ASSERT_TRUE(publish_all(file));
    CollabAttributes present = list_collab_attributes(file);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ItemCollab item = read_listed_collab(file, false, present);
    EXPECT_TRUE(item.fields.empty());
    EXPECT_EQ(item.sync_state, SyncState::Unknown);
}

// The link points at a file with every attribute, yet no read picks them up: the combined, mask
// and single readers all act on the link itself.
TEST(CollabReaders, AnItemReplacedByALinkIsNotFollowed) {
    TempDir dir;
    std::string target = make_file(dir, "target");
    ASSERT_TRUE(publish_all(target));
    std::string file = make_file(dir, "f");
    ASSERT_TRUE(publish_all(file));
    CollabAttributes present = list_collab_attributes(file);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);

    ItemCollab item = read_listed_collab(file, false, present);
    EXPECT_TRUE(item.fields.empty());
    EXPECT_EQ(item.sync_state, SyncState::Unknown);
    EXPECT_EQ(list_collab_attributes(file), 0);
    EXPECT_FALSE(read_availability(file));
    EXPECT_FALSE(read_record_id(file));
}

// Only a listing with the collaborative flag set reads attributes, and even then the symlink entry
// carries none.
TEST(CollabReaders, ListingReadsCollaborativeFoldersOnly) {
    TempDir dir;
    std::string file = make_file(dir, "file.png");
    ASSERT_TRUE(publish_all(file));
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);

    auto plain = list_directory(dir.path(), false);
    ASSERT_TRUE(plain);
    for (const FileEntry& e : *plain) {
        EXPECT_FALSE(e.collab.has_value()) << e.name;
        EXPECT_EQ(e.sync_state, SyncState::Unknown);
    }

    auto collaborative = list_directory(dir.path(), true);
    ASSERT_TRUE(collaborative);
    // Two entries: the file and the link to it.
    ASSERT_EQ(collaborative->size(), 2u);
    for (const FileEntry& e : *collaborative) {
        if (e.name == "link") {
            EXPECT_FALSE(e.collab.has_value());
            EXPECT_EQ(e.sync_state, SyncState::Unknown);
        } else {
            EXPECT_EQ(e.sync_state, SyncState::Projected);
            // The listing's fields for the file must equal a direct combined read of it.
            EXPECT_EQ(*e.collab, read_item_collab(file, false).fields);
        }
    }
}

// tmpfs holds large values and long name lists that ext4 refuses; where the
// temporary memory file system takes no user attributes, there is nothing
// to test here (the byte tables cover the bounds).
TEST(CollabReaders, LargeValuesAndLongNameListsOnTmpfs) {
    // mkdtemp replaces the XXXXXX in place inside the string's buffer, so base then holds the
    // created folder's path.
    std::string base = "/dev/shm/files-collab-XXXXXX";
    if (!::mkdtemp(base.data())) GTEST_SKIP() << "no /dev/shm";
    std::string file = base + "/f";
    std::ofstream(file) << "x";
    std::string share = collab_samples::share().dump();
    // The share attribute doubles as a probe, because some memory file systems take no user
    // attributes at all.
    bool supported = ::lsetxattr(file.c_str(), "user.vesk.share", share.data(), share.size(), 0) == 0;
    if (supported) {
        // A name list longer than the short buffer.
        for (int i = 0; i < 300 && supported; ++i)
            supported = set_attribute(file, "user.padding-name-" + std::to_string(i) + std::string(20, 'n'), "v");
        // Grown to exactly kHistoryBound bytes, which must still decode; one more byte must not.
        std::string history = collab_samples::padded(collab_samples::history().dump(), kHistoryBound);
        EXPECT_TRUE(set_attribute(file, "user.vesk.history", history));
        ItemCollab at_bound = read_item_collab(file, false);
        EXPECT_TRUE(at_bound.fields.share);
        EXPECT_TRUE(at_bound.fields.history);
        EXPECT_TRUE(set_attribute(file, "user.vesk.history", collab_samples::padded(history, kHistoryBound + 1)));
        EXPECT_FALSE(read_item_collab(file, false).fields.history);
        // A long run of '[' is not a valid document and must read as absent rather than fail.
        EXPECT_TRUE(set_attribute(file, "user.vesk.history", std::string(60000, '[')));
        EXPECT_FALSE(read_history(file));
    }
    ::unlink(file.c_str());
    ::rmdir(base.c_str());
    // The skip comes after the cleanup, so the folder is removed whether or not the checks ran.
    if (!supported) GTEST_SKIP() << "tmpfs takes no large user attributes here";
}
