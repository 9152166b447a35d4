/*
 * Checks the device trust queries against a signed projection from family(), in which Ann has
 * three devices, the phone expiring exactly at kNow, and Bob has one. The queries covered are
 * finding a device's sibling devices, the expiry boundary of a certificate, the hex fingerprint of
 * a key, and reading a projection file. File reading is checked for its size bound, its JSON parse
 * and its signature check.
 */
#include "vesk_user_identity/device_trust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/identity_mint.h"

namespace vesk_user_identity {
namespace {

using files_test::identity_pair;

constexpr std::uint64_t kNow = 1000;

TrustedIdentityProjectionV2 family() {
    return files_test::minted_projection({{1, "Ann", {{11, "Laptop", {}}, {12, "Desktop", {}}, {13, "Phone", kNow}}},
                                          {2, "Bob", {{21, "Bob's laptop", {}}}}});
}

TEST(DeviceTrust, SiblingsAreTheSameHumansOtherUnexpiredDevices) {
    const auto projection = family();
    // The minted projection must validate, with validate returning no error text, before the
    // queries below prove anything.
    ASSERT_FALSE(projection.validate(kNow));
    // For Ann's laptop (key 11), the laptop itself is left out and the phone has expired at kNow,
    // so only the desktop remains.
    auto siblings = sibling_devices(projection, identity_pair(11).public_key, kNow);
    ASSERT_EQ(siblings.size(), 1u);
    EXPECT_EQ(siblings[0].device_label, "Desktop");
    // An expiry equal to now has passed; a key without a certificate has no
    // siblings at all.
    EXPECT_FALSE(certified_device(projection, identity_pair(13).public_key, kNow));
    // One unit earlier, at 999, the phone's certificate is still in force.
    EXPECT_TRUE(certified_device(projection, identity_pair(13).public_key, kNow - 1));
    EXPECT_TRUE(sibling_devices(projection, identity_pair(13).public_key, kNow).empty());
    EXPECT_TRUE(sibling_devices(projection, identity_pair(99).public_key, kNow).empty());
}

TEST(DeviceTrust, FingerprintIsTheFirstSixteenKeyBytes) {
    PublicKey key{};
    // Byte i holds i * 17, so bytes 0 to 15 run 0x00, 0x11, ... 0xff, and the fingerprint is their
    // lowercase hex; byte 16 onward does not appear in it.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(device_fingerprint(key), "00112233445566778899aabbccddeeff");
}

TEST(DeviceTrust, ProjectionFilesAreBoundedParsedAndValidated) {
    const std::string folder = ::testing::TempDir() + "/device-trust";
    std::filesystem::create_directories(folder);
    auto error_of = [&](const std::string& bytes) {
        std::ofstream(folder + "/p.json", std::ios::trunc) << bytes;
        auto read = read_projection_file(folder + "/p.json", kNow);
        return std::holds_alternative<DecodeError>(read) ? std::get<DecodeError>(read).text : "";
    };
    // One byte over the bound is refused before any parsing.
    EXPECT_EQ(error_of(std::string(kProjectionMaxBytes + 1, ' ')), "projection exceeds its size bound");
    EXPECT_EQ(error_of("{"), "projection is not JSON");
    auto tampered = family();
    // Changing the label after signing leaves well-formed JSON that fails only at the signature
    // check.
    tampered.humans[0].devices[0].certificate.device_label = "Evil";
    EXPECT_NE(error_of(to_json(tampered).dump()).find("signature does not verify"), std::string::npos);
    EXPECT_EQ(error_of(to_json(family()).dump()), "");
    EXPECT_TRUE(std::holds_alternative<DecodeError>(read_projection_file(folder + "/missing.json", kNow)));
}

}  // namespace
}  // namespace vesk_user_identity
