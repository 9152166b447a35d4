/*
 * Tests the collab decoders, each of which takes a JSON text and yields a value or nothing. The
 * rule tests start from a collab_samples document, apply one change, dump it and compare only
 * presence against the expected flag through expect_cases. Other tests edit the dumped text
 * directly, to reach inputs a Json value cannot hold: duplicate keys, trailing bytes, a byte-order
 * mark, ill-formed UTF-8 and deep nesting. The direct availability reader is checked to accept
 * only the plain shape, while the two availability document decoders must agree on every text.
 */
#include "model/collab_decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collab_samples.h"
#include "model/availability_events.h"

using namespace file_explorer::model;
using collab_samples::Json;
using collab_samples::padded;

namespace {

using Change = std::function<void(Json&)>;

// One rule check. what labels the failure message, change edits a fresh copy of the sample, and
// present says whether the decoder must return a value.
struct Case {
    const char* what;
    Change change;
    bool present;
};

// sample() is called again for each case, so changes never pile up across cases. Only has_value is
// compared; the decoded contents are checked by the tests themselves.
template <class Decode>
void expect_cases(const char* kind, Json (*sample)(), Decode decode, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Json doc = sample();
        c.change(doc);
        EXPECT_EQ(decode(doc.dump()).has_value(), c.present) << kind << ": " << c.what;
    }
}

// Builds n distinct strings by appending the index to stem. For example, strings(3, "h") gives
// ["h0", "h1", "h2"].
Json strings(std::size_t n, const std::string& stem) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i) list.push_back(stem + std::to_string(i));
    return list;
}

}  // namespace

// decode_sync_state trims ASCII white space and also U+00A0 and U+2003, but it is case-sensitive
// and refuses inner spaces, NUL, stray 0xFF and a lone 0xC3 lead byte. The last two rows pin the
// bound on the whole text. kSyncStateBound - 5 spaces plus the 5 bytes of "local" is exactly
// kSyncStateBound bytes and still reads Local; one more space makes it Unknown, so padding counts
// toward the bound.
TEST(CollabDecode, SyncWords) {
    struct Word {
        std::string bytes;
        SyncState state;
    };
    const Word words[] = {
        {"local", SyncState::Local},
        {"projected", SyncState::Projected},
        {"downloading", SyncState::Downloading},
        {" projected\n", SyncState::Projected},
        {"\t local \r\n", SyncState::Local},
        {"\u00A0local\u2003", SyncState::Local},
        {"Projected", SyncState::Unknown},
        {"LOCAL", SyncState::Unknown},
        {"loc al", SyncState::Unknown},
        {"", SyncState::Unknown},
        {"remote", SyncState::Unknown},
        {std::string("local\0", 6), SyncState::Unknown},
        {"local\xFF", SyncState::Unknown},
        {"\xC3 local", SyncState::Unknown},
        {std::string(kSyncStateBound - 5, ' ') + "local", SyncState::Local},
        {std::string(kSyncStateBound - 4, ' ') + "local", SyncState::Unknown},
    };
    for (const Word& w : words) EXPECT_EQ(decode_sync_state(w.bytes), w.state) << '"' << w.bytes << '"';
}

// A record id needs exactly 16 bytes. The content hash refuses 0, 16, 31, 33 and 64 bytes and
// accepts 32, as shown below. Bytes are kept raw: a NUL at index 0 stays 0, and 0xAB at index 15
// stays 0xAB.
TEST(CollabDecode, DigestsNeedTheirExactLength) {
    for (std::size_t n : {0u, 15u, 17u, 31u, 32u, 33u}) EXPECT_EQ(decode_record_id(std::string(n, 'r')).has_value(), n == 16) << n;
    for (std::size_t n : {0u, 16u, 31u, 33u, 64u}) EXPECT_EQ(decode_content_hash(std::string(n, 'h')).has_value(), false) << n;
    std::string bytes(16, '\0');
    bytes[15] = '\xAB';
    auto id = decode_record_id(bytes);
    ASSERT_TRUE(id);
    EXPECT_EQ((*id)[15], 0xAB);
    EXPECT_EQ((*id)[0], 0);
    auto hash = decode_content_hash(std::string(32, '\xFF'));
    ASSERT_TRUE(hash);
    EXPECT_EQ((*hash)[31], 0xFF);
}

// Moves each member away from the sample's own choice (partly resident, downloading with progress,
// pinned and inherited, replicas unknown) and checks that every decoded field follows. The second
// half decodes the untouched sample to pin its values: resident with 4096 bytes and known
// replicas.
TEST(CollabDecode, AvailabilityValues) {
    Json doc = collab_samples::availability();
    doc["current_version"] = "v7";
    doc["residency"] = {{"state", "partial"}, {"resident_bytes", 100}};
    doc["transfer"]["phase"] = "downloading";
    doc["transfer"]["progress"] = {{"completed_bytes", 100}, {"total_bytes", 4096}};
    doc["policy"] = "pinned";
    doc["policy_inherited"] = true;
    doc["replicas"] = {{"state", "unknown"}};
    auto a = decode_availability(doc.dump());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->record_id, "rec-1");
    EXPECT_EQ(a->current_version, "v7");
    EXPECT_EQ(a->residency, Residency(PartlyResident{100}));
    EXPECT_EQ(a->transfer.phase, TransferPhase::Downloading);
    EXPECT_EQ(a->transfer.progress, (TransferProgress{100, 4096}));
    EXPECT_EQ(a->policy, StoragePolicy::Pinned);
    EXPECT_TRUE(a->policy_inherited);
    EXPECT_EQ(a->replicas, ReplicaEvidence(ReplicasUnknown{}));
    EXPECT_EQ(a->freshness.metadata_observed_at_ms, 1700000000000u);

    auto base = decode_availability(collab_samples::availability().dump());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->residency, Residency(Resident{4096}));
    EXPECT_EQ(base->replicas, ReplicaEvidence(ReplicasKnown{2, 1}));
}

// The top level, transfer and freshness refuse unknown keys, while progress, residency and
// replicas ignore them. last_error and last_error_at_ms must come together. completed_bytes may
// equal total_bytes but not exceed it, and may stand alone. Enum words are case-sensitive.
// Integers must be non-negative whole JSON numbers, so 4096.0 fails. A u32 field takes 4294967295,
// which is 2^32 - 1, but not 2^32.
TEST(CollabDecode, AvailabilityRules) {
    expect_cases("availability", collab_samples::availability, decode_availability, {
        {"sample", [](Json&) {}, true},
        {"optional members missing", [](Json& d) {
             d.erase("current_version");
             d["transfer"].erase("progress");
             d["transfer"].erase("last_error");
             d["transfer"].erase("last_error_at_ms");
             d["freshness"] = Json::object();
         }, true},
        {"schema 2", [](Json& d) { d["schema_version"] = 2; }, false},
        {"schema 0", [](Json& d) { d["schema_version"] = 0; }, false},
        {"required member missing", [](Json& d) { d.erase("policy_inherited"); }, false},
        {"required member null", [](Json& d) { d["replicas"] = nullptr; }, false},
        {"last_error without time", [](Json& d) { d["transfer"]["last_error"] = "disk full"; }, false},
        {"time without last_error", [](Json& d) { d["transfer"]["last_error_at_ms"] = 5; }, false},
        {"last_error with time", [](Json& d) {
             d["transfer"]["last_error"] = "disk full";
             d["transfer"]["last_error_at_ms"] = 5;
         }, true},
        {"completed beyond total", [](Json& d) {
             d["transfer"]["progress"] = {{"completed_bytes", 10}, {"total_bytes", 5}};
         }, false},
        {"completed without total", [](Json& d) { d["transfer"]["progress"] = {{"completed_bytes", 10}}; }, true},
        {"completed equals total", [](Json& d) {
             d["transfer"]["progress"] = {{"completed_bytes", 5}, {"total_bytes", 5}};
         }, true},
        {"unknown key at the top", [](Json& d) { d["eta"] = 1; }, false},
        {"unknown key in transfer", [](Json& d) { d["transfer"]["eta"] = 1; }, false},
        {"unknown key in freshness", [](Json& d) { d["freshness"]["eta"] = 1; }, false},
        {"unknown key in progress", [](Json& d) {
             d["transfer"]["progress"] = {{"completed_bytes", 1}, {"rate", "fast"}};
         }, true},
        {"unknown key in residency", [](Json& d) { d["residency"]["where"] = "ssd"; }, true},
        {"extra keys in not_resident", [](Json& d) { d["residency"] = {{"state", "not_resident"}, {"bytes", 1}}; }, true},
        {"unknown key in replicas", [](Json& d) { d["replicas"]["regions"] = 3; }, true},
        {"unknown residency", [](Json& d) { d["residency"]["state"] = "cached"; }, false},
        {"partial without bytes", [](Json& d) { d["residency"] = {{"state", "partial"}}; }, false},
        {"known replicas without durable", [](Json& d) { d["replicas"].erase("durable"); }, false},
        {"u32 of 4294967296", [](Json& d) { d["replicas"]["reachable"] = 4294967296u; }, false},
        {"u32 of 4294967295", [](Json& d) { d["replicas"]["reachable"] = 4294967295u; }, true},
        {"phase in capitals", [](Json& d) { d["transfer"]["phase"] = "Idle"; }, false},
        {"unknown phase", [](Json& d) { d["transfer"]["phase"] = "paused"; }, false},
        {"policy as bool", [](Json& d) { d["policy"] = true; }, false},
        {"record id as number", [](Json& d) { d["record_id"] = 7; }, false},
        {"bytes as text", [](Json& d) { d["residency"]["bytes"] = "4096"; }, false},
        {"signed bytes", [](Json& d) { d["residency"]["bytes"] = -1; }, false},
        {"fractional bytes", [](Json& d) { d["residency"]["bytes"] = 4096.0; }, false},
    });
}

// The edits work on the dumped string, because a Json value cannot hold a duplicate key. Refused
// texts include a duplicate key at any depth, including inside a variant; -0, 1.0, 1e0 and 10E-1
// where an integer is due; 2^64 for a u64 field; trailing bytes even after a NUL; a leading NUL or
// byte-order mark; and a truncated text. White space around the document is accepted.
TEST(CollabDecode, StrictTextRulesReachEveryProjection) {
    const std::string good = collab_samples::availability().dump();
    ASSERT_TRUE(decode_availability(good));
    // Replaces only the first occurrence of from. from must appear in good, since
    // std::string::replace at npos throws std::out_of_range.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string refused[] = {
        with("{", R"({"schema_version":1,)"),                    // duplicate key
        with(R"("policy":"automatic")", R"("policy":"automatic","policy":"pinned")"),
        with(R"("durable":1)", R"("durable":1,"durable":1)"),     // duplicate inside a variant
        with(R"("schema_version":1)", R"("schema_version":-1)"),
        with(R"("schema_version":1)", R"("schema_version":-0)"),
        with(R"("schema_version":1)", R"("schema_version":1.0)"),
        with(R"("schema_version":1)", R"("schema_version":1e0)"),
        with(R"("schema_version":1)", R"("schema_version":10E-1)"),
        with(R"("bytes":4096)", R"("bytes":18446744073709551616)"),
        good + "x",
        good + "{}",
        good + std::string("\0", 1),
        good + std::string("\0{\"x\":1}", 8),
        std::string("\0", 1) + good,
        "\xEF\xBB\xBF" + good,
        good.substr(0, good.size() - 1),
    };
    for (const std::string& text : refused) EXPECT_FALSE(decode_availability(text)) << text;
    EXPECT_TRUE(decode_availability(" \n" + good + "\r\n\t "));

    Json bad_text = collab_samples::availability();
    bad_text["transfer"]["last_error"] = "x";
    bad_text["transfer"]["last_error_at_ms"] = 1;
    std::string text = bad_text.dump();
    // The 3 bytes of "x" become a quoted 0xC3 followed by '(', a UTF-8 lead byte without its
    // continuation byte. The string sits in last_error, so the rule holds inside string values
    // too.
    text.replace(text.find("\"x\""), 3, "\"\xC3\x28\"");  // ill-formed UTF-8
    EXPECT_FALSE(decode_availability(text));
}

// read_availability_events vouches only for the plain shape: escaped key names, null for optional
// members, and unknown keys whose values are scalars. It refuses nested unknown values, a null or
// text byte count, missing members, duplicates and wrong top-level types. It even accepts
// completed beyond total, which decode_availability refuses, so shape and rules are separate
// checks. For every text, accepted or not, decode_availability and decode_availability_document
// must give the same result.
TEST(CollabDecode, DirectAvailabilityReaderAgreesWithTheDocument) {
    const std::string good = collab_samples::availability().dump();
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    auto changed = [](const Change& change) {
        Json doc = collab_samples::availability();
        change(doc);
        return doc.dump();
    };
    struct Text {
        std::string text;
        bool direct;  // the plain shape the direct reader vouches for
    };
    const Text texts[] = {
        {good, true},
        {" \n" + good + "\r\n\t ", true},
        {changed([](Json& d) {
             d["current_version"] = nullptr;
             d["residency"] = {{"resident_bytes", 7}, {"state", "partial"}};
             d["transfer"] = {{"phase", "uploading"}, {"progress", {{"total_bytes", nullptr}, {"completed_bytes", 3}}},
                              {"last_error", "x"}, {"last_error_at_ms", 9}, {"error_truncated", true}};
             d["replicas"] = {{"state", "unknown"}};
             d["freshness"] = {{"local_verified_at_ms", nullptr}, {"replicas_observed_at_ms", 4}};
         }), true},
        {changed([](Json& d) { d["residency"] = {{"state", "not_resident"}}; }), true},
        {with(R"("state":"resident")", R"("st\u0061te":"resident")"), true},
        {changed([](Json& d) { d["transfer"]["progress"] = {{"completed_bytes", 10}, {"total_bytes", 5}}; }), true},
        {changed([](Json& d) { d["schema_version"] = 65536; }), false},
        {changed([](Json& d) { d["residency"] = {{"state", "not_resident"}, {"bytes", "many"}}; }), false},
        {changed([](Json& d) { d["residency"]["bytes"] = nullptr; }), false},
        {changed([](Json& d) { d["replicas"] = {{"state", "unknown"}, {"reachable", -1}}; }), false},
        {changed([](Json& d) { d["replicas"]["regions"] = {1, 2}; }), false},
        {changed([](Json& d) { d["transfer"]["progress"] = {{"completed_bytes", 1}, {"rate", {{"a", 1}}}}; }), false},
        {changed([](Json& d) { d["freshness"]["eta"] = 1; }), false},
        {changed([](Json& d) { d.erase("freshness"); }), false},
        {changed([](Json& d) { d["transfer"].erase("phase"); }), false},
        {changed([](Json& d) { d["transfer"]["progress"] = Json::object(); }), false},
        {with("{", R"({"schema_version":1,)"), false},
        {with(R"("durable":1)", R"("durable":1,"durable":1)"), false},
        {with(R"("bytes":4096)", R"("bytes":4096,"bytes":4096)"), false},
        {with(R"("bytes":4096)", R"("bytes":4096.0)"), false},
        {with(R"("schema_version":1)", R"("schema_version":-0)"), false},
        {good + "{}", false},
        {good + std::string("\0", 1), false},
        {"\xEF\xBB\xBF" + good, false},
        {good.substr(0, good.size() - 1), false},
        {"1", false},
        {"[" + good + "]", false},
        {"\"text\"", false},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(read_availability_events(t.text).has_value(), t.direct) << t.text;
        // Compares whole optionals, so both decoders must be absent together or hold equal values.
        EXPECT_EQ(decode_availability(t.text), decode_availability_document(t.text)) << t.text;
    }
}

// padded(sample, n) yields a text of n bytes that still decodes at the bound. Each decoder accepts
// its sample at exactly its bound and refuses it one byte longer, so the limit counts every byte
// of the text.
TEST(CollabDecode, BoundsAreCheckedBeforeParsing) {
    struct Bound {
        const char* what;
        std::string sample;
        std::size_t bound;
        std::function<bool(const std::string&)> decode;
    };
    const Bound bounds[] = {
        {"availability", collab_samples::availability().dump(), kAvailabilityBound,
         [](const std::string& s) { return decode_availability(s).has_value(); }},
        {"metadata", collab_samples::metadata().dump(), kMetadataBound,
         [](const std::string& s) { return decode_metadata(s).has_value(); }},
        {"share", collab_samples::share().dump(), kShareBound,
         [](const std::string& s) { return decode_share(s).has_value(); }},
        {"history", collab_samples::history().dump(), kHistoryBound,
         [](const std::string& s) { return decode_history(s).has_value(); }},
    };
    for (const Bound& b : bounds) {
        EXPECT_TRUE(b.decode(padded(b.sample, b.bound))) << b.what;
        EXPECT_FALSE(b.decode(padded(b.sample, b.bound + 1))) << b.what;
    }
    // Pins two bound values that other tests rely on; LongLastErrorKeepsItsBytes uses the
    // availability value of 2048 bytes.
    EXPECT_EQ(kAvailabilityBound, 2048u);
    EXPECT_EQ(kShareBound, 16384u);
}

TEST(CollabDecode, LongLastErrorKeepsItsBytes) {
    // Line breaks and a right-to-left override are the service's text; the
    // reader keeps them as they are, up to the whole bound.
    Json doc = collab_samples::availability();
    doc["transfer"]["last_error_at_ms"] = 1;
    auto size_with = [&](const std::string& error) {
        doc["transfer"]["last_error"] = error;
        return doc.dump().size();
    };
    // The error first grows by whole chunks of line breaks and a right-to-left override while the
    // dumped record fits, then one 'e' at a time until the dump is exactly kAvailabilityBound
    // bytes. Size is measured on the dump, not on the error.
    std::string error = "download failed";
    while (size_with(error + "\n\u202Esee log\r") <= kAvailabilityBound) error += "\n\u202Esee log\r";
    while (size_with(error + "e") <= kAvailabilityBound) error += "e";
    doc["transfer"]["last_error"] = error;
    std::string text = doc.dump();
    ASSERT_EQ(text.size(), kAvailabilityBound);
    // The error must make up most of the record, so the test really reaches a long string value.
    ASSERT_GT(error.size(), 1400u);
    auto a = decode_availability(text);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->transfer.last_error, error);
    EXPECT_FALSE(decode_availability(padded(text, kAvailabilityBound + 1)));

    // A 2 KiB error cannot fit the record's bound: the record is absent.
    std::string two_kib = error;
    while (two_kib.size() < 2048) two_kib += "\n\u202E";
    // An error of at least 2048 bytes alone fills the 2048-byte bound, so the whole record goes
    // over it.
    doc["transfer"]["last_error"] = two_kib;
    EXPECT_FALSE(decode_availability(doc.dump()));
}

// A share holds at most 32 grants, and none is also accepted. A bearer link names no person, and a
// person needs a full key; removing one element of it fails. Subject kinds, statuses and
// permissions are case-sensitive. redemptions is a u32. Grants are not checked against each other,
// so a repeated grant_id passes.
TEST(CollabDecode, ShareRules) {
    expect_cases("share", collab_samples::share, decode_share, {
        {"sample", [](Json&) {}, true},
        {"schema 2", [](Json& d) { d["schema_version"] = 2; }, false},
        {"32 grants", [](Json& d) { d["grants"] = Json::array(); for (int i = 0; i < 32; ++i) d["grants"].push_back(collab_samples::grant("active")); }, true},
        {"33 grants", [](Json& d) { d["grants"] = Json::array(); for (int i = 0; i < 33; ++i) d["grants"].push_back(collab_samples::grant("active")); }, false},
        {"no grants", [](Json& d) { d["grants"] = Json::array(); }, true},
        {"bearer link", [](Json& d) { d["grants"][0]["subject"] = {{"kind", "bearer_link"}}; }, true},
        {"bearer link with a person", [](Json& d) { d["grants"][0]["subject"] = {{"kind", "bearer_link"}, {"person", collab_samples::key(1)}}; }, false},
        {"person without key", [](Json& d) { d["grants"][0]["subject"] = {{"kind", "person"}}; }, false},
        {"person key of 31 bytes", [](Json& d) { d["grants"][0]["subject"]["person"].erase(0); }, false},
        {"unknown subject", [](Json& d) { d["grants"][0]["subject"] = {{"kind", "group"}}; }, false},
        {"unknown key in a grant", [](Json& d) { d["grants"][0]["note"] = "x"; }, false},
        {"unknown status", [](Json& d) { d["grants"][0]["status"] = "Active"; }, false},
        {"permission in lower case", [](Json& d) { d["grants"][0]["permission"] = "view"; }, false},
        {"redemptions of 4294967296", [](Json& d) { d["grants"][0]["redemptions"] = 4294967296u; }, false},
        {"use limit", [](Json& d) { d["grants"][0]["max_redemptions"] = 3; }, true},
        {"grants not checked against each other", [](Json& d) { d["grants"][1]["grant_id"] = d["grants"][0]["grant_id"]; }, true},
    });
    // The sample has exactly one active grant, and its first grant is shared with a person whose
    // key is filled with 3.
    auto share = decode_share(collab_samples::share().dump());
    ASSERT_TRUE(share);
    EXPECT_EQ(active_grant_count(*share), 1u);
    PublicKey threes;
    threes.fill(3);
    EXPECT_EQ(share->grants[0].subject, ShareSubject(SharedWithPerson{threes}));
}

TEST(CollabDecode, HistoryRules) {
    using collab_samples::kVersionA;
    using collab_samples::kVersionB;
    // Version ids are "v0", "v1" and so on, each with no parents.
    auto versions = [](std::size_t n) {
        Json list = Json::array();
        for (std::size_t i = 0; i < n; ++i) list.push_back(collab_samples::version("v" + std::to_string(i), {}));
        return list;
    };
    // Conflict ids differ only in the last digit, "...d0" up to "...d8" for n = 9, so every id
    // keeps the same length.
    auto conflicts = [](std::size_t n) {
        Json list = Json::array();
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(collab_samples::conflict("6f1c2a3b-0000-4000-8000-0000000000d" + std::to_string(i), "Open"));
        return list;
    };
    // Lists are bounded at 12 versions and at 8 heads, conflicts and parents. total_versions may
    // exceed the listed count but not fall below it. A version listing its own id as a parent
    // fails. The provenance member must be present but may be null or an object. A conflict whose
    // record id and version ids are changed together is refused in lower case but accepted in
    // capitals.
    expect_cases("history", collab_samples::history, decode_history, {
        {"sample", [](Json&) {}, true},
        {"schema 2", [](Json& d) { d["schema_version"] = 2; }, false},
        {"record id not a uuid", [](Json& d) { d["record_id"] = "rec-1"; }, false},
        {"12 versions", [&](Json& d) { d["versions"] = versions(12); d["total_versions"] = 12; }, true},
        {"13 versions", [&](Json& d) { d["versions"] = versions(13); d["total_versions"] = 13; }, false},
        {"8 heads", [](Json& d) { d["heads"] = strings(8, "h"); }, true},
        {"9 heads", [](Json& d) { d["heads"] = strings(9, "h"); }, false},
        {"8 conflicts", [&](Json& d) { d["conflicts"] = conflicts(8); }, true},
        {"9 conflicts", [&](Json& d) { d["conflicts"] = conflicts(9); }, false},
        {"total below listed", [&](Json& d) { d["versions"] = versions(4); d["total_versions"] = 3; }, false},
        {"total above listed", [](Json& d) { d["total_versions"] = 900; }, true},
        {"own id as parent", [](Json& d) { d["versions"][1]["parents"] = {kVersionA, kVersionB}; }, false},
        {"8 parents", [](Json& d) { d["versions"][0]["parents"] = strings(8, "p"); }, true},
        {"9 parents", [](Json& d) { d["versions"][0]["parents"] = strings(9, "p"); }, false},
        {"version of another record", [](Json& d) { d["versions"][0]["record_id"] = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"; }, false},
        {"version without content", [](Json& d) { d["versions"][0]["content_hash"] = nullptr; }, true},
        {"metadata hash missing", [](Json& d) { d["versions"][0].erase("metadata_hash"); }, false},
        {"provenance missing", [](Json& d) { d["versions"][0].erase("provenance"); }, false},
        {"provenance null", [](Json& d) { d["versions"][0]["provenance"] = nullptr; }, true},
        {"provenance object", [](Json& d) { d["versions"][0]["provenance"] = {{"Restore", {{"from", kVersionA}}}}; }, true},
        {"unknown key in a version", [](Json& d) { d["versions"][0]["size"] = 1; }, false},
        {"unknown key in an actor", [](Json& d) { d["versions"][0]["actor"]["name"] = "x"; }, false},
        {"conflict of another record", [](Json& d) {
             for (auto& v : d["conflicts"][0]["versions"]) v["record_id"] = "6f1c2a3b-0000-4000-8000-0000000000ff";
             d["conflicts"][0]["record_id"] = "6f1c2a3b-0000-4000-8000-0000000000ff";
         }, false},
        {"conflict record in capitals", [](Json& d) {
             for (auto& v : d["conflicts"][0]["versions"]) v["record_id"] = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";
             d["conflicts"][0]["record_id"] = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";
         }, true},
        {"conflict failing its check", [](Json& d) { d["conflicts"][0]["status"] = "Resolved"; }, false},
        {"conflict with unknown key", [](Json& d) { d["conflicts"][0]["note"] = "x"; }, false},
        {"unknown key at the top", [](Json& d) { d["branches"] = Json::array(); }, false},
    });
    // The sample has one open conflict. Provenance is kept as raw JSON text, so the string Edit
    // comes back with its quotes.
    auto history = decode_history(collab_samples::history().dump());
    ASSERT_TRUE(history);
    EXPECT_EQ(open_conflict_count(*history), 1u);
    EXPECT_EQ(history->versions[0].provenance, "\"Edit\"");
}

TEST(CollabDecode, DeeplyNestedProvenanceIsAbsentNotACrash) {
    Json doc = collab_samples::history();
    doc["versions"][0]["provenance"] = "@";
    std::string text = doc.dump();
    // The 3-byte "@" becomes depth pairs of brackets, with depth = (bound - size) / 2. The new
    // size is size - 3 + 2 * depth: bound - 3 when the gap is even, bound - 4 when odd. The text
    // stays inside the size bound, so only the nesting depth can make it absent.
    std::size_t depth = (kHistoryBound - text.size()) / 2;
    text.replace(text.find("\"@\""), 3, std::string(depth, '[') + std::string(depth, ']'));
    ASSERT_GE(text.size(), kHistoryBound - 4);
    ASSERT_LE(text.size(), kHistoryBound);
    EXPECT_FALSE(decode_history(text));

    // Keeps the text up to the first '[' after "provenance", then fills it with '[' to exactly
    // kHistoryBound bytes. Unclosed brackets alone must also give absence, not a crash.
    std::string open_only = text.substr(0, text.find('[', text.find("provenance")));
    open_only += std::string(kHistoryBound - open_only.size(), '[');
    EXPECT_FALSE(decode_history(open_only));

    Json shallow = collab_samples::history();
    // Eight levels of nesting are accepted, and the provenance text is kept exactly as dumped.
    shallow["versions"][0]["provenance"] = Json::parse("[[[[[[[[\"deep\"]]]]]]]]");
    auto h = decode_history(shallow.dump());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->versions[0].provenance, "[[[[[[[[\"deep\"]]]]]]]]");
}

TEST(CollabDecode, MetadataRules) {
    // The record id must be a UUID and not the nil one. The properties carry their own schema
    // version, image width needs height, and unknown property or top-level keys fail. page_count
    // is a u32, while duration_ms takes the largest u64.
    expect_cases("metadata", collab_samples::metadata, decode_metadata, {
        {"sample", [](Json&) {}, true},
        {"schema 2", [](Json& d) { d["schema_version"] = 2; }, false},
        {"nil record", [](Json& d) { d["record_id"] = "00000000-0000-0000-0000-000000000000"; }, false},
        {"record not a uuid", [](Json& d) { d["record_id"] = "rec-1"; }, false},
        {"properties of schema 2", [](Json& d) { d["properties"]["schema_version"] = 2; }, false},
        {"width without height", [](Json& d) { d["properties"].erase("image_height"); }, false},
        {"unknown property", [](Json& d) { d["properties"]["bitrate"] = 9; }, false},
        {"unknown key at the top", [](Json& d) { d["tags"] = Json::array(); }, false},
        {"page count of 4294967296", [](Json& d) { d["properties"]["page_count"] = 4294967296u; }, false},
        {"duration of u64", [](Json& d) { d["properties"]["duration_ms"] = 18446744073709551615u; }, true},
    });
    auto m = decode_metadata(collab_samples::metadata().dump());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->properties.image_width, 640u);
    EXPECT_EQ(m->properties.codec, "png");
}

TEST(CollabDecode, ProjectionsCompareFieldByField) {
    // A refresh replaces entries only when a projection differs; a change in
    // a member nothing shows (freshness) is still a change.
    auto base = decode_availability(collab_samples::availability().dump());
    // Only a freshness time changes, yet the decoded values must differ.
    Json fresher = collab_samples::availability();
    fresher["freshness"]["local_verified_at_ms"] = 1;
    auto changed = decode_availability(fresher.dump());
    ASSERT_TRUE(base && changed);
    EXPECT_NE(*base, *changed);

    Json reordered = Json::parse(collab_samples::availability().dump());
    // Dumping with an indent of 2 changes only white space, so the decoded value must equal base.
    std::string text = reordered.dump(2);  // other white space, same members
    auto same = decode_availability(text);
    ASSERT_TRUE(same);
    EXPECT_EQ(*base, *same);

    Json other_provenance = collab_samples::history();
    // The sample's provenance "Edit" against "Rename": the raw provenance text takes part in
    // equality.
    other_provenance["versions"][0]["provenance"] = "Rename";
    EXPECT_NE(*decode_history(collab_samples::history().dump()), *decode_history(other_provenance.dump()));
}
