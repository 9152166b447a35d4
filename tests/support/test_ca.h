// A throw-away certificate authority for TLS tests: a trusted CA, an
// untrusted one, and server certificates for 127.0.0.1 that are good, for
// another host, expired, or signed by the untrusted CA. PEM files in one
// folder; needs OpenSSL::Crypto.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace files_test {

// All members are static. make() builds every key and certificate in memory and writes only PEM
// files.
class TestCa {
public:
    // Writes ca.pem, and for each of good, wronghost, expired, untrusted a
    // NAME.pem and NAME.key, into `dir`. Empty error text on success.
    static std::string make(const std::string& dir) {
        // Both CAs are self-signed: with no issuer, cert() uses the CA's own name and key. Each is
        // valid from a day ago to 30 days ahead. The result names the first part that failed, "CA"
        // or a leaf name.
        auto ca_key = key(), other_key = key();
        auto ca = cert(ca_key.get(), nullptr, ca_key.get(), "Files Test CA", nullptr, -1, 30, true);
        auto other = cert(other_key.get(), nullptr, other_key.get(), "Files Other CA", nullptr, -1, 30, true);
        // Only the trusted CA is written. The other CA exists solely to sign the "untrusted" leaf.
        if (!ca || !other || !write_cert(dir + "/ca.pem", ca.get())) return "CA";
        struct Leaf {
            const char* name;
            const char* san;
            long from, to;
            bool trusted;
        } leaves[] = {{"good", "IP:127.0.0.1,DNS:localhost", -1, 30, true},
                      {"wronghost", "DNS:other.example", -1, 30, true},
                      {"expired", "IP:127.0.0.1,DNS:localhost", -30, -1, true},
                      {"untrusted", "IP:127.0.0.1,DNS:localhost", -1, 30, false}};
        for (const auto& leaf : leaves) {
            auto leaf_key = key();
            X509* issuer = leaf.trusted ? ca.get() : other.get();
            EVP_PKEY* issuer_key = leaf.trusted ? ca_key.get() : other_key.get();
            auto c = cert(leaf_key.get(), issuer, issuer_key, "127.0.0.1", leaf.san, leaf.from, leaf.to, false);
            // Returns at the first failure, and files already written stay in dir.
            if (!c || !write_cert(dir + "/" + leaf.name + ".pem", c.get()) ||
                !write_key(dir + "/" + leaf.name + ".key", leaf_key.get()))
                return leaf.name;
        }
        return {};
    }

private:
    struct KeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct CertFree {
        void operator()(X509* c) const { X509_free(c); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
    using Cert = std::unique_ptr<X509, CertFree>;

    static Key key() { return Key(EVP_EC_gen("P-256")); }

    static bool add_ext(X509* c, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // With no issuer, the certificate acts as its own issuer in the context, which is the case
        // for the self-signed CAs.
        X509V3_set_ctx(&ctx, issuer ? issuer : c, c, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) return false;
        const bool ok = X509_add_ext(c, ext, -1) == 1;
        X509_EXTENSION_free(ext);
        return ok;
    }

    static Cert cert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, const char* cn, const char* san, long from_days,
                     long to_days, bool is_ca) {
        // The serial is a static counter plus (seconds mod 100000) × 100. The first certificate at
        // a time ending in 12345 gets 2 + 1234500 = 1234502. Serials within one process stay
        // distinct.
        static long serial = 1;
        Cert c(X509_new());
        if (!c) return nullptr;
        // The value 2 means X.509 version 3, which the extensions below need.
        X509_set_version(c.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c.get()), ++serial + static_cast<long>(time(nullptr) % 100000) * 100);
        // Days are converted to seconds relative to the current time; negative values move into
        // the past.
        X509_gmtime_adj(X509_getm_notBefore(c.get()), from_days * 86400);
        X509_gmtime_adj(X509_getm_notAfter(c.get()), to_days * 86400);
        X509_set_pubkey(c.get(), key);
        X509_NAME* name = X509_get_subject_name(c.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        X509_set_issuer_name(c.get(), issuer ? X509_get_subject_name(issuer) : name);
        // CAs get critical CA:TRUE and certificate/CRL signing usage. Leaves get CA:FALSE, their
        // SAN and server-authentication usage.
        const bool ok = is_ca ? add_ext(c.get(), issuer, NID_basic_constraints, "critical,CA:TRUE") &&
                                    add_ext(c.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign")
                              : add_ext(c.get(), issuer, NID_basic_constraints, "CA:FALSE") &&
                                    add_ext(c.get(), issuer, NID_subject_alt_name, san) &&
                                    add_ext(c.get(), issuer, NID_ext_key_usage, "serverAuth");
        // Signs with SHA-256 using the issuer's key. Any failed extension or signature gives null.
        if (!ok || X509_sign(c.get(), issuer_key, EVP_sha256()) == 0) return nullptr;
        return c;
    }

    // The fclose result counts too, because buffered data may only fail to reach the file when it
    // is closed.
    static bool write_cert(const std::string& path, X509* c) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        const bool ok = PEM_write_X509(f, c) == 1;
        return std::fclose(f) == 0 && ok;
    }
    static bool write_key(const std::string& path, EVP_PKEY* k) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        const bool ok = PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        return std::fclose(f) == 0 && ok;
    }
};

}  // namespace files_test
