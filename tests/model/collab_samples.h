// Well-formed projections as JSON documents, for tests to vary one member at
// a time.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace collab_samples {

using Json = nlohmann::json;

// Conflicts and history versions refer to these ids, and parents link kVersionB to kVersionA.
inline const std::string kRecord = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
inline const std::string kVersionA = "6f1c2a3b-0000-4000-8000-00000000000a";
inline const std::string kVersionB = "6f1c2a3b-0000-4000-8000-00000000000b";

// A JSON array of 32 equal integers; callers use distinct fills (1 to 5) so each key in a document
// differs.
inline Json key(int fill) { return Json(std::vector<int>(32, fill)); }

// record_id here is "rec-1", not kRecord, as in share().
inline Json availability() {
    return {{"schema_version", 1},
            {"record_id", "rec-1"},
            {"current_version", nullptr},
            {"residency", {{"state", "resident"}, {"bytes", 4096}}},
            {"transfer",
             {{"phase", "idle"}, {"progress", nullptr}, {"last_error", nullptr}, {"last_error_at_ms", nullptr},
              {"error_truncated", false}}},
            {"policy", "automatic"},
            {"policy_inherited", false},
            {"replicas", {{"state", "known"}, {"reachable", 2}, {"durable", 1}}},
            {"freshness", {{"metadata_observed_at_ms", 1700000000000}}}};
}

// `revoked` is true only for the status "revoked"; every other flag stays false.
inline Json grant(const std::string& status) {
    return {{"grant_id", "g-" + status},
            {"subject", {{"kind", "person"}, {"person", key(3)}}},
            {"permission", "View"},
            {"expires_at_ms", nullptr},
            {"revoked", status == "revoked"},
            {"expired", false},
            {"used", false},
            {"exhausted", false},
            {"status", status},
            {"redemptions", 0},
            {"max_redemptions", nullptr}};
}

// One active and one revoked grant, so active_grant_count gives 1.
inline Json share() {
    return {{"schema_version", 1},
            {"record_id", "rec-1"},
            {"observed_at_ms", 1700000000000},
            {"grants", Json::array({grant("active"), grant("revoked")})}};
}

// `parents` is taken by value and copied into the document; an empty list makes a root version.
inline Json version(const std::string& id, std::vector<std::string> parents) {
    return {{"id", id},
            {"record_id", kRecord},
            {"parents", parents},
            {"actor", {{"person", key(1)}, {"device", key(2)}}},
            {"timestamp_ms", 1700000000000},
            {"content_hash", key(4)},
            {"metadata_hash", key(5)},
            {"provenance", "Edit"}};
}

// Both versions of every conflict are kVersionA and kVersionB of kRecord; only a "Resolved"
// conflict gets a resolution.
inline Json conflict(const std::string& id, const std::string& status) {
    Json c = {{"id", id},
              {"record_id", kRecord},
              {"versions",
               {{{"record_id", kRecord}, {"version_id", kVersionA}}, {{"record_id", kRecord}, {"version_id", kVersionB}}}},
              {"status", status},
              {"resolution", nullptr}};
    if (status == "Resolved")
        c["resolution"] = {{"strategy", "KeepCurrent"},
                           {"result", kVersionA},
                           {"actor", {{"person", key(1)}, {"device", key(2)}}},
                           {"timestamp_ms", 1700000000001}};
    return c;
}

// total_versions matches the two versions listed, and both stay heads because neither conflict was
// merged away.
inline Json history() {
    return {{"schema_version", 1},
            {"record_id", kRecord},
            {"total_versions", 2},
            {"versions_truncated", false},
            {"heads", {kVersionA, kVersionB}},
            {"versions", {version(kVersionA, {}), version(kVersionB, {kVersionA})}},
            {"conflicts_truncated", false},
            {"conflicts",
             {conflict("6f1c2a3b-0000-4000-8000-0000000000c1", "Open"),
              conflict("6f1c2a3b-0000-4000-8000-0000000000c2", "Resolved")}}};
}

// The 640 by 480 png properties; the readers test checks the height.
inline Json metadata() {
    return {{"schema_version", 1},
            {"record_id", kRecord},
            {"properties",
             {{"schema_version", 1}, {"image_width", 640}, {"image_height", 480}, {"codec", "png"}}}};
}

// `text` grown to exactly `size` bytes by white space after its opening
// brace.
inline std::string padded(const std::string& text, std::size_t size) {
    // A text already at or past `size` is returned unchanged, so this never shortens. The text
    // must start with '{': "{}" grown to 5 bytes becomes "{" plus 3 spaces plus "}".
    if (text.size() >= size) return text;
    return "{" + std::string(size - text.size(), ' ') + text.substr(1);
}

}  // namespace collab_samples
