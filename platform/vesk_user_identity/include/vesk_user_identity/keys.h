// Keys and signing, for tools that mint identity projections (tests, demos).
// The program itself only verifies.
#pragma once

#include <array>
#include <cstdint>

#include "vesk_user_identity/records.h"

namespace vesk_user_identity {

using Seed = std::array<std::uint8_t, 32>;

struct KeyPair {
    PublicKey public_key{};
    std::array<std::uint8_t, 64> secret_key{};  // libsodium's seed-and-public-key form
};

// The same seed always gives the same pair.
KeyPair key_pair_from_seed(const Seed& seed);
KeyPair random_key_pair();

// Fills cert.signature with the signature of signed_bytes(cert) by signer.
void sign_certificate(DeviceCert& cert, const KeyPair& signer);

bool signature_verifies(const DeviceCert& cert, const PublicKey& signer);

}  // namespace vesk_user_identity
