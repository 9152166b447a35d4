// Reading a signed projection from a file and deciding which devices a
// device key may deal with: the human whose certificate names the key, and
// that human's other devices whose certificates have not expired. Used by
// the nearby-transfer runtime to pin its peers and by tools that mint
// projections for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vesk_user_identity/records.h"
#include "vesk_user_identity/records_json.h"

namespace vesk_user_identity {

// Files larger than this are refused unread.
inline constexpr std::size_t kProjectionMaxBytes = 131072;

// Reads, decodes and validates a version 2 projection at now_ns. Errors:
// "<path>: <system text>", "projection exceeds its size bound", "projection
// is not JSON: …", the decoder's text or the validator's text.
Decoded<TrustedIdentityProjectionV2> read_projection_file(const std::string& path, std::uint64_t now_ns);

// The certificate naming device_key whose expiry (if any) is after now_ns.
// The projection must have passed validate(), which checked the signatures.
std::optional<DeviceCert> certified_device(const TrustedIdentityProjectionV2& projection, const PublicKey& device_key,
                                           std::uint64_t now_ns);

// The other unexpired devices of the human certified for device_key (empty
// when the key has no valid certificate), in projection order.
std::vector<DeviceCert> sibling_devices(const TrustedIdentityProjectionV2& projection, const PublicKey& device_key,
                                        std::uint64_t now_ns);

// The device fingerprint: the first 16 bytes of the key as 32 lower-case
// hexadecimal digits.
std::string device_fingerprint(const PublicKey& device_key);

// Nanoseconds since 1970 now, or the largest value when not representable.
std::uint64_t now_unix_ns();

}  // namespace vesk_user_identity
