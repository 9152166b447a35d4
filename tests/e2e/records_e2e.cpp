// The record index end to end: the real program over two tmpfs workspace
// roots indexed by the stand-in (a version 3 root of three pages and a
// version 1 root), read while the window idles, and a record revealed
// through the door; an index whose pages name each other lets the window go
// idle with the status text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "collab_types/uuid.h"
#include "program_harness.h"
#include "workspace_service/record_index.h"

namespace {

using e2e::AutomatedProgram;
using nlohmann::json;
namespace fs = std::filesystem;

// Makes a uniquely named folder under /dev/shm and removes it with everything in it on
// destruction; `path` stays empty when the folder could not be made, and both the probe and the
// destructor check for that.
class TmpfsFolder {
public:
    TmpfsFolder() {
        std::string pattern = "/dev/shm/files-records-e2e-XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TmpfsFolder() {
        // The error_code overload of remove_all reports failure through `ec` instead of throwing,
        // so a leftover folder cannot throw out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    // Sets and then removes a 20000-byte user attribute on the folder; the tests skip unless both
    // steps succeed, since the index they write is kept in large attributes on the root.
    bool takes_large_values() const {
        const std::string probe(20000, 'x');
        return !path.empty() && ::setxattr(path.c_str(), "user.probe", probe.data(), probe.size(), 0) == 0 &&
               ::removexattr(path.c_str(), "user.probe") == 0;
    }
    std::string path;
};

// Workspace roots are passed as one colon-separated string, as at the start of the first test;
// LANG is pinned to en_US.UTF-8 so the English status and error texts below compare equal.
std::map<std::string, std::string> env_for(const std::string& home, const std::string& roots) {
    return {{"HOME", home},
            {"VESK_UI_HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.data"},
            {"VESK_WORKSPACE_ROOTS", roots},
            {"LANG", "en_US.UTF-8"},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

// Reads the 16-byte record id from the file's attribute without following symlinks and formats it
// as UUID text, the form the search ids and the reveal action use after "files.record:".
std::string record_id(const std::string& path) {
    collab_types::Uuid id{};
    ::lgetxattr(path.c_str(), "user.vesk.record-id", id.data(), id.size());
    return collab_types::format_uuid(id);
}

// Sends the id twice, as the resource after "files.record:" and as the payload; the whole reply is
// returned so callers can check either "ok" or "error".
json reveal(AutomatedProgram& program, const std::string& id) {
    return program.request({{"op", "invoke"},
                            {"action", "files.reveal-record"},
                            {"class", 2},
                            {"resource", "files.record:" + id},
                            {"payload", id}});
}

TEST(RecordsEndToEnd, ARecordOfEitherRootIsRevealedSelected) {
    TmpfsFolder space;
    if (!space.takes_large_values()) GTEST_SKIP() << "no tmpfs at /dev/shm that takes large user attributes";
    const std::string paged = space.path + "/Paged", flat = space.path + "/Flat", home = space.path + "/home";
    fs::create_directories(paged + "/docs");
    fs::create_directories(flat);
    fs::create_directories(home);
    // Seventy files named file-100 through file-169 are written, so file-169.txt is the last name
    // and lands on the last of the three pages asserted below.
    for (int i = 0; i < 70; ++i) std::ofstream(paged + "/docs/file-" + std::to_string(100 + i) + ".txt") << i;
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) std::ofstream(flat + "/" + name) << name;
    auto v3 = workspace_service::write_record_index({paged, workspace_service::IndexFormat::V3, 0});
    ASSERT_TRUE(v3) << v3.error();
    ASSERT_EQ(v3->pages, 3u);
    ASSERT_TRUE(workspace_service::write_record_index({flat, workspace_service::IndexFormat::V1, 0}));

    AutomatedProgram program({home}, env_for(home, paged + ":" + flat));
    ASSERT_TRUE(program.connected());
    // The index is read while the window idles, so searching before this point could miss records.
    ASSERT_EQ(program.request({{"op", "wait_idle"}, {"timeout_ms", 10000}})["result"], "idle");

    // Found by the platform's search and revealed from its result.
    const json found = program.request({{"op", "search"}, {"query", "file-169"}})["result"];
    const json* hit = nullptr;
    // Only results from the records provider with the exact title count; if several match, the
    // last one is kept.
    for (const json& r : found)
        if (r["provider"] == "files.records" && r["title"] == "file-169.txt") hit = &r;
    ASSERT_NE(hit, nullptr) << found.dump();
    EXPECT_EQ((*hit)["id"], "files.record:" + record_id(paged + "/docs/file-169.txt"));
    json answer = program.request({{"op", "search_activate"}, {"id", (*hit)["id"]}, {"operation", "reveal"}});
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
    json snap = program.snapshot();
    EXPECT_EQ(snap["directory"], paged + "/docs");
    EXPECT_EQ(snap["selected_names"], json::array({"file-169.txt"}));

    // Through the action door: the last file of the last page, its folder
    // scrolled to it.
    answer = reveal(program, record_id(paged + "/docs/file-169.txt"));
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
    snap = program.snapshot();
    EXPECT_EQ(snap["directory"], paged + "/docs");
    EXPECT_EQ(snap["selected_names"], json::array({"file-169.txt"}));
    // A positive vertical offset shows the folder was scrolled to bring the last of the seventy
    // rows into view.
    EXPECT_GT(snap["offset_y"].get<double>(), 0.0);

    answer = reveal(program, record_id(flat + "/beta.txt"));
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    // No idle wait here: the snapshot is taken right after the reveal reply, so the flat root's
    // folder must already be shown by then.
    snap = program.snapshot();
    EXPECT_EQ(snap["directory"], flat);
    EXPECT_EQ(snap["selected_names"], json::array({"beta.txt"}));

    // Replaced outside the program: the record is no longer that file's.
    const std::string gamma = record_id(flat + "/gamma.txt");
    // The file is removed and created again at the same path, so the new file lacks the record-id
    // attribute the index still lists for gamma.txt.
    fs::remove(flat + "/gamma.txt");
    std::ofstream(flat + "/gamma.txt") << "another";
    EXPECT_EQ(reveal(program, gamma)["error"], "collaborative record is no longer available");
    // A well-formed id that no index lists gives a different error from the malformed "nope".
    EXPECT_EQ(reveal(program, "12345678-1234-4234-8234-123456789abc")["error"], "collaborative record is not indexed yet");
    EXPECT_EQ(reveal(program, "nope")["error"], "invalid collaborative record id");
    program.request({{"op", "quit"}});
}

// Keeps only the titles from the records provider, in the order the search returned them.
json search_records(AutomatedProgram& program, const std::string& query) {
    json out = json::array();
    const json results = program.request({{"op", "search"}, {"query", query}})["result"];
    for (const json& r : results)
        if (r["provider"] == "files.records") out.push_back(r["title"]);
    return out;
}

TEST(RecordsEndToEnd, ARewrittenIndexDropsOldEntriesOnceRead) {
    TmpfsFolder space;
    if (!space.takes_large_values()) GTEST_SKIP() << "no tmpfs at /dev/shm that takes large user attributes";
    const std::string root = space.path + "/Team", home = space.path + "/home";
    fs::create_directories(root);
    fs::create_directories(home);
    for (const char* name : {"minutes-old.txt", "minutes-kept.txt"}) std::ofstream(root + "/" + name) << name;
    ASSERT_TRUE(workspace_service::write_record_index({root, workspace_service::IndexFormat::V3, 0}));

    AutomatedProgram program({home}, env_for(home, root));
    ASSERT_TRUE(program.connected());
    ASSERT_EQ(program.request({{"op", "wait_idle"}, {"timeout_ms", 10000}})["result"], "idle");
    EXPECT_EQ(search_records(program, "minutes"), json::array({"minutes-kept.txt", "minutes-old.txt"}));

    fs::remove(root + "/minutes-old.txt");
    std::ofstream(root + "/minutes-new.txt") << "new";
    // The index is rewritten after one file is removed and another added; the window must drop
    // minutes-old.txt without restarting.
    ASSERT_TRUE(workspace_service::write_record_index({root, workspace_service::IndexFormat::V3, 0}));
    // The generation check runs at the next poll (0.75 s for a small folder).
    json titles;
    // Polls up to 40 times, each round waiting for idle and then sleeping 100 ms, and stops early
    // once the new titles appear.
    for (int i = 0; i < 40; ++i) {
        program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
        titles = search_records(program, "minutes");
        if (titles == json::array({"minutes-kept.txt", "minutes-new.txt"})) break;
        ::usleep(100'000);
    }
    EXPECT_EQ(titles, json::array({"minutes-kept.txt", "minutes-new.txt"}));
    program.request({{"op", "quit"}});
}

TEST(RecordsEndToEnd, PagesNamingEachOtherEndIdleWithTheStatus) {
    TmpfsFolder space;
    if (!space.takes_large_values()) GTEST_SKIP() << "no tmpfs at /dev/shm that takes large user attributes";
    const std::string root = space.path + "/Cycle", home = space.path + "/home";
    fs::create_directories(root);
    fs::create_directories(home);
    std::ofstream(root + "/note.txt") << "a listed item, so the status line shows";
    // The 64-character revision is repeated in the head and in both page names and bodies.
    const std::string rev(64, 'c');
    const std::string a = "10000000-0000-4000-8000-000000000001", b = "10000000-0000-4000-8000-000000000002";
    auto set = [&](const std::string& name, const std::string& value) {
        return ::setxattr(root.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
    };
    // The head names page `a` as its first cursor; page `a` names `b` as its next cursor and `b`
    // names `a`, so following the cursors never ends, and neither page holds a record.
    ASSERT_TRUE(set("user.vesk.record-index.v3", R"({"schema_version":3,"revision":")" + rev +
                                                     R"(","initial_cursor":")" + a + R"(","page_entries":32})"));
    // A page's attribute name is the head's name, then ".", the revision, ".", and the cursor.
    ASSERT_TRUE(set("user.vesk.record-index.v3." + rev + "." + a,
                    R"({"schema_version":3,"revision":")" + rev + R"(","next_cursor":")" + b + R"(","records":[]})"));
    ASSERT_TRUE(set("user.vesk.record-index.v3." + rev + "." + b,
                    R"({"schema_version":3,"revision":")" + rev + R"(","next_cursor":")" + a + R"(","records":[]})"));

    // The program starts in the root itself so that note.txt is listed and the status line is
    // shown.
    AutomatedProgram program({root}, env_for(home, root));
    ASSERT_TRUE(program.connected());
    ASSERT_EQ(program.request({{"op", "wait_idle"}, {"timeout_ms", 10000}})["result"], "idle");
    // The window's status line is the value of its root node.
    const json tree = program.request({{"op", "accessibility"}})["result"];
    // The window must reach idle and show the refresh message rather than keep following the two
    // pages.
    EXPECT_EQ(tree.value("value", ""), "Collaborative search needs a refresh to continue.") << tree.dump();
    program.request({{"op", "quit"}});
}

}  // namespace
