/*
 * Tests the favourites store, which loads a file with one path per line from a state folder and
 * falls back to defaults built from the home folder and the user-dirs list. The fixture creates a
 * home with some user folders and a state folder inside a scratch directory, and load() reads from
 * disk afresh on each call, so a round trip is a comparison of a fresh load with the store in
 * memory. The cases cover damaged, oversized and non-regular files, setting a damaged file aside
 * before the first save, moving and removing places, and saves that cannot be written. Saves go
 * through write_file_atomically, which is also tested here on its own.
 */
#include "views/favorites/favorites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "chrome_support.h"
#include "support/fifo_deadline.h"

namespace file_explorer::views {
namespace {

using chrome_test::read_file;
using chrome_test::TempDir;
using chrome_test::write_file;
namespace fs = std::filesystem;

// Reduces places to their paths in order, so cases compare lists without labels or icons.
std::vector<std::string> paths_of(const std::vector<Place>& places) {
    std::vector<std::string> out;
    for (const auto& p : places) out.push_back(p.path);
    return out;
}

class FavoritesTest : public ::testing::Test {
protected:
    // The user-dirs text also names Videos, which is never created; the defaults then hold four
    // places (Home, Documents, Downloads, Music), so a listed folder that does not exist is left
    // out.
    void SetUp() override {
        chrome_test::use_english();
        home = tmp / "home";
        state = tmp / "config/vesk-files";
        for (const char* d : {"Documents", "Downloads", "Music", "Work"}) fs::create_directories(home + "/" + d);
        dirs = vesk_ui::sysdirs::UserDirs::from_text(
            "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
            "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",  // Videos does not exist
            home);
    }
    // Uses the same state, home and dirs each time, so every call rereads whatever is on disk at
    // that moment.
    FavoritesStore load() { return FavoritesStore::load(state, home, dirs); }
    std::string file() const { return state + "/favorites"; }

    TempDir tmp;
    std::string home;
    std::string state;
    vesk_ui::sysdirs::UserDirs dirs;
};

// With no file, loading gives the four defaults and writes nothing; the first add and save then
// writes all five paths, one per line and with no newline after the last.
TEST_F(FavoritesTest, WithoutAFileTheDefaultsShowAndTheFirstChangeWritesThem) {
    FavoritesStore store = load();
    ASSERT_EQ(store.places().size(), 4u);
    EXPECT_EQ(store.places()[0].label, "Home");
    EXPECT_TRUE(store.places()[0].home);
    EXPECT_EQ(store.places()[0].icon, vesk_ui::Icon::PlaceHome);
    EXPECT_EQ(store.places()[1].label, "Documents");
    EXPECT_EQ(store.places()[1].icon, vesk_ui::Icon::PlaceDocuments);
    EXPECT_FALSE(fs::exists(file()));  // defaults are not written by loading

    ASSERT_TRUE(store.add(home + "/Work"));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(read_file(file()), home + "\n" + home + "/Documents\n" + home + "/Downloads\n" + home + "/Music\n" + home +
                                     "/Work");
    // Re-adding (also spelt differently) changes nothing.
    EXPECT_FALSE(store.add(home + "//Work/"));
    EXPECT_EQ(store.places().back().label, "Work");
    EXPECT_EQ(store.places().back().icon, vesk_ui::Icon::Folder);

    // Round trip: the same paths, labels and icons derived again.
    EXPECT_EQ(load().places(), store.places());
}

// An empty expected list stands for the defaults: lines are trimmed of spaces, tabs and CR, blank
// lines are skipped, a file with no paths falls back to the defaults, missing folders and bytes
// that are not UTF-8 are kept, and a file one byte over max_file_bytes is not read at all.
TEST_F(FavoritesTest, DamagedFilesGiveWhatCanBeReadOrTheDefaults) {
    fs::create_directories(state);
    const auto defaults = paths_of(default_favorites(home, dirs));
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> expected;  // empty: the defaults
    };
    const Case cases[] = {
        {"blank lines and indentation", "\n  /srv/a  \n\n\t/srv/b\r\n   \n", {"/srv/a", "/srv/b"}},
        {"only blank lines", "\n \n\t\n", {}},
        {"empty", "", {}},
        {"missing paths still count", "/no/such/folder", {"/no/such/folder"}},
        {"bytes that are not UTF-8", "/srv/caf\xff", {"/srv/caf\xff"}},
        {"too large", std::string(FavoritesStore::max_file_bytes + 1, '/'), {}},
    };
    for (const Case& c : cases) {
        write_file(file(), c.content);
        // Every case rewrites the same file and loads a new store, so no case sees another's
        // result.
        EXPECT_EQ(paths_of(load().places()), c.expected.empty() ? defaults : c.expected) << c.what;
    }

    // A folder where the file should be is unreadable as a file: defaults.
    fs::remove(file());
    // A folder at the file's path cannot be read as a file, so the defaults show.
    fs::create_directories(file());
    EXPECT_EQ(paths_of(load().places()), defaults);
}

// A file that gives a load problem is set aside as favorites.damaged by the first save, before the
// new list is written; for the FIFO and the link only the name of the set-aside path is checked,
// not its content.
TEST_F(FavoritesTest, AFileThatCouldNotBeLoadedIsSetAsideBeforeTheFirstSave) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool kept_as_file;  // the set-aside copy is a regular file with the old bytes
    };
    // Begins with a valid line, yet the whole file is rejected for its size, so the kept line does
    // not appear.
    const std::string big = "/srv/kept\n" + std::string(FavoritesStore::max_file_bytes + 1, '/');
    // The length of 16 keeps the NUL and the bytes after it, which a plain C string would cut off.
    const std::string with_nul = std::string("/srv/kept\n/srv/\0x", 16);
    const Case cases[] = {
        {"too large", [&](const std::string& f) { write_file(f, big); }, true},
        {"holds a NUL byte", [&](const std::string& f) { write_file(f, with_nul); }, true},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
        {"a link", [&](const std::string& f) { ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state folder is emptied for each case, so a set-aside file from an earlier case
        // cannot change the name chosen.
        fs::remove_all(state);
        fs::create_directories(state);
        c.make(file());
        const std::string before = c.kept_as_file ? read_file(file()) : std::string();

        // A FIFO at the path could block a plain open; the deadline is dismissed right after the
        // load, and a true result counts as a blocked load.
        files_test::FifoDeadline deadline(file());
        FavoritesStore store = load();
        ASSERT_FALSE(deadline.dismiss()) << "the load blocked";
        ASSERT_TRUE(store.load_problem());
        EXPECT_EQ(paths_of(store.places()), paths_of(default_favorites(home, dirs)));
        ASSERT_TRUE(store.add("/srv/new"));
        ASSERT_TRUE(store.save());
        ASSERT_EQ(store.set_aside_path(), state + "/favorites.damaged");
        if (c.kept_as_file) {
            EXPECT_EQ(read_file(state + "/favorites.damaged"), before);
        }
        // The new file holds the defaults and then the added path, which comes last.
        EXPECT_TRUE(read_file(file()).ends_with("\n/srv/new"));

        // Only the first save sets aside; the next one writes over its own file.
        ASSERT_TRUE(store.add("/srv/newer"));
        ASSERT_TRUE(store.save());
        EXPECT_TRUE(read_file(file()).ends_with("\n/srv/new\n/srv/newer"));
        EXPECT_EQ(paths_of(load().places()), paths_of(store.places()));
        if (c.kept_as_file) {
            EXPECT_EQ(read_file(state + "/favorites.damaged"), before);
        }
    }
}

// When favorites.damaged already exists it is left as it is and the new copy takes the name
// "favorites 2.damaged".
TEST_F(FavoritesTest, AnEarlierSetAsideFileIsNeverReplaced) {
    fs::create_directories(state);
    write_file(state + "/favorites.damaged", "first damage");
    // Thirteen bytes, so the embedded NUL that makes this file fail to load is written too.
    write_file(file(), std::string("second\0damage", 13));
    FavoritesStore store = load();
    store.add("/srv/new");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(store.set_aside_path(), state + "/favorites 2.damaged");
    EXPECT_EQ(read_file(state + "/favorites.damaged"), "first damage");
    EXPECT_EQ(read_file(state + "/favorites 2.damaged"), std::string("second\0damage", 13));
}

// A non-empty folder where the file belongs gives a load problem, and every save fails with an
// error that names the file; the folder is left untouched and nothing is set aside.
TEST_F(FavoritesTest, AFolderInPlaceOfTheFileMakesEverySaveFail) {
    fs::create_directories(file() + "/inner");
    FavoritesStore store = load();
    ASSERT_TRUE(store.load_problem());
    store.add("/srv/new");
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto saved = store.save();
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().find("favorites"), std::string::npos) << saved.error();
    }
    EXPECT_TRUE(fs::is_directory(file() + "/inner"));
    EXPECT_FALSE(store.set_aside_path());
}

// Raw bytes are kept on load, but a save writes the replacement character's UTF-8 bytes in place
// of the invalid byte, and the label after add shows the same.
TEST_F(FavoritesTest, PathsThatAreNotUtf8AreWrittenAsText) {
    FavoritesStore store = load();
    store.add("/srv/caf\xff");
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(read_file(file()).ends_with("\n/srv/caf\xEF\xBF\xBD"));
    EXPECT_EQ(store.places().back().label, "caf\xEF\xBF\xBD");
}

// A move takes the place out first and inserts it at the new index in the shortened list: from 1
// to 3 removes B to give A C D, then inserts B at 3 to give A C D B.
TEST_F(FavoritesTest, MovesFollowTheIndicesAfterRemoval) {
    struct Case {
        std::size_t from, to;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 2, {"/B", "/C", "/A", "/D"}},
        {3, 0, {"/D", "/A", "/B", "/C"}},
        {1, 3, {"/A", "/C", "/D", "/B"}},
        {2, 2, {"/A", "/B", "/C", "/D"}},  // same index: nothing
        {0, 4, {"/A", "/B", "/C", "/D"}},  // beyond the list: nothing
        {9, 1, {"/A", "/B", "/C", "/D"}},
    };
    fs::create_directories(state);
    for (const Case& c : cases) {
        write_file(file(), "/A\n/B\n/C\n/D");
        FavoritesStore store = load();
        // Returns true only for two different indices that are both within the four places;
        // otherwise the order is left as it was.
        EXPECT_EQ(store.move(c.from, c.to), c.from != c.to && c.from < 4 && c.to < 4);
        EXPECT_EQ(paths_of(store.places()), c.expected) << c.from << " -> " << c.to;
    }
}

// "/B/" and "/B" count as one path, so one remove takes both lines and a second remove finds
// nothing.
TEST_F(FavoritesTest, RemoveTakesEverySpellingOfThePath) {
    fs::create_directories(state);
    write_file(file(), "/A\n/B/\n/B");
    FavoritesStore store = load();
    EXPECT_TRUE(store.remove("/B"));
    EXPECT_EQ(paths_of(store.places()), std::vector<std::string>{"/A"});
    EXPECT_FALSE(store.remove("/B"));
}

TEST_F(FavoritesTest, AFailedWriteKeepsTheOldFileAndTheListInMemory) {
    FavoritesStore store = load();
    ASSERT_TRUE(store.save());
    const std::string before = read_file(file());

    // The folder cannot take a new file: the save fails, nothing is torn.
    ::chmod(state.c_str(), 0500);
    store.add("/srv/new");
    // Where the folder is still writable, as with root privileges, the failure cannot be produced
    // and the test is skipped.
    if (::access(state.c_str(), W_OK) == 0) GTEST_SKIP() << "running with privileges that ignore permissions";
    EXPECT_FALSE(store.save());
    ::chmod(state.c_str(), 0700);
    // The failed save left the old file whole and kept the added path in memory.
    EXPECT_EQ(read_file(file()), before);
    EXPECT_EQ(store.places().back().path, "/srv/new");
    EXPECT_EQ(fs::directory_iterator(state)->path().filename(), "favorites");  // no temporary file left

    // A state folder that cannot be created: changes stay in memory only.
    write_file(tmp / "blocker", "x");
    FavoritesStore lost = FavoritesStore::load(tmp / "blocker/vesk-files", home, dirs);
    EXPECT_TRUE(lost.add("/srv/x"));
    EXPECT_FALSE(lost.save());
    EXPECT_EQ(lost.places().back().path, "/srv/x");
}

// write_file_atomically creates the missing parent folders a/b, and a second and longer write
// replaces the whole content instead of writing over part of it.
TEST(AtomicWrite, ReplacesWholeFilesAndCleansUpWhenTheRenameFails) {
    TempDir tmp;
    const std::string target = tmp / "a/b/file";
    ASSERT_TRUE(write_file_atomically(target, "first"));
    ASSERT_TRUE(write_file_atomically(target, "second, longer"));
    EXPECT_EQ(read_file(target), "second, longer");

    // A non-empty folder in the way: the rename fails and no temporary stays.
    fs::create_directories(tmp / "c/file/inner");
    // A non-empty folder at the target makes the final rename fail; afterwards c holds only that
    // folder, so the temporary file was removed.
    auto failed = write_file_atomically(tmp / "c/file", "x");
    EXPECT_FALSE(failed);
    std::size_t entries = 0;
    for (auto it = fs::directory_iterator(tmp / "c"); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace file_explorer::views
