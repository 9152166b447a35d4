/*
 * Turns the bytes of a record index attribute into checked projection, manifest and page values,
 * and builds the page attribute names. Each parser first refuses input over its byte bound, then
 * parses strict JSON at most three levels deep. It then reads the members through read_object, so
 * an unknown or missing member or a wrong schema version refuses the whole document, and finally
 * applies its own checks. Record lists go through records_of, which needs UUID ids in strictly
 * rising order. Nothing here reads attributes: callers pass the bytes in.
 */
#include "model/record_index_format.h"

#include <algorithm>
#include <cctype>

#include "collab_types/strict_json.h"
#include "collab_types/uuid.h"

namespace file_explorer::model {
namespace {

using collab_types::Fields;
using collab_types::Json;

// An object holding an array of record objects: three levels.
constexpr std::size_t kIndexDepth = 3;

// The size is checked before parsing, so an oversized attribute is refused without any parse work.
// A depth of three fits an object holding an array of record objects, and anything deeper fails to
// parse.
std::optional<Json> parse_bounded(std::string_view bytes, std::size_t bound) {
    if (bytes.size() > bound) return std::nullopt;
    return collab_types::parse_strict_json(bytes, kIndexDepth);
}

// Only exactly 64 hex digits pass. std::isxdigit admits upper case as well as lower case. The cast
// to unsigned char keeps bytes above 127 from reaching it as negative values.
bool is_revision(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A record object must have exactly the members record_id, path and is_dir; closed() fails on any
// extra one. The path is taken as written and is not checked here.
std::optional<IndexRecord> record_of(const Json& value) {
    IndexRecord r;
    collab_types::Uuid id{};
    if (!Fields(value).required("record_id", id).required("path", r.path).required("is_dir", r.is_dir).closed())
        return std::nullopt;
    r.id = id;
    return r;
}

// The records of `value`, which must be an array of at most `limit` records
// with strictly rising ids.
std::optional<std::vector<IndexRecord>> records_of(const Json& value, std::size_t limit) {
    // The limit is checked before any element is read, so an over-long array costs no record
    // parsing.
    if (!value.is_array() || value.size() > limit) return std::nullopt;
    std::vector<IndexRecord> out;
    out.reserve(value.size());
    for (const Json& element : value) {
        auto r = record_of(element);
        if (!r) return std::nullopt;
        // Strictly rising ids also rule out duplicates: ids 5 then 5 fail here just as 6 then 5
        // do.
        if (!out.empty() && !id_less(out.back().id, r->id)) return std::nullopt;
        out.push_back(std::move(*r));
    }
    return out;
}

// The members of an index object: `schema_version` must be `version`, the
// others are read by `read` into the record; `records`, when the record
// has them, last.
template <class Read>
bool read_object(const Json& doc, std::uint64_t version, Read read) {
    // The version is compared only after read has registered every member, so one closed() call
    // judges the whole object and a wrong version still refuses it.
    std::uint64_t schema = 0;
    Fields fields(doc);
    fields.required("schema_version", schema);
    read(fields);
    return fields.closed() && schema == version;
}

}  // namespace

// Works on a view: after the leading slash, each pass of the loop cuts one component off the
// front. "/a/b" leaves "a/b", checks "a", then checks "b" with no slash left, and passes. "/a//b"
// and "/a/" meet an empty part and fail, and "/" fails because nothing follows the slash.
bool valid_record_path(std::string_view path) {
    if (!path.starts_with('/')) return false;
    path.remove_prefix(1);
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    for (;;) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

// The records are held as raw Json until read_object has accepted the whole object, and only then
// are they parsed as records and their paths checked.
std::optional<ProjectionV1> parse_projection_v1(std::string_view bytes) {
    auto doc = parse_bounded(bytes, kProjectionBound);
    if (!doc) return std::nullopt;
    ProjectionV1 p;
    Json records;
    if (!read_object(*doc, 1, [&](Fields& f) { f.required("truncated", p.truncated).required("records", records); }))
        return std::nullopt;
    auto list = records_of(records, kProjectionRecords);
    if (!list) return std::nullopt;
    // One bad path refuses the whole projection.
    if (!std::all_of(list->begin(), list->end(), [](const IndexRecord& r) { return valid_record_path(r.path); }))
        return std::nullopt;
    p.records = std::move(*list);
    return p;
}

std::optional<ManifestV2> parse_manifest_v2(std::string_view bytes) {
    auto doc = parse_bounded(bytes, kManifestBound);
    if (!doc) return std::nullopt;
    ManifestV2 m;
    if (!read_object(*doc, 2, [&](Fields& f) {
            f.required("revision", m.revision).required("records", m.records).required("page_entries", m.page_entries);
        }))
        return std::nullopt;
    // page_entries must equal kPageEntries (32); a manifest naming any other page size is refused.
    if (!is_revision(m.revision) || m.page_entries != kPageEntries) return std::nullopt;
    return m;
}

std::optional<PageV2> parse_page_v2(std::string_view bytes) {
    auto doc = parse_bounded(bytes, kPageBound);
    if (!doc) return std::nullopt;
    PageV2 p;
    Json records;
    if (!read_object(*doc, 2, [&](Fields& f) {
            f.required("revision", p.revision)
                .required("offset", p.offset)
                .optional("next_offset", p.next_offset)
                .required("records", records);
        }))
        return std::nullopt;
    // At most kPageEntries records; a page's paths are left unchecked here.
    auto list = records_of(records, kPageEntries);
    if (!list) return std::nullopt;
    p.records = std::move(*list);
    return p;
}

std::optional<ManifestV3> parse_manifest_v3(std::string_view bytes) {
    auto doc = parse_bounded(bytes, kManifestBound);
    if (!doc) return std::nullopt;
    ManifestV3 m;
    collab_types::Uuid cursor{};
    if (!read_object(*doc, 3, [&](Fields& f) {
            f.required("revision", m.revision).required("initial_cursor", cursor).required("page_entries", m.page_entries);
        }))
        return std::nullopt;
    // The revision is checked the same way as in version 2, and the page size must again be
    // exactly kPageEntries.
    if (!is_revision(m.revision) || m.page_entries != kPageEntries) return std::nullopt;
    m.initial_cursor = cursor;
    return m;
}

std::optional<PageV3> parse_page_v3(std::string_view bytes) {
    auto doc = parse_bounded(bytes, kPageBound);
    if (!doc) return std::nullopt;
    PageV3 p;
    Json records;
    std::optional<collab_types::Uuid> next;
    if (!read_object(*doc, 3, [&](Fields& f) {
            f.required("revision", p.revision).optional("next_cursor", next).required("records", records);
        }))
        return std::nullopt;
    auto list = records_of(records, kPageEntries);
    if (!list) return std::nullopt;
    // The optional cursor is read into a local first and copied into the page only once the whole
    // page has passed.
    p.next_cursor = next;
    p.records = std::move(*list);
    return p;
}

// The version 2 attribute name, the revision and the offset in decimal, joined by dots; offset 64
// gives kRecordIndexV2 + "." + revision + ".64".
std::string page_v2_name(std::string_view revision, std::uint64_t offset) {
    std::string name(kRecordIndexV2);
    name.append(".").append(revision).append(".").append(std::to_string(offset));
    return name;
}

// The same as version 2, but the last part is the cursor in format_uuid text instead of an offset.
std::string page_v3_name(std::string_view revision, const RecordId& cursor) {
    std::string name(kRecordIndexV3);
    name.append(".").append(revision).append(".").append(collab_types::format_uuid(cursor));
    return name;
}

}  // namespace file_explorer::model
