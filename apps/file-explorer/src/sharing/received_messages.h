// Requests to the received-file service and its responses, and their wire
// form: the protocol version 1, then the message as an enumeration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sharing/wire.h"

namespace file_explorer::sharing {

inline constexpr std::uint16_t kReceivedProtocolVersion = 1;

enum class ReceivedRefusal : std::uint8_t {
    UnsupportedVersion = 0,
    InvalidRequest = 1,
    InvalidLink = 2,
    Collision = 3,
    NotFound = 4,
    LimitReached = 5,
    FrameTooLarge = 6,
    Internal = 7,
};

std::string_view refusal_name(ReceivedRefusal reason);

struct AdmitLink {
    std::string link;
    bool operator==(const AdmitLink&) const = default;
};

using ReceivedRequest = std::variant<AdmitLink>;

// A variant index 0 to 5 and a number; the service's own.
struct AdmissionPair {
    std::uint8_t kind = 0;
    std::uint64_t value = 0;
    bool operator==(const AdmissionPair&) const = default;
};

// Where the admitted content appears: an absolute path without NUL bytes.
struct AdmittedLocation {
    std::string path;
    bool flag = false;  // the service's own
    bool operator==(const AdmittedLocation&) const = default;
};

// Only the location is used here; the other members are the service's and
// are kept so that a decoded value encodes back to what was read.
struct AdmissionDetails {
    Uuid first{};
    Uuid second{};
    std::uint8_t choice = 0;  // 0 or 1
    std::optional<std::uint64_t> number;
    std::optional<AdmissionPair> pair;
    std::optional<AdmittedLocation> location;
    bool operator==(const AdmissionDetails&) const = default;
};

struct Admitted {
    bool single_file = false;
    AdmissionDetails details;
    bool operator==(const Admitted&) const = default;
};

struct OtherAdmission {
    AdmissionDetails details;
    bool operator==(const OtherAdmission&) const = default;
};

struct ReceivedRefused {
    ReceivedRefusal reason = ReceivedRefusal::Internal;
    bool operator==(const ReceivedRefused&) const = default;
};

using ReceivedResponse = std::variant<Admitted, OtherAdmission, ReceivedRefused>;

// Whole payloads, version first. A decoded payload must use every byte and
// carry version 1.
WireResult<std::string> encode_received_request(const ReceivedRequest& request);
WireResult<ReceivedRequest> decode_received_request(std::string_view payload);
WireResult<std::string> encode_received_response(const ReceivedResponse& response);
WireResult<ReceivedResponse> decode_received_response(std::string_view payload);

}  // namespace file_explorer::sharing
