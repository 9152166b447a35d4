/*
 * Checks the JSON wire records for history and merge preflight. Each parser refuses unknown,
 * duplicate or missing keys, wrong value types, trailing bytes and unsupported schema versions.
 * Each serializer writes lower-case UUIDs with keys in a fixed order, so parsing and then
 * serializing gives canonical text. Text bounds are tried at the limit and one past it, using
 * two-byte UTF-8 characters so the counts are in bytes. Every outcome is round-tripped through
 * both the result and the review response, and restore intents through their valid() check.
 */
#include <gtest/gtest.h>

#include <string>

#include "collab_types/history.h"
#include "collab_types/merge_preflight.h"

using namespace collab_types;

namespace {

// kConflict is the conflict every preflight is decoded against. kOther is a second, distinct id,
// used for another conflict or as a version id.
constexpr const char* kConflict = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
constexpr const char* kOther = "6f1c2a3b-0000-4000-8000-00000000000b";
constexpr const char* kReview =
    R"({"schema_version":1,"workspace_id":"11111111-1111-4111-8111-111111111111",)"
    R"("mount_lifetime":"22222222-2222-4222-8222-222222222222",)"
    R"("record_id":"33333333-3333-4333-8333-333333333333","frontier":[]})";

Uuid conflict() { return *parse_uuid(kConflict); }

// "é" is two bytes: n bytes of text as whole characters (n even), or one
// ASCII byte more.
std::string utf8_bytes(std::size_t n) {
    std::string out;
    while (out.size() + 2 <= n) out += "\xC3\xA9";
    // Odd sizes end with one ASCII byte. For example, n = 513 gives 256 copies of "é" (512 bytes)
    // plus "x", so the text is still valid UTF-8 at every size.
    if (out.size() < n) out += "x";
    return out;
}

// Builds a preflight with keys in their declared order. extra is spliced in raw before the closing
// brace to add keys, and id and schema are spliced raw so tests can pass malformed values.
std::string preflight(const std::string& explanation, const std::string& diff, const std::string& extra = "",
                      const std::string& id = kConflict, const std::string& schema = "1") {
    return R"({"schema_version":)" + schema + R"(,"conflict_id":")" + id + R"(","safe":true,"explanation":")" +
           explanation + R"(","diff_summary":")" + diff + "\"" + extra + "}";
}

}  // namespace

// The explanation must be 1 to 512 bytes and the diff summary 0 to 1024 bytes, both counted in
// bytes rather than characters. The conflict id must be non-nil and equal to the one passed to the
// decoder, and schema_version must be 1.
TEST(MergePreflight, BoundsAndRules) {
    // The minus sign here is a non-ASCII character, so even the well-formed case carries
    // multi-byte UTF-8.
    const std::string ok = preflight("Both edits touch different lines", "+2 −1");
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"well formed", ok, true},
        {"explanation of 512 bytes", preflight(utf8_bytes(512), ""), true},
        {"explanation of 513 bytes", preflight(utf8_bytes(513), ""), false},
        {"empty explanation", preflight("", "x"), false},
        {"diff summary of 1024 bytes", preflight("e", utf8_bytes(1024)), true},
        {"diff summary of 1025 bytes", preflight("e", utf8_bytes(1025)), false},
        {"another conflict", preflight("e", "", "", kOther), false},
        {"nil conflict", preflight("e", "", "", "00000000-0000-0000-0000-000000000000"), false},
        {"schema 2", preflight("e", "", "", kConflict, "2"), false},
        {"schema beyond 16 bits", preflight("e", "", "", kConflict, "65537"), false},
        {"unknown key", preflight("e", "", R"(,"note":"x")"), false},
        {"duplicate safe", preflight("e", "", R"(,"safe":false)"), false},
        {"missing key", R"({"schema_version":1,"conflict_id":")" + std::string(kConflict) +
                            R"(","safe":true,"explanation":"e"})", false},
        {"safe as a string", R"({"schema_version":1,"conflict_id":")" + std::string(kConflict) +
                                 R"(","safe":"true","explanation":"e","diff_summary":""})", false},
        {"trailing bytes", ok + " x", false},
        {"malformed", ok.substr(0, ok.size() - 1), false},
        {"invalid UTF-8", preflight("\xC3(", ""), false},
        {"array value", preflight("e", "", R"(,"x":[])"), false},
    };
    // decode_merge_preflight is given the expected conflict id, which is why a well-formed record
    // for kOther is refused.
    for (const Case& c : cases)
        EXPECT_EQ(decode_merge_preflight(c.text, conflict()).has_value(), c.accepted) << c.name;
}

// kMergePreflightBound limits the whole attribute text, whitespace included, not just its fields.
TEST(MergePreflight, WholeAttributeBound) {
    const std::string base = preflight("e", "");
    std::string padded = base;
    padded.insert(1, kMergePreflightBound - base.size(), ' ');
    ASSERT_EQ(padded.size(), kMergePreflightBound);
    EXPECT_TRUE(decode_merge_preflight(padded, conflict()));
    // One more space takes the text to kMergePreflightBound + 1.
    padded.insert(1, " ");
    EXPECT_FALSE(decode_merge_preflight(padded, conflict()));
}

// An upper-case conflict id is accepted on input. Serializing writes it lower-case with keys in
// declared order, and the attribute name is the prefix plus the lower-case id.
TEST(MergePreflight, WireBytesAreLowerCaseInDeclaredOrder) {
    auto p = parse_merge_preflight(preflight("e", "d", "", "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    ASSERT_TRUE(p);
    EXPECT_EQ(serialize(*p), preflight("e", "d"));
    EXPECT_EQ(merge_preflight_xattr_name(p->conflict_id), std::string("user.vesk.merge-preflight.") + kConflict);
}

// In a history control request, the operation is an object keyed by the operation's name.
// Upper-case ids are accepted and re-serialized lower-case, and a restore request survives
// serialize and parse unchanged.
TEST(HistoryControl, WireBytesAndRoundTrip) {
    auto request = parse_history_control(
        R"({"schema_version":1,"operation":{"resolve_conflict":{"conflict_id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B",)"
        R"("strategy":"Merge","version_id":"6f1c2a3b-0000-4000-8000-00000000000b"}}})");
    ASSERT_TRUE(request);
    EXPECT_EQ(serialize(*request),
              std::string(R"({"schema_version":1,"operation":{"resolve_conflict":{"conflict_id":")") + kConflict +
                  R"(","strategy":"Merge","version_id":")" + kOther + R"("}}})");
    HistoryControlRequestV1 restore{1, RestoreVersionV1{*parse_uuid(kOther)}};
    EXPECT_EQ(serialize(restore), std::string(R"({"schema_version":1,"operation":{"restore":{"version_id":")") +
                                      kOther + R"("}}})");
    EXPECT_EQ(parse_history_control(serialize(restore)), restore);
}

// Refused in turn: an empty operation, a version id that is not a UUID, a duplicated operation
// key, an unknown operation, a negative schema and an extra top-level key. The last check shows
// that "keep-current" is not an accepted strategy name, while "Merge" is.
TEST(HistoryControl, RefusesMalformedRequests) {
    const std::string body = std::string(R"("conflict_id":")") + kConflict + R"(","version_id":")" + kOther + "\"";
    const char* bad[] = {
        R"({"schema_version":1,"operation":{}})",
        R"({"schema_version":1,"operation":{"restore":{"version_id":"x"}}})",
        R"({"schema_version":1,"operation":{"restore":{"version_id":"6f1c2a3b-0000-4000-8000-00000000000b"},"restore":{}}})",
        R"({"schema_version":1,"operation":{"evict":{}}})",
        R"({"schema_version":-1,"operation":{"restore":{"version_id":"6f1c2a3b-0000-4000-8000-00000000000b"}}})",
        R"({"schema_version":1,"extra":0,"operation":{"restore":{"version_id":"6f1c2a3b-0000-4000-8000-00000000000b"}}})",
    };
    for (const char* text : bad) EXPECT_FALSE(parse_history_control(text)) << text;
    EXPECT_FALSE(parse_history_control(R"({"schema_version":1,"operation":{"resolve_conflict":{)" + body +
                                       R"(,"strategy":"keep-current"}}})"));
}

// Each outcome serializes with an "outcome" tag equal to outcome_name(), and parses back to an
// equal value. This holds both inside a result response and inside a review response.
TEST(HistoryRecords, OutcomesRoundTripWithTheirTags) {
    const Uuid a = *parse_uuid(kConflict), b = *parse_uuid(kOther);
    FileRestoreReviewV1 review = std::get<FileRestoreReviewV1>(*parse_history_review(
        std::string(R"({"schema_version":1,"review":)") + kReview + "}"));
    const CheckedHistoryOutcomeV1 outcomes[] = {
        outcome::Applied{{a, b, a, b, 42}}, outcome::Unchanged{a, review}, outcome::RecoveryPending{b},
        outcome::ReviewRequired{}, outcome::NotVisible{}, outcome::ReadOnly{}, outcome::PendingWrites{},
        outcome::UnsupportedOwner{"mapping"}, outcome::Unavailable{}, outcome::InvalidRequest{},
    };
    for (const auto& o : outcomes) {
        CheckedHistoryResponseV1 response{1, o};
        const std::string wire = serialize(response);
        EXPECT_NE(wire.find(std::string(R"("outcome":{"outcome":")") + std::string(outcome_name(o))), std::string::npos)
            << wire;
        EXPECT_EQ(parse_history_result(wire), response) << wire;
        EXPECT_EQ(parse_history_review(serialize(CheckedHistoryReviewResponseV1(o))), CheckedHistoryReviewResponseV1(o));
    }
}

// A result is refused if it lacks an outcome's own fields, has an unknown tag, an extra key, a
// duplicated outcome, a trailing object, a string outcome or no outcome. A review response is
// refused if it has schema 2, both an outcome and a review, or neither.
TEST(HistoryRecords, RefusesMalformedResults) {
    const char* bad[] = {
        R"({"schema_version":1,"outcome":{"outcome":"applied"}})",
        R"({"schema_version":1,"outcome":{"outcome":"nope"}})",
        R"({"schema_version":1,"outcome":{"outcome":"read_only","extra":1}})",
        R"({"schema_version":1,"outcome":{"outcome":"read_only"},"outcome":{"outcome":"read_only"}})",
        R"({"schema_version":1,"outcome":{"outcome":"read_only"}} {})",
        R"({"schema_version":1,"outcome":"read_only"})",
        R"({"schema_version":1})",
    };
    for (const char* text : bad) EXPECT_FALSE(parse_history_result(text)) << text;
    const char* bad_reviews[] = {
        R"({"schema_version":2,"outcome":{"outcome":"read_only"}})",
        R"({"schema_version":1,"outcome":{"outcome":"read_only"},"review":{}})",
        R"({"schema_version":1})",
    };
    for (const char* text : bad_reviews) EXPECT_FALSE(parse_history_review(text)) << text;
}

// Unlike history control, the intent's operation is tagged by an "operation" key inside it.
// valid() checks the nested review's ids and schema as well as the operation: a
// default-constructed Redo fails.
TEST(HistoryRecords, RestoreIntentKeepsTheKeyOrderAndChecksIdentifiers) {
    const std::string wire = std::string(R"({"schema_version":1,"intent_id":"44444444-4444-4444-8444-444444444444",)") +
                             R"("review":)" + kReview + R"(,"operation":{"operation":"undo","restore_intent":")" +
                             kOther + R"("}})";
    auto intent = parse_restore_intent(wire);
    ASSERT_TRUE(intent);
    EXPECT_TRUE(intent->valid());
    // The key order of the input is kept exactly, so serializing reproduces the wire text byte for
    // byte.
    EXPECT_EQ(serialize(*intent), wire);
    FileRestoreIntentV1 nil_review = *intent;
    nil_review.review.workspace_id = {};
    EXPECT_FALSE(nil_review.valid());
    FileRestoreIntentV1 schema_two = *intent;
    schema_two.review.schema_version = 2;
    EXPECT_FALSE(schema_two.valid());
    FileRestoreIntentV1 nil_operation = *intent;
    nil_operation.operation = restore_op::Redo{};
    EXPECT_FALSE(nil_operation.valid());
}

TEST(HistoryRecords, PageEntriesKeepProvenance) {
    std::string key = "[";
    // Thirty-two comma-separated 7s, because actor keys must hold exactly 32 bytes.
    for (int i = 0; i < 32; ++i) key += i ? ",7" : "7";
    key += "]";
    const std::string page = std::string(R"({"schema_version":1,"record_id":")") + kConflict +
                             R"(","page":0,"next_page":1,"entries":[{"version_id":")" + kOther +
                             R"(","parents":[],"actor":{"person":)" + key + R"(,"device":)" + key +
                             R"(},"timestamp_ms":5,"content_hash":null,"provenance":{"Restore":{"from":"x"}}}]})";
    // provenance is kept as free-form JSON and can be indexed by key. content_hash may be null,
    // and the page serializes back to identical text.
    auto parsed = parse_history_page(page);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->next_page, 1u);
    EXPECT_EQ(parsed->entries.at(0).provenance["Restore"]["from"], "x");
    EXPECT_EQ(serialize(*parsed), page);
    EXPECT_EQ(FileHistoryReadQueryV1{3}.xattr_name(), "user.kiv.history-page.3");
    // The content attribute name carries only the version id; the record id passed alongside does
    // not appear in it.
    EXPECT_EQ(content_xattr_name({conflict(), *parse_uuid(kOther)}), std::string("user.kiv.history-content.") + kOther);
}
