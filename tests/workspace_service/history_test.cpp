/*
 * Checks `answer_history` against writes of the history control name, where the value is a JSON
 * request to resolve a conflict or restore a version. `item_with_conflict` builds an item whose
 * history attribute lists one conflict with a chosen status and which holds content for one
 * version. `resolve` and `restore` build the request text. Each refused request must report its
 * errno and leave the history attribute byte for byte unchanged. A second pass then applies a
 * resolve and reads back what it recorded, and a restore that returns the version's content.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "workspace_service/history.h"

using namespace workspace_service;

namespace {

// The tests swap these ids to name things that are absent: `resolve(kVersion)` names a conflict
// the history does not list, and `restore(kRecord)` names a version with no content attribute.
constexpr const char* kRecord = "33333333-3333-4333-8333-333333333333";
constexpr const char* kConflict = "77777777-7777-4777-8777-777777777777";
constexpr const char* kVersion = "55555555-5555-4555-8555-555555555555";

// The history holds exactly one conflict, with the given status, and the item holds content
// "before" under the attribute name of `kVersion`.
Item item_with_conflict(const char* status) {
    Item item;
    item.raw["user.vesk.history"] = nlohmann::json{{"record_id", kRecord},
                                                   {"conflicts", {{{"id", kConflict}, {"status", status}}}}}
                                        .dump();
    item.raw[std::string("user.kiv.history-content.") + kVersion] = "before";
    return item;
}

// The strategy defaults to UseOther, and the version id is always `kVersion`, so only the conflict
// id and the strategy vary between cases.
std::string resolve(const char* conflict, const char* strategy = "UseOther") {
    return std::string(R"({"schema_version":1,"operation":{"resolve_conflict":{"conflict_id":")") + conflict +
           R"(","strategy":")" + strategy + R"(","version_id":")" + kVersion + R"("}}})";
}

std::string restore(const char* version) {
    return std::string(R"({"schema_version":1,"operation":{"restore":{"version_id":")") + version + R"("}}})";
}

}  // namespace

TEST(WorkspaceHistory, ControlRequestsAreCheckedThenApplied) {
    // A zero error means the request is expected to be applied; any other value is the errno the
    // answer must carry.
    struct Case {
        const char* name;
        const char* status;
        std::string value;
        int error;
    } cases[] = {
        {"not JSON", "Open", "resolve", EINVAL},
        {"schema 2", "Open", R"({"schema_version":2,"operation":{"restore":{"version_id":")" + std::string(kVersion) + "\"}}}", EINVAL},
        {"unknown strategy", "Open", resolve(kConflict, "Rebase"), EINVAL},
        {"unlisted conflict", "Open", resolve(kVersion), ENOENT},
        {"resolved already", "Resolved", resolve(kConflict), EALREADY},
        {"version without content", "Open", restore(kRecord), ENODATA},
        {"resolve", "Open", resolve(kConflict), 0},
        {"restore", "Open", restore(kVersion), 0},
    };
    // Each case gets a fresh item, so an applied resolve cannot turn a later case into "resolved
    // already".
    for (const Case& c : cases) {
        Item item = item_with_conflict(c.status);
        // The history text is kept so a refused request can be shown to have written nothing.
        const std::string before = item.raw["user.vesk.history"];
        const HistoryAnswer answer = answer_history(item, kHistoryControlName, c.value, 7);
        EXPECT_EQ(answer.error, c.error) << c.name;
        // Only refusals are held to an unchanged history, since an applied resolve rewrites it.
        if (c.error) {
            EXPECT_EQ(item.raw["user.vesk.history"], before) << c.name;
        }
    }
    // A fresh open conflict is used because the loop's items are gone; this resolve must succeed
    // before its record is read.
    Item item = item_with_conflict("Open");
    ASSERT_EQ(answer_history(item, kHistoryControlName, resolve(kConflict), 7).error, 0);
    const auto history = nlohmann::json::parse(item.raw["user.vesk.history"]);
    EXPECT_EQ(history["conflicts"][0]["status"], "Resolved");
    EXPECT_EQ(history["conflicts"][0]["resolution"]["strategy"], "UseOther");
    // The recorded result is the version id carried in the request.
    EXPECT_EQ(history["conflicts"][0]["resolution"]["result"], kVersion);
    // The restore answers with the version's stored content, not with an errno.
    EXPECT_EQ(answer_history(item, kHistoryControlName, restore(kVersion), 7).content, "before");
}
