#include <sys/types.h>
#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <type_traits>
#include <string_view>
#include <vector>

#include "model/collab_decode.h"
#include "model/collab_fields.h"

// Attribute values are read into one buffer per thread sized for the
// largest bound, never into one sized by a probe of the value: the service
// may replace a value between a probe and the read, and a hostile value may
// be large. A read asks for at most bound + 1 bytes, so a longer value fails
// with ERANGE or comes back too long, and is absent either way.

namespace file_explorer::model {
namespace {

constexpr std::size_t kLargestBound = kShareBound > kHistoryBound ? kShareBound : kHistoryBound;
static_assert(kAvailabilityBound <= kLargestBound && kMetadataBound <= kLargestBound);

// Most items carry a handful of names; the kernel's limit for a whole
// list is 64 KiB.
constexpr std::size_t kShortNameList = 4096;
constexpr std::size_t kLongestNameList = 65536;

struct Attribute {
    const char* name;
    CollabAttribute bit;
};

constexpr Attribute kAttributes[] = {
    {"user.vesk.sync", kSyncAttribute},
    {"user.vesk.content-hash", kContentHashAttribute},
    {"user.vesk.record-id", kRecordIdAttribute},
    {"user.vesk.availability", kAvailabilityAttribute},
    {"user.vesk.share", kShareAttribute},
    {"user.vesk.history", kHistoryAttribute},
    {"user.vesk.metadata", kMetadataAttribute},
};

const char* name_of(CollabAttribute bit) {
    for (const Attribute& a : kAttributes)
        if (a.bit == bit) return a.name;
    return "";
}

// The value, valid until the next read on this thread; none when it is
// missing, unreadable or longer than `bound`.
std::optional<std::string_view> read_bounded(const std::string& path, CollabAttribute attribute, std::size_t bound) {
    thread_local std::array<char, kLargestBound + 1> buffer;
    std::span<char> window(buffer.data(), bound + 1);
    ssize_t n = ::lgetxattr(path.c_str(), name_of(attribute), window.data(), window.size());
    if (n < 0 || static_cast<std::size_t>(n) > bound) return std::nullopt;
    return std::string_view(window.data(), static_cast<std::size_t>(n));
}

template <class Decode>
auto read_decoded(const std::string& path, CollabAttribute attribute, std::size_t bound, Decode decode)
    -> std::optional<std::remove_cvref_t<decltype(*decode(std::string_view{}))>> {
    auto bytes = read_bounded(path, attribute, bound);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
}

std::optional<SyncState> read_sync_bytes(const std::string& path) {
    auto bytes = read_bounded(path, kSyncAttribute, kSyncStateBound);
    if (!bytes) return std::nullopt;
    return decode_sync_state(*bytes);
}

CollabAttributes attributes_in(std::string_view names) {
    CollabAttributes present = 0;
    while (!names.empty()) {
        std::size_t end = names.find('\0');
        std::string_view name = names.substr(0, end);
        for (const Attribute& a : kAttributes)
            if (name == a.name) present |= a.bit;
        if (end == std::string_view::npos) break;
        names.remove_prefix(end + 1);
    }
    return present;
}

}  // namespace

std::optional<SyncState> read_sync_state(const std::string& path) { return read_sync_bytes(path); }

std::optional<ContentHash> read_content_hash(const std::string& path) {
    return read_decoded(path, kContentHashAttribute, kContentHashBound, decode_content_hash);
}
std::optional<RecordId> read_record_id(const std::string& path) {
    return read_decoded(path, kRecordIdAttribute, kRecordIdBound, decode_record_id);
}
std::optional<AvailabilityProjection> read_availability(const std::string& path) {
    return read_decoded(path, kAvailabilityAttribute, kAvailabilityBound, decode_availability);
}
std::optional<ShareProjection> read_share(const std::string& path) {
    return read_decoded(path, kShareAttribute, kShareBound, decode_share);
}
std::optional<HistoryProjection> read_history(const std::string& path) {
    return read_decoded(path, kHistoryAttribute, kHistoryBound, decode_history);
}
std::optional<MetadataProjection> read_metadata(const std::string& path) {
    return read_decoded(path, kMetadataAttribute, kMetadataBound, decode_metadata);
}

CollabAttributes list_collab_attributes(const std::string& path) {
    std::array<char, kShortNameList> short_list;
    ssize_t n = ::llistxattr(path.c_str(), short_list.data(), short_list.size());
    if (n >= 0) return attributes_in({short_list.data(), static_cast<std::size_t>(n)});
    if (errno != ERANGE) return 0;
    std::vector<char> long_list(kLongestNameList);
    n = ::llistxattr(path.c_str(), long_list.data(), long_list.size());
    if (n < 0) return 0;
    return attributes_in({long_list.data(), static_cast<std::size_t>(n)});
}

ItemCollab read_listed_collab(const std::string& path, bool is_dir, CollabAttributes present) {
    ItemCollab item;
    CollabFields& f = item.fields;
    auto has = [present](CollabAttribute a) { return (present & a) != 0; };
    if (!is_dir) {
        if (has(kSyncAttribute)) item.sync_state = read_sync_bytes(path).value_or(SyncState::Unknown);
        if (has(kContentHashAttribute)) f.content_hash = read_content_hash(path);
        if (has(kMetadataAttribute)) f.metadata = read_metadata(path);
    }
    if (has(kRecordIdAttribute)) f.record_id = read_record_id(path);
    if (has(kAvailabilityAttribute)) f.availability = read_availability(path);
    if (has(kShareAttribute)) f.share = read_share(path);
    if (has(kHistoryAttribute)) f.history = read_history(path);
    return item;
}

ItemCollab read_item_collab(const std::string& path, bool is_dir) {
    return read_listed_collab(path, is_dir, list_collab_attributes(path));
}

}  // namespace file_explorer::model
