/*
 * Builds TLS 1.3-only contexts in which each device presents a self-signed Ed25519 certificate
 * made from its seed. Peers are accepted by their raw public key, not by a certificate chain. The
 * caller attaches a PeerCheck to each SSL through attach_peer_check before the handshake.
 * verify_peer then finds it through the shared ex-data index, records the peer's key and lets
 * check->admit decide. Sessions and tickets are turned off, so every connection runs the full
 * certificate exchange.
 */
#include "nearby_runtime/tls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace nearby_runtime {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

constexpr std::size_t kReadBufferBytes = 1 << 18;

// Allocated once, on first use, and shared by attach_peer_check and verify_peer so that both use
// the same slot.
int check_index() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Chain validation is meaningless for self-signed device certificates, so
// only the leaf's key decides, and it decides alone.
int verify_peer(int /*preverified*/, X509_STORE_CTX* store) {
    if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* check = ssl ? static_cast<PeerCheck*>(SSL_get_ex_data(ssl, check_index())) : nullptr;
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    EVP_PKEY* key = cert ? X509_get0_pubkey(cert) : nullptr;
    // The peer is refused when no PeerCheck is attached, the certificate has no key, or the key is
    // not Ed25519.
    if (!check || !key || EVP_PKEY_id(key) != EVP_PKEY_ED25519) return 0;
    DeviceKey raw{};
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &size) != 1 || size != raw.size()) return 0;
    // The key is recorded before admit runs, so the caller can still see which device was refused.
    check->peer_key = raw;
    check->presented = true;
    check->admitted = check->admit(raw);
    if (check->admitted) return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// Version value 2 means X.509 v3. The certificate is valid from a day ago to about ten years
// ahead, so a peer whose clock is up to a day off still accepts it. Subject and issuer are the
// same name, and the null digest is what Ed25519 signing requires.
std::unique_ptr<X509, X509Free> self_signed(EVP_PKEY* key) {
    std::unique_ptr<X509, X509Free> cert(X509_new());
    if (!cert) return nullptr;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 3650);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vesk-nearby-device"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    if (X509_set_pubkey(cert.get(), key) != 1 || X509_sign(cert.get(), key, nullptr) <= 0) return nullptr;
    return cert;
}

}  // namespace

// Returns only the earliest queued error and clears the rest of the queue.
std::string tls_error_text() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "TLS failure";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// If the seed is refused, raw is returned as initialised and no error is reported.
DeviceKey device_key_of(const DeviceSeed& seed) {
    DeviceKey raw{};
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    std::size_t size = raw.size();
    if (key) EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size);
    return raw;
}

std::expected<TlsContext, std::string> make_tls_context(const DeviceSeed& seed, bool server) {
    TlsContext ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    if (!ctx) return std::unexpected(tls_error_text());
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION);
    // These modes let SSL_write report partial progress and be retried from a different buffer
    // address after it asks to wait.
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // AES-128-GCM first: with AES-NI it is the cheapest of the three, and a
    // link spends most of its time encrypting file bytes.
    if (SSL_CTX_set_ciphersuites(ctx.get(), "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256") != 1)
        return std::unexpected(tls_error_text());
    // Without read-ahead every record costs two reads from the socket (its
    // header, then its body); with it one read brings many records.
    SSL_CTX_set_read_ahead(ctx.get(), 1);
    SSL_CTX_set_default_read_buffer_len(ctx.get(), kReadBufferBytes);
    // Tickets would let a later connection skip the certificate exchange.
    SSL_CTX_set_options(ctx.get(), SSL_OP_NO_TICKET);
    // Sends no tickets and keeps no session cache, so no session is resumed.
    SSL_CTX_set_num_tickets(ctx.get(), 0);
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    if (!key) return std::unexpected(tls_error_text());
    auto cert = self_signed(key.get());
    if (!cert || SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1)
        return std::unexpected(tls_error_text());
    // On a server, FAIL_IF_NO_PEER_CERT makes a client without a certificate fail the handshake.
    // Both sides run verify_peer.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, verify_peer);
    return ctx;
}

// The SSL stores only the pointer, so check must outlive the handshake and is freed by the caller.
void attach_peer_check(SSL* ssl, PeerCheck* check) { SSL_set_ex_data(ssl, check_index(), check); }

}  // namespace nearby_runtime
