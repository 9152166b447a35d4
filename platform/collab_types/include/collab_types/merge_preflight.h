// The workspace service's verdict on merging one version of an open conflict
// into the current one, published on the file as
// "user.vesk.merge-preflight." + the conflict UUID (lower-case hyphenated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collab_types/uuid.h"

namespace collab_types {

inline constexpr std::string_view kMergePreflightPrefix = "user.vesk.merge-preflight.";
inline constexpr std::size_t kMergePreflightBound = 4096;
inline constexpr std::size_t kMaxExplanationBytes = 512;
inline constexpr std::size_t kMaxDiffSummaryBytes = 1024;

struct MergePreflightProjectionV1 {
    std::uint16_t schema_version = 1;
    Uuid conflict_id{};
    bool safe = false;
    std::string explanation;
    std::string diff_summary;

    // For the conflict asked about: "conflict_id" is it and not nil,
    // "schema_version" is 1, "explanation" is 1 to 512 bytes and
    // "diff_summary" at most 1024 bytes, checked in that order.
    bool valid_for(const Uuid& requested) const;
    bool operator==(const MergePreflightProjectionV1&) const = default;
};

std::string merge_preflight_xattr_name(const Uuid& conflict);

// All five keys exactly once, no other, each of its type; none otherwise.
std::optional<MergePreflightProjectionV1> parse_merge_preflight(std::string_view text);
// Within the bound, parsed and valid for `requested`; none otherwise.
std::optional<MergePreflightProjectionV1> decode_merge_preflight(std::string_view bytes, const Uuid& requested);
std::string serialize(const MergePreflightProjectionV1&);

}  // namespace collab_types
