/*
 * Turns the raw bytes of one item's attributes into collaborative values. Each JSON projection
 * takes the same path: parse_record checks the size bound, parses strict JSON to at most
 * kMaxProjectionDepth levels and fills a value-initialised record through the decode overloads.
 * Those overloads read keys through chains of collab_types::Fields calls. parse_projection then
 * applies that record's is_valid rules. Availability first tries read_availability_events, puts
 * its result through the same is_valid, and falls back to the document path when that reader
 * returns none. Sync state, content hash and record id skip JSON: they are a trimmed word or an
 * exact byte count.
 */
#include "model/collab_decode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "collab_types/json_form.h"
#include "collab_types/strict_json.h"
#include "fileops/text.h"
#include "model/availability_events.h"
#include "model/collab_names.h"

namespace file_explorer::model {

using collab_types::Fields;
using collab_types::Json;
using collab_types::decode;

// Decoders of the projection records, found by argument-dependent lookup
// from collab_types::Fields; declared together so each sees the others.
bool decode(const Json& value, Residency& out);
bool decode(const Json& value, TransferPhase& out);
bool decode(const Json& value, TransferProgress& out);
bool decode(const Json& value, ProjectedTransfer& out);
bool decode(const Json& value, StoragePolicy& out);
bool decode(const Json& value, ReplicaEvidence& out);
bool decode(const Json& value, AvailabilityFreshness& out);
bool decode(const Json& value, AvailabilityProjection& out);
bool decode(const Json& value, ShareSubject& out);
bool decode(const Json& value, SharePermission& out);
bool decode(const Json& value, ShareStatus& out);
bool decode(const Json& value, ShareGrantProjection& out);
bool decode(const Json& value, ShareProjection& out);
bool decode(const Json& value, HistoryActor& out);
bool decode(const Json& value, HistoryVersion& out);
bool decode(const Json& value, HistoryProjection& out);
bool decode(const Json& value, MetadataProjection& out);

namespace {

// The enumerator whose name the string value is, exactly matched; names are
// in the enumeration's order.
template <class Enum, std::size_t N>
bool decode_name(const Json& value, const std::string_view (&names)[N], Enum& out) {
    // A value that is not a JSON string has no string pointer and fails here. The match is exact
    // and case-sensitive: "queued" sits at index 1 of kPhaseNames and gives TransferPhase::Queued,
    // while "view" fails against kPermissionNames, which spells "View".
    const auto* text = value.get_ptr<const Json::string_t*>();
    if (!text) return false;
    auto it = std::find(std::begin(names), std::end(names), *text);
    if (it == std::end(names)) return false;
    out = static_cast<Enum>(it - std::begin(names));
    return true;
}

// The variant named by `key`, or none when the object has no such string.
std::optional<std::string> variant_name(const Json& value, const char* key) {
    std::string name;
    if (!Fields(value).required(key, name).open()) return std::nullopt;
    return name;
}

template <class Record>
std::optional<Record> parse_record(std::string_view bytes, std::size_t bound) {
    // The bound is checked before parsing, so oversized text is never parsed. Every failure,
    // whether the bound, the parse or the decode, collapses to none.
    if (bytes.size() > bound) return std::nullopt;
    auto document = collab_types::parse_strict_json(bytes, kMaxProjectionDepth);
    if (!document) return std::nullopt;
    Record record{};
    if (!decode(*document, record)) return std::nullopt;
    return record;
}

bool is_valid(const AvailabilityProjection& a) {
    // last_error and last_error_at_ms must be present together or absent together. Progress is
    // refused only when a total is known and exceeded: completed 600 of total 500 fails, while
    // completed 600 with no total passes.
    if (a.schema_version != 1) return false;
    if (a.transfer.last_error.has_value() != a.transfer.last_error_at_ms.has_value()) return false;
    const auto& progress = a.transfer.progress;
    if (progress && progress->total_bytes && progress->completed_bytes > *progress->total_bytes) return false;
    return true;
}

// The grant limit is checked after every grant has been decoded: a list of 33 decodes in full and
// is then refused, since kMaxShareGrants is 32.
bool is_valid(const ShareProjection& s) { return s.schema_version == 1 && s.grants.size() <= kMaxShareGrants; }

// The version's record_id is compared as text with the history's. A version may not list its own
// id among its parents, so id "v2" with parents ["v1","v2"] is refused.
bool is_valid_version(const HistoryVersion& v, const std::string& record_id) {
    if (v.record_id != record_id) return false;
    if (v.parents.size() > kMaxVersionParents) return false;
    return std::find(v.parents.begin(), v.parents.end(), v.id) == v.parents.end();
}

// The conflict must name the same parsed UUID as the history and must pass its own validate().
bool is_valid_conflict(const collab_types::FileConflictV1& c, const collab_types::Uuid& record) {
    return c.record_id == record && c.validate().has_value();
}

bool is_valid(const HistoryProjection& h) {
    // The record id must parse as a UUID. Conflicts are compared with the parsed value, while
    // versions are compared with the original text.
    auto record = collab_types::parse_uuid(h.record_id);
    if (!record) return false;
    if (h.schema_version != 1) return false;
    if (h.versions.size() > kMaxHistoryVersions) return false;
    if (h.conflicts.size() > kMaxHistoryConflicts) return false;
    if (h.heads.size() > kMaxHistoryHeads) return false;
    // The total counts every version, listed or not. If 12 versions are listed, total_versions
    // must be at least 12.
    if (h.total_versions < h.versions.size()) return false;
    for (const HistoryVersion& v : h.versions)
        if (!is_valid_version(v, h.record_id)) return false;
    for (const auto& c : h.conflicts)
        if (!is_valid_conflict(c, *record)) return false;
    return true;
}

// Unlike history, metadata also refuses the nil UUID.
bool is_valid(const MetadataProjection& m) {
    if (m.schema_version != 1) return false;
    auto record = collab_types::parse_uuid(m.record_id);
    if (!record || collab_types::is_nil(*record)) return false;
    return m.properties.validate().has_value();
}

template <class Record>
std::optional<Record> parse_projection(std::string_view bytes, std::size_t bound) {
    // Shape errors and rule errors both become none, so a caller cannot tell them apart.
    auto record = parse_record<Record>(bytes, bound);
    if (!record || !is_valid(*record)) return std::nullopt;
    return record;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> exact_bytes(std::string_view bytes) {
    if (bytes.size() != N) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    std::memcpy(out.data(), bytes.data(), N);
    return out;
}

}  // namespace

// --- availability ---

bool decode(const Json& value, Residency& out) {
    // The "state" tag chooses the alternative, and each alternative requires its own count key. An
    // unknown tag such as "cached" fails.
    auto state = variant_name(value, "state");
    if (!state) return false;
    if (*state == "not_resident") {
        out = NotResident{};
        return true;
    }
    if (*state == "partial") {
        PartlyResident partial;
        if (!Fields(value).required("resident_bytes", partial.resident_bytes).open()) return false;
        out = partial;
        return true;
    }
    if (*state == "resident") {
        Resident resident;
        if (!Fields(value).required("bytes", resident.bytes).open()) return false;
        out = resident;
        return true;
    }
    return false;
}

bool decode(const Json& value, TransferPhase& out) { return decode_name(value, kPhaseNames, out); }

bool decode(const Json& value, TransferProgress& out) {
    return Fields(value)
        .required("completed_bytes", out.completed_bytes)
        .optional("total_bytes", out.total_bytes)
        .open();
}

// The pairing of last_error with its timestamp is not checked here; is_valid checks it after
// decoding.
bool decode(const Json& value, ProjectedTransfer& out) {
    return Fields(value)
        .required("phase", out.phase)
        .optional("progress", out.progress)
        .optional("last_error", out.last_error)
        .optional("last_error_at_ms", out.last_error_at_ms)
        .required("error_truncated", out.error_truncated)
        .closed();
}

bool decode(const Json& value, StoragePolicy& out) { return decode_name(value, kPolicyNames, out); }

bool decode(const Json& value, ReplicaEvidence& out) {
    auto state = variant_name(value, "state");
    if (!state) return false;
    if (*state == "unknown") {
        out = ReplicasUnknown{};
        return true;
    }
    if (*state == "known") {
        ReplicasKnown known;
        if (!Fields(value).required("reachable", known.reachable).required("durable", known.durable).open())
            return false;
        out = known;
        return true;
    }
    return false;
}

bool decode(const Json& value, AvailabilityFreshness& out) {
    return Fields(value)
        .optional("metadata_observed_at_ms", out.metadata_observed_at_ms)
        .optional("local_verified_at_ms", out.local_verified_at_ms)
        .optional("replicas_observed_at_ms", out.replicas_observed_at_ms)
        .closed();
}

// schema_version is read with whatever value it has here; is_valid later refuses anything but 1.
bool decode(const Json& value, AvailabilityProjection& out) {
    return Fields(value)
        .required("schema_version", out.schema_version)
        .required("record_id", out.record_id)
        .optional("current_version", out.current_version)
        .required("residency", out.residency)
        .required("transfer", out.transfer)
        .required("policy", out.policy)
        .required("policy_inherited", out.policy_inherited)
        .required("replicas", out.replicas)
        .required("freshness", out.freshness)
        .closed();
}

// --- share ---

bool decode(const Json& value, ShareSubject& out) {
    // The "kind" tag is read again into `named` so that it appears in each chain ending in
    // closed(). The Residency and ReplicaEvidence chains end in open() instead.
    auto kind = variant_name(value, "kind");
    if (!kind) return false;
    if (*kind == "person") {
        SharedWithPerson person;
        std::string named;
        if (!Fields(value).required("kind", named).required("person", person.person).closed()) return false;
        out = person;
        return true;
    }
    if (*kind == "bearer_link") {
        std::string named;
        if (!Fields(value).required("kind", named).closed()) return false;
        out = SharedByLink{};
        return true;
    }
    return false;
}

bool decode(const Json& value, SharePermission& out) { return decode_name(value, kPermissionNames, out); }
bool decode(const Json& value, ShareStatus& out) { return decode_name(value, kShareStatusNames, out); }

// status is read as written and is not derived from the revoked, expired or exhausted flags.
// active_grant_count looks only at status.
bool decode(const Json& value, ShareGrantProjection& out) {
    return Fields(value)
        .required("grant_id", out.grant_id)
        .required("subject", out.subject)
        .required("permission", out.permission)
        .optional("expires_at_ms", out.expires_at_ms)
        .required("revoked", out.revoked)
        .required("expired", out.expired)
        .required("used", out.used)
        .required("exhausted", out.exhausted)
        .required("status", out.status)
        .required("redemptions", out.redemptions)
        .optional("max_redemptions", out.max_redemptions)
        .closed();
}

bool decode(const Json& value, ShareProjection& out) {
    return Fields(value)
        .required("schema_version", out.schema_version)
        .required("record_id", out.record_id)
        .required("observed_at_ms", out.observed_at_ms)
        .required("grants", out.grants)
        .closed();
}

// --- history ---

bool decode(const Json& value, HistoryActor& out) {
    return Fields(value).required("person", out.person).required("device", out.device).closed();
}

bool decode(const Json& value, HistoryVersion& out) {
    // provenance accepts any JSON value. It is stored as compact text from dump(), and only after
    // the whole chain succeeds, so a failed decode leaves it unset.
    Json provenance;
    bool ok = Fields(value)
                  .required("id", out.id)
                  .required("record_id", out.record_id)
                  .required("parents", out.parents)
                  .required("actor", out.actor)
                  .required("timestamp_ms", out.timestamp_ms)
                  .optional("content_hash", out.content_hash)
                  .required("metadata_hash", out.metadata_hash)
                  .required("provenance", provenance)
                  .closed();
    if (!ok) return false;
    out.provenance = provenance.dump();
    return true;
}

bool decode(const Json& value, HistoryProjection& out) {
    return Fields(value)
        .required("schema_version", out.schema_version)
        .required("record_id", out.record_id)
        .required("total_versions", out.total_versions)
        .required("versions_truncated", out.versions_truncated)
        .required("heads", out.heads)
        .required("versions", out.versions)
        .required("conflicts_truncated", out.conflicts_truncated)
        .required("conflicts", out.conflicts)
        .closed();
}

// --- metadata ---

bool decode(const Json& value, MetadataProjection& out) {
    return Fields(value)
        .required("schema_version", out.schema_version)
        .required("record_id", out.record_id)
        .required("properties", out.properties)
        .closed();
}

// --- entry points ---

SyncState decode_sync_state(std::string_view bytes) {
    // The text must equal its lossy UTF-8 rendering, so any ill-formed byte gives Unknown. After
    // trimming, " local\n" is Local, while "Local" is Unknown because matching is case-sensitive.
    if (bytes.size() > kSyncStateBound) return SyncState::Unknown;
    if (fileops::lossy_utf8(bytes) != bytes) return SyncState::Unknown;
    std::string_view word = fileops::trim_white_space(bytes);
    if (word == "local") return SyncState::Local;
    if (word == "projected") return SyncState::Projected;
    if (word == "downloading") return SyncState::Downloading;
    return SyncState::Unknown;
}

std::optional<ContentHash> decode_content_hash(std::string_view bytes) { return exact_bytes<32>(bytes); }
std::optional<RecordId> decode_record_id(std::string_view bytes) { return exact_bytes<16>(bytes); }

std::optional<AvailabilityProjection> decode_availability(std::string_view bytes) {
    // The bound is checked here so the event reader never sees oversized text. If the event reader
    // produces a record that the rules refuse, the result is none with no retry, because the
    // document path would refuse it too.
    if (bytes.size() > kAvailabilityBound) return std::nullopt;
    // A folder load reads one record per item: the plain shape skips the
    // document, everything else goes the general way.
    if (auto record = read_availability_events(bytes)) {
        if (!is_valid(*record)) return std::nullopt;
        return record;
    }
    return decode_availability_document(bytes);
}
std::optional<AvailabilityProjection> decode_availability_document(std::string_view bytes) {
    // parse_record checks the same bound again, so this entry point is bounded when it is called
    // directly.
    return parse_projection<AvailabilityProjection>(bytes, kAvailabilityBound);
}
std::optional<ShareProjection> decode_share(std::string_view bytes) {
    return parse_projection<ShareProjection>(bytes, kShareBound);
}
std::optional<HistoryProjection> decode_history(std::string_view bytes) {
    return parse_projection<HistoryProjection>(bytes, kHistoryBound);
}
std::optional<MetadataProjection> decode_metadata(std::string_view bytes) {
    return parse_projection<MetadataProjection>(bytes, kMetadataBound);
}

// Only status decides; a grant marked active but flagged revoked still counts.
std::size_t active_grant_count(const ShareProjection& share) {
    return static_cast<std::size_t>(std::count_if(share.grants.begin(), share.grants.end(), [](const auto& g) {
        return g.status == ShareStatus::Active;
    }));
}

// Any status other than Resolved counts as open.
std::size_t open_conflict_count(const HistoryProjection& history) {
    return static_cast<std::size_t>(std::count_if(history.conflicts.begin(), history.conflicts.end(), [](const auto& c) {
        return c.status != collab_types::ConflictStatus::Resolved;
    }));
}

}  // namespace file_explorer::model
