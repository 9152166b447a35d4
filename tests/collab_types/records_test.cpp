/*
 * Checks the hyphenated Uuid text form, the validate() invariants of FileConflictV1 and
 * FilePropertiesV1, and the JSON forms of both records. Each validate case starts from a valid
 * record, applies one change through a lambda, and expects validate() to succeed or fail. JSON
 * cases go through parse_strict_json at depth 16 and then decode(), so a refusal at either step
 * counts as rejection. Round-trip tests encode a record, dump it to text and decode it back to an
 * equal value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "collab_types/json_form.h"
#include "collab_types/uuid.h"

using namespace collab_types;

namespace {

// A non-nil UUID with first byte 0x10 and last byte last. For example, id(2) formats as
// "10000000-0000-0000-0000-000000000002", the text ConflictFormIsExact spells out.
Uuid id(std::uint8_t last) {
    Uuid u{};
    u[0] = 0x10;
    u[15] = last;
    return u;
}

// A valid open conflict: two distinct versions, both of record id(2), matching the conflict's
// record_id, and no resolution.
FileConflictV1 open_conflict() {
    FileConflictV1 c;
    c.id = id(1);
    c.record_id = id(2);
    c.versions = {{id(2), id(3)}, {id(2), id(4)}};
    return c;
}

// A valid resolved conflict: KeepBoth with result id(5), actor keys filled with 7 and 9, and a
// fixed timestamp.
FileConflictV1 resolved_conflict() {
    FileConflictV1 c = open_conflict();
    c.status = ConflictStatus::Resolved;
    ConflictResolutionV1 r;
    r.strategy = ResolutionStrategy::KeepBoth;
    r.result = id(5);
    r.actor.person.fill(7);
    r.actor.device.fill(9);
    r.timestamp_ms = 1'700'000'000'000;
    c.resolution = r;
    return c;
}

// Returns nullopt if the text is not strict JSON within depth 16 or does not decode into a
// conflict.
std::optional<FileConflictV1> conflict_from_text(const std::string& text) {
    auto doc = parse_strict_json(text, 16);
    if (!doc) return std::nullopt;
    FileConflictV1 c;
    if (!decode(*doc, c)) return std::nullopt;
    return c;
}

std::optional<FilePropertiesV1> properties_from_text(const std::string& text) {
    auto doc = parse_strict_json(text, 16);
    if (!doc) return std::nullopt;
    FilePropertiesV1 p;
    if (!decode(*doc, p)) return std::nullopt;
    return p;
}

}  // namespace

// Only the 8-4-4-4-12 hyphenated form is accepted, in either letter case, with the nil UUID
// allowed. The refused cases are no hyphens, braces, a non-hex digit, an underscore separator, a
// leading space with one digit short, and empty text. Formatting always writes lower case.
TEST(Uuid, ParsesOnlyTheHyphenatedForm) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"123e4567-e89b-12d3-a456-426614174000", true},
        {"123E4567-E89B-12D3-A456-426614174000", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"123e4567e89b12d3a456426614174000", false},
        {"{123e4567-e89b-12d3-a456-426614174000}", false},
        {"123e4567-e89b-12d3-a456-42661417400g", false},
        {"123e4567-e89b-12d3-a456_426614174000", false},
        {" 123e4567-e89b-12d3-a456-42661417400", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_uuid(c.text).has_value(), c.ok) << c.text;
    auto parsed = parse_uuid("123E4567-E89B-12D3-A456-426614174000");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(format_uuid(*parsed), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_TRUE(is_nil(*parse_uuid("00000000-0000-0000-0000-000000000000")));
}

// The invariants: non-nil id and record, 2 to 8 versions, each version non-nil, distinct and of
// the conflict's record. Status is Resolved exactly when a resolution is present, and the
// resolution's result must be non-nil.
TEST(FileConflict, ValidateStatesTheInvariants) {
    using Change = std::function<void(FileConflictV1&)>;
    struct Case {
        const char* what;
        Change change;
        bool valid;
    };
    const Case cases[] = {
        {"open", [](FileConflictV1&) {}, true},
        {"resolved", [](FileConflictV1& c) { c = resolved_conflict(); }, true},
        {"eight versions", [](FileConflictV1& c) {
             c.versions.clear();
             for (std::uint8_t i = 0; i < 8; ++i) c.versions.push_back({id(2), id(40 + i)});
         }, true},
        {"nil id", [](FileConflictV1& c) { c.id = {}; }, false},
        {"nil record", [](FileConflictV1& c) {
             // The versions' record ids are cleared too, so this case tests only a nil record and
             // not a mismatch between record and versions.
             c.record_id = {};
             for (auto& v : c.versions) v.record_id = {};
         }, false},
        {"one version", [](FileConflictV1& c) { c.versions.pop_back(); }, false},
        {"nine versions", [](FileConflictV1& c) {
             c.versions.clear();
             for (std::uint8_t i = 0; i < 9; ++i) c.versions.push_back({id(2), id(40 + i)});
         }, false},
        {"version of another record", [](FileConflictV1& c) { c.versions[1].record_id = id(9); }, false},
        {"nil version", [](FileConflictV1& c) { c.versions[1].version_id = {}; }, false},
        {"repeated version", [](FileConflictV1& c) { c.versions[1] = c.versions[0]; }, false},
        {"resolved without resolution", [](FileConflictV1& c) { c.status = ConflictStatus::Resolved; }, false},
        {"open with resolution", [](FileConflictV1& c) {
             c = resolved_conflict();
             c.status = ConflictStatus::Open;
         }, false},
        {"nil result", [](FileConflictV1& c) {
             c = resolved_conflict();
             c.resolution->result = {};
         }, false},
    };
    for (const Case& c : cases) {
        FileConflictV1 conflict = open_conflict();
        c.change(conflict);
        EXPECT_EQ(conflict.validate().has_value(), c.valid) << c.what;
    }
}

// The invariants: schema 1, width and height set together and both nonzero, and page_count nonzero
// when set. A codec must be non-empty without line breaks, and a container at most
// kMaxPropertyTextBytes bytes. A zero duration is allowed.
TEST(FileProperties, ValidateStatesTheInvariants) {
    using Change = std::function<void(FilePropertiesV1&)>;
    struct Case {
        const char* what;
        Change change;
        bool valid;
    };
    const Case cases[] = {
        {"empty", [](FilePropertiesV1&) {}, true},
        {"image", [](FilePropertiesV1& p) { p.image_width = 640, p.image_height = 480; }, true},
        {"media", [](FilePropertiesV1& p) {
             p.duration_ms = 0;
             p.codec = "h264";
             p.container = std::string(kMaxPropertyTextBytes, 'm');
         }, true},
        {"pages", [](FilePropertiesV1& p) { p.page_count = 1; }, true},
        {"schema 2", [](FilePropertiesV1& p) { p.schema_version = 2; }, false},
        {"width only", [](FilePropertiesV1& p) { p.image_width = 640; }, false},
        {"zero height", [](FilePropertiesV1& p) { p.image_width = 640, p.image_height = 0; }, false},
        {"zero pages", [](FilePropertiesV1& p) { p.page_count = 0; }, false},
        {"empty codec", [](FilePropertiesV1& p) { p.codec = ""; }, false},
        {"codec with a line break", [](FilePropertiesV1& p) { p.codec = "h264\nfake line"; }, false},
        {"long container", [](FilePropertiesV1& p) { p.container = std::string(kMaxPropertyTextBytes + 1, 'm'); },
         false},
    };
    for (const Case& c : cases) {
        FilePropertiesV1 properties;
        c.change(properties);
        EXPECT_EQ(properties.validate().has_value(), c.valid) << c.what;
    }
}

// Both open and resolved conflicts, and both empty and fully filled properties, must come back
// equal after encode, dump, parse and decode.
TEST(JsonForm, RecordsSurviveTheirJsonForm) {
    for (const FileConflictV1& c : {open_conflict(), resolved_conflict()}) {
        auto back = conflict_from_text(encode(c).dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c);
    }
    FilePropertiesV1 p;
    p.image_width = 1, p.image_height = 2, p.duration_ms = 3, p.page_count = 4, p.codec = "c", p.container = "k";
    for (const FilePropertiesV1& props : {FilePropertiesV1{}, p}) {
        auto back = properties_from_text(encode(props).dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, props);
    }
}

// Status names are exact and case-sensitive ("Open", "Resolved"). A null resolution is allowed on
// an open conflict, but an extra key or a missing status is refused. A resolution needs both actor
// keys and a timestamp, and an unknown strategy is refused.
TEST(JsonForm, ConflictFormIsExact) {
    const std::string versions =
        R"("versions":[{"record_id":"10000000-0000-0000-0000-000000000002","version_id":"10000000-0000-0000-0000-000000000003"},)"
        R"({"record_id":"10000000-0000-0000-0000-000000000002","version_id":"10000000-0000-0000-0000-000000000004"}])";
    const std::string head =
        R"({"id":"10000000-0000-0000-0000-000000000001","record_id":"10000000-0000-0000-0000-000000000002",)" +
        versions;
    // A 32-element key array, 0 followed by 31 ones, so each actor key has the required length.
    std::string key = "[0";
    for (int i = 1; i < 32; ++i) key += ",1";
    key += "]";
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {head + R"(,"status":"Open"})", true},
        {head + R"(,"status":"Open","resolution":null})", true},
        {head + R"(,"status":"open"})", false},
        {head + R"(,"status":"Closed"})", false},
        {head + R"(,"status":"Open","extra":1})", false},
        {head + "}", false},
        {head + R"(,"status":"Resolved","resolution":{"strategy":"Merge","result":"10000000-0000-0000-0000-000000000005",)"
                R"("actor":{"person":)" + key + R"(,"device":)" + key + R"(},"timestamp_ms":5}})",
         true},
        {head + R"(,"status":"Resolved","resolution":{"strategy":"Merge","result":"10000000-0000-0000-0000-000000000005",)"
                R"("actor":{"person":)" + key + R"(},"timestamp_ms":5}})",
         false},
        {head + R"(,"status":"Resolved","resolution":{"strategy":"Rebase","result":"10000000-0000-0000-0000-000000000005"}})",
         false},
    };
    for (const Case& c : cases) {
        auto conflict = conflict_from_text(c.text);
        EXPECT_EQ(conflict.has_value(), c.ok) << c.text;
    }
}

// image_width is 32 bits wide, so 4294967295 fits and 4294967296 is refused. schema_version is 16
// bits wide and required. Unknown keys and a numeric codec are refused.
TEST(JsonForm, PropertiesRefuseUnknownKeysAndWrongWidths) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"schema_version":1})", true},
        {R"({"schema_version":1,"image_width":4294967295,"image_height":1})", true},
        {R"({"schema_version":1,"image_width":4294967296,"image_height":1})", false},
        {R"({"schema_version":65536})", false},
        {R"({"schema_version":1,"bitrate":5})", false},
        {R"({"image_width":1,"image_height":1})", false},
        {R"({"schema_version":1,"codec":7})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(properties_from_text(c.text).has_value(), c.ok) << c.text;
}
