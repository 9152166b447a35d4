/*
 * Exercises the identity records: which 32-byte Ed25519 public keys are accepted, and how display
 * names are trimmed and bounded. It also checks which faults validate() reports for a signed
 * projection, and how the version 2 and version 1 JSON decoders turn bad input into errors that
 * carry a path. Most cases build a fresh Minted projection, change one thing, and compare the
 * exact error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "support/identity_mint.h"
#include "vesk_user_identity/keys.h"
#include "vesk_user_identity/records_json.h"

namespace vesk_user_identity {
namespace {

// A nanosecond issue time used for every minted certificate; the expiries below are measured from
// it.
constexpr std::uint64_t kIssued = 1'700'000'000'000'000'000;

using files_test::identity_pair;
using files_test::minted_device;

// Ann (two devices, one expired long ago) and Bob (no devices), signed properly.
struct Minted {
    KeyPair ann = identity_pair(1);
    KeyPair bob = identity_pair(2);
    // Holds Ann with her two certificates and Bob with none, filled in by the constructor below.
    TrustedIdentityProjectionV2 projection;

    Minted() {
        DeviceCapabilities host;
        host.can_act_as_host = true;
        GovernedHumanIdentityV2 human{ann.public_key, "Ann", {}};
        human.devices.push_back(minted_device(ann, 11, "Laptop", kIssued, std::nullopt, host));
        // Same label as device 11, but it expires one nanosecond after issue, so it has expired at
        // any later check time.
        human.devices.push_back(minted_device(ann, 12, "Laptop", kIssued, kIssued + 1, host));
        projection.humans.push_back(std::move(human));
        projection.humans.push_back({bob.public_key, "Bob", {}});
    }

    // The certificate of Ann's first device, the one most cases spoil.
    DeviceCert& first_cert() { return projection.humans[0].devices[0].certificate; }
};

// Builds an all-zero key with a few bytes set. Ed25519 stores y little-endian, so {{0, 3}} encodes
// y = 3.
PublicKey key_with(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    PublicKey key{};
    for (auto [at, value] : bytes) key[at] = value;
    return key;
}

TEST(PublicKeyCheck, AcceptsOnlyCanonicalPrimeOrderPoints) {
    PublicKey base{};
    base.fill(0x66);
    base[0] = 0x58;  // y = 4/5, the Ed25519 base point
    PublicKey non_canonical{};
    non_canonical.fill(0xFF);
    // The low byte 0xED, the 0xFF middle and a top byte of 0x7F spell 2^255 - 19 with the sign bit
    // clear.
    non_canonical[0] = 0xED;
    non_canonical[31] = 0x7F;  // y = p, which reduces to 0

    struct Case {
        const char* name;
        PublicKey key;
        bool valid;
    };
    const Case cases[] = {
        {"base point", base, true},
        {"minted key", identity_pair(9).public_key, true},
        {"off the curve (y = 2)", key_with({{0, 2}}), false},
        {"identity (y = 1)", key_with({{0, 1}}), false},
        {"all zero", PublicKey{}, false},
        {"torsion component (y = 3)", key_with({{0, 3}}), false},
        {"non-canonical (y = p)", non_canonical, false},
    };
    // Only the base point and the minted key may pass; the off-curve, identity, zero, torsion and
    // non-canonical encodings must all be refused.
    for (const Case& c : cases) EXPECT_EQ(is_valid_public_key(c.key), c.valid) << c.name;
}

TEST(DisplayName, TrimsUnicodeWhiteSpaceAndBoundsTheRest) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    // Unicode White_Space at either end is removed, including no-break, em and ideographic spaces.
    // No name results from an empty remainder, whitespace or control characters left inside, more
    // than 128 characters after trimming, or ill-formed UTF-8.
    const Case cases[] = {
        {"  Ann ", "Ann"},
        {"\u00A0\u2003Ann Lee\u3000\t\n", "Ann Lee"},
        {"Ann\u200B", "Ann\u200B"},  // zero width space is not White_Space
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"\tAnn\r\n", "Ann"},
        {"A\tnn", std::nullopt},
        {"Ann\x01", std::nullopt},
        {"A\u0085nn", std::nullopt},  // NEL inside: a control character
        {std::string(128, 'a'), std::string(128, 'a')},
        {" " + std::string(128, 'a') + " ", std::string(128, 'a')},
        {std::string(129, 'a'), std::nullopt},
        {"\xC3", std::nullopt},  // ill-formed UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(normalized_display_name(c.input), c.expected) << c.input;
}

// Device 12 expired at kIssued + 1, yet validation at kIssued + 5 and at the largest uint64 still
// passes, so an expired certificate alone is no fault to validate().
TEST(ProjectionV2, MintedProjectionValidatesAlsoWithExpiredCertificate) {
    Minted minted;
    EXPECT_EQ(minted.projection.validate(kIssued + 5), std::nullopt);
    EXPECT_EQ(minted.projection.validate(~std::uint64_t{0}), std::nullopt);
}

TEST(ProjectionV2, RefusesWhatTheRootKeyDidNotVouchFor) {
    struct Case {
        const char* name;
        void (*spoil)(Minted&);
        const char* fault;
    };
    // Each case spoils one field, and the expected text locates the fault by human index and,
    // where relevant, device index.
    const Case cases[] = {
        {"label changed after signing", [](Minted& m) { m.first_cert().device_label = "Phone"; },
         "human 0, device 0: certificate signature does not verify"},
        {"capability added after signing", [](Minted& m) { m.first_cert().capabilities.can_own_workspaces = true; },
         "human 0, device 0: certificate signature does not verify"},
        {"expiry removed after signing",
         [](Minted& m) { m.projection.humans[0].devices[1].certificate.expires_at_ns.reset(); },
         "human 0, device 1: certificate signature does not verify"},
        {"signed by another root",
         [](Minted& m) { sign_certificate(m.first_cert(), m.bob); },
         "human 0, device 0: certificate signature does not verify"},
        {"certificate of another human",
         [](Minted& m) { m.projection.humans[1].devices.push_back(m.projection.humans[0].devices[0]); },
         "human 1, device 0: certificate is for another user key"},
        {"expiry at issue",
         [](Minted& m) {
             // Re-signing after the change keeps the signature valid, so only the ordering rule
             // can refuse an expiry equal to the issue time.
             m.first_cert().expires_at_ns = kIssued;
             sign_certificate(m.first_cert(), m.ann);
         },
         "human 0, device 0: certificate expires before it is issued"},
        {"root key torsion", [](Minted& m) { m.projection.humans[1].root_public_key = key_with({{0, 3}}); },
         "human 1: root key is not a valid Ed25519 point"},
        {"root key twice", [](Minted& m) { m.projection.humans[1].root_public_key = m.ann.public_key; },
         "human 1: duplicate root key"},
        {"blank name", [](Minted& m) { m.projection.humans[1].display_name = " \u2003 "; },
         "human 1: invalid display name"},
        {"other schema", [](Minted& m) { m.projection.schema_version = 1; }, "schema_version must be 2"},
    };
    // A new Minted per case keeps one spoil from leaking into the next.
    for (const Case& c : cases) {
        Minted minted;
        c.spoil(minted);
        EXPECT_EQ(minted.projection.validate(kIssued), std::optional<std::string>(c.fault)) << c.name;
    }
}

// Decodes the minted projection after `edit` changed its JSON form.
template <class Edit>
Decoded<TrustedIdentityProjectionV2> decode_edited(Edit edit) {
    // Each call starts from a fresh, correctly signed projection in JSON form, so edits never
    // accumulate.
    Json json = to_json(Minted().projection);
    edit(json);
    return decode_projection_v2(json);
}

// Returns an empty string when decoding succeeded, so a case whose edit is wrongly accepted fails
// by comparing "" with the expected fault.
std::string fault_of(const Decoded<TrustedIdentityProjectionV2>& decoded) {
    const auto* error = std::get_if<DecodeError>(&decoded);
    return error ? error->text : "";
}

TEST(ProjectionJson, RoundTripsAndTakesSignatureAsRawString) {
    Minted minted;
    auto decoded = decode_projection_v2(to_json(minted.projection));
    ASSERT_TRUE(std::holds_alternative<TrustedIdentityProjectionV2>(decoded)) << fault_of(decoded);
    // The decoded projection must equal the original field for field.
    EXPECT_EQ(std::get<TrustedIdentityProjectionV2>(decoded), minted.projection);

    // A 64-character string is taken as the raw signature bytes, and a null expiry decodes to no
    // expiry; only decoding runs here, so the changed signature is never verified.
    auto as_text = decode_edited([](Json& json) {
        json["humans"][0]["devices"][0]["certificate"]["signature"] = std::string(64, 'z');
        json["humans"][0]["devices"][0]["certificate"]["expires_at_ns"] = nullptr;
    });
    ASSERT_TRUE(std::holds_alternative<TrustedIdentityProjectionV2>(as_text)) << fault_of(as_text);
    const DeviceCert& cert = std::get<TrustedIdentityProjectionV2>(as_text).humans[0].devices[0].certificate;
    EXPECT_EQ(cert.signature[63], 'z');
    EXPECT_EQ(cert.expires_at_ns, std::nullopt);
}

TEST(ProjectionJson, RefusesMalformedRecords) {
    struct Case {
        const char* name;
        void (*edit)(Json&);
        const char* fault;
    };
    // Errors name the bad value by a dotted path with array indices. The 31-byte key is cut from
    // Bob's record, humans[1], and a signature is length-checked alike whether it is an array or a
    // string.
    const Case cases[] = {
        {"key byte 256", [](Json& j) { j["humans"][0]["root_public_key"][3] = 256; },
         "expected a byte value at humans[0].root_public_key[3]"},
        {"key byte 1.5", [](Json& j) { j["humans"][0]["root_public_key"][0] = 1.5; },
         "expected a byte value at humans[0].root_public_key[0]"},
        {"key byte -1", [](Json& j) { j["humans"][0]["root_public_key"][0] = -1; },
         "expected a byte value at humans[0].root_public_key[0]"},
        {"key of 31 bytes", [](Json& j) { j["humans"][1]["root_public_key"].erase(0); },
         "expected an array of 32 byte values at humans[1].root_public_key"},
        {"signature array of 63",
         [](Json& j) { j["humans"][0]["devices"][0]["certificate"]["signature"].erase(0); },
         "expected 64-byte signature, got 63 at humans[0].devices[0].certificate.signature"},
        {"signature string of 63",
         [](Json& j) { j["humans"][0]["devices"][0]["certificate"]["signature"] = std::string(63, 's'); },
         "expected 64-byte signature, got 63 at humans[0].devices[0].certificate.signature"},
        {"signature number", [](Json& j) { j["humans"][0]["devices"][0]["certificate"]["signature"] = 7; },
         "expected a signature at humans[0].devices[0].certificate.signature"},
        {"unknown top-level key", [](Json& j) { j["extra"] = true; }, "unknown field `extra`"},
        {"unknown capability", [](Json& j) { j["humans"][0]["devices"][0]["certificate"]["capabilities"]["x"] = true; },
         "unknown field `x` at humans[0].devices[0].certificate.capabilities"},
        {"missing devices", [](Json& j) { j["humans"][1].erase("devices"); }, "missing field `devices` at humans[1]"},
        {"issue time negative", [](Json& j) { j["humans"][0]["devices"][0]["certificate"]["issued_at_ns"] = -5; },
         "expected an unsigned 64-bit integer at humans[0].devices[0].certificate.issued_at_ns"},
        {"capability as number",
         [](Json& j) { j["humans"][0]["devices"][0]["certificate"]["capabilities"]["can_act_as_host"] = 1; },
         "expected a boolean at humans[0].devices[0].certificate.capabilities.can_act_as_host"},
        {"name as array", [](Json& j) { j["humans"][0]["display_name"] = Json::array(); },
         "expected a string at humans[0].display_name"},
        {"humans as object", [](Json& j) { j["humans"] = Json::object(); }, "expected an array at humans"},
    };
    for (const Case& c : cases) EXPECT_EQ(fault_of(decode_edited(c.edit)), c.fault) << c.name;
}

TEST(ProjectionJson, VersionOneRefusesDevicesAndValidatesItsVersion) {
    Json json = to_json(Minted().projection);
    // The version 2 JSON still carries devices, which version 1 does not know, so decoding stops
    // at the first human.
    auto with_devices = decode_projection_v1(json);
    ASSERT_TRUE(std::holds_alternative<DecodeError>(with_devices));
    EXPECT_EQ(std::get<DecodeError>(with_devices).text, "unknown field `devices` at humans[0]");

    // Without devices the record decodes, but its schema_version is still the 2 written by
    // to_json, so validate() refuses it.
    for (Json& human : json["humans"]) human.erase("devices");
    auto decoded = decode_projection_v1(json);
    ASSERT_TRUE(std::holds_alternative<TrustedIdentityProjectionV1>(decoded));
    EXPECT_EQ(std::get<TrustedIdentityProjectionV1>(decoded).validate(), "schema_version must be 1");
}

}  // namespace
}  // namespace vesk_user_identity
