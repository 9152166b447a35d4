/*
 * Loads a trusted identity projection from a file and answers questions about it.
 * read_projection_file bounds the file size, parses JSON, decodes it as version 2 and validates it
 * against a given time, returning either the projection or one DecodeError text. certified_device
 * and sibling_devices look certificates up by device key and skip expired ones, but they check
 * only keys and expiry: signatures are checked by validate, which read_projection_file runs.
 * device_fingerprint and now_unix_ns supply a short key identifier and the wall-clock time in
 * nanoseconds.
 */
#include "vesk_user_identity/device_trust.h"


#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace vesk_user_identity {
namespace {

// A certificate without expiry never expires. Otherwise it is live only strictly before its
// expiry: with expires_at_ns 100 and now_ns 100 this returns false.
bool unexpired(const DeviceCert& cert, std::uint64_t now_ns) {
    return !cert.expires_at_ns || *cert.expires_at_ns > now_ns;
}

}  // namespace

Decoded<TrustedIdentityProjectionV2> read_projection_file(const std::string& path, std::uint64_t now_ns) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return DecodeError{path + ": " + std::strerror(errno)};
    std::string text;
    // Asking for one byte more than the bound lets a file exactly one byte too long be detected
    // without reading an unbounded file; gcount then trims the buffer to what was actually read.
    text.resize(kProjectionMaxBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kProjectionMaxBytes) return DecodeError{"projection exceeds its size bound"};
    // With no callback and exceptions disabled, malformed input yields a discarded value instead
    // of throwing.
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return DecodeError{"projection is not JSON"};
    auto decoded = decode_projection_v2(document);
    // Only a successful decode is validated; a decode failure is passed on unchanged.
    if (auto* projection = std::get_if<TrustedIdentityProjectionV2>(&decoded)) {
        if (auto fault = projection->validate(now_ns)) return DecodeError{*fault};
    }
    return decoded;
}

std::optional<DeviceCert> certified_device(const TrustedIdentityProjectionV2& projection, const PublicKey& device_key,
                                           std::uint64_t now_ns) {
    // Humans are searched in order, then their devices, and the first live certificate with this
    // device key wins; an expired match is skipped and the search continues.
    for (const auto& human : projection.humans)
        for (const auto& device : human.devices)
            if (device.certificate.device_public_key == device_key && unexpired(device.certificate, now_ns))
                return device.certificate;
    return std::nullopt;
}

std::vector<DeviceCert> sibling_devices(const TrustedIdentityProjectionV2& projection, const PublicKey& device_key,
                                        std::uint64_t now_ns) {
    std::vector<DeviceCert> out;
    auto own = certified_device(projection, device_key, now_ns);
    if (!own) return out;
    for (const auto& human : projection.humans) {
        // Siblings are the devices of the human whose root key matches the user key of this
        // device's certificate; every certificate carrying the asked-for device key is left out,
        // so an empty result is returned when that device is unknown or expired.
        if (human.root_public_key != own->user_public_key) continue;
        for (const auto& device : human.devices)
            if (device.certificate.device_public_key != device_key && unexpired(device.certificate, now_ns))
                out.push_back(device.certificate);
    }
    return out;
}

std::string device_fingerprint(const PublicKey& device_key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Only the first 16 of the key's 32 bytes are used, high nibble first, giving 32 lower-case
    // digits; a first byte 0xA7 starts the text with "a7".
    for (std::size_t i = 0; i < 16; ++i) {
        out.push_back(kHex[device_key[i] >> 4]);
        out.push_back(kHex[device_key[i] & 15]);
    }
    return out;
}

std::uint64_t now_unix_ns() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives a negative count, which is clamped to 0 rather than wrapped to
    // a huge unsigned value.
    return ns.count() < 0 ? 0 : static_cast<std::uint64_t>(ns.count());
}

}  // namespace vesk_user_identity
