// Requests to the share service and its responses, and their wire form:
// the protocol version 2, then the message as an enumeration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sharing/wire.h"

namespace file_explorer::sharing {

inline constexpr std::uint16_t kShareProtocolVersion = 2;

enum class Permission : std::uint8_t { View = 0, Edit = 1 };
enum class Delivery : std::uint8_t { Pending = 0, Delivered = 1 };
enum class ShareRefusal : std::uint8_t {
    UnsupportedVersion = 0,
    InvalidRequest = 1,
    RecordNotFound = 2,
    LimitReached = 3,
    FrameTooLarge = 4,
    Internal = 5,
};

// "RecordNotFound" and the like, as the refusal messages show them.
std::string_view refusal_name(ShareRefusal reason);

struct ShareWithPerson {
    Uuid record{};
    Key person{};  // root public key
    std::vector<Key> devices;
    Permission permission = Permission::View;
    std::optional<std::uint64_t> expires_at_ms;
    bool operator==(const ShareWithPerson&) const = default;
};

struct CreateLink {
    Uuid record{};
    Permission permission = Permission::View;
    std::uint64_t expires_at_ms = 0;
    std::optional<std::uint32_t> use_limit;
    bool operator==(const CreateLink&) const = default;
};

struct RevokeGrant {
    Uuid grant{};
    bool operator==(const RevokeGrant&) const = default;
};

using ShareRequest = std::variant<ShareWithPerson, CreateLink, RevokeGrant>;

struct Shared {
    Uuid grant{};
    Uuid record{};
    Uuid third{};  // the service's own; not used here
    Key person{};
    Permission permission = Permission::View;
    std::optional<std::uint64_t> expires_at_ms;
    Key device{};
    Delivery delivery = Delivery::Pending;
    bool operator==(const Shared&) const = default;
};

struct ShareLink {
    std::string text;
    bool operator==(const ShareLink&) const = default;
};

struct Revoked {
    Uuid grant{};
    bool revoked_now = false;
    bool operator==(const Revoked&) const = default;
};

struct ShareRefused {
    ShareRefusal reason = ShareRefusal::Internal;
    bool operator==(const ShareRefused&) const = default;
};

using ShareResponse = std::variant<Shared, ShareLink, Revoked, ShareRefused>;

// Whole payloads, version first. A decoded payload must use every byte and
// carry version 2.
WireResult<std::string> encode_share_request(const ShareRequest& request);
WireResult<ShareRequest> decode_share_request(std::string_view payload);
WireResult<std::string> encode_share_response(const ShareResponse& response);
WireResult<ShareResponse> decode_share_response(std::string_view payload);

}  // namespace file_explorer::sharing
