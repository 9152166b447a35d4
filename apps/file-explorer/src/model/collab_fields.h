// Collaborative state of items inside workspace folders.
//
// The workspace service publishes it as extended attributes; the readers
// below turn one item's attributes into values. A missing, unreadable,
// oversized, malformed or invalid attribute reads as nothing, never as an
// error. The records compare field by field, so a refresh notices any
// change the service publishes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "collab_types/file_conflict.h"
#include "collab_types/file_properties.h"

namespace file_explorer::model {

enum class SyncState : std::uint8_t {
    Local = 0,
    Projected = 1,
    Downloading = 2,
    Unknown = 255,
};

using ContentHash = std::array<std::uint8_t, 32>;  // collaborative content digest
using RecordId = std::array<std::uint8_t, 16>;     // record UUID bytes
using Digest = std::array<std::uint8_t, 32>;
using PublicKey = collab_types::PublicKey;

// --- availability ("user.vesk.availability") ---

struct NotResident {
    bool operator==(const NotResident&) const = default;
};
struct PartlyResident {
    std::uint64_t resident_bytes = 0;
    bool operator==(const PartlyResident&) const = default;
};
struct Resident {
    std::uint64_t bytes = 0;
    bool operator==(const Resident&) const = default;
};
using Residency = std::variant<NotResident, PartlyResident, Resident>;

enum class TransferPhase : std::uint8_t { Idle, Queued, Downloading, Uploading, Verifying };

struct TransferProgress {
    std::uint64_t completed_bytes = 0;
    std::optional<std::uint64_t> total_bytes;
    bool operator==(const TransferProgress&) const = default;
};

struct ProjectedTransfer {
    TransferPhase phase = TransferPhase::Idle;
    std::optional<TransferProgress> progress;
    std::optional<std::string> last_error;  // present exactly with last_error_at_ms
    std::optional<std::uint64_t> last_error_at_ms;
    bool error_truncated = false;
    bool operator==(const ProjectedTransfer&) const = default;
};

enum class StoragePolicy : std::uint8_t { Automatic, Pinned };

struct ReplicasUnknown {
    bool operator==(const ReplicasUnknown&) const = default;
};
struct ReplicasKnown {
    std::uint32_t reachable = 0;
    std::uint32_t durable = 0;
    bool operator==(const ReplicasKnown&) const = default;
};
using ReplicaEvidence = std::variant<ReplicasUnknown, ReplicasKnown>;

struct AvailabilityFreshness {
    std::optional<std::uint64_t> metadata_observed_at_ms;
    std::optional<std::uint64_t> local_verified_at_ms;
    std::optional<std::uint64_t> replicas_observed_at_ms;
    bool operator==(const AvailabilityFreshness&) const = default;
};

struct AvailabilityProjection {
    std::uint16_t schema_version = 1;
    std::string record_id;
    std::optional<std::string> current_version;
    Residency residency;
    ProjectedTransfer transfer;
    StoragePolicy policy = StoragePolicy::Automatic;
    bool policy_inherited = false;
    ReplicaEvidence replicas;
    AvailabilityFreshness freshness;
    bool operator==(const AvailabilityProjection&) const = default;
};

// --- share ("user.vesk.share") ---

struct SharedWithPerson {
    PublicKey person{};  // the person's root public key
    bool operator==(const SharedWithPerson&) const = default;
};
struct SharedByLink {
    bool operator==(const SharedByLink&) const = default;
};
using ShareSubject = std::variant<SharedWithPerson, SharedByLink>;

enum class SharePermission : std::uint8_t { View, Edit };
enum class ShareStatus : std::uint8_t { Active, Expired, Revoked, Exhausted };

struct ShareGrantProjection {
    std::string grant_id;
    ShareSubject subject;
    SharePermission permission = SharePermission::View;
    std::optional<std::uint64_t> expires_at_ms;
    bool revoked = false;
    bool expired = false;
    bool used = false;
    bool exhausted = false;
    ShareStatus status = ShareStatus::Active;
    std::uint32_t redemptions = 0;
    std::optional<std::uint32_t> max_redemptions;
    bool operator==(const ShareGrantProjection&) const = default;
};

inline constexpr std::size_t kMaxShareGrants = 32;

struct ShareProjection {
    std::uint16_t schema_version = 1;
    std::string record_id;
    std::uint64_t observed_at_ms = 0;
    std::vector<ShareGrantProjection> grants;
    bool operator==(const ShareProjection&) const = default;
};

// --- history ("user.vesk.history") ---

struct HistoryActor {
    PublicKey person{};
    PublicKey device{};
    bool operator==(const HistoryActor&) const = default;
};

struct HistoryVersion {
    std::string id;
    std::string record_id;
    std::vector<std::string> parents;
    HistoryActor actor;
    std::uint64_t timestamp_ms = 0;
    std::optional<Digest> content_hash;
    Digest metadata_hash{};
    // The parsed value as compact JSON text; kept, not interpreted here.
    std::string provenance;
    bool operator==(const HistoryVersion&) const = default;
};

inline constexpr std::size_t kMaxHistoryVersions = 12;
inline constexpr std::size_t kMaxHistoryHeads = 8;
inline constexpr std::size_t kMaxHistoryConflicts = 8;
inline constexpr std::size_t kMaxVersionParents = 8;

struct HistoryProjection {
    std::uint16_t schema_version = 1;
    std::string record_id;
    std::uint64_t total_versions = 0;
    bool versions_truncated = false;
    std::vector<std::string> heads;
    std::vector<HistoryVersion> versions;
    bool conflicts_truncated = false;
    std::vector<collab_types::FileConflictV1> conflicts;
    bool operator==(const HistoryProjection&) const = default;
};

// --- metadata ("user.vesk.metadata") ---

struct MetadataProjection {
    std::uint16_t schema_version = 1;
    std::string record_id;  // UUID text, not nil
    collab_types::FilePropertiesV1 properties;
    bool operator==(const MetadataProjection&) const = default;
};

// Grants whose status is "active".
std::size_t active_grant_count(const ShareProjection& share);
// Conflicts that are not resolved.
std::size_t open_conflict_count(const HistoryProjection& history);

// The rarely present fields of an entry, kept together out of line.
struct CollabFields {
    std::optional<ContentHash> content_hash;
    std::optional<RecordId> record_id;
    std::optional<AvailabilityProjection> availability;
    std::optional<ShareProjection> share;
    std::optional<HistoryProjection> history;
    std::optional<MetadataProjection> metadata;

    bool empty() const {
        return !content_hash && !record_id && !availability && !share && !history && !metadata;
    }
    bool operator==(const CollabFields&) const = default;
};

// One reader per field, given the item's path (raw bytes). Links are never
// followed: a link's own attributes are read.
std::optional<SyncState> read_sync_state(const std::string& path);
std::optional<ContentHash> read_content_hash(const std::string& path);
std::optional<RecordId> read_record_id(const std::string& path);
std::optional<AvailabilityProjection> read_availability(const std::string& path);
std::optional<ShareProjection> read_share(const std::string& path);
std::optional<HistoryProjection> read_history(const std::string& path);
std::optional<MetadataProjection> read_metadata(const std::string& path);

// The collaborative attributes an item carries, one bit each.
enum CollabAttribute : std::uint8_t {
    kSyncAttribute = 1 << 0,
    kContentHashAttribute = 1 << 1,
    kRecordIdAttribute = 1 << 2,
    kAvailabilityAttribute = 1 << 3,
    kShareAttribute = 1 << 4,
    kHistoryAttribute = 1 << 5,
    kMetadataAttribute = 1 << 6,
};
using CollabAttributes = std::uint8_t;

// The collaborative attributes among the item's attribute names, listed once;
// none when the names cannot be listed.
CollabAttributes list_collab_attributes(const std::string& path);

struct ItemCollab {
    SyncState sync_state = SyncState::Unknown;
    CollabFields fields;
};

// Reads the fields of `present` that belong to the item: sync state, content
// hash and metadata only for files (`is_dir` false).
ItemCollab read_listed_collab(const std::string& path, bool is_dir, CollabAttributes present);

// list_collab_attributes, then read_listed_collab: what a listing reads.
ItemCollab read_item_collab(const std::string& path, bool is_dir);

}  // namespace file_explorer::model
