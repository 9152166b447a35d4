// vesk-identity-mint: mints keys and signed trusted-identity projections for
// tests and demonstrations.
//
//   vesk-identity-mint key SEED
//       prints the public key of the 64-hex-digit SEED as a JSON array.
//   vesk-identity-mint device-id SEED
//       prints the device identifier of that key (its first 16 bytes as 32
//       lower-case hexadecimal digits).
//   vesk-identity-mint projection < description.json
//       prints a projection. The description:
//       {"schema_version": 2,                       (1 or 2; default 2)
//        "humans": [{"display_name": "Ann",
//                    "seed": "<64 hex digits>",     (optional; random otherwise)
//                    "devices": [{"label": "Laptop",
//                                 "seed": "<64 hex digits>",   (optional)
//                                 "capabilities": ["own", "admit", "host", "read-all"],
//                                 "issued_at_ns": 1700000000000000000,
//                                 "expires_at_ns": 1800000000000000000}]}]}
//       Every certificate is signed by its human's root key.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "vesk_user_identity/device_trust.h"
#include "vesk_user_identity/keys.h"
#include "vesk_user_identity/records_json.h"

namespace {

using namespace vesk_user_identity;

// A seed is exactly 64 characters read as 32 hex pairs; any other length is refused before
// parsing.
std::optional<Seed> parse_seed(const std::string& hex) {
    if (hex.size() != 64) return std::nullopt;
    Seed seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) {
        unsigned value = 0;
        // Pair i sits at offset 2*i, so i = 1 reads characters 2 and 3, and "a7" there gives seed
        // byte 0xA7.
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return std::nullopt;
        seed[i] = static_cast<std::uint8_t>(value);
    }
    return seed;
}

KeyPair pair_of(const Json& description) {
    if (description.contains("seed")) {
        // A "seed" that is not a JSON string makes get throw; main catches that and exits with
        // status 1.
        if (auto seed = parse_seed(description.at("seed").get<std::string>())) return key_pair_from_seed(*seed);
        throw std::runtime_error("a seed is 64 hexadecimal digits");
    }
    // Without a seed each run yields new keys, so output differs between runs.
    return random_key_pair();
}

DeviceCapabilities capabilities_of(const Json& words) {
    DeviceCapabilities caps;
    // Repeating a word is harmless; an unknown word throws and aborts the whole projection.
    for (const auto& word : words) {
        std::string w = word.get<std::string>();
        if (w == "own") caps.can_own_workspaces = true;
        else if (w == "admit") caps.can_admit_devices = true;
        else if (w == "host") caps.can_act_as_host = true;
        else if (w == "read-all") caps.can_read_all_workspaces = true;
        else throw std::runtime_error("unknown capability " + w);
    }
    return caps;
}

GovernedDeviceIdentityV2 device_of(const Json& description, const KeyPair& root) {
    DeviceCert cert;
    cert.user_public_key = root.public_key;
    // Only the device's public key enters the certificate; its secret key is discarded.
    cert.device_public_key = pair_of(description).public_key;
    // Defaults when absent: label "Device", no capabilities, issued at 0, and no expiry.
    cert.device_label = description.value("label", "Device");
    cert.capabilities = capabilities_of(description.value("capabilities", Json::array()));
    cert.issued_at_ns = description.value("issued_at_ns", std::uint64_t{0});
    if (description.contains("expires_at_ns")) cert.expires_at_ns = description.at("expires_at_ns").get<std::uint64_t>();
    // Signing comes last, after every signed field is set; any later change to them would make
    // verification fail.
    sign_certificate(cert, root);
    return {cert};
}

Json projection_of(const Json& description) {
    // Only schema_version 1 builds a version 1 projection, whose humans carry no devices, so any
    // "devices" entries are ignored; every other value builds version 2.
    if (description.value("schema_version", 2) == 1) {
        TrustedIdentityProjectionV1 projection;
        for (const auto& human : description.at("humans"))
            projection.humans.push_back({pair_of(human).public_key, human.at("display_name").get<std::string>()});
        return to_json(projection);
    }
    TrustedIdentityProjectionV2 projection;
    for (const auto& human : description.at("humans")) {
        KeyPair root = pair_of(human);
        // The display name is copied unchecked, so a name that validate would refuse can still be
        // printed.
        GovernedHumanIdentityV2 entry{root.public_key, human.at("display_name").get<std::string>(), {}};
        for (const auto& device : human.value("devices", Json::array())) entry.devices.push_back(device_of(device, root));
        projection.humans.push_back(std::move(entry));
    }
    return to_json(projection);
}

// Exit status 2 marks bad usage, 1 a thrown error, 0 success.
int usage() {
    std::cerr << "usage: vesk-identity-mint key SEED | device-id SEED | projection < description.json\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    try {
        // Each command needs an exact argument count; any mismatch falls through to usage after
        // the try block.
        if (command == "key" && argc == 3) {
            auto seed = parse_seed(argv[2]);
            if (!seed) return usage();
            PublicKey key = key_pair_from_seed(*seed).public_key;
            std::cout << Json(std::vector<std::uint8_t>(key.begin(), key.end())).dump() << "\n";
            return 0;
        }
        if (command == "device-id" && argc == 3) {
            auto seed = parse_seed(argv[2]);
            if (!seed) return usage();
            std::cout << device_fingerprint(key_pair_from_seed(*seed).public_key) << "\n";
            return 0;
        }
        if (command == "projection" && argc == 2) {
            // Reads all of standard input before parsing.
            std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
            // Json::parse throws on malformed input; the catch below reports it and returns 1.
            std::cout << projection_of(Json::parse(text)).dump() << "\n";
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << "vesk-identity-mint: " << error.what() << "\n";
        return 1;
    }
    return usage();
}
