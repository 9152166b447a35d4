// The trusted-identity records the platform publishes: humans with their
// 32-byte Ed25519 root keys and display names, and (from schema version 2)
// the certificates their root keys signed for their devices.
//
// Nothing in this header throws or uses std::expected: it is also compiled
// by fuzzing toolchains whose standard library lacks the latter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_user_identity {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

inline constexpr std::size_t kDisplayNameMaxBytes = 128;

struct DeviceCapabilities {
    bool can_own_workspaces = false;
    bool can_admit_devices = false;
    bool can_act_as_host = false;
    bool can_read_all_workspaces = false;

    bool operator==(const DeviceCapabilities&) const = default;
};

// A device certificate, signed by the root key of the human it names.
//
// The signature is Ed25519 (RFC 8032, as libsodium's crypto_sign_detached)
// over these bytes, in this order (integers big-endian):
//   the 33 ASCII bytes "vesk-user-identity/device-cert/v1"
//   user_public_key     32 bytes
//   device_public_key   32 bytes
//   device_label        4-byte length, then its UTF-8 bytes
//   capabilities        1 byte: 0x01 own workspaces, 0x02 admit devices,
//                       0x04 act as host, 0x08 read all workspaces
//   issued_at_ns        8 bytes
//   expires_at_ns       1 byte 0x00 when absent, else 0x01 and 8 bytes
struct DeviceCert {
    PublicKey user_public_key{};
    PublicKey device_public_key{};
    std::string device_label;
    DeviceCapabilities capabilities;
    std::uint64_t issued_at_ns = 0;
    std::optional<std::uint64_t> expires_at_ns;
    Signature signature{};

    bool operator==(const DeviceCert&) const = default;
};

// The bytes a certificate's signature covers (see DeviceCert).
std::string signed_bytes(const DeviceCert& cert);

struct GovernedDeviceIdentityV2 {
    DeviceCert certificate;
    bool operator==(const GovernedDeviceIdentityV2&) const = default;
};

struct GovernedHumanIdentityV1 {
    PublicKey root_public_key{};
    std::string display_name;
    bool operator==(const GovernedHumanIdentityV1&) const = default;
};

struct GovernedHumanIdentityV2 {
    PublicKey root_public_key{};
    std::string display_name;
    std::vector<GovernedDeviceIdentityV2> devices;
    bool operator==(const GovernedHumanIdentityV2&) const = default;
};

struct TrustedIdentityProjectionV1 {
    std::uint64_t schema_version = 1;
    std::vector<GovernedHumanIdentityV1> humans;

    // The reason the projection is not a version 1 projection, or none.
    // Version 1 carries no signatures; its key and name rules are left to
    // the reader, who reports them in its own words.
    std::optional<std::string> validate() const;
    bool operator==(const TrustedIdentityProjectionV1&) const = default;
};

struct TrustedIdentityProjectionV2 {
    std::uint64_t schema_version = 2;
    std::vector<GovernedHumanIdentityV2> humans;

    // The reason the projection cannot be trusted, or none: every root key a
    // valid Ed25519 point (is_valid_public_key) and none given twice, every
    // display name valid (normalized_display_name), every certificate for
    // its human's root key, signed by that root key and, when it has an
    // expiry, expiring after its issue. Device keys are the devices' own
    // business: whoever checks a device's signature checks its key. A certificate
    // that has expired by now_ns is still valid here: readers drop it, so
    // one lapsed device does not discard the whole projection.
    std::optional<std::string> validate(std::uint64_t now_ns) const;
    bool operator==(const TrustedIdentityProjectionV2&) const = default;
};

// The display name with Unicode White_Space trimmed at both ends, when that
// is 1 to kDisplayNameMaxBytes bytes of UTF-8 without control characters
// (general category Cc); otherwise none.
std::optional<std::string> normalized_display_name(std::string_view name);

// True for the canonical encoding of an Ed25519 point of the prime-order
// subgroup other than the identity (libsodium's point check): what a public
// key must be for a signature by it to mean anything.
bool is_valid_public_key(const PublicKey& key);

}  // namespace vesk_user_identity
