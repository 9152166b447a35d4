// Record index values for tests and benchmarks: records, projections,
// manifests and pages as a workspace service writes them, written into a
// table of attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "collab_types/uuid.h"
#include "model/attribute_source.h"
#include "model/record_index_format.h"

namespace record_index_samples {

using file_explorer::model::RecordId;

// A UUID whose last eight bytes are `n`, big-endian, so ids rise with n.
inline RecordId id(std::uint64_t n) {
    // Byte 0 is fixed at 0x10 and bytes 1 to 7 stay zero, so only n varies. The loop writes n from
    // byte 15 backward: id(1) ends in 01 and id(256) ends in 01 00.
    RecordId out{};
    out[0] = 0x10;
    for (int i = 0; i < 8; ++i) out[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    return out;
}
// The text form that payloads carry in record_id and in cursors, so it is what the parsers see and
// compare.
inline std::string text(std::uint64_t n) { return collab_types::format_uuid(id(n)); }

inline nlohmann::json record(std::uint64_t n, std::string path, bool is_dir = false) {
    return {{"record_id", text(n)}, {"path", std::move(path)}, {"is_dir", is_dir}};
}
// Yields ids first to first+count-1 in rising order with paths "/item-n", all files, so they pass
// the ordering checks. A count of 0 gives an empty array.
inline nlohmann::json records(std::uint64_t first, std::uint64_t count) {
    nlohmann::json list = nlohmann::json::array();
    for (std::uint64_t n = first; n < first + count; ++n) list.push_back(record(n, "/item-" + std::to_string(n)));
    return list;
}

// Sixty-four copies of one character. Digits and 'a' to 'f' give a revision the manifest check
// accepts; the tests refuse 63 characters and 'g'.
inline std::string revision(char digit) { return std::string(64, digit); }

inline nlohmann::json projection_v1(nlohmann::json list, bool truncated = false) {
    return {{"schema_version", 1}, {"truncated", truncated}, {"records", std::move(list)}};
}
inline nlohmann::json manifest_v2(const std::string& rev, std::uint64_t total) {
    // page_entries stays at 32, the page size write_v2 uses; a manifest claiming 64 is refused.
    return {{"schema_version", 2}, {"revision", rev}, {"records", total}, {"page_entries", 32}};
}
inline nlohmann::json page_v2(const std::string& rev, std::uint64_t offset, std::optional<std::uint64_t> next,
                              nlohmann::json list) {
    nlohmann::json p = {{"schema_version", 2}, {"revision", rev}, {"offset", offset}};
    // The last page has no next offset. It is written as JSON null rather than leaving the key
    // out.
    p["next_offset"] = next ? nlohmann::json(*next) : nlohmann::json(nullptr);
    p["records"] = std::move(list);
    return p;
}
inline nlohmann::json manifest_v3(const std::string& rev, std::uint64_t initial) {
    // initial_cursor is the id text of the first record, which is also the id write_v3 stores the
    // first page under.
    return {{"schema_version", 3}, {"revision", rev}, {"initial_cursor", text(initial)}, {"page_entries", 32}};
}
inline nlohmann::json page_v3(const std::string& rev, std::optional<std::uint64_t> next, nlohmann::json list) {
    nlohmann::json p = {{"schema_version", 3}, {"revision", rev}};
    p["next_cursor"] = next ? nlohmann::json(text(*next)) : nlohmann::json(nullptr);
    p["records"] = std::move(list);
    return p;
}

// A version 3 index of `count` records on `root`: pages of 32, each found
// at the cursor of its first record.
inline void write_v3(file_explorer::model::TableAttributeSource& source, const std::string& root,
                     const std::string& rev, std::uint64_t first, std::uint64_t count) {
    using namespace file_explorer::model;
    // The manifest gets `first`, so its cursor names the page that the loop stores under
    // id(first).
    source.set(root, kRecordIndexV3, manifest_v3(rev, first).dump());
    for (std::uint64_t at = first; at < first + count; at += 32) {
        // The last page may be short. For first 1 and count 80, pages start at 1, 33 and 65 and
        // hold 32, 32 and 16 records.
        const std::uint64_t n = std::min<std::uint64_t>(32, first + count - at);
        const std::optional<std::uint64_t> next =
            at + n < first + count ? std::optional<std::uint64_t>(at + n) : std::nullopt;
        source.set(root, page_v3_name(rev, id(at)), page_v3(rev, next, records(at, n)).dump());
    }
}

// A version 2 index of `count` records on `root`.
inline void write_v2(file_explorer::model::TableAttributeSource& source, const std::string& root,
                     const std::string& rev, std::uint64_t first, std::uint64_t count) {
    using namespace file_explorer::model;
    // Unlike version 3, the manifest holds the record total rather than a cursor.
    source.set(root, kRecordIndexV2, manifest_v2(rev, count).dump());
    // Offsets count positions from 0 while ids start at `first`. With first 1, the page at offset
    // 32 holds ids 33 to 64.
    for (std::uint64_t offset = 0; offset < count; offset += 32) {
        const std::uint64_t n = std::min<std::uint64_t>(32, count - offset);
        const std::optional<std::uint64_t> next =
            offset + n < count ? std::optional<std::uint64_t>(offset + n) : std::nullopt;
        source.set(root, page_v2_name(rev, offset), page_v2(rev, offset, next, records(first + offset, n)).dump());
    }
}

}  // namespace record_index_samples
