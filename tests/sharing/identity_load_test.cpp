/*
 * Tests for loading and parsing the trusted-identity directory. load_identity_directory reads a
 * file under a size bound, and only if it is a regular file. The path comes from an environment
 * variable or a fixed default. parse_identity_text turns the text into either an IdentityDirectory
 * or an error string, and fault_of and directory_of unwrap that variant so cases can compare
 * messages or names directly. Other tests cover the switch on schema version, the checks on keys,
 * names and device certificates, the sort order, and lookup by key with a short-key fallback.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <variant>

#include "identity_fixture.h"
#include "sharing/identity_file.h"
#include "sharing/identity_parse.h"
#include "support/fifo_deadline.h"

namespace file_explorer::sharing {
namespace {

using namespace files_test;
namespace vui = vesk_user_identity;

// Returns the parser's error text, or an empty string when parsing succeeded. A case that expects
// a fault but gets a directory therefore fails its starts_with check on any non-empty prefix.
std::string fault_of(std::string_view text, std::uint64_t now = kIdentityNow) {
    IdentityParse parsed = parse_identity_text(text, now);
    const auto* error = std::get_if<std::string>(&parsed);
    return error ? *error : "";
}

// On a parse failure this records a non-fatal test failure with the parser's message and returns
// an empty directory. The calling test keeps running and its own expectations report the mismatch.
IdentityDirectory directory_of(std::string_view text, std::uint64_t now = kIdentityNow) {
    IdentityParse parsed = parse_identity_text(text, now);
    if (const auto* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
    const auto* directory = std::get_if<IdentityDirectory>(&parsed);
    return directory ? *directory : IdentityDirectory{};
}

// A 32-entry JSON array: `first`, then zeros.
std::string key_starting(const std::string& first) {
    // The first entry is inserted as raw text, so callers can put tokens such as 256 or 1.5 at
    // position 0 to exercise the per-byte check on keys.
    std::string out = "[" + first;
    for (int i = 1; i < 32; ++i) out += ",0";
    return out + "]";
}

// Builds a version-one human by hand rather than through v1_human, so its root key can hold values
// no generated key pair would produce.
std::string v1_raw_key(const std::string& first) {
    return R"({"display_name":"Ann","root_public_key":)" + key_starting(first) + "}";
}

// Keeps directory order, so one equality checks both which entries survived and how they were
// sorted.
std::vector<std::string> names(const IdentityDirectory& directory) {
    std::vector<std::string> out;
    for (const HumanEntry& human : directory) out.push_back(human.display_name);
    return out;
}

TEST(IdentityLoad, MissingFileIsAnEmptyDirectoryAndTheEnvironmentPicksThePath) {
    TempDir dir;
    ScopedEnv env("VESK_TRUSTED_IDENTITIES", dir / "none.json");
    EXPECT_EQ(identity_file_path(), dir / "none.json");
    // With no arguments the load reads identity_file_path(). A missing file is a success holding
    // an empty directory, not an error.
    auto loaded = load_identity_directory();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->empty());

    // An empty value counts as unset, and the fixed default path is used instead.
    ScopedEnv empty("VESK_TRUSTED_IDENTITIES", "");
    EXPECT_EQ(identity_file_path(), "/run/vesk/identity-projection/trusted-identities.json");
}

TEST(IdentityLoad, SizeBoundHoldsAtExactlyOneHundredTwentyEightKibibytes) {
    TempDir dir;
    std::string text = v1_text(v1_human(1, R"("Ann")"));
    // Trailing spaces keep the JSON valid while padding the file to exactly kIdentityFileBound
    // bytes; the second file is one byte longer. The bound is inclusive: the first loads and the
    // second is refused.
    write_file(dir / "exact.json", text + std::string(kIdentityFileBound - text.size(), ' '));
    write_file(dir / "over.json", text + std::string(kIdentityFileBound + 1 - text.size(), ' '));

    auto exact = load_identity_directory(dir / "exact.json", kIdentityNow);
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(names(*exact), std::vector<std::string>{"Ann"});
    EXPECT_EQ(load_identity_directory(dir / "over.json", kIdentityNow).error(),
              "Identity directory exceeds its size bound");
}

TEST(IdentityLoad, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading with no writer would wait for one, so the loader must reject it
    // by type without a blocking open. If dismiss() returns true, the test reports that the load
    // blocked.
    FifoDeadline deadline(fifo);
    EXPECT_EQ(load_identity_directory(fifo, kIdentityNow).error(),
              "Identity directory unavailable: not a regular file");
    EXPECT_FALSE(deadline.dismiss()) << "the load blocked on the FIFO";

    // A character device and a directory get the same refusal. A path running through a regular
    // file fails earlier, and its message carries the system's ENOTDIR text.
    EXPECT_EQ(load_identity_directory("/dev/zero", kIdentityNow).error(),
              "Identity directory unavailable: not a regular file");
    EXPECT_EQ(load_identity_directory(dir.path(), kIdentityNow).error(),
              "Identity directory unavailable: not a regular file");
    write_file(dir / "file", "");
    EXPECT_EQ(load_identity_directory(dir / "file/below", kIdentityNow).error(),
              "Identity directory unavailable: Not a directory");
}

TEST(IdentityParse, RefusesHostileText) {
    // 100,000 levels of arrays or objects must stop at the 32-level limit with a nesting message.
    std::string deep(100'000, '[');
    std::string deep_objects;
    for (int i = 0; i < 100'000; ++i) deep_objects += R"({"a":)";
    struct Case {
        const char* name;
        std::string text;
        std::string fault_prefix;
    };
    // The NUL case passes an explicit length of 33 so that the byte after the 32-character
    // document is kept, which a plain C-string constructor would drop.
    const Case cases[] = {
        {"arrays 100,000 deep", deep, "Identity directory is invalid: nesting deeper than 32 levels"},
        {"objects 100,000 deep", deep_objects, "Identity directory is invalid: nesting deeper than 32 levels"},
        {"duplicate key", R"({"schema_version":1,"humans":[],"humans":[]})",
         "Identity directory is invalid: duplicate key \"humans\""},
        {"duplicate key inside a human", v1_text(R"({"display_name":"A","display_name":"B"})"),
         "Identity directory is invalid: duplicate key \"display_name\""},
        {"not JSON", "{\"schema_version\":1,", "Identity directory is invalid: [json.exception.parse_error"},
        {"NUL byte after the document", std::string("{\"schema_version\":1,\"humans\":[]}\0", 33),
         "Identity directory is invalid: NUL byte in the text"},
        {"ill-formed UTF-8", v1_text(v1_human(1, "\"A\xFF\"")), "Identity directory is invalid: "},
        {"key byte 256", v1_text(v1_raw_key("256")),
         "Identity directory is invalid: expected a byte value at humans[0].root_public_key[0]"},
        {"key byte 1.5", v1_text(v1_raw_key("1.5")),
         "Identity directory is invalid: expected a byte value at humans[0].root_public_key[0]"},
        {"unknown key", v1_text(R"({"display_name":"A","root_public_key":[],"x":1})"),
         "Identity directory is invalid: unknown field `x` at humans[0]"},
    };
    // Only prefixes are compared because some messages, such as the JSON library's parse error and
    // the UTF-8 fault, carry further detail. The second fault_of call runs only to print the
    // actual message.
    for (const Case& c : cases) EXPECT_TRUE(fault_of(c.text).starts_with(c.fault_prefix)) << c.name << ": " << fault_of(c.text);
}

TEST(IdentityParse, ChoosesTheSchemaByAnUnsignedVersionNumber) {
    for (const char* version : {"3", "0", "-1", "1.0", "\"1\"", "null", "18446744073709551617"}) {
        // schema_version is placed after humans, so choosing the schema must not depend on key
        // order. The last candidate exceeds the largest 64-bit unsigned value.
        std::string text = std::string(R"({"humans":[],"schema_version":)") + version + "}";
        EXPECT_EQ(fault_of(text), "Identity directory has an unsupported schema") << version;
    }
    // A missing version and a top-level array get the same unsupported-schema message. Of the
    // values tried, only 1 and 2 parse.
    EXPECT_EQ(fault_of(R"({"humans":[]})"), "Identity directory has an unsupported schema");
    EXPECT_EQ(fault_of(R"([1])"), "Identity directory has an unsupported schema");
    EXPECT_TRUE(directory_of(R"({"humans":[],"schema_version":1})").empty());
    EXPECT_TRUE(directory_of(R"({"humans":[],"schema_version":2})").empty());
}

TEST(IdentityParse, VersionOneChecksKeysAndNames) {
    struct Case {
        const char* name;
        std::string humans;
        const char* fault;
    };
    const Case cases[] = {
        {"same key twice", v1_human(1, R"("Ann")") + "," + v1_human(1, R"("Bob")"),
         "Identity directory contains a duplicate human root key"},
        {"key with a torsion component (y = 3)", v1_raw_key("3"), "Identity directory contains an invalid human root key"},
        {"identity point (y = 1)", v1_raw_key("1"), "Identity directory contains an invalid human root key"},
        {"only spaces", v1_human(1, R"("   ")"), "Identity directory contains an invalid display name"},
        {"control character", v1_human(1, R"("Ann\u0007")"), "Identity directory contains an invalid display name"},
        {"129 bytes", v1_human(1, "\"" + std::string(129, 'a') + "\""),
         "Identity directory contains an invalid display name"},
    };
    // Each case is a whole version-one document, and the faults are compared exactly, without a
    // prefix.
    for (const Case& c : cases) EXPECT_EQ(fault_of(v1_text(c.humans)), c.fault) << c.name;

    // Trimming removes ASCII spaces and also the Unicode no-break and em spaces written as JSON
    // escapes, so the second name ends up as "Bo".
    IdentityDirectory directory = directory_of(v1_text(v1_human(1, R"("  Ann ")") + "," + v1_human(2, R"("\u00a0Bo\u2003")")));
    EXPECT_EQ(names(directory), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(directory[0].root_key, identity_pair(1).public_key);
    // Version-one entries never carry devices.
    EXPECT_TRUE(directory[0].devices.empty());
}

TEST(IdentityParse, SortsByLowerCasedNameThenKey) {
    std::string humans = v1_human(1, R"("Carol")") + "," + v1_human(2, R"("bob")") + "," + v1_human(3, R"("Émile")") + "," +
                         v1_human(4, R"("ÉMILE")") + "," + v1_human(5, R"("eve")") + "," + v1_human(6, R"("Bob")");
    // Equal lower-cased names fall back to the order of their key bytes.
    auto pair = [](std::uint8_t a, std::uint8_t b, std::string name_a, std::string name_b) {
        // The order of generated keys is not fixed by the test, so the expected order of each tied
        // pair is computed from the real key bytes.
        return identity_pair(a).public_key < identity_pair(b).public_key ? std::vector{name_a, name_b}
                                                                         : std::vector{name_b, name_a};
    };
    std::vector<std::string> expected = pair(2, 6, "bob", "Bob");
    expected.push_back("Carol");
    expected.push_back("eve");
    // Both spellings of Émile tie once lower-cased and sort after eve. This is consistent with
    // comparing lower-cased UTF-8 bytes, where é's lead byte is above any ASCII letter.
    for (std::string name : pair(3, 4, "Émile", "ÉMILE")) expected.push_back(name);
    EXPECT_EQ(names(directory_of(v1_text(humans))), expected);
}

// Ann: a device without expiry, one expiring exactly now, one later. Bob: none.
std::string v2_text(std::uint64_t now) {
    auto ann = identity_pair(1);
    vui::TrustedIdentityProjectionV2 projection;
    vui::GovernedHumanIdentityV2 human{ann.public_key, " Ann ", {}};
    human.devices.push_back(minted_device(ann, 11, "Desk", now - 100, std::nullopt));
    human.devices.push_back(minted_device(ann, 12, "Old phone", now - 100, now));
    human.devices.push_back(minted_device(ann, 13, "Phone", now - 100, now + 1));
    projection.humans.push_back(std::move(human));
    projection.humans.push_back({identity_pair(2).public_key, "Bob", {}});
    // The projection is serialised through the library's own to_json, so the certificates carry
    // real signatures that the parser verifies.
    return vui::to_json(projection).dump();
}

TEST(IdentityParse, VersionTwoDropsDevicesExpiredByNow) {
    IdentityDirectory directory = directory_of(v2_text(kIdentityNow));
    ASSERT_EQ(names(directory), (std::vector<std::string>{"Ann", "Bob"}));
    // The device expiring exactly at now is dropped. Expiry is exclusive: a device stays only
    // while now is strictly before expires_at_ns.
    ASSERT_EQ(directory[0].devices.size(), 2u);
    EXPECT_EQ(directory[0].devices[0].label, "Desk");
    EXPECT_EQ(directory[0].devices[0].device_key, identity_pair(11).public_key);
    EXPECT_EQ(directory[0].devices[1].label, "Phone");
    EXPECT_EQ(directory[0].devices[1].expires_at_ns, kIdentityNow + 1);

    // Every certificate expired: the humans stay, their devices go.
    IdentityDirectory later = directory_of(v2_text(kIdentityNow), ~std::uint64_t{0});
    EXPECT_EQ(names(later), (std::vector<std::string>{"Ann", "Bob"}));
    ASSERT_EQ(later[0].devices.size(), 1u);
    EXPECT_EQ(later[0].devices[0].label, "Desk");
}

TEST(IdentityParse, VersionTwoReportsTheLibrarysVerdict) {
    nlohmann::json json = nlohmann::json::parse(v2_text(kIdentityNow));
    // Changing a signed field after minting breaks the signature. The message names the human and
    // device by their indices.
    json["humans"][0]["devices"][2]["certificate"]["device_label"] = "Tablet";
    EXPECT_EQ(fault_of(json.dump()),
              "Identity directory is invalid: human 0, device 2: certificate signature does not verify");

    json = nlohmann::json::parse(v2_text(kIdentityNow));
    // Removing the first byte leaves 63 signature bytes, and this error carries a JSON path
    // instead of indices.
    json["humans"][0]["devices"][0]["certificate"]["signature"].erase(0);
    EXPECT_EQ(fault_of(json.dump()),
              "Identity directory is invalid: expected 64-byte signature, got 63 at "
              "humans[0].devices[0].certificate.signature");
}

TEST(IdentityLookup, FindsByExactKeyAndFallsBackToTheShortKey) {
    IdentityDirectory directory = directory_of(v2_text(kIdentityNow));
    const HumanEntry* bob = find_human(directory, identity_pair(2).public_key);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->display_name, "Bob");
    EXPECT_EQ(person_label(directory, identity_pair(1).public_key), "Ann");

    IdentityKey stranger{};
    // The stranger's bytes run from 0xA0 upward, so its short key is the first six bytes in
    // lowercase hex, "a0a1a2a3a4a5".
    for (std::size_t i = 0; i < stranger.size(); ++i) stranger[i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(find_human(directory, stranger), nullptr);
    EXPECT_EQ(person_label(directory, stranger), "a0a1a2a3a4a5");
    // Against an empty directory, person_label always falls back to short_key.
    EXPECT_EQ(person_label({}, identity_pair(2).public_key), short_key(identity_pair(2).public_key));
}

}  // namespace
}  // namespace file_explorer::sharing
