// A version conflict of one collaborative record, as the workspace service
// publishes it inside the history projection.
//
// Invariants (`validate`):
// - `id` and `record_id` are not the nil UUID;
// - `versions` holds 2 to kMaxConflictVersions references, each naming
//   `record_id`, with version ids that are not nil and pairwise distinct;
// - `status` is Resolved exactly when `resolution` is present;
// - a resolution's `result` is not the nil UUID.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "collab_types/uuid.h"

namespace collab_types {

using PublicKey = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kMaxConflictVersions = 8;

// One side of a conflict: a version of a record.
struct VersionRefV1 {
    Uuid record_id{};
    Uuid version_id{};
    bool operator==(const VersionRefV1&) const = default;
};

enum class ConflictStatus : std::uint8_t { Open, Resolved };

enum class ResolutionStrategy : std::uint8_t { KeepCurrent, UseOther, KeepBoth, Merge };

// Who resolved: the person's root key and the key of the device used.
struct ConflictActorV1 {
    PublicKey person{};
    PublicKey device{};
    bool operator==(const ConflictActorV1&) const = default;
};

struct ConflictResolutionV1 {
    ResolutionStrategy strategy = ResolutionStrategy::KeepCurrent;
    Uuid result{};  // the version the resolution produced
    ConflictActorV1 actor;
    std::uint64_t timestamp_ms = 0;
    bool operator==(const ConflictResolutionV1&) const = default;
};

struct FileConflictV1 {
    Uuid id{};
    Uuid record_id{};
    std::vector<VersionRefV1> versions;
    ConflictStatus status = ConflictStatus::Open;
    std::optional<ConflictResolutionV1> resolution;

    // The invariants above; the error names the first one broken.
    std::expected<void, std::string> validate() const;
    bool operator==(const FileConflictV1&) const = default;
};

}  // namespace collab_types
