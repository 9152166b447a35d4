// TLS 1.3 between peers, both sides presenting a self-signed certificate of
// their Ed25519 device key. Certificates are not trusted through any chain:
// the handshake fails unless the PeerCheck attached to the connection admits
// the key the peer proved it holds.
#pragma once

#include <openssl/ssl.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace nearby_runtime {

using DeviceKey = std::array<std::uint8_t, 32>;
using DeviceSeed = std::array<std::uint8_t, 32>;

class PeerCheck {
public:
    virtual ~PeerCheck() = default;
    // Whether a peer holding key may finish the handshake.
    virtual bool admit(const DeviceKey& key) = 0;
    // The key the peer presented (set before admit is asked).
    DeviceKey peer_key{};
    bool presented = false;
    bool admitted = false;
};

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using TlsContext = std::unique_ptr<SSL_CTX, SslCtxFree>;

// A context for either side (server decides the method only).
std::expected<TlsContext, std::string> make_tls_context(const DeviceSeed& seed, bool server);

// Makes check answer for ssl's handshake; check must outlive ssl.
void attach_peer_check(SSL* ssl, PeerCheck* check);

// The public key of seed.
DeviceKey device_key_of(const DeviceSeed& seed);

// The oldest queued OpenSSL error as text (and clears the queue).
std::string tls_error_text();

}  // namespace nearby_runtime
