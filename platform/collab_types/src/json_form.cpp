/*
 * Converts conflict and file-property records between JSON and their structs. Each decode walks an
 * object's keys through a Fields chain, and the field types' own decode overloads read the leaf
 * values. The status and strategy enums travel as names looked up in fixed tables. The encoders
 * write the same key names back, with ids as UUID text, keys as arrays of byte numbers and absent
 * optionals as null, so each key is present in their output.
 */
#include "collab_types/json_form.h"

#include <algorithm>
#include <iterator>

namespace collab_types {
namespace {

// An enumerator's underlying value is its position in these tables: decode casts the index to the
// enum, and encode indexes the table by the enum. So "Resolved" reads as value 1, and value 1
// writes "Resolved". Reordering a table changes what stored names mean.
constexpr std::string_view kStatusNames[] = {"Open", "Resolved"};
constexpr std::string_view kStrategyNames[] = {"KeepCurrent", "UseOther", "KeepBoth", "Merge"};

// The index of the string value among `names`, exactly matched.
template <std::size_t N>
std::optional<std::size_t> name_index(const Json& value, const std::string_view (&names)[N]) {
    // get_ptr yields null for any value that is not a string, so numbers, nulls and objects fail
    // instead of matching. Matching is exact, so "open" does not find "Open".
    const auto* text = value.get_ptr<const Json::string_t*>();
    if (!text) return std::nullopt;
    auto it = std::find(std::begin(names), std::end(names), *text);
    if (it == std::end(names)) return std::nullopt;
    return static_cast<std::size_t>(it - std::begin(names));
}

// Each key byte becomes one JSON number, the array form that the 32-byte decode overload reads
// back.
Json key_array(const PublicKey& key) { return Json(std::vector<std::uint8_t>(key.begin(), key.end())); }

template <class T>
Json optional_value(const std::optional<T>& value) {
    // An empty optional becomes JSON null, so the key stays in the output instead of being left
    // out.
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

bool decode(const Json& value, VersionRefV1& out) {
    return Fields(value).required("record_id", out.record_id).required("version_id", out.version_id).closed();
}

bool decode(const Json& value, ConflictStatus& out) {
    auto index = name_index(value, kStatusNames);
    if (!index) return false;
    out = static_cast<ConflictStatus>(*index);
    return true;
}

bool decode(const Json& value, ResolutionStrategy& out) {
    auto index = name_index(value, kStrategyNames);
    if (!index) return false;
    out = static_cast<ResolutionStrategy>(*index);
    return true;
}

bool decode(const Json& value, ConflictActorV1& out) {
    return Fields(value).required("person", out.person).required("device", out.device).closed();
}

bool decode(const Json& value, ConflictResolutionV1& out) {
    return Fields(value)
        .required("strategy", out.strategy)
        .required("result", out.result)
        .required("actor", out.actor)
        .required("timestamp_ms", out.timestamp_ms)
        .closed();
}

bool decode(const Json& value, FileConflictV1& out) {
    // resolution is the only key read as optional here; the other four must be present.
    return Fields(value)
        .required("id", out.id)
        .required("record_id", out.record_id)
        .required("versions", out.versions)
        .required("status", out.status)
        .optional("resolution", out.resolution)
        .closed();
}

bool decode(const Json& value, FilePropertiesV1& out) {
    // Only schema_version is required; each media field may be absent.
    return Fields(value)
        .required("schema_version", out.schema_version)
        .optional("image_width", out.image_width)
        .optional("image_height", out.image_height)
        .optional("duration_ms", out.duration_ms)
        .optional("page_count", out.page_count)
        .optional("codec", out.codec)
        .optional("container", out.container)
        .closed();
}

Json encode(const FileConflictV1& conflict) {
    Json versions = Json::array();
    for (const VersionRefV1& version : conflict.versions)
        versions.push_back({{"record_id", format_uuid(version.record_id)},
                            {"version_id", format_uuid(version.version_id)}});
    // Stays null for a conflict without a resolution, so the resolution key is written either way.
    Json resolution(nullptr);
    if (const auto& r = conflict.resolution) {
        resolution = {{"strategy", kStrategyNames[static_cast<std::size_t>(r->strategy)]},
                      {"result", format_uuid(r->result)},
                      {"actor", {{"person", key_array(r->actor.person)}, {"device", key_array(r->actor.device)}}},
                      {"timestamp_ms", r->timestamp_ms}};
    }
    return {{"id", format_uuid(conflict.id)},
            {"record_id", format_uuid(conflict.record_id)},
            {"versions", std::move(versions)},
            {"status", kStatusNames[static_cast<std::size_t>(conflict.status)]},
            {"resolution", std::move(resolution)}};
}

Json encode(const FilePropertiesV1& properties) {
    return {{"schema_version", properties.schema_version},
            {"image_width", optional_value(properties.image_width)},
            {"image_height", optional_value(properties.image_height)},
            {"duration_ms", optional_value(properties.duration_ms)},
            {"page_count", optional_value(properties.page_count)},
            {"codec", optional_value(properties.codec)},
            {"container", optional_value(properties.container)}};
}

}  // namespace collab_types
