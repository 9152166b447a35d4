/*
 * Runs the fixture preparer with TMPDIR pointed at a per-test folder, then loads the resulting
 * folder as a workspace root. The sync fixture must be rebuilt on each prepare, so stray files
 * vanish while names, times, sizes and collaboration data come back identical. Every sync entry
 * must also show a fixed sync state, badge and conflict flag. The thumbnails fixture must hold
 * large files without data blocks, each with a small thumbnail attribute and a distinct content
 * hash, from which a thumbnail service produces pictures through collaborative requests. A scene
 * without a fixture must leave TMPDIR empty.
 */
#include "native_fixture/workspace_fixtures.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "model/load.h"
#include "native_fixture/decoders.h"
#include "native_fixture/fixtures.h"
#include "support/scratch.h"
#include "thumbnail/service.h"
#include "views/file_view/entry_state.h"
#include "views/file_view/thumbs.h"

namespace file_explorer::native_fixture {
namespace {

namespace fs = std::filesystem;
using views::Badge;
using views::BadgeTone;

// The fixtures live in the temporary folder; each test gets its own.
struct FixtureTest : ::testing::Test {
    files_test::TempDir tmp;
    // Declared after tmp, so the folder exists before TMPDIR points at it, and TMPDIR is restored
    // before the folder is removed.
    files_test::ScopedEnv tmpdir{"TMPDIR", tmp.path()};

    std::vector<model::FileEntry> load(const std::string& folder) {
        model::LoadOptions options;
        options.workspace_roots = {folder};
        model::LoadOutcome outcome = model::load_location(folder, options);
        // A failed load is reported, but the (empty) entries are still returned, so the callers'
        // size checks fail next.
        EXPECT_FALSE(outcome.error) << *outcome.error;
        return outcome.entries;
    }
};

// ext4 counts an attribute block in st_blocks, so ask for data instead.
bool holds_data(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as holding data, so the "no data" check fails rather
    // than passing.
    if (fd < 0) return true;
    off_t data = ::lseek(fd, 0, SEEK_DATA);
    ::close(fd);
    // SEEK_DATA from offset 0 fails when there is no data anywhere in the file, meaning the whole
    // file is a hole.
    return data >= 0;
}

ssize_t attribute_size(const std::string& path, const char* name) {
    // With a null buffer and size 0, lgetxattr returns the attribute's size, or -1 when the
    // attribute is missing.
    return ::lgetxattr(path.c_str(), name, nullptr, 0);
}

TEST_F(FixtureTest, SyncIsRebuiltAndShowsEveryStateBadge) {
    auto first = prepare_fixture("sync");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, tmp / "vesk-files-sync-demo");
    // A stray file written into the first build must be gone after the second prepare, which shows
    // that the folder is rebuilt rather than reused.
    std::ofstream(*first + "/left over.txt") << "from an earlier run";
    auto before = load(*first);

    auto dir = prepare_fixture("sync");
    ASSERT_TRUE(dir);
    auto entries = load(*dir);
    // Eight entries: the seven fixture entries plus the stray file.
    ASSERT_EQ(before.size(), 8u);
    // Once the stray entry is removed, both loads must match entry by entry, so a rebuild
    // reproduces times, sizes and collaboration data exactly.
    EXPECT_EQ(std::erase_if(before, [](const auto& e) { return e.name == "left over.txt"; }), 1u);
    ASSERT_EQ(entries.size(), before.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& b = before[i];
        EXPECT_EQ(entries[i].name, b.name);
        EXPECT_EQ(entries[i].modified, b.modified) << entries[i].name;
        EXPECT_EQ(entries[i].size, b.size) << entries[i].name;
        EXPECT_EQ(entries[i].collab, b.collab) << entries[i].name;
    }

    using enum BadgeTone;
    struct Expected {
        model::SyncState sync;
        Badge badge;
        bool conflict;
    };
    // One row per fixture entry; the loop below requires every loaded name to have a row, and the
    // count check above ties the seven rows to the seven entries.
    const std::map<std::string, Expected> expected = {
        {"shared-assets", {model::SyncState::Unknown, Badge{U'F', B}, false}},
        {"Design brief.md", {model::SyncState::Local, Badge{U'9', A}, true}},
        {"meeting-notes.txt", {model::SyncState::Local, Badge{char32_t{11}, A}, false}},
        {"Q3 budget.ods", {model::SyncState::Projected, Badge{U'G', A}, false}},
        {"architecture.pdf", {model::SyncState::Local, Badge{U'6', B}, false}},
        {"launch-video.mp4", {model::SyncState::Downloading, Badge{U'W', B}, false}},
        {"dataset.parquet", {model::SyncState::Projected, Badge{U'V', B}, false}},
    };
    for (const model::FileEntry& e : entries) {
        auto it = expected.find(e.name);
        ASSERT_NE(it, expected.end()) << e.name;
        views::EntryState state = views::entry_state(e);
        EXPECT_EQ(e.sync_state, it->second.sync) << e.name;
        EXPECT_EQ(views::badge_for(state), it->second.badge) << e.name;
        EXPECT_EQ(state.conflict, it->second.conflict) << e.name;
        ASSERT_TRUE(e.modified) << e.name;
    }
    EXPECT_TRUE(entries[0].is_dir);
    EXPECT_EQ(views::entry_state(entries[0]).active_grants, 2u);
}

TEST_F(FixtureTest, ThumbnailsFsPublishesPicturesOfFilesWithoutContent) {
    auto dir = prepare_fixture("thumbnails-fs");
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, tmp / "vesk-files-thumbnails-fs-demo");
    auto entries = load(*dir);
    // The folder holds exactly one entry per name in kPublishedPictureNames.
    ASSERT_EQ(entries.size(), std::size(kPublishedPictureNames));

    std::set<model::ContentHash> hashes;
    for (const model::FileEntry& e : entries) {
        EXPECT_FALSE(holds_data(e.path)) << e.name;
        // A declared size above a million bytes with no data blocks means the size exists only as
        // a hole on disk.
        EXPECT_GT(e.size, 1'000'000u) << e.name;
        EXPECT_EQ(e.sync_state, model::SyncState::Projected) << e.name;
        ASSERT_TRUE(e.collab->content_hash) << e.name;
        hashes.insert(*e.collab->content_hash);
        ssize_t thumb = attribute_size(e.path, "user.vesk.thumb");
        EXPECT_GT(thumb, 0) << e.name;
        EXPECT_LT(thumb, 4096) << e.name;
    }
    // The set is as large as the list only when no two files share a content hash.
    EXPECT_EQ(hashes.size(), entries.size());

    // The pictures come from the attributes through the collaborative request,
    // as the file view asks for them.
    files_test::TempDir cache;
    auto service = thumbnail::ThumbnailService::create(256, cache.path(), cache.path(), image_decoders());
    ASSERT_TRUE(service);
    std::vector<views::ThumbRequest> requests;
    for (const model::FileEntry& e : entries) {
        auto request = views::thumb_request(e, views::entry_state(e), {*dir}, service->size());
        ASSERT_TRUE(request);
        EXPECT_TRUE(request->collaborative);
        // The request carries no local source, so the service must build the picture from the
        // attribute named by the entry path.
        EXPECT_FALSE(request->source) << e.name << " is not on this device";
        service->request_collaborative(request->key, e.path, request->source, request->category);
        requests.push_back(*request);
    }
    // Requests complete asynchronously; waiting up to 20 seconds for idle lets every lookup below
    // find its finished picture.
    ASSERT_TRUE(service->wait_idle(std::chrono::seconds(20)));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        auto picture = service->lookup(requests[i].key);
        ASSERT_TRUE(picture) << entries[i].name;
        EXPECT_FALSE(picture->empty()) << entries[i].name;
    }
}

TEST_F(FixtureTest, ScenesWithoutFixturesLeaveTheFolderAlone) {
    EXPECT_FALSE(prepare_fixture("grid"));
    // A scene without a fixture returns nothing and must not create even an empty folder.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace
}  // namespace file_explorer::native_fixture
