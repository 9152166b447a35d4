/*
 * Reads and writes the history records as JSON text. Each parse_* call runs parse_strict_json with
 * a nesting limit of kMaxHistoryRecordDepth, then an overloaded decode that reads members through
 * Fields and refuses unknown keys with closed(). A tagged variant is decoded by looking up its tag
 * in a name table, building the alternative at that index and reading only that alternative's
 * members. The serializers take their names from the same tables, indexed by variant index or enum
 * value, so each table must follow its type's declaration order.
 */
#include "collab_types/history.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "collab_types/json_form.h"

namespace collab_types {
namespace {

using Ordered = nlohmann::ordered_json;

// Position i names variant alternative i, and outcome_name, variant_at and encode_outcome all
// index by it; the static_assert below checks only the count, not the order.
constexpr std::string_view kOutcomeNames[] = {
    "applied",     "unchanged", "recovery_pending", "review_required",   "not_visible",
    "read_only",   "pending_writes", "unsupported_owner", "unavailable", "invalid_request",
};
static_assert(std::size(kOutcomeNames) == std::variant_size_v<CheckedHistoryOutcomeV1>);

// strategy_name casts the enum to an index and strategy_from casts the found index back to the
// enum, so this order must match ResolutionStrategy's.
constexpr std::string_view kStrategyNames[] = {"KeepCurrent", "UseOther", "KeepBoth", "Merge"};
// Index i names alternative i of RestoreOperationV1; the decoder's switch and the intent
// serializer both rely on it.
constexpr std::string_view kRestoreOpNames[] = {"restore", "undo", "redo"};
// Index 0 is ResolveConflictV1 and 1 is RestoreVersionV1; "restore" here and in kRestoreOpNames
// belong to different records.
constexpr std::string_view kControlOpNames[] = {"resolve_conflict", "restore"};

// Writes compact text (indent -1) and keeps non-ASCII as UTF-8; with the replace handler,
// ill-formed UTF-8 in a string becomes U+FFFD instead of throwing.
std::string dump(const Ordered& value) { return value.dump(-1, ' ', false, Ordered::error_handler_t::replace); }

// A key becomes a JSON array of its 32 byte values, the form decode reads back into a PublicKey.
Ordered key_array(const PublicKey& key) { return Ordered(std::vector<std::uint8_t>(key.begin(), key.end())); }

// Each id is written as lower-case hyphenated text, in the given order; an empty list gives [].
Ordered uuid_array(const std::vector<Uuid>& ids) {
    Ordered out = Ordered::array();
    for (const Uuid& id : ids) out.push_back(format_uuid(id));
    return out;
}

// A linear search where the first equal entry wins; the match is exact, so case matters.
template <std::size_t N>
std::optional<std::size_t> index_of(std::string_view name, const std::string_view (&names)[N]) {
    auto it = std::find(std::begin(names), std::end(names), name);
    if (it == std::end(names)) return std::nullopt;
    return static_cast<std::size_t>(it - std::begin(names));
}

// The tag of an internally tagged object, or none.
template <std::size_t N>
std::optional<std::size_t> tag_of(const Json& value, std::string_view key, const std::string_view (&names)[N]) {
    if (!value.is_object()) return std::nullopt;
    auto it = value.find(key);
    // A missing tag, a tag that is not a string, or a name absent from the table all give none,
    // e.g. {"outcome":5} or {"outcome":"Applied"}.
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return index_of(it->get_ref<const Json::string_t&>(), names);
}

// Fields of a tagged object: the tag is one of its keys.
Fields tagged_fields(const Json& value, std::string_view tag) {
    // Reading the tag marks it as a named key, so closed() later does not count it as unknown;
    // tag_of has already checked its value.
    std::string ignored;
    Fields fields(value);
    fields.required(tag, ignored);
    return fields;
}

// A parsed document, read by `decode` into T.
template <class T>
std::optional<T> parse_as(std::string_view text) {
    // The depth limit covers the arbitrary provenance value as well; any parse or decode failure
    // gives none, and a partly filled T is discarded.
    auto doc = parse_strict_json(text, kMaxHistoryRecordDepth);
    if (!doc) return std::nullopt;
    T out{};
    if (!decode(*doc, out)) return std::nullopt;
    return out;
}

// Builds the default alternative at `index` by recursing over I; an index past the end falls
// through to the last alternative, and tag_of only yields indices below the name-table size.
template <class Variant, std::size_t I = 0>
Variant variant_at(std::size_t index) {
    if constexpr (I + 1 < std::variant_size_v<Variant>) {
        if (index != I) return variant_at<Variant, I + 1>(index);
    }
    return Variant(std::in_place_index<I>);
}

}  // namespace

// --- decoders (found by the templates of strict_json.h) ---

bool decode(const Json& value, HistoryEntryActorV1& out) {
    return Fields(value).required("person", out.person).required("device", out.device).closed();
}

bool decode(const Json& value, FileHistoryEntryV1& out) {
    // content_hash may be missing or null for none; provenance must be present but may hold any
    // value, null included, since it decodes into Json unchanged.
    return Fields(value)
        .required("version_id", out.version_id)
        .required("parents", out.parents)
        .required("actor", out.actor)
        .required("timestamp_ms", out.timestamp_ms)
        .optional("content_hash", out.content_hash)
        .required("provenance", out.provenance)
        .closed();
}

bool decode(const Json& value, FileHistoryReadResponseV1& out) {
    // The entry bound is tested only after every entry has decoded, so a page of 65 well-formed
    // entries is still refused; schema_version is read but not compared here.
    return Fields(value)
               .required("schema_version", out.schema_version)
               .required("record_id", out.record_id)
               .required("page", out.page)
               .optional("next_page", out.next_page)
               .required("entries", out.entries)
               .closed() &&
           out.entries.size() <= kMaxHistoryPageEntries;
}

bool decode(const Json& value, FileRestoreReviewV1& out) {
    // Checks form only; the schema version and nil identifiers are left to valid().
    return Fields(value)
        .required("schema_version", out.schema_version)
        .required("workspace_id", out.workspace_id)
        .required("mount_lifetime", out.mount_lifetime)
        .required("record_id", out.record_id)
        .required("frontier", out.frontier)
        .closed();
}

bool decode(const Json& value, FileRestoreReceiptV1& out) {
    return Fields(value)
        .required("intent_id", out.intent_id)
        .required("record_id", out.record_id)
        .required("restored_version", out.restored_version)
        .required("new_version", out.new_version)
        .required("timestamp_ms", out.timestamp_ms)
        .closed();
}

// The variants live in namespaces of their own: argument-dependent lookup
// finds their decoders there from the templates of strict_json.h.
namespace outcome {
bool decode(const Json& value, CheckedHistoryOutcomeV1& out) {
    // Example: {"outcome":"recovery_pending","intent_id":"…"} gives tag 2, and the
    // RecoveryPending's intent_id is read; closed() passes with both keys named, while
    // {"outcome":"read_only","x":1} fails because payload-free alternatives read nothing.
    auto tag = tag_of(value, "outcome", kOutcomeNames);
    if (!tag) return false;
    // Switching out to the tag's alternative first lets the visit below bind to it and fill its
    // members in place.
    out = variant_at<CheckedHistoryOutcomeV1>(*tag);
    Fields fields = tagged_fields(value, "outcome");
    std::visit(
        [&](auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, outcome::Applied>) fields.required("receipt", o.receipt);
            if constexpr (std::is_same_v<T, outcome::Unchanged>)
                fields.required("intent_id", o.intent_id).required("review", o.review);
            if constexpr (std::is_same_v<T, outcome::RecoveryPending>) fields.required("intent_id", o.intent_id);
            if constexpr (std::is_same_v<T, outcome::UnsupportedOwner>) fields.required("mapping", o.mapping);
        },
        out);
    return fields.closed();
}
}  // namespace outcome

bool decode(const Json& value, CheckedHistoryResponseV1& out) {
    // Fields::required reaches outcome::decode for the outcome member by argument-dependent
    // lookup; the schema version is stored as read.
    return Fields(value).required("schema_version", out.schema_version).required("outcome", out.outcome).closed();
}

bool decode(const Json& value, CheckedHistoryReviewResponseV1& out) {
    // Requires exactly two keys: the presence of "review" picks the review branch, and anything
    // else must be a wrapped outcome, e.g.
    // {"schema_version":1,"outcome":{"outcome":"not_visible"}}.
    if (!value.is_object() || value.size() != 2) return false;
    std::uint16_t schema = 0;
    if (value.contains("review")) {
        FileRestoreReviewV1 review;
        if (!Fields(value).required("schema_version", schema).required("review", review).closed()) return false;
        out = std::move(review);
    } else {
        CheckedHistoryOutcomeV1 o;
        if (!Fields(value).required("schema_version", schema).required("outcome", o).closed()) return false;
        out = std::move(o);
    }
    // The schema is compared only after the body has decoded; on a mismatch out already holds the
    // body but false is returned, and parse_as then drops it.
    return schema == 1;
}

namespace restore_op {
bool decode(const Json& value, RestoreOperationV1& out) {
    // The tag sits inside the intent's "operation" object, under its own "operation" key.
    auto tag = tag_of(value, "operation", kRestoreOpNames);
    if (!tag) return false;
    Fields fields = tagged_fields(value, "operation");
    // tag_of yields only 0 to 2, so default means exactly "redo"; assigning the alternative before
    // std::get keeps the get from throwing.
    switch (*tag) {
        case 0: out = restore_op::Restore{}; fields.required("version_id", std::get<0>(out).version_id); break;
        case 1: out = restore_op::Undo{}; fields.required("restore_intent", std::get<1>(out).restore_intent); break;
        default: out = restore_op::Redo{}; fields.required("undo_intent", std::get<2>(out).undo_intent); break;
    }
    return fields.closed();
}
}  // namespace restore_op

bool decode(const Json& value, FileRestoreIntentV1& out) {
    return Fields(value)
        .required("schema_version", out.schema_version)
        .required("intent_id", out.intent_id)
        .required("review", out.review)
        .required("operation", out.operation)
        .closed();
}

bool decode(const Json& value, HistoryControlRequestV1& out) {
    // Externally tagged: "operation" is an object with exactly one key, the kind name, whose value
    // is the body, e.g. {"restore":{"version_id":"…"}}.
    const Json* operation = value.is_object() && value.contains("operation") ? &value.at("operation") : nullptr;
    if (!operation || !operation->is_object() || operation->size() != 1) return false;
    auto kind = index_of(operation->begin().key(), kControlOpNames);
    if (!kind) return false;
    const Json& body = operation->begin().value();
    if (*kind == 0) {
        ResolveConflictV1 r;
        if (!Fields(body)
                 .required("conflict_id", r.conflict_id)
                 .required("strategy", r.strategy)
                 .required("version_id", r.version_id)
                 .closed())
            return false;
        out.operation = r;
    } else {
        RestoreVersionV1 r;
        if (!Fields(body).required("version_id", r.version_id).closed()) return false;
        out.operation = r;
    }
    // The outer object is checked last; reading "operation" into an unused Json marks it as named,
    // so closed() accepts exactly schema_version and operation.
    Json ignored;
    return Fields(value).required("schema_version", out.schema_version).required("operation", ignored).closed();
}

// --- names ---

std::string FileHistoryReadQueryV1::xattr_name() const { return std::string(kHistoryPagePrefix) + std::to_string(page); }

std::string content_xattr_name(const VersionRefV1& version) {
    // Only the version id names the attribute; the reference's record id plays no part.
    return std::string(kHistoryContentPrefix) + format_uuid(version.version_id);
}

std::string_view error_name(FileHistoryReadErrorV1 e) {
    // Indexed by the enum value, so the seven names must follow FileHistoryReadErrorV1's
    // declaration order.
    constexpr std::string_view kNames[] = {"Stale",       "NotVisible", "MissingVersion", "InvalidRequest",
                                           "Unavailable", "TooLarge",   "NoContent"};
    return kNames[static_cast<std::size_t>(e)];
}

std::string_view outcome_name(const CheckedHistoryOutcomeV1& o) { return kOutcomeNames[o.index()]; }

std::string_view strategy_name(ResolutionStrategy s) { return kStrategyNames[static_cast<std::size_t>(s)]; }

std::optional<ResolutionStrategy> strategy_from(std::string_view name) {
    // The match is case-sensitive and exact: "Merge" gives Merge, "merge" gives none.
    auto index = index_of(name, kStrategyNames);
    if (!index) return std::nullopt;
    return static_cast<ResolutionStrategy>(*index);
}

bool FileRestoreReviewV1::valid() const {
    // An empty frontier passes, since none_of over no ids is true.
    return schema_version == 1 && !is_nil(workspace_id) && !is_nil(mount_lifetime) && !is_nil(record_id) &&
           std::none_of(frontier.begin(), frontier.end(), is_nil);
}

bool FileRestoreIntentV1::valid() const {
    // The review's own checks apply too, so its schema version must also be 1; then the
    // operation's single identifier must not be nil.
    if (schema_version != 1 || is_nil(intent_id) || !review.valid()) return false;
    return std::visit(
        [](const auto& op) {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, restore_op::Restore>) return !is_nil(op.version_id);
            if constexpr (std::is_same_v<T, restore_op::Undo>) return !is_nil(op.restore_intent);
            if constexpr (std::is_same_v<T, restore_op::Redo>) return !is_nil(op.undo_intent);
        },
        operation);
}

// --- parsers ---

std::optional<FileHistoryReadResponseV1> parse_history_page(std::string_view text) {
    return parse_as<FileHistoryReadResponseV1>(text);
}
std::optional<CheckedHistoryReviewResponseV1> parse_history_review(std::string_view text) {
    return parse_as<CheckedHistoryReviewResponseV1>(text);
}
std::optional<CheckedHistoryResponseV1> parse_history_result(std::string_view text) {
    return parse_as<CheckedHistoryResponseV1>(text);
}
std::optional<FileRestoreIntentV1> parse_restore_intent(std::string_view text) {
    return parse_as<FileRestoreIntentV1>(text);
}
std::optional<HistoryControlRequestV1> parse_history_control(std::string_view text) {
    return parse_as<HistoryControlRequestV1>(text);
}

// --- encoders ---

namespace {

Ordered encode_review(const FileRestoreReviewV1& r) {
    // ordered_json keeps insertion order, so the keys come out in the order decode reads them.
    Ordered out = Ordered::object();
    out["schema_version"] = r.schema_version;
    out["workspace_id"] = format_uuid(r.workspace_id);
    out["mount_lifetime"] = format_uuid(r.mount_lifetime);
    out["record_id"] = format_uuid(r.record_id);
    out["frontier"] = uuid_array(r.frontier);
    return out;
}

Ordered encode_outcome(const CheckedHistoryOutcomeV1& o) {
    Ordered out = Ordered::object();
    // The tag comes first and the payload members sit beside it in the same object, the flat form
    // outcome::decode reads; only Applied nests its members, under "receipt".
    out["outcome"] = std::string(outcome_name(o));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, outcome::Applied>) {
                Ordered r = Ordered::object();
                r["intent_id"] = format_uuid(v.receipt.intent_id);
                r["record_id"] = format_uuid(v.receipt.record_id);
                r["restored_version"] = format_uuid(v.receipt.restored_version);
                r["new_version"] = format_uuid(v.receipt.new_version);
                r["timestamp_ms"] = v.receipt.timestamp_ms;
                out["receipt"] = std::move(r);
            }
            if constexpr (std::is_same_v<T, outcome::Unchanged>) {
                out["intent_id"] = format_uuid(v.intent_id);
                out["review"] = encode_review(v.review);
            }
            if constexpr (std::is_same_v<T, outcome::RecoveryPending>) out["intent_id"] = format_uuid(v.intent_id);
            if constexpr (std::is_same_v<T, outcome::UnsupportedOwner>) out["mapping"] = v.mapping;
        },
        o);
    return out;
}

}  // namespace

std::string serialize(const FileHistoryReadResponseV1& page) {
    Ordered entries = Ordered::array();
    for (const FileHistoryEntryV1& e : page.entries) {
        Ordered entry = Ordered::object();
        entry["version_id"] = format_uuid(e.version_id);
        entry["parents"] = uuid_array(e.parents);
        entry["actor"] = Ordered{{"person", key_array(e.actor.person)}, {"device", key_array(e.actor.device)}};
        entry["timestamp_ms"] = e.timestamp_ms;
        // A missing hash is written as null, which the optional read turns back into none.
        entry["content_hash"] = e.content_hash ? key_array(*e.content_hash) : Ordered(nullptr);
        // provenance is held as nlohmann::json, whose objects keep keys sorted, so dumping and
        // reparsing into ordered_json writes its keys in sorted order.
        entry["provenance"] = Ordered::parse(e.provenance.dump(-1, ' ', false, Json::error_handler_t::replace));
        entries.push_back(std::move(entry));
    }
    Ordered out = Ordered::object();
    out["schema_version"] = page.schema_version;
    out["record_id"] = format_uuid(page.record_id);
    out["page"] = page.page;
    out["next_page"] = page.next_page ? Ordered(*page.next_page) : Ordered(nullptr);
    out["entries"] = std::move(entries);
    return dump(out);
}

std::string serialize(const CheckedHistoryReviewResponseV1& response) {
    Ordered out = Ordered::object();
    // The variant carries no schema version, so 1 is written, the value the review decoder
    // requires.
    out["schema_version"] = 1;
    if (const auto* review = std::get_if<FileRestoreReviewV1>(&response))
        out["review"] = encode_review(*review);
    else
        out["outcome"] = encode_outcome(std::get<CheckedHistoryOutcomeV1>(response));
    return dump(out);
}

std::string serialize(const CheckedHistoryResponseV1& response) {
    Ordered out = Ordered::object();
    out["schema_version"] = response.schema_version;
    out["outcome"] = encode_outcome(response.outcome);
    return dump(out);
}

std::string serialize(const FileRestoreIntentV1& intent) {
    Ordered operation = Ordered::object();
    // The tag is set before the visit adds the id, so it leads the operation object; the index of
    // the active alternative picks its name.
    operation["operation"] = std::string(kRestoreOpNames[intent.operation.index()]);
    std::visit(
        [&](const auto& op) {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, restore_op::Restore>) operation["version_id"] = format_uuid(op.version_id);
            if constexpr (std::is_same_v<T, restore_op::Undo>)
                operation["restore_intent"] = format_uuid(op.restore_intent);
            if constexpr (std::is_same_v<T, restore_op::Redo>) operation["undo_intent"] = format_uuid(op.undo_intent);
        },
        intent.operation);
    Ordered out = Ordered::object();
    out["schema_version"] = intent.schema_version;
    out["intent_id"] = format_uuid(intent.intent_id);
    out["review"] = encode_review(intent.review);
    out["operation"] = std::move(operation);
    return dump(out);
}

std::string serialize(const HistoryControlRequestV1& request) {
    Ordered body = Ordered::object();
    if (const auto* r = std::get_if<ResolveConflictV1>(&request.operation)) {
        body["conflict_id"] = format_uuid(r->conflict_id);
        body["strategy"] = std::string(strategy_name(r->strategy));
        body["version_id"] = format_uuid(r->version_id);
    } else {
        body["version_id"] = format_uuid(std::get<RestoreVersionV1>(request.operation).version_id);
    }
    Ordered out = Ordered::object();
    out["schema_version"] = request.schema_version;
    Ordered operation = Ordered::object();
    // The body is wrapped under its kind name, giving the one-key object the decoder expects.
    operation[std::string(kControlOpNames[request.operation.index()])] = std::move(body);
    out["operation"] = std::move(operation);
    return dump(out);
}

}  // namespace collab_types
