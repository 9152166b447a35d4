/*
 * Checks the text the service serves for an item. `availability_json` combines an `Item`
 * (residency, transfer, error, version, times) with `ItemFacts` (folder, size, record id, policy,
 * replicas) into one JSON projection. `sync_word` reduces the item to one word. `make_error` cuts
 * error text so that its JSON encoding stays within `kLastErrorBound`, never splitting a
 * character.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace_service/projection.h"

namespace workspace_service {
namespace {

using nlohmann::json;

// A 4096-byte file with 2 reachable and 1 durable replicas, matching the counts expected in the
// JSON below.
ItemFacts facts(bool folder = false) {
    ItemFacts f;
    f.folder = folder;
    f.size = 4096;
    f.record_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    f.replicas = Replicas{2, 1};
    return f;
}

// Sets every optional member so the whole projection can be compared at once. A partial item
// reports `resident_bytes` from the item, members without data are null, and `error_truncated` is
// false when there is no error.
TEST(WorkspaceProjection, AvailabilityCarriesEveryMember) {
    Item item;
    item.residency = Residency::Partial;
    item.resident_bytes = 1000;
    item.phase = Phase::Downloading;
    item.progress = Progress{1000, 4096};
    item.current_version.emplace("v7");
    item.changed_at_ms = 1700000000000;
    auto f = facts();
    f.policy = Policy::Pinned;
    f.inherited = true;
    const json j = json::parse(availability_json(item, f));
    EXPECT_EQ(j, json::parse(R"({
      "schema_version": 1, "record_id": "0f8fad5b-d9cb-469f-a165-70867728950e",
      "current_version": "v7",
      "residency": {"state": "partial", "resident_bytes": 1000},
      "transfer": {"phase": "downloading", "progress": {"completed_bytes": 1000, "total_bytes": 4096},
                   "last_error": null, "last_error_at_ms": null, "error_truncated": false},
      "policy": "pinned", "policy_inherited": true,
      "replicas": {"state": "known", "reachable": 2, "durable": 1},
      "freshness": {"metadata_observed_at_ms": 1700000000000, "local_verified_at_ms": null,
                    "replicas_observed_at_ms": null}})"));
}

// A default item is resident, and its `bytes` come from the facts' size (4096), not from the item.
// Dropping the replicas gives an "unknown" state with no counts. A missing version is null.
TEST(WorkspaceProjection, ResidencyAndReplicaVariants) {
    Item item;
    auto f = facts();
    f.replicas.reset();
    json j = json::parse(availability_json(item, f));
    EXPECT_EQ(j["residency"], json::parse(R"({"state": "resident", "bytes": 4096})"));
    EXPECT_EQ(j["replicas"], json::parse(R"({"state": "unknown"})"));
    EXPECT_EQ(j["current_version"], nullptr);

    item.residency = Residency::NotResident;
    item.error = make_error("No replica holds content", 42);
    j = json::parse(availability_json(item, f));
    EXPECT_EQ(j["residency"], json::parse(R"({"state": "not_resident"})"));
    EXPECT_EQ(j["transfer"]["last_error"], "No replica holds content");
    EXPECT_EQ(j["transfer"]["last_error_at_ms"], 42);

    // A folder reports 0 bytes even though its facts still say 4096.
    j = json::parse(availability_json(Item{}, facts(true)));
    EXPECT_EQ(j["residency"]["bytes"], 0);
}

// Resident gives "local" and partial or not resident gives "projected". Queued work counts as
// "downloading" only when it is a fetch, so a queued eviction of a resident item still reads
// "local".
TEST(WorkspaceProjection, SyncWords) {
    Item item;
    EXPECT_EQ(sync_word(item), "local");
    item.residency = Residency::Partial;
    EXPECT_EQ(sync_word(item), "projected");
    item.residency = Residency::NotResident;
    EXPECT_EQ(sync_word(item), "projected");
    item.phase = Phase::Queued;
    item.work = Work::Fetch;
    EXPECT_EQ(sync_word(item), "downloading");
    item.residency = Residency::Resident;
    item.work = Work::Evict;
    EXPECT_EQ(sync_word(item), "local");
}

// The encoded text must stay within the bound whatever it holds, and a cut
// never splits a character.
TEST(WorkspaceProjection, LastErrorIsCutToItsBound) {
    // The override's three bytes are the multi-byte character used to test where a cut falls.
    const std::string rlo = "\xE2\x80\xAE";  // right-to-left override
    std::string long_text;
    while (long_text.size() < 2048) long_text += "line\n" + rlo + "\"quoted\"\x01 ";
    struct Case { std::string text; bool truncated; };
    // 1024 plain bytes fit and 1025 do not. 600 newlines encode to 1200 bytes and 300 control
    // bytes to 1800, so both are cut though short raw. 2000 invalid bytes are cut after
    // replacement.
    const Case cases[] = {{"short", false}, {long_text, true}, {std::string(1024, 'a'), false},
                          {std::string(1025, 'a'), true}, {std::string(600, '\n'), true},
                          {std::string(300, '\x02'), true}, {std::string(2000, '\xff'), true}};
    for (const auto& c : cases) {
        const TransferError e = make_error(c.text, 1);
        EXPECT_EQ(e.truncated, c.truncated) << c.text.size();
        // The kept text is always a prefix of the input, never rewritten.
        EXPECT_TRUE(c.text.starts_with(e.text));
        // Encoded with the replace handler, as invalid bytes would be, and the two quotes are
        // subtracted before comparing with the bound.
        const std::string encoded = json(e.text).dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_LE(encoded.size() - 2, kLastErrorBound) << c.text.size();
        if (c.text == long_text) {
            // The cut is not overly eager: more than 900 encoded bytes survive.
            EXPECT_GT(encoded.size(), 900u);
        }
    }
    // A cut inside the override keeps none of its bytes.
    const std::string edge = std::string(1022, 'a') + rlo;
    // 1022 letters plus the 3-byte override make 1025 bytes. A cut at the bound would fall inside
    // the override, so all three of its bytes go.
    EXPECT_EQ(make_error(edge, 1).text, std::string(1022, 'a'));
}

// The error is at its worst here, with control bytes that each take six bytes when encoded, and a
// 64-byte version. The whole projection must still fit in 2048 bytes, and the error is flagged as
// truncated.
TEST(WorkspaceProjection, LongErrorKeepsTheProjectionWithinItsReadBound) {
    Item item;
    item.residency = Residency::NotResident;
    item.current_version = std::string(64, 'v');
    item.error = make_error(std::string(4096, '\x1f'), 1700000000000);
    auto f = facts();
    EXPECT_LE(availability_json(item, f).size(), 2048u);
    EXPECT_TRUE(item.error->truncated);
}

}  // namespace
}  // namespace workspace_service
