// Media properties of a file's content, as the workspace service publishes
// them inside the metadata projection.
//
// Invariants (`validate`):
// - `schema_version` is 1;
// - `image_width` and `image_height` are both present or both absent, and
//   neither is 0;
// - `page_count`, when present, is not 0;
// - `codec` and `container`, when present, are 1 to kMaxPropertyTextBytes
//   bytes without control characters (they are shown on one line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace collab_types {

inline constexpr std::size_t kMaxPropertyTextBytes = 64;

struct FilePropertiesV1 {
    std::uint16_t schema_version = 1;
    std::optional<std::uint32_t> image_width;
    std::optional<std::uint32_t> image_height;
    std::optional<std::uint64_t> duration_ms;
    std::optional<std::uint32_t> page_count;
    std::optional<std::string> codec;
    std::optional<std::string> container;

    // The invariants above; the error names the first one broken.
    std::expected<void, std::string> validate() const;
    bool operator==(const FilePropertiesV1&) const = default;
};

}  // namespace collab_types
