// The texts the history surfaces derive from a file's history projection:
// version labels, the device text and its accent hue, the preview of
// historical content and the activity card of one version.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "collab_types/history.h"
#include "model/collab_fields.h"

namespace file_explorer::collab {

// The catalog message naming how a version came about, from its provenance
// (compact JSON text).
const char* version_label_id(std::string_view provenance);

// The first 6 bytes of a device or person key as 12 lower-case hex digits.
std::string device_text(const model::PublicKey& key);
// All 32 bytes as 64 lower-case hex digits, and back.
std::string key_hex(const model::PublicKey& key);
std::optional<model::PublicKey> key_from_hex(std::string_view text);
// 64-bit FNV-1a of the device text, modulo 360: its accent hue in degrees.
unsigned device_hue(std::string_view device_text);

struct HistoryPreview {
    std::string title;
    std::string body;
    bool operator==(const HistoryPreview&) const = default;
};

// The preview of a version: `content` is none when the version records no
// content, else the bytes read or the read error.
HistoryPreview preview_version(
    const collab_types::Uuid& version,
    const std::optional<std::expected<std::string, collab_types::FileHistoryReadErrorV1>>& content);

struct ActivityCard {
    std::string label;   // version label · file name
    std::string author;  // until names come from the identity directory: the person's key text
    std::string device;
    unsigned hue = 0;
    std::uint64_t timestamp_ms = 0;
    bool operator==(const ActivityCard&) const = default;
};

// The card of `version` among `entry`'s listed versions, when the entry's
// history is of `record`.
std::optional<ActivityCard> activity_card(const std::string& file_name, const model::HistoryProjection& history,
                                          const collab_types::Uuid& record, const collab_types::Uuid& version);

}  // namespace file_explorer::collab
