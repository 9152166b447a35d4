/*
 * Reads and writes the flat JSON preflight record for one conflict's merge. decode_merge_preflight
 * first bounds the byte count, then parses through the strict one-level parser and reads exactly
 * five keys. It keeps the record only if valid_for accepts it for the requested conflict.
 * serialize writes the same keys in the same order.
 */
#include "collab_types/merge_preflight.h"

#include "collab_types/strict_json.h"

namespace collab_types {
namespace {

// The record is flat; nothing deeper is ever valid.
constexpr std::size_t kPreflightDepth = 1;

}  // namespace

bool MergePreflightProjectionV1::valid_for(const Uuid& requested) const {
    // Fails for a record naming another conflict, the nil id, a schema other than 1, an empty
    // explanation, or a text longer than its bound.
    return conflict_id == requested && !is_nil(conflict_id) && schema_version == 1 && !explanation.empty() &&
           explanation.size() <= kMaxExplanationBytes && diff_summary.size() <= kMaxDiffSummaryBytes;
}

std::string merge_preflight_xattr_name(const Uuid& conflict) {
    return std::string(kMergePreflightPrefix) + format_uuid(conflict);
}

std::optional<MergePreflightProjectionV1> parse_merge_preflight(std::string_view text) {
    auto doc = parse_strict_json(text, kPreflightDepth);
    if (!doc) return std::nullopt;
    MergePreflightProjectionV1 out;
    if (!Fields(*doc)
             .required("schema_version", out.schema_version)
             .required("conflict_id", out.conflict_id)
             .required("safe", out.safe)
             .required("explanation", out.explanation)
             .required("diff_summary", out.diff_summary)
             .closed())
        return std::nullopt;
    return out;
}

std::optional<MergePreflightProjectionV1> decode_merge_preflight(std::string_view bytes, const Uuid& requested) {
    // Checked before parsing so that an oversized text is never read.
    if (bytes.size() > kMergePreflightBound) return std::nullopt;
    auto preflight = parse_merge_preflight(bytes);
    if (!preflight || !preflight->valid_for(requested)) return std::nullopt;
    return preflight;
}

std::string serialize(const MergePreflightProjectionV1& p) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["schema_version"] = p.schema_version;
    out["conflict_id"] = format_uuid(p.conflict_id);
    out["safe"] = p.safe;
    out["explanation"] = p.explanation;
    out["diff_summary"] = p.diff_summary;
    // An indent of -1 gives compact output. With replace, invalid UTF-8 in the strings becomes
    // U+FFFD instead of throwing.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace collab_types
