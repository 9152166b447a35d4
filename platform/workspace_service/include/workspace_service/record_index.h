// The index mode of the stand-in: what the workspace service writes onto a
// workspace root so that the file manager can find collaborative files.
//
//   vesk-workspace-service index ROOT --format v1|v2|v3 [--synthetic N]
//
// Every item below ROOT (links not followed) gets a record id
// ("user.vesk.record-id", 16 raw bytes) unless it has one; a name that is
// not UTF-8 cannot be written into the index and is left out. `--synthetic N`
// adds N records under "/synthetic/" that name no item, for indexes larger
// than a test folder should hold. The records, ordered by id, are written
// as a new revision: pages first, then the manifest, then the pages of
// other revisions and the other formats' attributes are removed, so a
// reader never finds a manifest naming pages that are not there yet.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace workspace_service {

enum class IndexFormat { V1, V2, V3 };

struct IndexOptions {
    std::string root;
    IndexFormat format = IndexFormat::V3;
    std::uint64_t synthetic = 0;
};

struct IndexSummary {
    std::uint64_t records = 0;
    std::uint64_t pages = 0;     // 1 for version 1
    std::string revision;        // empty for version 1
    std::uint64_t removed = 0;   // attributes of earlier revisions
};

inline constexpr const char* kIndexUsage =
    "usage: vesk-workspace-service index ROOT --format v1|v2|v3 [--synthetic N]";

std::expected<IndexOptions, std::string> parse_index_options(std::span<const char* const> args);

// A failed write names the attribute; a value the file system refuses for
// its size says to use tmpfs or XFS.
std::expected<IndexSummary, std::string> write_record_index(const IndexOptions& options);

}  // namespace workspace_service
