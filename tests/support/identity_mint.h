// Signed identity records for tests and benchmarks: keys derived from a
// one-byte tag, so each tag is the same person or device in every run.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "vesk_user_identity/keys.h"
#include "vesk_user_identity/records_json.h"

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

// The seed behind identity_pair(tag), as the 64 hexadecimal digits that
// configuration files and vesk-identity-mint take.
inline std::string identity_seed_hex(std::uint8_t tag) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) out += {kHex[tag >> 4], kHex[tag & 15]};
    return out;
}

struct MintDevice {
    std::uint8_t tag = 0;
    std::string label;
    std::optional<std::uint64_t> expires_at_ns;
};

struct MintHuman {
    std::uint8_t tag = 0;
    std::string display_name;
    std::vector<MintDevice> devices;
};

// A signed version 2 projection of these humans and their devices.
inline vesk_user_identity::TrustedIdentityProjectionV2 minted_projection(const std::vector<MintHuman>& humans) {
    vesk_user_identity::TrustedIdentityProjectionV2 projection;
    for (const auto& human : humans) {
        const auto root = identity_pair(human.tag);
        vesk_user_identity::GovernedHumanIdentityV2 entry{root.public_key, human.display_name, {}};
        for (const auto& device : human.devices)
            entry.devices.push_back(minted_device(root, device.tag, device.label, 1, device.expires_at_ns));
        projection.humans.push_back(std::move(entry));
    }
    return projection;
}

// Writes minted_projection(humans) to path; false when it cannot be written.
inline bool write_minted_projection(const std::string& path, const std::vector<MintHuman>& humans) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << vesk_user_identity::to_json(minted_projection(humans)).dump();
    return static_cast<bool>(out);
}

}  // namespace files_test
