/*
 * Encodes and decodes the received-file service's requests and responses through the versioned
 * wire helpers, with protocol version 1 ahead of each message. Admission details are written and
 * read in the same field order, each optional field behind a presence flag. Range limits on
 * enumerated fields and the absolute-path rule on locations hold in both directions: the writer
 * fails, and the reader refuses.
 */
#include "sharing/received_messages.h"

#include "sharing/wire_version.h"

namespace file_explorer::sharing {
namespace {

// Counts of allowed values: a choice, pair kind or refusal reason must be below its count, so pair
// kind 5 is the last accepted and 6 fails.
constexpr std::uint64_t kChoices = 2;
constexpr std::uint64_t kPairKinds = 6;
constexpr std::uint64_t kReasons = 8;

// The location is opened as a folder later, so anything but an absolute
// path that the system can take is refused here.
bool usable_location(std::string_view path) {
    // Needs a leading slash and no NUL byte; an empty path, a relative one such as "a/b", or one
    // with an embedded NUL all fail.
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

void write_details(WireWriter& out, const AdmissionDetails& d) {
    out.uuid(d.first);
    out.uuid(d.second);
    if (d.choice >= kChoices) out.fail("choice out of range");
    out.varint(d.choice);
    out.present(d.number.has_value());
    if (d.number) out.varint(*d.number);
    out.present(d.pair.has_value());
    if (d.pair) {
        if (d.pair->kind >= kPairKinds) out.fail("pair kind out of range");
        out.varint(d.pair->kind);
        out.varint(d.pair->value);
    }
    out.present(d.location.has_value());
    if (d.location) {
        if (!usable_location(d.location->path)) out.fail("location is not an absolute path");
        out.text(d.location->path);
        out.boolean(d.location->flag);
    }
}

bool read_details(WireReader& in, AdmissionDetails& d) {
    std::uint64_t choice = 0;
    bool has_number = false, has_pair = false, has_location = false;
    // The variant read bounds choice below kChoices, so the narrowing cast to uint8_t that follows
    // cannot lose bits.
    if (!in.uuid(d.first) || !in.uuid(d.second) || !in.variant(choice, kChoices) || !in.present(has_number))
        return false;
    d.choice = static_cast<std::uint8_t>(choice);
    if (has_number && !in.u64(d.number.emplace())) return false;
    if (!in.present(has_pair)) return false;
    if (has_pair) {
        std::uint64_t kind = 0;
        AdmissionPair& pair = d.pair.emplace();
        if (!in.variant(kind, kPairKinds) || !in.u64(pair.value)) return false;
        pair.kind = static_cast<std::uint8_t>(kind);
    }
    if (!in.present(has_location)) return false;
    if (!has_location) return true;
    AdmittedLocation& location = d.location.emplace();
    if (!in.text(location.path)) return false;
    // A well-formed text that is not an absolute path is refused through reject, with the same
    // reason text the writer uses.
    if (!usable_location(location.path)) return in.reject("location is not an absolute path");
    return in.boolean(location.flag);
}

void write_response(WireWriter& out, const Admitted& m) {
    out.boolean(m.single_file);
    write_details(out, m.details);
}

void write_response(WireWriter& out, const OtherAdmission& m) { write_details(out, m.details); }

void write_response(WireWriter& out, const ReceivedRefused& m) {
    // Casting to uint64_t lets one check cover every enumerator value, including any outside the
    // eight named ones.
    if (static_cast<std::uint64_t>(m.reason) >= kReasons) out.fail("refusal reason out of range");
    out.varint(static_cast<std::uint64_t>(m.reason));
}

bool read_response(WireReader& in, Admitted& m) { return in.boolean(m.single_file) && read_details(in, m.details); }

bool read_response(WireReader& in, OtherAdmission& m) { return read_details(in, m.details); }

bool read_response(WireReader& in, ReceivedRefused& m) {
    std::uint64_t reason = 0;
    // Bounding the value below kReasons before the cast means only the eight named refusals can
    // come out of a decode.
    if (!in.variant(reason, kReasons)) return false;
    m.reason = static_cast<ReceivedRefusal>(reason);
    return true;
}

}  // namespace

std::string_view refusal_name(ReceivedRefusal reason) {
    switch (reason) {
        case ReceivedRefusal::UnsupportedVersion: return "UnsupportedVersion";
        case ReceivedRefusal::InvalidRequest: return "InvalidRequest";
        case ReceivedRefusal::InvalidLink: return "InvalidLink";
        case ReceivedRefusal::Collision: return "Collision";
        case ReceivedRefusal::NotFound: return "NotFound";
        case ReceivedRefusal::LimitReached: return "LimitReached";
        case ReceivedRefusal::FrameTooLarge: return "FrameTooLarge";
        case ReceivedRefusal::Internal: return "Internal";
    }
    // Reached only for a value outside the named enumerators, which is reported by the Internal
    // name.
    return "Internal";
}

WireResult<std::string> encode_received_request(const ReceivedRequest& request) {
    return encode_versioned(kReceivedProtocolVersion, request,
                            [](WireWriter& out, const AdmitLink& m) { out.text(m.link); });
}

WireResult<ReceivedRequest> decode_received_request(std::string_view payload) {
    return decode_versioned<ReceivedRequest>(payload, kReceivedProtocolVersion,
                                             [](WireReader& in, AdmitLink& m) { return in.text(m.link); });
}

WireResult<std::string> encode_received_response(const ReceivedResponse& response) {
    // The generic lambda picks the write_response overload that matches the held alternative.
    return encode_versioned(kReceivedProtocolVersion, response,
                            [](WireWriter& out, const auto& m) { write_response(out, m); });
}

WireResult<ReceivedResponse> decode_received_response(std::string_view payload) {
    return decode_versioned<ReceivedResponse>(payload, kReceivedProtocolVersion,
                                              [](WireReader& in, auto& m) { return read_response(in, m); });
}

}  // namespace file_explorer::sharing
