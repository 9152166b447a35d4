// Version history end to end: the real program over a workspace served by
// the stand-in service, driven through the automation door. The history
// mode restores an older version (the file then holds it), and a conflict is
// resolved with Keep Current while a second change is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "program_harness.h"
#include "support/workspace_service.h"

namespace {

using e2e::AutomatedProgram;
using e2e::find_node;
using e2e::TempFolder;
using e2e::workspace_env;
using nlohmann::json;

// Builds a fixed id from `n`, which fills both the first and the last field. For example,
// uuid(0x303) gives "00000303-0000-4000-8000-000000000303", and the "Resolve 00000221" menu label
// later matches the first field of uuid(0x221).
std::string uuid(unsigned n) {
    char out[40];
    std::snprintf(out, sizeof out, "%08x-0000-4000-8000-%012x", n, n);
    return out;
}

// Builds 32 bytes counting up from `seed`, wrapping at 256. For example, key(1) is 1, 2, … 32, and
// key(250) runs 250 … 255, 0, … 25.
json key(int seed) {
    json k = json::array();
    for (int i = 0; i < 32; ++i) k.push_back((seed + i) % 256);
    return k;
}

// The file on the service holds kCurrent. Only restoring the older version (v1) turns its contents
// into kFirst.
const std::string kFirst = "# Launch brief\n\nDraft plan\n";
const std::string kCurrent = "# Launch brief\n\nCurrent plan\n";

// "Launch brief.md": two versions, one page, their contents and the review.
json brief_attributes() {
    // One record with two versions: v2 edits v1, and v2 is the only head.
    const std::string record = uuid(0x303), v1 = uuid(0x111), v2 = uuid(0x112);
    // Builds a history page entry. It keeps the "version_id" key, and its content hash is
    // key(device + 50), so the two versions' hashes differ.
    const auto entry = [&](const std::string& id, json parents, int device, std::uint64_t at, const char* how) {
        return json{{"version_id", id}, {"parents", parents}, {"actor", {{"person", key(1)}, {"device", key(device)}}},
                    {"timestamp_ms", at}, {"content_hash", key(device + 50)}, {"provenance", how}};
    };
    const json first = entry(v1, json::array(), 2, 1765400000000, "Create");
    const json second = entry(v2, {v1}, 3, 1765500000000, "Edit");
    // Turns a page entry into the form the projection lists. "version_id" becomes "id", and the
    // record id and a shared metadata hash are added.
    const auto projected = [&](json e) {
        e["id"] = e["version_id"];
        e.erase("version_id");
        e["record_id"] = record;
        e["metadata_hash"] = key(9);
        return e;
    };
    const json projection = {{"schema_version", 1}, {"record_id", record}, {"total_versions", 2},
                             {"versions_truncated", false}, {"heads", {v2}},
                             {"versions", {projected(first), projected(second)}}, {"conflicts_truncated", false},
                             {"conflicts", json::array()}};
    // Page 0 lists the entries newest first (second, then first), while the projection lists them
    // oldest first.
    const json page = {{"schema_version", 1}, {"record_id", record}, {"page", 0}, {"entries", {second, first}}};
    // The review's frontier is the single head v2, the same as the projection's heads.
    const json review = {{"schema_version", 1},
                         {"review", {{"schema_version", 1}, {"workspace_id", uuid(0x401)}, {"mount_lifetime", uuid(0x402)},
                                     {"record_id", record}, {"frontier", {v2}}}}};
    // Each version's contents sit in an attribute named after its id. This is what the restore can
    // read kFirst from.
    return {{"user.vesk.history", projection.dump()}, {"user.kiv.history-page.0", page.dump()},
            {"user.kiv.history-content." + v1, kFirst}, {"user.kiv.history-content." + v2, kCurrent},
            {"user.kiv.history-review", review.dump()}};
}

// "notes.txt": an open conflict whose first version holds the local content.
json conflict_attributes() {
    // Two versions with no parents, both heads, tied together by one open conflict with id
    // uuid(0x221).
    const std::string record = uuid(0x304), local = uuid(0x121), other = uuid(0x122);
    // Builds a conflict version whose device key and content hash both come from `hash`. The local
    // version uses 7 and the other uses 8.
    const auto version = [&](const std::string& id, int hash) {
        return json{{"id", id}, {"record_id", record}, {"parents", json::array()},
                    {"actor", {{"person", key(1)}, {"device", key(hash)}}}, {"timestamp_ms", 1765560000000},
                    {"content_hash", json(std::vector<int>(32, hash))}, {"metadata_hash", key(9)},
                    {"provenance", "Edit"}};
    };
    const json projection = {
        {"schema_version", 1}, {"record_id", record}, {"total_versions", 2}, {"versions_truncated", false},
        {"heads", {local, other}}, {"versions", {version(local, 7), version(other, 8)}},
        {"conflicts_truncated", false},
        {"conflicts", {{{"id", uuid(0x221)}, {"record_id", record}, {"status", "Open"}, {"resolution", nullptr},
                        {"versions", {{{"record_id", record}, {"version_id", local}},
                                      {{"record_id", record}, {"version_id", other}}}}}}}};
    // Sixty-four hex digits, "07" repeated 32 times. They equal the local version's content hash
    // of 32 bytes of 7, and that is what marks the first version as holding the file's contents.
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += "07";
    return {{"user.vesk.history", projection.dump()}, {"user.vesk.content-hash", {{"hex", hex}}}};
}

// The same conflict with a merge preflight that calls the merge safe or not.
json conflict_with_preflight(bool safe) {
    json attributes = conflict_attributes();
    // The preflight attribute is named after the conflict id. Only its "safe" flag differs between
    // the two calls.
    attributes["user.vesk.merge-preflight." + uuid(0x221)] =
        json{{"schema_version", 1}, {"conflict_id", uuid(0x221)}, {"safe", safe},
             {"explanation", "Both edits touch different paragraphs."}, {"diff_summary", "+2 lines, 0 removed"}}
            .dump();
    return attributes;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps one automated program with pointer, lookup and menu helpers. It holds only a reference, so
// the program must outlive it.
struct Door {
    AutomatedProgram& program;

    // The accessibility tree, asked for afresh on every call.
    json tree() { return program.request({{"op", "accessibility"}})["result"]; }
    // Waits up to 10 s for the program to settle after a key or click.
    void idle() { program.request({{"op", "wait_idle"}, {"timeout_ms", 10000}}); }
    // Takes a rect as [left, top, right, bottom] and presses at its centre. For example, [100, 40,
    // 300, 60] is clicked at (200, 50). Move, down and up are sent in that order, as a real click
    // would be.
    void click(const json& rect) {
        const double x = (rect[0].get<double>() + rect[2].get<double>()) / 2;
        const double y = (rect[1].get<double>() + rect[3].get<double>()) / 2;
        for (const char* kind : {"move", "down", "up"})
            program.request({{"op", "pointer"}, {"kind", kind}, {"x", x}, {"y", y}, {"button", "primary"}});
    }
    // Returns a copy of the first matching node, or an empty object, so callers test for a key
    // such as "rect" or "role" instead of a null.
    json node(const std::function<bool(const json&)>& match) {
        const json t = tree();
        const json* n = find_node(t, match);
        return n ? *n : json::object();
    }
    json entry(const std::string& name) {
        const json list = program.request({{"op", "resources"}})["result"];
        for (const json& r : list)
            if (r["kind"] == "files.entry" && r["label"] == name) return r;
        return json();
    }
    // Looks up the entry and invokes one of its operations. An entry that is missing, or that has
    // no operations, ends in the same "not offered" answer.
    json invoke(const std::string& name, const std::string& operation) {
        const json resource = entry(name);
        for (const json& op : resource.value("operations", json::array()))
            if (op["name"] == operation)
                return program.request({{"op", "invoke"}, {"action", op["action"]}, {"class", op["class"]},
                                        {"resource", resource["id"]}, {"payload", op["payload"]}});
        return json{{"ok", false}, {"error", "not offered: " + operation}};
    }
    // Selects the file's row, opens its menu from the keyboard and chooses
    // the first entry whose label contains `label`.
    bool choose_in_menu(const std::string& file, const std::string& label) {
        // Row ids are "file_row:" followed by the file name.
        const json row = node([&](const json& n) { return n.value("id", "") == "file_row:" + file; });
        if (!row.contains("rect")) return false;
        click(row["rect"]);
        // The menu opens from the keyboard on the selected row, so the item is searched for in a
        // freshly fetched tree.
        program.key("ContextMenu");
        const json item = node([&](const json& n) {
            return n.value("role", "") == "menu_item" && n.value("label", "").find(label) != std::string::npos;
        });
        if (!item.contains("rect")) return false;
        click(item["rect"]);
        return true;
    }
    // The open menu's item labels, top to bottom.
    std::vector<std::string> menu_labels() { return e2e::menu_labels(tree()); }
    // The root's value is the status line.
    std::string status() {
        return node([](const json& n) { return n.value("label", "") == "Files activity"; }).value("value", "");
    }
};

// Counts the service's journal lines that name `attribute` and carry no "op" key. These are the
// lines taken here as writes of that attribute.
int writes_of(const files_test::WorkspaceService& service, const std::string& attribute) {
    int n = 0;
    for (const json& line : service.journal())
        if (line.value("name", "") == attribute && !line.contains("op")) ++n;
    return n;
}

// "notes.txt" served by the stand-in as `item` describes it (record id,
// attributes, faults), and the program over that workspace.
struct NotesWindow {
    files_test::WorkspaceService service;
    TempFolder sandbox;
    std::unique_ptr<AutomatedProgram> program;
    std::string error;

    // Puts the file with the text "Agenda\n", then starts the service with `item` as its
    // description. Any failure is left in `error` and `program` stays null, so tests must check
    // `error` before using the program.
    explicit NotesWindow(const json& item, const std::string& name = "notes.txt") {
        service.put(name, "Agenda\n");
        // When the service fails to start, the constructor returns before the program is created.
        if (auto started = service.start(json{{"items", {{name, item}}}}.dump()); !started) {
            error = started.error();
            return;
        }
        program = std::make_unique<AutomatedProgram>(std::vector<std::string>{service.mount()},
                                                     workspace_env(sandbox, service.mount()));
        if (!program->connected()) error = "the program's door did not open";
    }
};

TEST(HistoryEndToEnd, TheHistoryModeRestoresAnOlderVersion) {
    files_test::WorkspaceService service;
    service.put("Launch brief.md", kCurrent);
    // The item's record id, uuid(0x303), matches the record inside brief_attributes().
    auto started = service.start(
        json{{"items", {{"Launch brief.md", {{"record_id", uuid(0x303)}, {"attributes", brief_attributes()}}}}}}.dump());
    ASSERT_TRUE(started) << started.error();
    TempFolder sandbox;
    AutomatedProgram program({service.mount()}, workspace_env(sandbox, service.mount()));
    ASSERT_TRUE(program.connected());
    Door door{program};

    // The history mode is opened through the door's operation, not through the menu.
    const json opened = door.invoke("Launch brief.md", "history");
    ASSERT_TRUE(opened.value("ok", false)) << opened.dump();
    door.idle();
    const json dialog = door.node([](const json& n) { return n.value("role", "") == "dialog"; });
    ASSERT_TRUE(dialog.contains("label")) << door.tree().dump();
    EXPECT_EQ(dialog["label"], "Version History — Launch brief.md");
    // Version rows have ids of the form "files-history-version:" followed by the version id. This
    // one is the older v1.
    const json older = door.node([](const json& n) { return n.value("id", "") == "files-history-version:" + uuid(0x111); });
    ASSERT_TRUE(older.contains("id")) << door.tree().dump();

    // The steps wait for the program to settle between keys, so each key reaches the state the
    // previous key left.
    program.key("ArrowDown");  // the older version
    door.idle();
    program.key("Enter");  // review
    door.idle();
    program.key("Enter");  // confirm
    door.idle();
    // After the restore, the file on the service holds the older text.
    EXPECT_EQ(read(service.mount("Launch brief.md")), kFirst);
    // Exactly one restore write was made, so the confirm step did not repeat.
    EXPECT_EQ(writes_of(service, "user.kiv.history-restore"), 1);
    EXPECT_NE(door.node([](const json& n) { return n.value("role", "") == "dialog"; })
                  .value("value", "")
                  .find("Version restored"),
              std::string::npos);
    // The restore made a version of its own, and the timeline shows it.
    const json timeline = door.tree();
    int versions = 0;
    // Counts version rows anywhere in the tree by walking "children" recursively, since the rows
    // need not be direct children of one node.
    std::function<void(const json&)> count = [&](const json& n) {
        versions += n.value("id", "").starts_with("files-history-version:");
        for (const json& child : n.value("children", json::array())) count(child);
    };
    count(timeline);
    // The two seeded versions plus the one made by the restore.
    EXPECT_EQ(versions, 3) << timeline.dump();
    program.key("Escape");
    EXPECT_FALSE(door.node([](const json& n) { return n.value("role", "") == "dialog"; }).contains("role"));
}

TEST(HistoryEndToEnd, KeepCurrentResolvesOnceAndASecondChangeWaits) {
    // The fault "hold" on the control attribute keeps the first Keep Current write pending until
    // release_holds(). The second request therefore meets a change still in progress.
    NotesWindow window(json{{"record_id", uuid(0x304)},
                            {"attributes", conflict_attributes()},
                            {"faults", {{"user.vesk.history-control", "hold"}}}});
    ASSERT_EQ(window.error, "");
    auto& service = window.service;
    auto& program = *window.program;
    Door door{program};

    ASSERT_TRUE(door.choose_in_menu("notes.txt", "Keep Current")) << door.tree().dump();
    EXPECT_NE(door.status().find("Keeping the current version…"), std::string::npos) << door.status();
    // A second Keep Current while the first is held must be refused and not queued. The single
    // write counted below shows this.
    ASSERT_TRUE(door.choose_in_menu("notes.txt", "Keep Current"));
    EXPECT_NE(door.status().find("A history change is already in progress"), std::string::npos) << door.status();

    // Letting the held write finish ends the first change, which the status line then reports.
    service.release_holds();
    door.idle();
    EXPECT_NE(door.status().find("Conflict resolved with a signed history entry"), std::string::npos)
        << door.status();
    EXPECT_EQ(writes_of(service, "user.vesk.history-control"), 1);
}

// Review merge on a text file with an open conflict: a safe preflight lets
// Enter apply the merge with one control write; one that needs review
// offers no merge, and Enter writes nothing.
TEST(HistoryEndToEnd, ReviewMergeAppliesOnlyASafeMerge) {
    // Runs the same scene twice, with a fresh service and program for each flag. SCOPED_TRACE
    // tells which run a failure belongs to.
    for (const bool safe : {true, false}) {
        SCOPED_TRACE(safe ? "safe" : "needs review");
        NotesWindow window(json{{"record_id", uuid(0x304)}, {"attributes", conflict_with_preflight(safe)}});
        ASSERT_EQ(window.error, "");
        auto& service = window.service;
        auto& program = *window.program;
        Door door{program};

        ASSERT_TRUE(door.choose_in_menu("notes.txt", "Review merge")) << door.tree().dump();
        door.idle();
        const json sheet = door.node([](const json& n) { return n.value("role", "") == "dialog"; });
        ASSERT_TRUE(sheet.contains("role")) << door.tree().dump();
        const std::string shown = sheet.dump();
        EXPECT_NE(shown.find(safe ? "Safe to merge" : "Needs review — no merge will be applied"), std::string::npos)
            << shown;
        // The apply button's text must appear in the sheet exactly when the preflight says safe.
        EXPECT_EQ(shown.find("Apply safe merge") != std::string::npos, safe) << shown;

        program.key("Enter");
        door.idle();
        // Enter applies a safe merge with one control write. When review is needed, Enter makes no
        // write.
        EXPECT_EQ(writes_of(service, "user.vesk.history-control"), safe ? 1 : 0);
        if (safe) {
            EXPECT_NE(door.status().find("Conflict resolved with a signed history entry"), std::string::npos)
                << door.status();
        }
    }
}

// The merge check answers late: the sheet was closed with Escape and the
// item's properties opened meanwhile, and the late answer changes neither.
TEST(HistoryEndToEnd, ALateMergeCheckLeavesTheSheetOpenedSinceAlone) {
    // The preflight attribute of conflict uuid(0x221), held so that the merge check answers only
    // after release_holds().
    const std::string preflight = "user.vesk.merge-preflight." + uuid(0x221);
    NotesWindow window(json{{"record_id", uuid(0x304)},
                            {"attributes", conflict_with_preflight(true)},
                            {"faults", {{preflight, "hold"}}}});
    ASSERT_EQ(window.error, "");
    auto& service = window.service;
    auto& program = *window.program;
    Door door{program};
    const auto dialog = [&] { return door.node([](const json& n) { return n.value("role", "") == "dialog"; }); };

    ASSERT_TRUE(door.choose_in_menu("notes.txt", "Review merge")) << door.tree().dump();
    // While the check is held, the sheet shows its waiting text.
    EXPECT_NE(dialog().dump().find("Checking the exact immutable revisions…"), std::string::npos) << dialog().dump();
    program.key("Escape");
    ASSERT_TRUE(door.choose_in_menu("notes.txt", "Properties")) << door.tree().dump();
    const json properties = dialog();
    ASSERT_TRUE(properties.contains("role")) << door.tree().dump();

    service.release_holds();
    door.idle();
    // After release, the open dialog is still the properties one, with the label it had before the
    // late answer arrived.
    EXPECT_EQ(dialog().value("label", ""), properties.value("label", "")) << dialog().dump();
    EXPECT_EQ(dialog().dump().find("Safe to merge"), std::string::npos);
    EXPECT_EQ(writes_of(service, "user.vesk.history-control"), 0);
}

// The item menu of a file with an older version and an open conflict: the
// history entries come in their fixed order, and the merge review only for
// a text file.
TEST(HistoryEndToEnd, TheItemMenuListsHistoryAndConflictEntriesInOrder) {
    // Starts from the conflict fixture and adds an older version, so "Restore Previous Version"
    // has something to offer.
    json attributes = conflict_attributes();
    json projection = json::parse(attributes["user.vesk.history"].get<std::string>());
    json older = projection["versions"][0];
    // The copy gets its own id and content hash, so it does not collide with the local version.
    older["id"] = uuid(0x120);
    older["content_hash"] = key(60);
    // Inserted at the front of the versions list, and total_versions is raised to 3 to match.
    projection["versions"].insert(projection["versions"].begin(), older);
    projection["total_versions"] = 3;
    attributes["user.vesk.history"] = projection.dump();

    // The same attributes on a .txt and on a .md file. Only the text file is expected to offer
    // Review merge.
    for (const std::string name : {"notes.txt", "notes.md"}) {
        SCOPED_TRACE(name);
        NotesWindow window(json{{"record_id", uuid(0x304)}, {"attributes", attributes}}, name);
        ASSERT_EQ(window.error, "");
        Door door{*window.program};
        const json row = door.node([&](const json& n) { return n.value("id", "") == "file_row:" + name; });
        ASSERT_TRUE(row.contains("rect")) << door.tree().dump();
        door.click(row["rect"]);
        window.program->key("ContextMenu");

        // "00000221" is the first field of the conflict id uuid(0x221). "08090a0b0c0d" is the hex
        // of the first six bytes of key(8), the device of the other version.
        std::vector<std::string> expected = {"Version History…", "Restore Previous Version",
                                             "Resolve 00000221 — Keep Current",
                                             "Resolve 00000221 — Use Other (device 08090a0b0c0d)"};
        if (name == "notes.txt") expected.push_back("Review merge · 08090a0b0c0d");
        expected.push_back("Keep Both · 08090a0b0c0d");
        const auto labels = door.menu_labels();
        // The history entries may follow other items, so the comparison starts at the first
        // expected label.
        const auto first = std::find(labels.begin(), labels.end(), expected.front());
        ASSERT_NE(first, labels.end()) << json(labels).dump();
        // Slicing at most as many labels as expected means a menu that ends early gives a shorter
        // vector, which fails the equality. Labels after the expected run are not checked.
        const auto shown = std::min<std::ptrdiff_t>(labels.end() - first, std::ssize(expected));
        EXPECT_EQ(std::vector<std::string>(first, first + shown), expected) << json(labels).dump();
    }
}

}  // namespace
