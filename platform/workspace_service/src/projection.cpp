/*
 * Shapes an item's state for outside readers. It builds the availability JSON and the one-word
 * sync state, and it cuts transfer error text to a bound. The bound is measured in bytes of the
 * JSON-escaped form, not raw bytes, so a stored error always fits when availability_json writes it
 * out.
 */
#include "workspace_service/projection.h"

#include <nlohmann/json.hpp>

namespace workspace_service {
namespace {

using nlohmann::json;

// Length of a UTF-8 sequence from its lead byte; 0xE2, for example, gives 3. Continuation bytes
// and invalid leads count as one byte.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Bytes the character starting with `lead` takes inside a JSON string.
std::size_t encoded_length(unsigned char lead, std::size_t raw) {
    switch (lead) {
    case '"': case '\\': case '\b': case '\f': case '\n': case '\r': case '\t': return 2;
    default: break;
    }
    if (lead < 0x20) return 6;
    // A broken sequence is written as U+FFFD, three bytes.
    return lead >= 0x80 && raw == 1 ? 3 : raw;
}

// Partial carries how many bytes are local, and NotResident carries only its state. Resident
// reports the size, except that a folder reports 0.
json residency_json(const Item& item, const ItemFacts& facts) {
    switch (item.residency) {
    case Residency::NotResident: return {{"state", "not_resident"}};
    case Residency::Partial: return {{"state", "partial"}, {"resident_bytes", item.resident_bytes}};
    case Residency::Resident: break;
    }
    return {{"state", "resident"}, {"bytes", facts.folder ? 0 : facts.size}};
}

// Every key is always present, null or false when there is no progress or error, so readers see
// one fixed shape.
json transfer_json(const Item& item) {
    json t{{"phase", std::string(phase_word(item.phase))}, {"progress", nullptr}, {"last_error", nullptr},
           {"last_error_at_ms", nullptr}, {"error_truncated", false}};
    if (item.progress) {
        t["progress"] = {{"completed_bytes", item.progress->completed}, {"total_bytes", nullptr}};
        if (item.progress->total) t["progress"]["total_bytes"] = *item.progress->total;
    }
    if (item.error) {
        t["last_error"] = item.error->text;
        t["last_error_at_ms"] = item.error->at_ms;
        t["error_truncated"] = item.error->truncated;
    }
    return t;
}

json replicas_json(const std::optional<Replicas>& r) {
    if (!r) return {{"state", "unknown"}};
    return {{"state", "known"}, {"reachable", r->reachable}, {"durable", r->durable}};
}

}  // namespace

// Only the metadata time is known here; the local and replica observation times are always null.
// dump(-1) writes compact JSON, and the replace handler writes U+FFFD for invalid UTF-8 instead of
// throwing, which matches how encoded_length counts broken bytes.
std::string availability_json(const Item& item, const ItemFacts& facts) {
    json j{{"schema_version", 1},
           {"record_id", facts.record_id},
           {"current_version", item.current_version ? json(*item.current_version) : json(nullptr)},
           {"residency", residency_json(item, facts)},
           {"transfer", transfer_json(item)},
           {"policy", std::string(policy_word(facts.policy))},
           {"policy_inherited", facts.inherited},
           {"replicas", replicas_json(facts.replicas)},
           {"freshness",
            {{"metadata_observed_at_ms", item.changed_at_ms},
             {"local_verified_at_ms", nullptr},
             {"replicas_observed_at_ms", nullptr}}}};
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A fetch in progress reads as "downloading" whatever the residency. Otherwise only Resident is
// "local", and NotResident or Partial is "projected".
std::string_view sync_word(const Item& item) {
    if (item.work == Work::Fetch) return "downloading";
    return item.residency == Residency::Resident ? "local" : "projected";
}

// Walks whole characters and adds each one's escaped size, stopping before the first character
// that would pass kLastErrorBound, so a multi-byte sequence is never split. For example, "a\nb"
// costs 1 + 2 + 1 = 4 bytes. The flag marks that text was cut off.
TransferError make_error(std::string_view text, std::uint64_t at_ms) {
    std::size_t used = 0, cut = 0;
    while (cut < text.size()) {
        const auto lead = static_cast<unsigned char>(text[cut]);
        const std::size_t raw = std::min(utf8_length(lead), text.size() - cut);
        const std::size_t enc = encoded_length(lead, raw);
        if (used + enc > kLastErrorBound) break;
        used += enc;
        cut += raw;
    }
    return TransferError{std::string(text.substr(0, cut)), at_ms, cut < text.size()};
}

}  // namespace workspace_service
