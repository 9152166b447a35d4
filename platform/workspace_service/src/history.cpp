/*
 * Answers writes to the history control and restore attributes by editing the item's raw attribute
 * map, which holds the published history JSON, the history pages, the review, each version's
 * content and the restore results. A control write either marks an open conflict resolved in the
 * published history or hands back the recorded content of the version to restore. A restore write
 * checks its intent against the published review, records a new version shaped like the newest
 * records, and stores the serialized result under the intent's name. New version ids come from the
 * SHA-256 of the request bytes, so replaying the same requests gives the same ids.
 */
#include "workspace_service/history.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "collab_types/history.h"
#include "workspace_service/storage.h"

namespace workspace_service {
namespace {

namespace ct = collab_types;
using nlohmann::json;

constexpr const char* kHistoryName = "user.vesk.history";

std::optional<std::string> version_content(const Item& item, const ct::Uuid& version) {
    // Content is keyed by the content prefix plus the formatted version id. When it is missing,
    // callers answer ENODATA.
    const auto it = item.raw.find(std::string(ct::kHistoryContentPrefix) + ct::format_uuid(version));
    if (it == item.raw.end()) return std::nullopt;
    return it->second;
}

// A version id made from what asked for it, so that a run is repeatable.
ct::Uuid derived_version(std::string_view seed) {
    const Digest d = sha256(seed);
    ct::Uuid out{};
    // Takes the first out.size() bytes of the digest.
    std::copy_n(d.begin(), out.size(), out.begin());
    // Sets the version nibble to 4 and the variant bits to binary 10, as in a random UUID.
    out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
    out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
    return out;
}

// A missing, unparsable or shapeless history answers ENOENT, the same as an unlisted conflict. A
// conflict whose id is absent or unparsable gets nullopt, so it never matches.
int resolve(Item& item, const ct::ResolveConflictV1& request, std::string_view wire, std::uint64_t now) {
    const auto published = item.raw.find(kHistoryName);
    if (published == item.raw.end()) return ENOENT;
    json history = json::parse(published->second, nullptr, false);
    if (!history.is_object() || !history.contains("conflicts") || !history["conflicts"].is_array()) return ENOENT;
    for (json& conflict : history["conflicts"]) {
        const auto id = conflict.contains("id") && conflict["id"].is_string()
                            ? ct::parse_uuid(conflict["id"].get<std::string>())
                            : std::nullopt;
        if (id != request.conflict_id) continue;
        // Any status other than "Open", a missing one included, counts as already resolved.
        if (conflict.value("status", "") != "Open") return EALREADY;
        // KeepBoth and Merge name a new version derived from the request bytes; any other strategy
        // records the requested version_id as the result.
        const bool new_version = request.strategy == ct::ResolutionStrategy::KeepBoth ||
                                 request.strategy == ct::ResolutionStrategy::Merge;
        conflict["status"] = "Resolved";
        conflict["resolution"] = {
            {"strategy", ct::strategy_name(request.strategy)},
            {"result", ct::format_uuid(new_version ? derived_version(wire) : request.version_id)},
            {"actor", {{"person", std::vector<int>(32, 0)}, {"device", std::vector<int>(32, 0)}}},
            {"timestamp_ms", now}};
        // The edit is written back into the published attribute itself, so the next read sees it.
        published->second = history.dump();
        return 0;
    }
    return ENOENT;
}

HistoryAnswer control(Item& item, std::string_view value, std::uint64_t now) {
    const auto request = ct::parse_history_control(value);
    // Both a parse failure and any schema version other than 1 answer EINVAL.
    if (!request || request->schema_version != 1) return {EINVAL, std::nullopt};
    if (const auto* r = std::get_if<ct::ResolveConflictV1>(&request->operation)) return {resolve(item, *r, value, now), std::nullopt};
    // A restore through the control attribute only returns the stored content. It records no new
    // version and leaves the history untouched.
    auto content = version_content(item, std::get<ct::RestoreVersionV1>(request->operation).version_id);
    if (!content) return {ENODATA, std::nullopt};
    return {0, std::move(content)};
}

// The digest becomes a JSON array of its byte values, the shape the records' content_hash uses.
json hash_array(std::string_view content) {
    const Digest d = sha256(content);
    return json(std::vector<int>(d.begin(), d.end()));
}

// A restore makes a new version holding the restored content: it becomes
// the only head of the published history, the newest entry of page 0 and
// the frontier of the review, so the timeline shows it and a later restore
// checks against it. The new records copy the shape of the newest ones.
void record_restored_version(Item& item, const ct::FileRestoreReceiptV1& receipt, const std::string& content) {
    const std::string id = ct::format_uuid(receipt.new_version);
    // The new version follows the current heads; its provenance names the
    // version whose content came back.
    json parents = json::array();
    const json provenance = {{"Restore", {{"version_id", ct::format_uuid(receipt.restored_version)}}}};
    const auto published = item.raw.find(kHistoryName);
    // With no history or no versions, the history is left as it is and parents stays empty. The
    // content and the review frontier are still recorded below.
    if (published != item.raw.end()) {
        json history = json::parse(published->second, nullptr, false);
        if (history.is_object() && history.contains("versions") && history["versions"].is_array() &&
            !history["versions"].empty()) {
            // The newest version is copied so that every field not overwritten keeps its shape.
            json version = history["versions"].back();
            version["id"] = id;
            // The current heads are read before they are replaced, so the new version follows
            // them.
            parents = history.value("heads", json::array());
            version["parents"] = parents;
            version["timestamp_ms"] = receipt.timestamp_ms;
            version["content_hash"] = hash_array(content);
            version["provenance"] = provenance;
            history["versions"].push_back(version);
            history["heads"] = json::array({id});
            // The count is bumped only when it is present as an unsigned number.
            if (history.contains("total_versions") && history["total_versions"].is_number_unsigned())
                history["total_versions"] = history["total_versions"].get<std::uint64_t>() + 1;
            published->second = history.dump();
        }
    }
    const auto page = item.raw.find(std::string(ct::kHistoryPagePrefix) + "0");
    if (page != item.raw.end()) {
        json read = json::parse(page->second, nullptr, false);
        // Page 0 lists the newest entry first, so the copy goes at the front. A page already
        // holding kMaxHistoryPageEntries entries is left alone, so it never grows past that bound.
        if (read.is_object() && read.contains("entries") && read["entries"].is_array() && !read["entries"].empty() &&
            read["entries"].size() < ct::kMaxHistoryPageEntries) {
            json entry = read["entries"].front();
            entry["version_id"] = id;
            entry["parents"] = parents;
            entry["timestamp_ms"] = receipt.timestamp_ms;
            entry["content_hash"] = hash_array(content);
            entry["provenance"] = provenance;
            read["entries"].insert(read["entries"].begin(), entry);
            page->second = read.dump();
        }
    }
    // Stored under the new id, so a later restore of this version finds its bytes.
    item.raw[std::string(ct::kHistoryContentPrefix) + id] = content;
    const auto review = item.raw.find(std::string(ct::kHistoryReviewAttribute));
    if (review == item.raw.end()) return;
    json checked = json::parse(review->second, nullptr, false);
    if (!checked.is_object() || !checked.contains("review") || !checked["review"].is_object()) return;
    // Replacing the frontier makes an intent that still carries the old review answer EBUSY.
    checked["review"]["frontier"] = json::array({id});
    review->second = checked.dump();
}

HistoryAnswer restore(Item& item, std::string_view value, std::uint64_t now) {
    const auto intent = ct::parse_restore_intent(value);
    if (!intent || !intent->valid()) return {EINVAL, std::nullopt};
    const std::string result_name = std::string(ct::kHistoryResultPrefix) + ct::format_uuid(intent->intent_id);
    // A result already published under this intent's id makes a repeated intent answer EALREADY
    // instead of applying again.
    if (item.raw.contains(result_name)) return {EALREADY, std::nullopt};
    const auto review = item.raw.find(std::string(ct::kHistoryReviewAttribute));
    const auto published = review == item.raw.end() ? std::nullopt : ct::parse_history_review(review->second);
    const auto* current = published ? std::get_if<ct::FileRestoreReviewV1>(&*published) : nullptr;
    // EBUSY also covers a missing review, one that does not parse, and one that is not a file
    // restore review.
    if (!current || *current != intent->review) return {EBUSY, std::nullopt};
    const auto* op = std::get_if<ct::restore_op::Restore>(&intent->operation);
    // When the operation is not a Restore, this InvalidRequest outcome is what gets published, and
    // the write itself answers 0 with no content.
    ct::CheckedHistoryResponseV1 response{1, ct::outcome::InvalidRequest{}};
    std::optional<std::string> content = op ? version_content(item, op->version_id) : std::nullopt;
    // Answered before anything is written, so no result is published and the same intent can be
    // sent again.
    if (op && !content) return {ENODATA, std::nullopt};
    if (op) {
        const ct::FileRestoreReceiptV1 receipt{intent->intent_id, intent->review.record_id, op->version_id,
                                               derived_version(value), now};
        response.outcome = ct::outcome::Applied{receipt};
        record_restored_version(item, receipt, *content);
    }
    // Published on success and on InvalidRequest alike, so a later write with the same intent
    // answers EALREADY.
    item.raw[result_name] = ct::serialize(response);
    return {0, std::move(content)};
}

}  // namespace

bool is_history_write(std::string_view name) { return name == kHistoryControlName || name == kHistoryRestoreName; }

// Any name other than the control attribute is handled as a restore, so callers check
// is_history_write first.
HistoryAnswer answer_history(Item& item, std::string_view name, std::string_view value, std::uint64_t now_ms) {
    if (name == kHistoryControlName) return control(item, value, now_ms);
    return restore(item, value, now_ms);
}

}  // namespace workspace_service
