/*
 * Checks that list_directory describes each item as it is, link included, with its name, size,
 * type and link target, and reports failures with strerror text. It also checks that load_location
 * filters hidden names, sorts, formats errors, creates only the configured trash folder and routes
 * paths through archives to the archive reader. Each test works in its own ScratchDir.
 */
#include "model/listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "i18n/i18n.h"
#include "model/load.h"
#include "scratch_dir.h"

using namespace file_explorer::model;

namespace {

// Returns a pointer into `entries`, so it is valid only until that vector is replaced.
const FileEntry* find(const std::vector<FileEntry>& entries, const std::string& path) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const FileEntry& e) { return e.path == path; });
    // nullptr when no entry has that raw path.
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace

TEST(Listing, EntriesDescribeTheItemsThemselves) {
    ScratchDir dir;
    dir.file(".hidden");
    dir.file("shown.txt", 5);
    dir.folder("sub");
    dir.link("link-to-sub", dir / "sub");
    dir.link("dangling", dir / "nowhere");
    dir.file("bad\xFF.txt", 3);
    dir.file("two\nlines", 1);

    auto listed = list_directory(dir.path(), false);
    ASSERT_TRUE(listed) << listed.error();
    // The hidden file counts, so list_directory itself filters nothing.
    ASSERT_EQ(listed->size(), 7u);

    struct Case {
        std::string raw_name;
        std::string name;
        bool is_dir;
        std::uint64_t size;
        std::string_view mime;
    };
    // A link's size is that of the link itself, which is the length of its target path string, so
    // a dangling link still has a size. The name is made valid UTF-8 with U+FFFD while the type
    // still comes from ".txt".
    const Case cases[] = {
        {".hidden", ".hidden", false, 0, "application/octet-stream"},
        {"shown.txt", "shown.txt", false, 5, "text/plain"},
        {"link-to-sub", "link-to-sub", false, (dir / "sub").size(), "application/octet-stream"},
        {"dangling", "dangling", false, (dir / "nowhere").size(), "application/octet-stream"},
        {"bad\xFF.txt", "bad\uFFFD.txt", false, 3, "text/plain"},
        {"two\nlines", "two\nlines", false, 1, "application/octet-stream"},
    };
    for (const Case& c : cases) {
        // Entries are found by raw path, so the non-UTF-8 name is looked up as stored on disk.
        const FileEntry* e = find(*listed, dir / c.raw_name);
        ASSERT_NE(e, nullptr) << c.raw_name;
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->is_dir, c.is_dir) << c.raw_name;
        EXPECT_EQ(e->size, c.size) << c.raw_name;
        EXPECT_EQ(e->mime.text(), c.mime) << c.raw_name;
        EXPECT_TRUE(e->modified.has_value()) << c.raw_name;
        EXPECT_EQ(e->sync_state, SyncState::Unknown);
        EXPECT_FALSE(e->collab.has_value());
    }
    const FileEntry* sub = find(*listed, dir / "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->is_dir);

    // Links keep the folder flag of the link itself; what they point at is read apart.
    dir.link("link-to-file", dir / "shown.txt");
    // The new listing replaces the old one, so pointers taken from it before this line are not
    // reused.
    listed = list_directory(dir.path(), false);
    ASSERT_TRUE(listed);
    const std::pair<const char*, LinkTarget> links[] = {{"link-to-sub", LinkTarget::Folder},
                                                        {"dangling", LinkTarget::Missing},
                                                        {"link-to-file", LinkTarget::File},
                                                        {"sub", LinkTarget::None},
                                                        {"shown.txt", LinkTarget::None}};
    for (const auto& [name, target] : links) {
        const FileEntry* e = find(*listed, dir / name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->link, target) << name;
    }

    // The raw path reaches the real item even though the name is not UTF-8.
    EXPECT_TRUE(std::ifstream(find(*listed, dir / "bad\xFF.txt")->path).good());
}

// With no user.vesk attributes at all, the collaborative listing must still list both items.
TEST(Listing, CollaborativeFolderReadsWithoutFailing) {
    ScratchDir dir;
    dir.file("a.txt");
    dir.folder("d");
    auto listed = list_directory(dir.path(), true);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->size(), 2u);
}

TEST(Listing, FolderThatCannotBeOpened) {
    ScratchDir dir;
    std::string file = dir.file("file");
    struct Case {
        std::string path;
        int error;
    };
    // Each failure's message must be the plain strerror text of its errno.
    std::vector<Case> cases = {{dir / "missing", ENOENT}, {file, ENOTDIR}};
    // The EACCES case is added only for non-root users.
    if (geteuid() != 0) {  // root reads any folder
        std::string locked = dir.folder("locked");
        chmod(locked.c_str(), 0);
        cases.push_back({locked, EACCES});
    }
    for (const Case& c : cases) {
        auto listed = list_directory(c.path, false);
        ASSERT_FALSE(listed) << c.path;
        EXPECT_EQ(listed.error(), std::strerror(c.error));
    }
}

TEST(Load, HiddenNamesAndOrder) {
    ScratchDir dir;
    dir.file(".hidden");
    dir.file("b");
    dir.file("A");
    dir.folder("z");

    LoadOptions options;
    LoadOutcome hidden_off = load_location(dir.path(), options);
    EXPECT_FALSE(hidden_off.error);
    EXPECT_FALSE(hidden_off.is_archive);
    EXPECT_FALSE(hidden_off.status_message);
    std::vector<std::string> names;
    for (const FileEntry& e : hidden_off.entries) names.push_back(e.name);
    // Hidden names are left out, and the folder comes before the files.
    EXPECT_EQ(names, (std::vector<std::string>{"z", "A", "b"}));

    options.show_hidden = true;
    options.sort = {SortKey::Name, SortDirection::Descending};
    names.clear();
    for (const FileEntry& e : load_location(dir.path(), options).entries) names.push_back(e.name);
    // With descending order the folder still leads, so folders stay first whatever the direction.
    EXPECT_EQ(names, (std::vector<std::string>{"z", "b", "A", ".hidden"}));
}

TEST(Load, ErrorIsTheFormattedMessage) {
    ScratchDir dir;
    LoadOutcome outcome = load_location(dir / "missing", {});
    EXPECT_TRUE(outcome.entries.empty());
    ASSERT_TRUE(outcome.error);
    using namespace file_explorer::i18n;
    // The error is the translated message with the strerror text filled in, not the bare text.
    EXPECT_EQ(*outcome.error, tr_args("files-directory-read-failed", Args().text("error", std::strerror(ENOENT))));
}

TEST(Load, TrashFilesFolderIsCreated) {
    ScratchDir dir;
    LoadOptions options;
    options.trash_files_folder = dir / "Trash/files";
    // The trailing slash still matches the configured trash folder, which gets created.
    LoadOutcome outcome = load_location(dir / "Trash/files/", options);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_TRUE(exists_no_follow(dir / "Trash/files"));
    // Other paths are never created.
    EXPECT_TRUE(load_location(dir / "other", options).error);
    EXPECT_FALSE(exists_no_follow(dir / "other"));
}

TEST(Load, ArchiveLocationGoesToTheArchiveReader) {
    ScratchDir dir;
    dir.file("bundle.zip", 4);
    // A path that runs through a .zip file is sent to the archive reader.
    LoadOutcome outcome = load_location(dir / "bundle.zip/docs", {});
    EXPECT_TRUE(outcome.is_archive);
    // Reading archives is not built yet: the reader's error is shown like a
    // folder read error.
    EXPECT_TRUE(outcome.error);
    // The reader's failure shows as an error, not as a status message.
    EXPECT_FALSE(outcome.status_message);
}
