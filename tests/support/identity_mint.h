// Signed identity records for tests and benchmarks: keys derived from a
// one-byte tag, so each tag is the same person or device in every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vesk_user_identity/keys.h"

namespace files_test {

inline vesk_user_identity::KeyPair identity_pair(std::uint8_t tag) {
    vesk_user_identity::Seed seed{};
    seed.fill(tag);
    return vesk_user_identity::key_pair_from_seed(seed);
}

// A certificate for the device `device_tag`, signed by `root`.
inline vesk_user_identity::GovernedDeviceIdentityV2 minted_device(const vesk_user_identity::KeyPair& root,
                                                                  std::uint8_t device_tag, std::string label,
                                                                  std::uint64_t issued_at_ns,
                                                                  std::optional<std::uint64_t> expires_at_ns,
                                                                  vesk_user_identity::DeviceCapabilities caps = {}) {
    vesk_user_identity::DeviceCert cert;
    cert.user_public_key = root.public_key;
    cert.device_public_key = identity_pair(device_tag).public_key;
    cert.device_label = std::move(label);
    cert.capabilities = caps;
    cert.issued_at_ns = issued_at_ns;
    cert.expires_at_ns = expires_at_ns;
    vesk_user_identity::sign_certificate(cert, root);
    return {cert};
}

}  // namespace files_test
