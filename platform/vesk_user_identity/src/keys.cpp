/*
 * Thin wrappers over libsodium's Ed25519 operations: checking that a public key is a curve point,
 * deriving a key pair from a seed or at random, and signing or verifying a device certificate
 * detached over the bytes signed_bytes builds. Every entry point calls ensure_sodium before
 * touching libsodium.
 */
#include "vesk_user_identity/keys.h"

#include <sodium.h>

namespace vesk_user_identity {
namespace {

// sodium_init is idempotent and thread-safe; the random generator and the
// choice of implementations need it before first use.
void ensure_sodium() {
    // The function-local static makes sodium_init run once per process; its result is not
    // otherwise checked.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

}  // namespace

bool is_valid_public_key(const PublicKey& key) {
    ensure_sodium();
    // crypto_core_ed25519_is_valid_point returns 1 only when the 32 bytes encode an acceptable
    // curve point.
    return crypto_core_ed25519_is_valid_point(key.data()) == 1;
}

KeyPair key_pair_from_seed(const Seed& seed) {
    ensure_sodium();
    KeyPair pair;
    crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
    return pair;
}

KeyPair random_key_pair() {
    ensure_sodium();
    KeyPair pair;
    crypto_sign_keypair(pair.public_key.data(), pair.secret_key.data());
    return pair;
}

void sign_certificate(DeviceCert& cert, const KeyPair& signer) {
    ensure_sodium();
    std::string message = signed_bytes(cert);
    // The signature is written into cert.signature in place; signed_bytes excludes the signature
    // field, so any earlier signature value does not affect the new one.
    crypto_sign_detached(cert.signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), signer.secret_key.data());
}

bool signature_verifies(const DeviceCert& cert, const PublicKey& signer) {
    ensure_sodium();
    // Verification rebuilds the same byte string, so changing any signed field after signing makes
    // this return false.
    std::string message = signed_bytes(cert);
    return crypto_sign_verify_detached(cert.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), signer.data()) == 0;
}

}  // namespace vesk_user_identity
