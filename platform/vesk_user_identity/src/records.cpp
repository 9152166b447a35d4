/*
 * Defines the byte string a device certificate is signed over and the checks a decoded projection
 * must pass. Version 1 validation checks only the schema version. Version 2 validation walks
 * humans in order and, for each, requires a valid and unique root key, a display name that
 * normalizes, and device certificates that name this human's root key, expire after they are
 * issued and verify under that root key. The first failure is returned, prefixed with the human
 * and device indices where it was found.
 */
#include "vesk_user_identity/records.h"

#include <algorithm>
#include <string>

#include "vesk_user_identity/keys.h"

namespace vesk_user_identity {
namespace {

// This prefix starts every signed byte string, so a certificate signature cannot be reused as a
// signature over another kind of message from the same key; changing it invalidates every existing
// certificate.
constexpr std::string_view kCertDomain = "vesk-user-identity/device-cert/v1";

// Writes the low `bytes` bytes of value big-endian: value 0x0102 with bytes 4 appends 00 00 01 02.
void append_be(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void append_key(std::string& out, const PublicKey& key) { out.append(key.begin(), key.end()); }

// One bit per capability, so "own" plus "host" gives 0x05; the bit positions are part of the
// signed bytes and cannot move without breaking existing signatures.
std::uint8_t capability_bits(const DeviceCapabilities& caps) {
    return static_cast<std::uint8_t>((caps.can_own_workspaces ? 0x01 : 0) | (caps.can_admit_devices ? 0x02 : 0) |
                                     (caps.can_act_as_host ? 0x04 : 0) | (caps.can_read_all_workspaces ? 0x08 : 0));
}

std::string where(std::size_t human) { return "human " + std::to_string(human); }
std::string where(std::size_t human, std::size_t device) {
    return where(human) + ", device " + std::to_string(device);
}

// Checks run cheapest first: user key, then expiry order, then the signature; an expiry equal to
// the issue time is refused.
std::optional<std::string> check_certificate(const GovernedHumanIdentityV2& human, const DeviceCert& cert) {
    if (cert.user_public_key != human.root_public_key) return "certificate is for another user key";
    if (cert.expires_at_ns && *cert.expires_at_ns <= cert.issued_at_ns)
        return "certificate expires before it is issued";
    if (!signature_verifies(cert, human.root_public_key)) return "certificate signature does not verify";
    return std::nullopt;
}

}  // namespace

// Layout: domain prefix, user key (32 bytes), device key (32), label length as 4 bytes big-endian,
// label, capability byte, issue time (8), then 0 for no expiry or 1 followed by the 8-byte expiry.
// The length prefix fixes where the label ends and the flag keeps "no expiry" apart from every
// expiry value.
std::string signed_bytes(const DeviceCert& cert) {
    std::string out(kCertDomain);
    append_key(out, cert.user_public_key);
    append_key(out, cert.device_public_key);
    append_be(out, cert.device_label.size(), 4);
    out += cert.device_label;
    out.push_back(static_cast<char>(capability_bits(cert.capabilities)));
    append_be(out, cert.issued_at_ns, 8);
    if (!cert.expires_at_ns) {
        out.push_back('\0');
    } else {
        out.push_back('\x01');
        append_be(out, *cert.expires_at_ns, 8);
    }
    return out;
}

std::optional<std::string> TrustedIdentityProjectionV1::validate() const {
    if (schema_version != 1) return "schema_version must be 1";
    return std::nullopt;
}

// now_ns is unused: validation does not reject expired certificates; expiry is checked when
// certificates are looked up.
std::optional<std::string> TrustedIdentityProjectionV2::validate(std::uint64_t /*now_ns*/) const {
    if (schema_version != 2) return "schema_version must be 2";
    std::vector<PublicKey> seen;
    seen.reserve(humans.size());
    for (std::size_t h = 0; h < humans.size(); ++h) {
        const GovernedHumanIdentityV2& human = humans[h];
        if (!is_valid_public_key(human.root_public_key)) return where(h) + ": root key is not a valid Ed25519 point";
        // A linear scan over the keys seen so far; two humans with the same root key are refused
        // at the second one.
        if (std::find(seen.begin(), seen.end(), human.root_public_key) != seen.end())
            return where(h) + ": duplicate root key";
        seen.push_back(human.root_public_key);
        // The name is only checked; the stored display_name keeps any surrounding white space.
        if (!normalized_display_name(human.display_name)) return where(h) + ": invalid display name";
        for (std::size_t d = 0; d < human.devices.size(); ++d)
            if (auto fault = check_certificate(human, human.devices[d].certificate)) return where(h, d) + ": " + *fault;
    }
    return std::nullopt;
}

}  // namespace vesk_user_identity
