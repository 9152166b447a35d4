/*
 * Gives the wire form of share requests and responses. encode_versioned and decode_versioned
 * handle the protocol version and which alternative is held. The write_ and read_ overloads here
 * give each message's fields in a fixed order. Each read must take fields in exactly the order its
 * write puts them, or every later field is misread.
 */
#include "sharing/share_messages.h"

#include <type_traits>

#include "sharing/wire_version.h"

namespace file_explorer::sharing {
namespace {

// variants is the enumeration's count (2 for Permission and Delivery, 6 for ShareRefusal), so an
// index at or past it is refused rather than cast into an invalid value.
template <class Enum>
bool read_unit(WireReader& in, Enum& value, std::uint64_t variants) {
    std::uint64_t index = 0;
    if (!in.variant(index, variants)) return false;
    value = static_cast<Enum>(index);
    return true;
}

// Written as the enumerator's number, which matches the index read_unit expects.
template <class Enum>
void write_unit(WireWriter& out, Enum value) {
    out.varint(static_cast<std::uint64_t>(value));
}

// A presence flag comes first, and the inner value is read only when it is set. When absent, value
// is left untouched, so it relies on the message starting with an empty optional.
template <class T>
bool read_optional(WireReader& in, std::optional<T>& value, bool (WireReader::*read)(T&)) {
    bool present = false;
    if (!in.present(present)) return false;
    if (!present) return true;
    T inner{};
    if (!(in.*read)(inner)) return false;
    value = inner;
    return true;
}

template <class T>
void write_optional(WireWriter& out, const std::optional<T>& value) {
    out.present(value.has_value());
    if (value) out.varint(*value);
}

// The field order is record, person, device count, devices, permission, then expiry; read_request
// below follows it.
void write_request(WireWriter& out, const ShareWithPerson& m) {
    out.uuid(m.record);
    out.bytes(m.person);
    out.varint(m.devices.size());
    for (const Key& device : m.devices) out.bytes(device);
    write_unit(out, m.permission);
    write_optional(out, m.expires_at_ms);
}

void write_request(WireWriter& out, const CreateLink& m) {
    out.uuid(m.record);
    write_unit(out, m.permission);
    out.varint(m.expires_at_ms);
    write_optional(out, m.use_limit);
}

void write_request(WireWriter& out, const RevokeGrant& m) { out.uuid(m.grant); }

bool read_request(WireReader& in, ShareWithPerson& m) {
    std::size_t devices = 0;
    // The device count is read with the size of one Key before the vector is resized to it.
    if (!in.uuid(m.record) || !in.bytes(m.person) || !in.count(devices, sizeof(Key))) return false;
    m.devices.resize(devices);
    for (Key& device : m.devices)
        if (!in.bytes(device)) return false;
    // Permission has two variants, View and Edit.
    return read_unit(in, m.permission, 2) && read_optional(in, m.expires_at_ms, &WireReader::u64);
}

bool read_request(WireReader& in, CreateLink& m) {
    return in.uuid(m.record) && read_unit(in, m.permission, 2) && in.u64(m.expires_at_ms) &&
           read_optional(in, m.use_limit, &WireReader::u32);
}

bool read_request(WireReader& in, RevokeGrant& m) { return in.uuid(m.grant); }

// The order is grant, record, third, person, permission, expiry, device, then delivery, which
// read_response mirrors.
void write_response(WireWriter& out, const Shared& m) {
    out.uuid(m.grant);
    out.uuid(m.record);
    out.uuid(m.third);
    out.bytes(m.person);
    write_unit(out, m.permission);
    write_optional(out, m.expires_at_ms);
    out.bytes(m.device);
    write_unit(out, m.delivery);
}

void write_response(WireWriter& out, const ShareLink& m) { out.text(m.text); }

void write_response(WireWriter& out, const Revoked& m) {
    out.uuid(m.grant);
    out.boolean(m.revoked_now);
}

void write_response(WireWriter& out, const ShareRefused& m) { write_unit(out, m.reason); }

bool read_response(WireReader& in, Shared& m) {
    return in.uuid(m.grant) && in.uuid(m.record) && in.uuid(m.third) && in.bytes(m.person) &&
           read_unit(in, m.permission, 2) && read_optional(in, m.expires_at_ms, &WireReader::u64) &&
           in.bytes(m.device) && read_unit(in, m.delivery, 2);
}

bool read_response(WireReader& in, ShareLink& m) { return in.text(m.text); }

bool read_response(WireReader& in, Revoked& m) { return in.uuid(m.grant) && in.boolean(m.revoked_now); }

// Six variants, matching the six ShareRefusal values.
bool read_response(WireReader& in, ShareRefused& m) { return read_unit(in, m.reason, 6); }

}  // namespace

// A value outside the enumeration falls through to "Internal".
std::string_view refusal_name(ShareRefusal reason) {
    switch (reason) {
        case ShareRefusal::UnsupportedVersion: return "UnsupportedVersion";
        case ShareRefusal::InvalidRequest: return "InvalidRequest";
        case ShareRefusal::RecordNotFound: return "RecordNotFound";
        case ShareRefusal::LimitReached: return "LimitReached";
        case ShareRefusal::FrameTooLarge: return "FrameTooLarge";
        case ShareRefusal::Internal: return "Internal";
    }
    return "Internal";
}

WireResult<std::string> encode_share_request(const ShareRequest& request) {
    // The generic lambda lets overload resolution pick the write_request for whichever alternative
    // the request holds; the decoders do the same with read_request and read_response.
    return encode_versioned(kShareProtocolVersion, request,
                            [](WireWriter& out, const auto& m) { write_request(out, m); });
}

WireResult<ShareRequest> decode_share_request(std::string_view payload) {
    return decode_versioned<ShareRequest>(payload, kShareProtocolVersion,
                                          [](WireReader& in, auto& m) { return read_request(in, m); });
}

WireResult<std::string> encode_share_response(const ShareResponse& response) {
    return encode_versioned(kShareProtocolVersion, response,
                            [](WireWriter& out, const auto& m) { write_response(out, m); });
}

WireResult<ShareResponse> decode_share_response(std::string_view payload) {
    return decode_versioned<ShareResponse>(payload, kShareProtocolVersion,
                                           [](WireReader& in, auto& m) { return read_response(in, m); });
}

}  // namespace file_explorer::sharing
