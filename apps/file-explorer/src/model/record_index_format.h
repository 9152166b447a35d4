// The record index a workspace service writes onto a workspace root:
// a version 1 projection, or a version 2 or 3 manifest with pages. Pure
// functions of the attribute bytes; the scan (record_index.h) does the reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/collab_fields.h"

namespace file_explorer::model {

inline constexpr std::string_view kRecordIndexV1 = "user.vesk.record-index";
inline constexpr std::string_view kRecordIndexV2 = "user.vesk.record-index.v2";
inline constexpr std::string_view kRecordIndexV3 = "user.vesk.record-index.v3";

inline constexpr std::size_t kProjectionBound = 61440;
inline constexpr std::size_t kManifestBound = 49152;
inline constexpr std::size_t kPageBound = 49152;
inline constexpr std::size_t kProjectionRecords = 256;
inline constexpr std::uint64_t kPageEntries = 32;

// One record as written: the path is relative to the root, with a leading
// "/", and not yet checked.
struct IndexRecord {
    RecordId id{};
    std::string path;
    bool is_dir = false;
    bool operator==(const IndexRecord&) const = default;
};

struct ProjectionV1 {
    bool truncated = false;
    std::vector<IndexRecord> records;
};

struct ManifestV2 {
    std::string revision;
    std::uint64_t records = 0;
    std::uint64_t page_entries = 0;
};

struct PageV2 {
    std::string revision;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> next_offset;
    std::vector<IndexRecord> records;
};

struct ManifestV3 {
    std::string revision;
    RecordId initial_cursor{};
    std::uint64_t page_entries = 0;
};

struct PageV3 {
    std::string revision;
    std::optional<RecordId> next_cursor;
    std::vector<IndexRecord> records;
};

// Each: one strict JSON object (no duplicate key, only unsigned integers,
// no unknown or missing key) within its bound, of the right schema version,
// whose records have UUID ids and strictly rising ids. A projection also
// needs every path valid and at most 256 records; a manifest needs a
// revision of 64 hexadecimal digits and 32 page entries; a page at most 32
// records (its paths are checked one by one when resolved).
std::optional<ProjectionV1> parse_projection_v1(std::string_view bytes);
std::optional<ManifestV2> parse_manifest_v2(std::string_view bytes);
std::optional<PageV2> parse_page_v2(std::string_view bytes);
std::optional<ManifestV3> parse_manifest_v3(std::string_view bytes);
std::optional<PageV3> parse_page_v3(std::string_view bytes);

// A "/" followed by one or more normal components: no empty, ".", ".."
// component and no NUL byte.
bool valid_record_path(std::string_view path);

// The page attributes: "….v2.<revision>.<offset>" and "….v3.<revision>.<cursor>".
std::string page_v2_name(std::string_view revision, std::uint64_t offset);
std::string page_v3_name(std::string_view revision, const RecordId& cursor);

// Record ids compare as 128-bit numbers, which is their byte order.
inline bool id_less(const RecordId& a, const RecordId& b) { return a < b; }

}  // namespace file_explorer::model
