// The record index: payload rules, the generation fingerprint, the scan
// over versions 1 to 3 and publishing with its sweep, all through a table
// of attributes so that values of any size are tried.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/record_index.h"
#include "model/record_index_format.h"
#include "model/record_publisher.h"
#include "model/record_index_samples.h"

namespace {

using namespace file_explorer::model;
namespace s = record_index_samples;
using nlohmann::json;

// Only slash-separated, non-empty components below the root pass. Empty, relative, doubled or
// trailing slashes, dot and dot-dot components, and NUL are refused, while UTF-8 names are
// accepted.
TEST(RecordPath, OnlyNormalComponentsBelowTheRoot) {
    // The length 4 keeps the embedded NUL, which a plain literal would cut short.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/a", true},      {"/a/b.txt", true}, {"/ä ö/ü", true}, {"/", false},     {"", false},
        {"a", false},      {"/a//b", false},   {"/a/", false},   {"/./a", false},  {"/a/..", false},
        {"/../a", false},  {"//a", false},     {"/a/./b", false}, {std::string("/a\0b", 4), false},
    };
    for (const auto& [path, valid] : cases) EXPECT_EQ(valid_record_path(path), valid) << path;
}

// Every kind of payload refuses what the strict reader refuses, and keys
// that are unknown, missing or given twice.
TEST(RecordIndexPayload, HostileValuesAreInvalid) {
    const std::string rev = s::revision('a');
    // A valid last page of two records, the base that the page cases edit.
    const std::string good_page = s::page_v3(rev, std::nullopt, s::records(1, 2)).dump();
    struct Case {
        std::string name;
        std::string text;
        bool valid;
    };
    // with and without take the JSON by value, so each case edits its own copy and the base stays
    // intact.
    auto with = [](json j, const std::string& key, json value) {
        j[key] = std::move(value);
        return j.dump();
    };
    auto without = [](json j, const std::string& key) {
        j.erase(key);
        return j.dump();
    };
    const json manifest = s::manifest_v3(rev, 1);
    // A json value can hold neither a repeated key nor an integer of 2^64, so those cases are
    // spelled out as raw text. The last case shows that upper-case hex in a cursor is accepted.
    const std::vector<Case> cases = {
        {"good manifest", manifest.dump(), true},
        {"page entries -1", with(manifest, "page_entries", -1), false},
        {"page entries 32.0", std::string(R"({"schema_version":3,"revision":")") + rev +
                                  R"(","initial_cursor":")" + s::text(1) + R"(","page_entries":32.0})",
         false},
        {"page entries 1e2", with(manifest, "page_entries", 100.0), false},
        {"page entries 64", with(manifest, "page_entries", 64), false},
        {"page entries 2^64", std::string(R"({"schema_version":3,"revision":")") + rev + R"(","initial_cursor":")" +
                                  s::text(1) + R"(","page_entries":18446744073709551616})",
         false},
        {"unknown key", with(manifest, "extra", 1), false},
        {"missing key", without(manifest, "initial_cursor"), false},
        {"duplicate key", std::string(R"({"schema_version":3,"schema_version":3,"revision":")") + rev +
                              R"(","initial_cursor":")" + s::text(1) + R"(","page_entries":32})",
         false},
        {"short revision", with(manifest, "revision", std::string(63, 'a')), false},
        {"revision not hex", with(manifest, "revision", std::string(64, 'g')), false},
        {"cursor not a uuid", with(manifest, "initial_cursor", "x"), false},
        {"schema 2", with(manifest, "schema_version", 2), false},
        {"48 KiB of [", std::string(48 * 1024, '['), false},
        {"not utf-8", std::string("{\"schema_version\":3,\"revision\":\"\xff\"}"), false},
        {"upper-case cursor", with(manifest, "initial_cursor", "10000000-0000-0000-0000-00000000000A"), true},
    };
    // The parsers return an optional, empty when the text is refused, so only presence is checked.
    for (const Case& c : cases) EXPECT_EQ(parse_manifest_v3(c.text).has_value(), c.valid) << c.name;

    const json page = json::parse(good_page);
    // Records must rise strictly by id, number at most 32, and carry exactly record_id, path and
    // is_dir; next_cursor may be absent. The last two cases pad with spaces to exactly kPageBound
    // bytes and one more, so the bound is inclusive.
    const std::vector<Case> pages = {
        {"good page", good_page, true},
        {"next cursor absent", without(page, "next_cursor"), true},
        {"next cursor not a uuid", with(page, "next_cursor", "nope"), false},
        {"records out of order", with(page, "records", json::array({s::record(2, "/b"), s::record(1, "/a")})), false},
        {"same id twice", with(page, "records", json::array({s::record(1, "/a"), s::record(1, "/b")})), false},
        {"33 records", with(page, "records", s::records(1, 33)), false},
        {"32 records", with(page, "records", s::records(1, 32)), true},
        {"record with an unknown key",
         with(page, "records", json::array({{{"record_id", s::text(1)}, {"path", "/a"}, {"is_dir", false}, {"x", 1}}})),
         false},
        {"record without is_dir", with(page, "records", json::array({{{"record_id", s::text(1)}, {"path", "/a"}}})),
         false},
        {"record id not a uuid",
         with(page, "records", json::array({{{"record_id", "1"}, {"path", "/a"}, {"is_dir", false}}})), false},
        {"duplicate key in a record",
         R"({"schema_version":3,"revision":")" + rev + R"(","next_cursor":null,"records":[{"record_id":")" + s::text(1) +
             R"(","path":"/a","path":"/b","is_dir":false}]})",
         false},
        {"page at the bound", good_page + std::string(kPageBound - good_page.size(), ' '), true},
        {"page one over the bound", good_page + std::string(kPageBound - good_page.size() + 1, ' '), false},
    };
    for (const Case& c : pages) EXPECT_EQ(parse_page_v3(c.text).has_value(), c.valid) << c.name;

    const json v1 = s::projection_v1(s::records(1, 3));
    // Projections allow up to 256 records, need truncated, and check every path as
    // valid_record_path does.
    const std::vector<Case> projections = {
        {"good projection", v1.dump(), true},
        {"256 records", s::projection_v1(s::records(1, 256)).dump(), true},
        {"257 records", s::projection_v1(s::records(1, 257)).dump(), false},
        {"a path climbing out", with(v1, "records", json::array({s::record(1, "/a/../../etc")})), false},
        {"a path with a NUL", with(v1, "records", json::array({s::record(1, std::string("/a\0b", 4))})), false},
        {"truncated missing", without(v1, "truncated"), false},
    };
    for (const Case& c : projections) EXPECT_EQ(parse_projection_v1(c.text).has_value(), c.valid) << c.name;

    const json m2 = s::manifest_v2(rev, 3);
    const json p2 = s::page_v2(rev, 0, std::nullopt, s::records(1, 3));
    // For version 2, next_offset may be absent but must be a number when present, while offset is
    // required.
    EXPECT_TRUE(parse_manifest_v2(m2.dump()));
    EXPECT_FALSE(parse_manifest_v2(with(m2, "records", -1)));
    EXPECT_FALSE(parse_manifest_v2(with(m2, "page_entries", 64)));
    EXPECT_TRUE(parse_page_v2(p2.dump()));
    EXPECT_TRUE(parse_page_v2(without(p2, "next_offset")));
    EXPECT_FALSE(parse_page_v2(without(p2, "offset")));
    EXPECT_FALSE(parse_page_v2(with(p2, "next_offset", "32")));
}

// Lower-case hex of the SHA-256 digest, high nibble first, 64 characters in all. This is the form
// generation_fingerprint is compared against.
std::string hex_sha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string out;
    for (unsigned char c : digest) {
        static const char* d = "0123456789abcdef";
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// The low `bytes` bytes of v, most significant first. be(22, 8) gives seven zero bytes and then
// 0x16.
std::string be(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

// The digest input written out byte by byte.
TEST(GenerationFingerprint, ExactBytes) {
    // "\\0" in C++ source is a backslash and a '0', two characters and not a NUL. The 42-character
    // tag plus these two gives 44.
    const std::string tag = std::string("vesk.files.record-index-root-generation.v2") + "\\0";
    ASSERT_EQ(tag.size(), 44u);
    const std::string root = "/w/root";
    TableAttributeSource source;

    source.set_status(root, RootStatus{4096, std::pair<std::uint64_t, std::uint32_t>(1'700'000'000, 123'456'789)});
    source.set(root, kRecordIndexV1, "v1-bytes");
    // Order: tag, then the 8-byte root length and the root, then the marker, then 4096 and the
    // seconds as 8 bytes each and the nanoseconds as 4. After that come the V2 and V1 attributes,
    // each a length-prefixed name. The V2 value is absent here, so only its name is written; V1
    // adds its value length and bytes.
    std::string v12 = tag + be(root.size(), 8) + root + "metadata\\0" + be(4096, 8) + be(1'700'000'000, 8) +
                      be(123'456'789, 4) + be(25, 8) + "user.vesk.record-index.v2" + be(22, 8) +
                      "user.vesk.record-index" + be(8, 8) + "v1-bytes";
    EXPECT_EQ(generation_fingerprint(source, root), hex_sha256(v12));

    // Before 1970 the time is left out; a missing root says so.
    source.set_status(root, RootStatus{4096, std::nullopt});
    source.set(root, kRecordIndexV2, "m2");
    // Once V2 is set, its name is followed by its 2-byte value, as a present V1 is.
    std::string early = tag + be(root.size(), 8) + root + "metadata\\0" + be(4096, 8) + be(25, 8) +
                        "user.vesk.record-index.v2" + be(2, 8) + "m2" + be(22, 8) + "user.vesk.record-index" +
                        be(8, 8) + "v1-bytes";
    EXPECT_EQ(generation_fingerprint(source, root), hex_sha256(early));
    source.set_status(root, std::nullopt);
    // With no status at all, the "missing" marker replaces the status bytes, and the attributes
    // follow as before.
    std::string missing = tag + be(root.size(), 8) + root + "missing\\0" + be(25, 8) + "user.vesk.record-index.v2" +
                          be(2, 8) + "m2" + be(22, 8) + "user.vesk.record-index" + be(8, 8) + "v1-bytes";
    EXPECT_EQ(generation_fingerprint(source, root), hex_sha256(missing));

    // A version 3 manifest stands for everything else, at any size.
    const std::string big(60'000, 'x');
    source.set(root, kRecordIndexV3, big);
    // Once V3 exists, only its marker and its length-prefixed value follow the root, with no
    // status or other attribute. The 60,000 bytes show no cap on the hashed value.
    EXPECT_EQ(generation_fingerprint(source, root), hex_sha256(tag + be(root.size(), 8) + root + "opaque-v3\\0" +
                                                               be(big.size(), 8) + big));
}

// Everything a full scan yielded: ids and paths in emitted order, needs_refresh ORed over all
// batches, and the number of batches taken.
struct ScanResult {
    std::vector<RecordId> ids;
    std::vector<std::string> paths;
    bool needs_refresh = false;
    std::size_t steps = 0;
};

ScanResult scan(RecordIndex& index) {
    ScanResult out;
    // The cap of 10,000 batches lets a scan that never reports done end the test instead of
    // hanging. The scanning() checks then fail.
    for (; out.steps < 10'000; ++out.steps) {
        RecordBatch b = index.next_batch();
        for (auto& r : b.records) {
            out.ids.push_back(r.id);
            out.paths.push_back(r.path);
        }
        out.needs_refresh |= b.needs_refresh;
        // Records of the final batch are collected before the loop stops.
        if (b.done) break;
    }
    return out;
}

std::vector<RecordId> ids(std::uint64_t first, std::uint64_t count) {
    std::vector<RecordId> out;
    for (std::uint64_t n = first; n < first + count; ++n) out.push_back(s::id(n));
    return out;
}

// Concatenates, so expectations over two roots read as ids(1, 3) + ids(2, 1).
std::vector<RecordId> operator+(std::vector<RecordId> a, const std::vector<RecordId>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case writes roots A and B, then scans both. A present but invalid higher version hides
// lower ones. A bad manifest or projection yields nothing with needs_refresh false. A bad or
// missing page keeps the records of earlier pages and sets needs_refresh.
TEST(RecordIndexScan, VersionsAndTheirFaults) {
    const std::string A = "/ws/a", B = "/ws/b";
    const std::string ra = s::revision('a');
    struct Case {
        std::string name;
        std::function<void(TableAttributeSource&)> write;
        std::vector<RecordId> expected;
        bool needs_refresh;
    };
    const std::vector<Case> cases = {
        {"v1", [&](auto& t) { t.set(A, kRecordIndexV1, s::projection_v1(s::records(1, 3)).dump()); }, ids(1, 3),
         false},
        {"v1 truncated", [&](auto& t) { t.set(A, kRecordIndexV1, s::projection_v1(s::records(1, 3), true).dump()); },
         ids(1, 3), true},
        {"v1 out of order",
         [&](auto& t) {
             // Ids 2 then 1 break the rising order, so the whole projection is refused, not just
             // one record.
             t.set(A, kRecordIndexV1, s::projection_v1(json::array({s::record(2, "/b"), s::record(1, "/a")})).dump());
         },
         {}, false},
        {"v1 climbing out",
         [&](auto& t) {
             // A "/.." path refuses the whole version 1 projection. In version 3 only the bad
             // record is dropped, as a later case shows.
             t.set(A, kRecordIndexV1, s::projection_v1(json::array({s::record(1, "/a"), s::record(2, "/..")})).dump());
         },
         {}, false},
        {"v2, three pages", [&](auto& t) { s::write_v2(t, A, ra, 1, 70); }, ids(1, 70), false},
        {"v2 with no records", [&](auto& t) { s::write_v2(t, A, ra, 1, 0); }, {}, false},
        {"v2 page entries 64",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 3);
             auto m = s::manifest_v2(ra, 3);
             // Pages exist, but the manifest's page_entries of 64 refuses the index before any
             // page is read.
             m["page_entries"] = 64;
             t.set(A, kRecordIndexV2, m.dump());
         },
         {}, false},
        {"v2 invalid hides v1",
         [&](auto& t) {
             // "{}" is present but invalid, so the valid V1 below it is never used.
             t.set(A, kRecordIndexV2, "{}");
             t.set(A, kRecordIndexV1, s::projection_v1(s::records(1, 3)).dump());
         },
         {}, false},
        {"v2 oversized hides v1",
         [&](auto& t) {
             // One byte over kManifestBound counts as invalid rather than absent, so it too hides
             // V1.
             t.set(A, kRecordIndexV2, std::string(kManifestBound + 1, ' '));
             t.set(A, kRecordIndexV1, s::projection_v1(s::records(1, 3)).dump());
         },
         {}, false},
        {"v2 next offset 33",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 70);
             // Page 0 holds 32 records but claims next offset 33. 0 + 32 is not 33, so even this
             // first page is refused and nothing is returned.
             t.set(A, page_v2_name(ra, 0), s::page_v2(ra, 0, 33, s::records(1, 32)).dump());
         },
         {}, true},
        {"v2 next offset past the records",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 40);
             // With 40 records, an offset of 64 lies past the total, so page 0 is refused.
             t.set(A, page_v2_name(ra, 0), s::page_v2(ra, 0, 64, s::records(1, 32)).dump());
         },
         {}, true},
        {"v2 page offset mismatch",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 70);
             // The page stored under offset 32 says offset 0. The first page is kept and this one
             // is refused.
             t.set(A, page_v2_name(ra, 32), s::page_v2(ra, 0, 64, s::records(33, 32)).dump());
         },
         ids(1, 32), true},
        {"v2 page revision mismatch",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 70);
             t.set(A, page_v2_name(ra, 32), s::page_v2(s::revision('b'), 32, 64, s::records(33, 32)).dump());
         },
         ids(1, 32), true},
        {"v2 ids not rising across pages",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 70);
             // Ids 5 to 36 do not rise above 32, the last id of page 0.
             t.set(A, page_v2_name(ra, 32), s::page_v2(ra, 32, 64, s::records(5, 32)).dump());
         },
         ids(1, 32), true},
        {"v2 missing page",
         [&](auto& t) {
             s::write_v2(t, A, ra, 1, 70);
             // 70 records sit on pages 0, 32 and 64. Dropping the third leaves ids 1 to 64.
             t.erase(A, page_v2_name(ra, 64));
         },
         ids(1, 64), true},
        {"v3, three pages", [&](auto& t) { s::write_v3(t, A, ra, 1, 80); }, ids(1, 80), false},
        {"v3 over v2 and v1",
         [&](auto& t) {
             s::write_v3(t, A, ra, 1, 5);
             s::write_v2(t, A, ra, 100, 5);
             // Version 3 alone is read; the other versions' ids, starting at 100 and 200, never
             // appear.
             t.set(A, kRecordIndexV1, s::projection_v1(s::records(200, 3)).dump());
         },
         ids(1, 5), false},
        {"v3 initial page missing",
         [&](auto& t) { t.set(A, kRecordIndexV3, s::manifest_v3(ra, 7).dump()); }, {}, true},
        {"v3 empty page cycle",
         [&](auto& t) {
             t.set(A, kRecordIndexV3, s::manifest_v3(ra, 1).dump());
             // Two empty pages name each other. The scan must stop with a refresh instead of
             // looping.
             t.set(A, page_v3_name(ra, s::id(1)), s::page_v3(ra, 2, json::array()).dump());
             t.set(A, page_v3_name(ra, s::id(2)), s::page_v3(ra, 1, json::array()).dump());
         },
         {}, true},
        {"v3 cycle back to the first page",
         [&](auto& t) {
             s::write_v3(t, A, ra, 1, 64);
             // The page at id 33 points back to id 1. Each record is still reported once, and the
             // scan ends needing a refresh.
             t.set(A, page_v3_name(ra, s::id(33)), s::page_v3(ra, 1, s::records(33, 32)).dump());
         },
         ids(1, 64), true},
        {"v3 invalid paths dropped",
         [&](auto& t) {
             t.set(A, kRecordIndexV3, s::manifest_v3(ra, 1).dump());
             // Records 2 and 3 fail the path check and are dropped one by one. The page survives,
             // but the scan asks for a refresh.
             json list = json::array({s::record(1, "/ok"), s::record(2, "/a//b"), s::record(3, std::string("/a\0b", 4)),
                                      s::record(4, "/also-ok")});
             t.set(A, page_v3_name(ra, s::id(1)), s::page_v3(ra, std::nullopt, list).dump());
         },
         {s::id(1), s::id(4)}, true},
        {"v3 page with a duplicate key",
         [&](auto& t) {
             t.set(A, kRecordIndexV3, s::manifest_v3(ra, 1).dump());
             t.set(A, page_v3_name(ra, s::id(1)),
                   R"({"schema_version":3,"revision":")" + ra + R"(","revision":")" + ra +
                       R"(","next_cursor":null,"records":[]})");
         },
         {}, true},
        {"v3 page of another revision",
         [&](auto& t) {
             t.set(A, kRecordIndexV3, s::manifest_v3(ra, 1).dump());
             // The page's revision differs from the manifest's, so the page is refused.
             t.set(A, page_v3_name(ra, s::id(1)), s::page_v3(s::revision('b'), std::nullopt, s::records(1, 2)).dump());
         },
         {}, true},
        {"v3 manifest with 32.0 entries",
         [&](auto& t) {
             s::write_v3(t, A, ra, 1, 3);
             std::string m = s::manifest_v3(ra, 1).dump();
             // Turning page_entries into 32.0 refuses the manifest, so no page is read and no
             // refresh is asked for.
             m.replace(m.find(":32"), 3, ":32.0");
             t.set(A, kRecordIndexV3, m);
         },
         {}, false},
        {"one UUID in two roots",
         [&](auto& t) {
             s::write_v3(t, A, ra, 1, 3);
             // Id 2 appears in both roots and is reported for each; ids are not merged across
             // roots.
             t.set(B, kRecordIndexV1, s::projection_v1(s::records(2, 1)).dump());
         },
         ids(1, 3) + ids(2, 1), false},
        {"second root still read after the first failed",
         [&](auto& t) {
             // The manifest of A names id 9, which has no page. B is still read in full afterward.
             t.set(A, kRecordIndexV3, s::manifest_v3(ra, 9).dump());
             s::write_v2(t, B, ra, 1, 40);
         },
         ids(1, 40), true},
    };
    for (const Case& c : cases) {
        TableAttributeSource source;
        c.write(source);
        // Both roots are passed in every case, even when nothing was written for B.
        RecordIndex index({A, B}, source);
        const ScanResult r = scan(index);
        EXPECT_EQ(r.ids, c.expected) << c.name;
        EXPECT_EQ(r.needs_refresh, c.needs_refresh) << c.name;
        EXPECT_FALSE(index.scanning()) << c.name;
        EXPECT_EQ(index.status(), "watching");
    }
}

// Each record path is joined onto its root with one slash, whether or not the root ends in one.
// "/ws/a/" and "/sub" give "/ws/a/sub", and the name is the last component.
TEST(RecordIndexScan, RecordsAreJoinedOntoTheirRoot) {
    TableAttributeSource source;
    source.set("/", kRecordIndexV1, s::projection_v1(json::array({s::record(1, "/top")})).dump());
    source.set("/ws/a/", kRecordIndexV1,
               s::projection_v1(json::array({s::record(2, "/dir/n\xc3\xa4me.txt"), s::record(3, "/sub", true)})).dump());
    RecordIndex index({"/", "/ws/a/"}, source);
    std::vector<ResolvedRecord> got;
    for (int i = 0; i < 10; ++i) {
        auto b = index.next_batch();
        got.insert(got.end(), b.records.begin(), b.records.end());
        if (b.done) break;
    }
    const std::vector<ResolvedRecord> expected = {
        {s::id(1), "/top", "top", false},
        {s::id(2), "/ws/a/dir/n\xc3\xa4me.txt", "n\xc3\xa4me.txt", false},
        {s::id(3), "/ws/a/sub", "sub", true},
    };
    EXPECT_EQ(got, expected);
}

// Reads of projections and pages, not counting manifests or fingerprints.
class CountingSource final : public AttributeSource {
public:
    explicit CountingSource(TableAttributeSource& table) : table_(table) {}
    // A read counts unless it asks for kLargestAttribute or names the V2 or V3 manifest. So V1
    // projections and pages of either version are counted.
    AttributeValue read(const std::string& path, std::string_view name, std::size_t limit) override {
        if (limit != kLargestAttribute && name != kRecordIndexV2 && name != kRecordIndexV3) ++payload_reads;
        return table_.read(path, name, limit);
    }
    std::optional<RootStatus> status(const std::string& path) override { return table_.status(path); }
    // Reset by the test before each step.
    std::size_t payload_reads = 0;

private:
    TableAttributeSource& table_;
};

// Twenty roots alternate between an empty version 2 index and a 40-record version 3 index. Each
// step may read at most one payload. The 10 odd roots give 400 records.
TEST(RecordIndexScan, AStepReadsOnePayloadAndExaminesEightRoots) {
    TableAttributeSource table;
    std::vector<std::string> roots;
    for (int i = 0; i < 20; ++i) {
        roots.push_back("/ws/" + std::to_string(i));
        // Ids start at 1000 * i, so no two roots share one.
        if (i % 2) s::write_v3(table, roots.back(), s::revision('c'), 1000 * i, 40);
        else s::write_v2(table, roots.back(), s::revision('c'), 1000 * i, 0);
    }
    CountingSource source(table);
    RecordIndex index(roots, source);
    std::size_t records = 0;
    for (int step = 0; step < 100; ++step) {
        source.payload_reads = 0;
        auto b = index.next_batch();
        EXPECT_LE(source.payload_reads, 1u);
        records += b.records.size();
        if (b.done) break;
    }
    EXPECT_EQ(records, 10u * 40u);
    EXPECT_FALSE(index.scanning());
}

TEST(RecordIndexScan, ARewrittenManifestRestartsTheScan) {
    TableAttributeSource source;
    std::vector<std::string> roots;
    for (int i = 0; i < 12; ++i) roots.push_back("/ws/" + std::to_string(i));
    s::write_v3(source, roots[11], s::revision('a'), 1, 100);
    RecordIndex index(roots, source);
    // The first batch of a scan reports a restart.
    EXPECT_TRUE(index.next_batch().restart);
    scan(index);
    ASSERT_FALSE(index.scanning());
    // Fingerprints of all roots are known after ceil(12 / 8) checks.
    EXPECT_FALSE(index.check_generations());

    // The root of index 11 gets a new revision holding ids 500 to 509.
    s::write_v3(source, roots[11], s::revision('b'), 500, 10);
    int polls = 0;
    while (!index.check_generations() && polls < 2) ++polls;
    EXPECT_LT(polls, 2);
    ASSERT_TRUE(index.scanning());
    RecordBatch first = index.next_batch();
    EXPECT_TRUE(first.restart);
    std::vector<RecordId> got;
    for (auto& r : first.records) got.push_back(r.id);
    // After the restart only the new records come out; none of the old 100 are repeated.
    EXPECT_EQ(got + scan(index).ids, ids(500, 10));
}

TEST(RecordIndexScan, ARevisionChangingMidScanStartsAgain) {
    TableAttributeSource source;
    const std::string root = "/ws/a";
    s::write_v3(source, root, s::revision('a'), 1, 70);
    RecordIndex index({root}, source);
    RecordBatch b = index.next_batch();
    // 32 records are one full page of the 70.
    ASSERT_EQ(b.records.size(), 32u);
    s::write_v3(source, root, s::revision('b'), 1, 70);
    b = index.next_batch();
    // A new revision seen mid-scan makes the next batch restart from id 1 under revision b.
    EXPECT_TRUE(b.restart);
    EXPECT_EQ(b.records.front().id, s::id(1));
    // The scan then goes on with ids 33 to 70, 38 records.
    EXPECT_EQ(scan(index).ids, ids(33, 38));
}

TEST(RecordIndexScan, RefreshStartsAgainAScanThatEndedNeedingOne) {
    TableAttributeSource source;
    const std::string root = "/ws/a";
    const std::string ra = s::revision('a');
    s::write_v3(source, root, ra, 1, 40);
    // Without the second page, the scan stops after 32 records and asks for a refresh.
    source.erase(root, page_v3_name(ra, s::id(33)));
    RecordIndex index({root}, source);
    EXPECT_FALSE(index.refresh());  // nothing read yet
    ScanResult r = scan(index);
    EXPECT_TRUE(r.needs_refresh);
    EXPECT_EQ(r.ids, ids(1, 32));

    s::write_v3(source, root, ra, 1, 40);
    // Once pages are restored, refresh restarts the scan because the last scan ended needing one.
    EXPECT_TRUE(index.refresh());
    EXPECT_TRUE(index.scanning());
    RecordBatch first = index.next_batch();
    EXPECT_TRUE(first.restart);
    r = scan(index);
    EXPECT_EQ(first.records.size() + r.ids.size(), 40u);
    EXPECT_FALSE(r.needs_refresh);
    EXPECT_FALSE(index.refresh());  // a clean scan is not read again
}

TEST(RecordIndexScan, RemovedRootMidScanEndsWithTheStatus) {
    TableAttributeSource source;
    const std::string root = "/ws/a";
    s::write_v3(source, root, s::revision('a'), 1, 70);
    RecordIndex index({root}, source);
    ASSERT_EQ(index.next_batch().records.size(), 32u);
    // Removing the manifest mid-scan ends the scan at once with needs_refresh set.
    source.erase(root, kRecordIndexV3);
    const RecordBatch b = index.next_batch();
    EXPECT_TRUE(b.needs_refresh);
    EXPECT_TRUE(b.done);
}

struct TableSink final : RecordSink {
    // Maps each id to the generation last upserted, so it mirrors what the sink holds; the
    // counters tally each call.
    std::map<RecordId, std::uint64_t> entries;
    std::size_t upserts = 0, removes = 0, keeps = 0;
    void upsert(const ResolvedRecord& r, std::uint64_t generation) override {
        entries[r.id] = generation;
        ++upserts;
    }
    void keep(const ResolvedRecord&, std::uint64_t) override { ++keeps; }
    void remove(const RecordId& id) override {
        entries.erase(id);
        ++removes;
    }
};

// Every record shares the path "/p" and the name "p"; only the ids vary.
RecordBatch batch_of(std::uint64_t first, std::uint64_t count, bool restart, bool done) {
    RecordBatch b;
    for (std::uint64_t n = first; n < first + count; ++n) b.records.push_back({s::id(n), "/p", "p", false});
    b.restart = restart;
    b.done = done;
    return b;
}

// Enough records that every shard grows several times, paths that change
// length, and erasures that shift the runs behind them back.
TEST(PublishedTable, KeepsEveryRecordThroughGrowthPathChangesAndErasure) {
    constexpr int kCount = 20'000;
    // The path length depends on n % 7 and the round, so round 9 lengthens every rewritten path by
    // nine characters.
    auto path_of = [](int n, int round) { return "/r/" + std::string(std::size_t(n % 7 + round), 'x') + std::to_string(n); };
    PublishedTable table;
    for (int n = 0; n < kCount; ++n) {
        PublishedTable::Record& r = table.assign(s::id(n), path_of(n, 0));
        r.generation = std::uint64_t(n);
        r.is_dir = n % 2 == 0;
    }
    // Assigning an existing id changes its path but keeps its generation.
    for (int n = 0; n < kCount; n += 5) EXPECT_EQ(table.assign(s::id(n), path_of(n, 9)).generation, std::uint64_t(n));
    // Every third id is erased, including ids already renamed, such as 15 and 30.
    for (int n = 0; n < kCount; n += 3) EXPECT_TRUE(table.erase(s::id(n)));
    // A second erase of the same id, or an erase of an id never assigned, returns false.
    EXPECT_FALSE(table.erase(s::id(0)));
    EXPECT_FALSE(table.erase(s::id(kCount)));
    std::size_t left = 0;
    for (int n = 0; n < kCount; ++n) {
        const PublishedTable::Record* r = table.find(s::id(n));
        if (n % 3 == 0) {
            EXPECT_EQ(r, nullptr) << n;
            continue;
        }
        ASSERT_NE(r, nullptr) << n;
        ++left;
        EXPECT_EQ(r->path(), path_of(n, n % 5 == 0 ? 9 : 0));
        EXPECT_EQ(r->generation, std::uint64_t(n));
        EXPECT_EQ(r->is_dir, n % 2 == 0);
    }
    EXPECT_EQ(table.size(), left);
    // Erasing every id, gone or not, must leave the table empty.
    for (int n = 0; n < kCount; ++n) table.erase(s::id(n));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(s::id(1)), nullptr);
}

TEST(RecordPublisher, OldEntriesStayUntilTheNewScanIsDoneThenGoInSlices) {
    TableSink sink;
    RecordPublisher publisher;
    // The batch both restarts and finishes, so with nothing older there is nothing to sweep.
    publisher.publish_records(batch_of(0, 10'000, true, true), sink);
    EXPECT_FALSE(publisher.sweep(sink));
    EXPECT_EQ(sink.entries.size(), 10'000u);

    // A new generation keeps half of them.
    publisher.publish_records(batch_of(5'000, 100, true, false), sink);
    EXPECT_FALSE(publisher.sweeping());
    EXPECT_FALSE(publisher.sweep(sink));
    EXPECT_EQ(sink.entries.size(), 10'000u);
    EXPECT_TRUE(publisher.find(s::id(1)).has_value());
    publisher.publish_records(batch_of(5'100, 4'900, false, true), sink);
    EXPECT_TRUE(publisher.sweeping());
    std::size_t steps = 0;
    // Each sweep call removes at most kSweepSlice entries and returns false once none of the older
    // generation is left.
    for (std::size_t before = sink.removes; publisher.sweep(sink); before = sink.removes) {
        EXPECT_LE(sink.removes - before, RecordPublisher::kSweepSlice);
        ++steps;
    }
    EXPECT_GE(steps, 1u);
    EXPECT_EQ(sink.entries.size(), 5'000u);
    // The lowest id left is 5,000, so ids 0 to 4,999, absent from the new generation, are gone.
    EXPECT_EQ(sink.entries.begin()->first, s::id(5'000));
    EXPECT_FALSE(publisher.find(s::id(1)).has_value());
    EXPECT_TRUE(publisher.find(s::id(9'999)).has_value());
    EXPECT_EQ(publisher.size(), 5'000u);
}

TEST(RecordPublisher, ARestartDuringTheSweepKeepsTheNewerGenerationFindable) {
    TableSink sink;
    RecordPublisher publisher;
    publisher.publish_records(batch_of(0, 10'000, true, true), sink);
    // The second generation holds ids 0 to 9, leaving 9,990 old entries for the sweep.
    publisher.publish_records(batch_of(0, 10, true, true), sink);
    ASSERT_TRUE(publisher.sweep(sink));
    // A restart during the sweep halts it, so sweep returns false until that generation is done.
    publisher.publish_records(batch_of(20'000, 5, true, false), sink);
    EXPECT_FALSE(publisher.sweep(sink));
    EXPECT_TRUE(publisher.find(s::id(3)).has_value());  // of the generation before, still findable
    // An empty, finished batch ends the newest generation. The sweep then removes every id except
    // 20,000 to 20,004, including 0 to 9.
    publisher.publish_records(batch_of(0, 0, false, true), sink);
    while (publisher.sweep(sink)) {
    }
    EXPECT_EQ(sink.entries.size(), 5u);
    EXPECT_EQ(sink.entries.begin()->first, s::id(20'000));
}

TEST(RecordPublisher, AnUnchangedRecordIsKeptUnlessTheSinkChanged) {
    TableSink sink;
    RecordPublisher publisher;
    publisher.publish_records(batch_of(0, 3, true, true), sink);
    RecordBatch again = batch_of(0, 3, true, true);
    again.records[1].path = "/q";
    again.records[2].is_dir = true;
    // Record 0 is unchanged and kept. Records 1 and 2 differ in path and in is_dir, so they are
    // upserted again, giving 3 + 2 upserts.
    publisher.publish_records(again, sink);
    EXPECT_EQ(sink.upserts, 5u);
    EXPECT_EQ(sink.keeps, 1u);
    EXPECT_EQ(publisher.find(s::id(1))->path, "/q");

    TableSink other;
    // After sink_changed every record goes to the new sink as an upsert, even if unchanged, so
    // there are no keeps.
    publisher.sink_changed();
    publisher.publish_records(again, other);
    EXPECT_EQ(other.upserts, 3u);
    EXPECT_EQ(other.keeps, 0u);
    while (publisher.sweep(other)) {
    }
    EXPECT_EQ(other.entries.size(), 3u);
}

}  // namespace
