// Attribute bytes to collaborative values, with the bound of each attribute.
// Pure functions of the bytes: the readers (collab_readers.cpp) do the I/O,
// and the fuzz target drives these directly.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "model/collab_fields.h"

namespace file_explorer::model {

// The longest value each attribute may hold; a longer value is absent.
inline constexpr std::size_t kSyncStateBound = 64;
inline constexpr std::size_t kContentHashBound = 32;
inline constexpr std::size_t kRecordIdBound = 16;
inline constexpr std::size_t kAvailabilityBound = 2048;
inline constexpr std::size_t kShareBound = 16384;
inline constexpr std::size_t kHistoryBound = 16384;
inline constexpr std::size_t kMetadataBound = 2048;

// Deepest nesting of objects and arrays a projection may use; records this
// deep are far beyond what the service writes, and the bound keeps copies
// and comparisons of the stored values shallow.
inline constexpr std::size_t kMaxProjectionDepth = 32;

// "local", "projected" or "downloading" after trimming white space; every
// other value, ill-formed UTF-8 or an oversized one is Unknown.
SyncState decode_sync_state(std::string_view bytes);
// Exactly 32 and 16 bytes.
std::optional<ContentHash> decode_content_hash(std::string_view bytes);
std::optional<RecordId> decode_record_id(std::string_view bytes);
// One strict JSON object within the bound that passes the validity rules.
std::optional<AvailabilityProjection> decode_availability(std::string_view bytes);
std::optional<ShareProjection> decode_share(std::string_view bytes);
std::optional<HistoryProjection> decode_history(std::string_view bytes);
std::optional<MetadataProjection> decode_metadata(std::string_view bytes);

// The availability record through the general document reader alone, which
// decode_availability leaves the unusual records to; both agree on every
// text.
std::optional<AvailabilityProjection> decode_availability_document(std::string_view bytes);

}  // namespace file_explorer::model
