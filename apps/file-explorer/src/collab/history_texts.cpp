/*
 * Turns a file's history projection into display texts. It maps a version's JSON provenance to a
 * catalog message id, writes key bytes as lower-case hex and reads them back, derives a hue from
 * the device text, and chooses the preview body of historical content. activity_card ties these
 * together: it finds one version of a matching record and fills in its label, author, device text,
 * hue and timestamp, so the same device text always gives the same hue.
 */
#include "collab/history_texts.h"

#include <nlohmann/json.hpp>

#include "i18n/i18n.h"
#include "fileops/text.h"

namespace file_explorer::collab {

namespace ct = collab_types;

namespace {

// Line feed, carriage return and tab are ordinary in text files; every other
// C0 control, DEL and the C1 controls are not text to show.
bool is_plain_text(std::string_view bytes) {
    // Scans byte by byte; bytes of multi-byte UTF-8 sequences are all 0x80 or above, so only the
    // C1 pair test below can reject them.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n' || c == '\r' || c == '\t') continue;
        if (c < 0x20 || c == 0x7F) return false;
        // U+0080 to U+009F are encoded as 0xC2 followed by 0x80–0x9F; a 0xC2 at the very end has
        // no next byte to test.
        if (c == 0xC2 && i + 1 < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

// Well-formed exactly when the lossy reading changes nothing.
bool is_utf8(std::string_view bytes) { return fileops::lossy_utf8(bytes) == bytes; }

}  // namespace

const char* version_label_id(std::string_view provenance) {
    // Parsed without exceptions: malformed text gives a discarded value, which is neither a string
    // nor an object and so falls through to the generic changed label, as does an unknown word.
    const auto value = nlohmann::json::parse(provenance, nullptr, false);
    if (value.is_string()) {
        const auto& word = value.get_ref<const std::string&>();
        if (word == "Create") return "files-history-action-created";
        if (word == "Edit") return "files-history-action-edited";
        if (word == "Rename") return "files-history-action-renamed";
        if (word == "Move") return "files-history-action-moved";
        if (word == "Delete") return "files-history-action-deleted";
        if (word == "ConflictResolution") return "files-history-action-conflict-resolved";
    }
    // A restore is an object keyed "Restore"; its payload is not read here.
    if (value.is_object() && value.contains("Restore")) return "files-history-action-restored";
    return "files-history-action-changed";
}

std::string key_hex(const model::PublicKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : key) {
        // High nibble first: byte 0xA7 becomes "a7".
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
    return out;
}

std::optional<model::PublicKey> key_from_hex(std::string_view text) {
    model::PublicKey key{};
    // Only exactly two digits per key byte are accepted; upper-case digits map to -1 and fail, so
    // only the form key_hex writes reads back.
    if (text.size() != key.size() * 2) return std::nullopt;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

std::string device_text(const model::PublicKey& key) { return key_hex(key).substr(0, 12); }

unsigned device_hue(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    // The remainder keeps the hue within 0 to 359 degrees.
    return static_cast<unsigned>(hash % 360);
}

HistoryPreview preview_version(
    const ct::Uuid& version, const std::optional<std::expected<std::string, ct::FileHistoryReadErrorV1>>& content) {
    HistoryPreview out{"File revision " + ct::format_uuid(version), {}};
    // The checks run in order: no reference, read error, empty bytes, showable text, anything
    // else. Well-formedness is tested before is_plain_text, so its 0xC2 test only sees lead bytes.
    if (!content) {
        out.body = "This version has no recorded content reference";
    } else if (!*content) {
        out.body = "Historical content unavailable: " + std::string(ct::error_name(content->error()));
    } else if ((*content)->empty()) {
        out.body = "Empty recorded content";
    } else if (is_utf8(**content) && is_plain_text(**content)) {
        out.body = **content;
    } else {
        out.body = "This historical media format has no read-only Files preview";
    }
    return out;
}

std::optional<ActivityCard> activity_card(const std::string& file_name, const model::HistoryProjection& history,
                                          const ct::Uuid& record, const ct::Uuid& version) {
    // A projection of another record gives no card, even when a version id matches.
    if (ct::parse_uuid(history.record_id) != record) return std::nullopt;
    for (const model::HistoryVersion& v : history.versions) {
        if (ct::parse_uuid(v.id) != version) continue;
        ActivityCard card;
        // An empty file name is shown as "File"; the first listed version with a matching id wins.
        card.label = i18n::tr(version_label_id(v.provenance)) + " · " + (file_name.empty() ? "File" : file_name);
        card.author = device_text(v.actor.person);
        card.device = device_text(v.actor.device);
        card.hue = device_hue(card.device);
        card.timestamp_ms = v.timestamp_ms;
        return card;
    }
    return std::nullopt;
}

}  // namespace file_explorer::collab
