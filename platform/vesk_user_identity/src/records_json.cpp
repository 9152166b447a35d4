/*
 * Converts projections between records and JSON using nlohmann. Decoding goes through one read
 * overload per record type: each checks the JSON type, refuses unknown keys through closed_object
 * and reads fields in a fixed order through field, and the first Fault climbs back through
 * IDENTITY_TRY to decode_projection, which wraps it in a DecodeError. A Path chain built on the
 * stack tracks the current location and is turned into text only when a failure is reported.
 * Encoding writes keys and signatures as byte arrays and writes expires_at_ns only when it is set.
 */
#include "vesk_user_identity/records_json.h"

#include <algorithm>
#include <initializer_list>

namespace vesk_user_identity {
namespace {

// A failure text, or none. Readers stop at the first failure.
using Fault = std::optional<std::string>;

// Where a value sits in the document, as a chain up to the root. Only a
// failure renders it, so reading a well-formed file builds no strings.
struct Path {
    // Points at the caller's Path on the stack, so a Path is valid only while the read that made
    // it is running and must not be stored.
    const Path* parent = nullptr;
    std::string_view key;  // empty for an array element or the root
    std::size_t index = 0;
};

// The root renders empty and a key right after the root gets no dot, so humans, element 0,
// devices, element 1 renders "humans[0].devices[1]".
std::string render(const Path& at) {
    if (!at.parent) return "";
    std::string out = render(*at.parent);
    if (!at.key.empty()) {
        if (!out.empty()) out += ".";
        out += at.key;
    } else {
        out += "[" + std::to_string(at.index) + "]";
    }
    return out;
}

Fault fail(std::string what, const Path& at) {
    std::string where = render(at);
    // A failure at the root carries no location, e.g. "missing field `humans`".
    if (where.empty()) return what;
    return what + " at " + where;
}

// The key view must outlive the Path; callers pass string literals.
Path member_path(const Path& at, std::string_view key) { return {&at, key, 0}; }
Path element_path(const Path& at, std::size_t index) { return {&at, {}, index}; }

// Every reader is declared up front: the templates below find them by
// ordinary lookup, which sees only what was declared before them.
Fault read(const Json& value, std::uint64_t& out, const Path& at);
Fault read(const Json& value, bool& out, const Path& at);
Fault read(const Json& value, std::string& out, const Path& at);
Fault read(const Json& value, PublicKey& out, const Path& at);
Fault read(const Json& value, Signature& out, const Path& at);
Fault read(const Json& value, std::optional<std::uint64_t>& out, const Path& at);
Fault read(const Json& value, DeviceCapabilities& out, const Path& at);
Fault read(const Json& value, DeviceCert& out, const Path& at);
Fault read(const Json& value, GovernedDeviceIdentityV2& out, const Path& at);
Fault read(const Json& value, GovernedHumanIdentityV1& out, const Path& at);
Fault read(const Json& value, GovernedHumanIdentityV2& out, const Path& at);
template <class T>
Fault read(const Json& value, std::vector<T>& out, const Path& at);

Fault read(const Json& value, std::uint64_t& out, const Path& at) {
    // nlohmann keeps non-negative integers as unsigned; negative ones,
    // fractions and integers beyond 64 bits arrive as other types.
    if (!value.is_number_unsigned()) return fail("expected an unsigned 64-bit integer", at);
    out = value.get<std::uint64_t>();
    return std::nullopt;
}

Fault read(const Json& value, bool& out, const Path& at) {
    if (!value.is_boolean()) return fail("expected a boolean", at);
    out = value.get<bool>();
    return std::nullopt;
}

Fault read(const Json& value, std::string& out, const Path& at) {
    const auto* text = value.get_ptr<const Json::string_t*>();
    if (!text) return fail("expected a string", at);
    out = *text;
    return std::nullopt;
}

Fault read_byte(const Json& value, std::uint8_t& out, const Path& at) {
    // Both type and range are checked: 256, -1 and 1.5 all fail.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) return fail("expected a byte value", at);
    out = static_cast<std::uint8_t>(value.get<std::uint64_t>());
    return std::nullopt;
}

template <std::size_t N>
Fault read_bytes(const Json& array, std::array<std::uint8_t, N>& out, const Path& at) {
    // array[i] on a const JSON value is not bounds-checked, so callers must have checked that the
    // array holds exactly N elements; both callers do.
    for (std::size_t i = 0; i < N; ++i)
        if (auto fault = read_byte(array[i], out[i], element_path(at, i))) return fault;
    return std::nullopt;
}

Fault read(const Json& value, PublicKey& out, const Path& at) {
    if (!value.is_array() || value.size() != out.size()) return fail("expected an array of 32 byte values", at);
    return read_bytes(value, out, at);
}

Fault read(const Json& value, Signature& out, const Path& at) {
    // A string's raw bytes are taken and its length counts bytes, not characters: a 63-byte string
    // fails with "expected 64-byte signature, got 63".
    if (const auto* text = value.get_ptr<const Json::string_t*>()) {
        if (text->size() != out.size()) return fail("expected 64-byte signature, got " + std::to_string(text->size()), at);
        std::copy(text->begin(), text->end(), out.begin());
        return std::nullopt;
    }
    if (!value.is_array()) return fail("expected a signature", at);
    if (value.size() != out.size())
        return fail("expected 64-byte signature, got " + std::to_string(value.size()), at);
    return read_bytes(value, out, at);
}

Fault read(const Json& value, std::optional<std::uint64_t>& out, const Path& at) {
    // Cleared first, so the result is none on null and also after a failure.
    out.reset();
    if (value.is_null()) return std::nullopt;
    std::uint64_t number = 0;
    if (auto fault = read(value, number, at)) return fault;
    out = number;
    return std::nullopt;
}

// An object naming no key outside `known`.
Fault closed_object(const Json& value, std::initializer_list<std::string_view> known, const Path& at) {
    // Unknown keys are looked for before any field is read, so an object that both lacks a field
    // and has an extra one reports the extra key, located at the object, not at the key.
    if (!value.is_object()) return fail("expected an object", at);
    for (auto it = value.begin(); it != value.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            return fail("unknown field `" + it.key() + "`", at);
    return std::nullopt;
}

template <class T>
Fault field(const Json& object, std::string_view key, T& out, const Path& at) {
    auto it = object.find(key);
    // A missing field is reported at the enclosing object's path, since the key does not exist to
    // point at.
    if (it == object.end()) return fail("missing field `" + std::string(key) + "`", at);
    return read(*it, out, member_path(at, key));
}

// Missing reads as none, like null.
Fault optional_field(const Json& object, std::string_view key, std::optional<std::uint64_t>& out,
                     const Path& at) {
    // A present key holding null also ends as none, through the optional read overload.
    out.reset();
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return read(*it, out, member_path(at, key));
}

// The do-while wrapper lets the macro stand as one statement, even after an unbraced if.
#define IDENTITY_TRY(expression)                   \
    do {                                           \
        if (auto fault_ = (expression)) return fault_; \
    } while (false)

Fault read(const Json& value, DeviceCapabilities& out, const Path& at) {
    IDENTITY_TRY(closed_object(value,
                               {"can_own_workspaces", "can_admit_devices", "can_act_as_host", "can_read_all_workspaces"},
                               at));
    // Fields are read in this order, which decides which failure is reported when several fields
    // are wrong; all four flags are required.
    IDENTITY_TRY(field(value, "can_own_workspaces", out.can_own_workspaces, at));
    IDENTITY_TRY(field(value, "can_admit_devices", out.can_admit_devices, at));
    IDENTITY_TRY(field(value, "can_act_as_host", out.can_act_as_host, at));
    return field(value, "can_read_all_workspaces", out.can_read_all_workspaces, at);
}

Fault read(const Json& value, DeviceCert& out, const Path& at) {
    IDENTITY_TRY(closed_object(value,
                               {"user_public_key", "device_public_key", "device_label", "capabilities",
                                "issued_at_ns", "expires_at_ns", "signature"},
                               at));
    IDENTITY_TRY(field(value, "user_public_key", out.user_public_key, at));
    IDENTITY_TRY(field(value, "device_public_key", out.device_public_key, at));
    IDENTITY_TRY(field(value, "device_label", out.device_label, at));
    IDENTITY_TRY(field(value, "capabilities", out.capabilities, at));
    IDENTITY_TRY(field(value, "issued_at_ns", out.issued_at_ns, at));
    // expires_at_ns is the only field of any record that may be absent.
    IDENTITY_TRY(optional_field(value, "expires_at_ns", out.expires_at_ns, at));
    return field(value, "signature", out.signature, at);
}

Fault read(const Json& value, GovernedDeviceIdentityV2& out, const Path& at) {
    IDENTITY_TRY(closed_object(value, {"certificate"}, at));
    return field(value, "certificate", out.certificate, at);
}

Fault read(const Json& value, GovernedHumanIdentityV1& out, const Path& at) {
    IDENTITY_TRY(closed_object(value, {"root_public_key", "display_name"}, at));
    IDENTITY_TRY(field(value, "root_public_key", out.root_public_key, at));
    return field(value, "display_name", out.display_name, at);
}

Fault read(const Json& value, GovernedHumanIdentityV2& out, const Path& at) {
    IDENTITY_TRY(closed_object(value, {"root_public_key", "display_name", "devices"}, at));
    IDENTITY_TRY(field(value, "root_public_key", out.root_public_key, at));
    IDENTITY_TRY(field(value, "display_name", out.display_name, at));
    return field(value, "devices", out.devices, at);
}

template <class T>
Fault read(const Json& value, std::vector<T>& out, const Path& at) {
    if (!value.is_array()) return fail("expected an array", at);
    // On failure out keeps the elements read so far; callers discard the whole projection in that
    // case.
    out.clear();
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        T item{};
        IDENTITY_TRY(read(value[i], item, element_path(at, i)));
        out.push_back(std::move(item));
    }
    return std::nullopt;
}

template <class Projection>
Decoded<Projection> decode_projection(const Json& document) {
    // Both versions share this reader and differ only in the human record type; the schema_version
    // value itself is checked later by validate, not here.
    Projection projection;
    const Path root;
    Fault fault = closed_object(document, {"schema_version", "humans"}, root);
    if (!fault) fault = field(document, "schema_version", projection.schema_version, root);
    if (!fault) fault = field(document, "humans", projection.humans, root);
    if (fault) return DecodeError{std::move(*fault)};
    return projection;
}

#undef IDENTITY_TRY

// A vector of uint8_t becomes a JSON array of integers 0 to 255, the form the key reader accepts.
Json key_json(const PublicKey& key) { return Json(std::vector<std::uint8_t>(key.begin(), key.end())); }

Json cert_json(const DeviceCert& cert) {
    const DeviceCapabilities& caps = cert.capabilities;
    Json json = {
        {"user_public_key", key_json(cert.user_public_key)},
        {"device_public_key", key_json(cert.device_public_key)},
        {"device_label", cert.device_label},
        {"capabilities",
         {{"can_own_workspaces", caps.can_own_workspaces},
          {"can_admit_devices", caps.can_admit_devices},
          {"can_act_as_host", caps.can_act_as_host},
          {"can_read_all_workspaces", caps.can_read_all_workspaces}}},
        {"issued_at_ns", cert.issued_at_ns},
        {"signature", Json(std::vector<std::uint8_t>(cert.signature.begin(), cert.signature.end()))},
    };
    // Left out when absent, which decoding reads back as none, so a round trip keeps the
    // certificate's signed bytes.
    if (cert.expires_at_ns) json["expires_at_ns"] = *cert.expires_at_ns;
    return json;
}

}  // namespace

Decoded<TrustedIdentityProjectionV1> decode_projection_v1(const Json& document) {
    return decode_projection<TrustedIdentityProjectionV1>(document);
}

Decoded<TrustedIdentityProjectionV2> decode_projection_v2(const Json& document) {
    return decode_projection<TrustedIdentityProjectionV2>(document);
}

Json to_json(const TrustedIdentityProjectionV1& projection) {
    Json humans = Json::array();
    for (const auto& human : projection.humans)
        humans.push_back({{"root_public_key", key_json(human.root_public_key)}, {"display_name", human.display_name}});
    // The schema version is written as stored, without validation.
    return {{"schema_version", projection.schema_version}, {"humans", std::move(humans)}};
}

Json to_json(const TrustedIdentityProjectionV2& projection) {
    Json humans = Json::array();
    for (const auto& human : projection.humans) {
        Json devices = Json::array();
        for (const auto& device : human.devices) devices.push_back({{"certificate", cert_json(device.certificate)}});
        humans.push_back({{"root_public_key", key_json(human.root_public_key)},
                          {"display_name", human.display_name},
                          {"devices", std::move(devices)}});
    }
    return {{"schema_version", projection.schema_version}, {"humans", std::move(humans)}};
}

}  // namespace vesk_user_identity
