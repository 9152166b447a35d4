// Availability end to end: the real program over a workspace served by the
// stand-in service, driven through the automation door; the service's
// journal tells what was written.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "program_harness.h"
#include "support/workspace_service.h"

namespace {

using e2e::AutomatedProgram;
using e2e::find_node;
using e2e::TempFolder;
using e2e::workspace_env;
using nlohmann::json;

// Looks up the door's resource for the file entry labelled `name`. The resource list is requested
// afresh on every call, so operations that change after a write are seen. Returns a null json when
// no entry matches.
json entry(AutomatedProgram& program, const std::string& name) {
    const json list = program.request({{"op", "resources"}})["result"];
    for (const json& r : list)
        if (r["kind"] == "files.entry" && r["label"] == name) return r;
    return json();
}

// Keeps only the four availability names among the resource's operations, so other entry
// operations do not disturb the set comparisons. A null resource from entry() gives an empty set
// instead of a failed lookup.
std::set<std::string> availability_operations(const json& resource) {
    static const std::set<std::string> kAvailability = {"keep-offline", "automatic-storage", "free-local-space",
                                                        "retry-download"};
    std::set<std::string> out;
    if (!resource.is_object()) return out;
    for (const json& op : resource["operations"])
        if (kAvailability.contains(op["name"].get<std::string>())) out.insert(op["name"]);
    return out;
}

// Replays the operation exactly as the resource describes it (action, class, resource id and
// payload) through the door's invoke request. When `name` is not offered, a made-up answer with ok
// false comes back, so the expectation on "ok" fails instead of the test crashing.
json invoke(AutomatedProgram& program, const json& resource, const std::string& name) {
    for (const json& op : resource["operations"])
        if (op["name"] == name)
            return program.request({{"op", "invoke"},
                                    {"action", op["action"]},
                                    {"class", op["class"]},
                                    {"resource", resource["id"]},
                                    {"payload", op["payload"]}});
    return json{{"ok", false}, {"error", "not offered: " + name}};
}

// The row's spoken description after the program read the folder again.
std::string row_description(AutomatedProgram& program, const std::string& name) {
    // The first folder resource. Its id is needed for the refresh request, so the program reads
    // the folder again before the tree is asked for.
    const json folder = [&] {
        const json list = program.request({{"op", "resources"}})["result"];
        for (const json& r : list)
            if (r["kind"] == "files.folder") return r;
        return json();
    }();
    program.request({{"op", "invoke"}, {"action", "files.refresh"}, {"class", 1}, {"resource", folder["id"]}});
    const json tree = program.request({{"op", "accessibility"}})["result"];
    // Matches on the label and also on a "file_row:" id, so another node that carries the same
    // label is not taken for the row.
    const json* row = find_node(tree, [&](const json& n) { return n.value("label", "") == name && n.value("id", "").starts_with("file_row:"); });
    return row ? (*row)["description"].get<std::string>() : std::string("no row");
}

// Lists each destructive eviction the service journaled, as "path answer". An accepted eviction of
// unverified.txt reads "/unverified.txt ok".
std::vector<std::string> destructive_writes(const files_test::WorkspaceService& service) {
    std::vector<std::string> out;
    for (const json& line : service.journal())
        if (line["value"] == "evict-destructive") out.push_back(line["path"].get<std::string>() + " " + line["answer"].get<std::string>());
    return out;
}

TEST(AvailabilityEndToEnd, TheDoorOffersEligibleOperationsAndConfirmsUnverifiedEviction) {
    files_test::WorkspaceService service;
    service.put("unverified.txt", "no replica holds this");
    service.put("online.txt", "fetched on demand");
    // unverified.txt gets an empty description. online.txt is described as not resident and with a
    // blob, so the two entries are expected to offer different operations.
    auto started = service.start(json{{"items",
                                       {{"unverified.txt", json::object()},
                                        {"online.txt", {{"residency", "not_resident"}, {"blob", true}}}}}}
                                     .dump());
    ASSERT_TRUE(started) << started.error();
    TempFolder sandbox;
    AutomatedProgram program({service.mount()}, workspace_env(sandbox, service.mount()));
    ASSERT_TRUE(program.connected());

    EXPECT_EQ(availability_operations(entry(program, "unverified.txt")),
              (std::set<std::string>{"keep-offline", "free-local-space"}));
    EXPECT_EQ(availability_operations(entry(program, "online.txt")),
              (std::set<std::string>{"keep-offline", "retry-download"}));

    // The service cannot prove another copy: the confirmation opens, and
    // Escape dismisses it without a write.
    EXPECT_TRUE(invoke(program, entry(program, "unverified.txt"), "free-local-space")["ok"]);
    program.key("Escape");
    EXPECT_TRUE(destructive_writes(service).empty());

    // Invoking again opens a fresh confirmation. This time Enter accepts it, and exactly one
    // destructive write must appear in the journal.
    EXPECT_TRUE(invoke(program, entry(program, "unverified.txt"), "free-local-space")["ok"]);
    program.key("Enter");
    EXPECT_EQ(destructive_writes(service), std::vector<std::string>{"/unverified.txt ok"});
    // One service step must succeed before the row is read again and expected to say "Online
    // only".
    ASSERT_TRUE(service.step());
    EXPECT_NE(row_description(program, "unverified.txt").find("Online only"), std::string::npos);

    // Keep Offline on an online-only file.
    EXPECT_TRUE(invoke(program, entry(program, "online.txt"), "keep-offline")["ok"]);
    // Keep Offline is given eight service steps, each of which must succeed, before the row's
    // description is checked.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(service.step());
    EXPECT_NE(row_description(program, "online.txt").find("Kept offline"), std::string::npos)
        << row_description(program, "online.txt");

    // An operation the entry no longer offers writes nothing.
    const json refused = program.request({{"op", "invoke"},
                                          {"action", "files.entry-command"},
                                          {"class", 1},
                                          {"resource", entry(program, "online.txt")["id"]},
                                          {"payload", "keep-offline"}});
    // The request is sent raw rather than through invoke(), which would refuse by itself when the
    // operation is missing. This way it is the program's own refusal and error text that get
    // checked.
    EXPECT_FALSE(refused["ok"]);
    EXPECT_EQ(refused["error"], "file operation could not be applied");
}

}  // namespace
