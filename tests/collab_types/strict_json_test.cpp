/*
 * Checks parse_strict_json, which accepts a single JSON object whose numbers are all unsigned
 * integers within a nesting depth limit. It refuses duplicate keys within one object, byte order
 * marks, NUL bytes, invalid or overlong UTF-8, lone surrogates, raw line breaks in strings,
 * trailing content and non-standard syntax. The tests then cover the Fields helper: integer width
 * checks, required and optional members, and 32-byte key arrays. open() reports whether every
 * declared field decoded, and closed() holds only when open() does and no undeclared key remains.
 */
#include "collab_types/strict_json.h"

#include <gtest/gtest.h>

#include <string>

using collab_types::Fields;
using collab_types::Json;
using collab_types::parse_strict_json;

namespace {

constexpr std::size_t kDepth = 8;

// The enclosing object counts as one level. With kDepth 8, nested_arrays(7) reaches depth 8 and is
// accepted, while nested_arrays(8) reaches 9 and is refused.
std::string nested_arrays(std::size_t depth) {
    return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

}  // namespace

TEST(StrictJson, AcceptsOneObjectOfUnsignedIntegers) {
    const std::string accepted[] = {
        R"({})",
        " \t\r\n{\"a\":1} \n\t\r ",
        R"({"a":0,"b":18446744073709551615,"c":"x","d":null,"e":true,"f":[1,[2]],"g":{"h":{}}})",
        R"({"s":"\u00e9\ud83d\ude00 é \u0000"})",
        R"({"a":{"a":1}})",  // the same key in different objects
        nested_arrays(kDepth - 1),
    };
    for (const std::string& text : accepted) EXPECT_TRUE(parse_strict_json(text, kDepth)) << text;
}

TEST(StrictJson, RefusesEverythingElse) {
    const std::string refused[] = {
        "",
        " ",
        "[]",
        "1",
        "\"text\"",
        "null",
        R"({"a":1,"a":1})",
        R"({"a":1,"b":{"c":1,"c":2}})",
        R"({"a":-1})",
        R"({"a":-0})",
        R"({"a":1.0})",
        R"({"a":1e2})",
        R"({"a":1E+2})",
        R"({"a":0.5})",
        R"({"a":18446744073709551616})",
        R"({"a":01})",
        R"({"a":+1})",
        R"({} {})",
        R"({}x)",
        R"({},)",
        std::string("{}\0", 3),
        std::string("{}\0garbage", 10),
        std::string("{\"a\":\0}", 7),
        std::string("\0{}", 3),
        "\xEF\xBB\xBF{}",
        "{\"a\":\"\xFF\"}",
        "{\"a\":\"\xC3\"}",
        "{\"a\":\"\xED\xA0\x80\"}",  // an encoded surrogate
        "{\"a\":\"\xC0\xAF\"}",      // an overlong encoding
        R"({"a":"\ud800"})",
        "{\"\xFE\":1}",
        "{\"a\":\"line\nbreak\"}",
        R"({"a":1,})",
        R"({'a':1})",
        R"({"a":1 /* comment */})",
        R"({"a":NaN})",
        R"({"a":Infinity})",
        nested_arrays(kDepth),
        "{\"a\":" + std::string(16384, '[') + std::string(16384, ']') + "}",
        "{\"a\":" + std::string(16384, '['),
    };
    // Only the first 80 bytes are printed, which keeps failure messages short for the
    // 16384-bracket inputs.
    for (const std::string& text : refused) EXPECT_FALSE(parse_strict_json(text, kDepth)) << text.substr(0, 80);
}

TEST(StrictJson, KeepsWhatItRead) {
    // The parsed value must equal what Json::parse builds from the same text, and 42 must be held
    // as an unsigned number.
    auto parsed = parse_strict_json(R"({"n":42,"s":"é","l":[true,null]})", kDepth);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Json::parse(R"({"n":42,"s":"é","l":[true,null]})"));
    EXPECT_TRUE((*parsed)["n"].is_number_unsigned());
}

// Each value is decoded into 16-, 32- and 64-bit targets. A number that fits only a wider type
// fails the narrower ones, and strings, booleans and null fail all three.
TEST(StrictJson, IntegersMustFitTheirWidth) {
    struct Case {
        const char* text;
        bool u16, u32, u64;
    };
    const Case cases[] = {
        {"0", true, true, true},
        {"65535", true, true, true},
        {"65536", false, true, true},
        {"4294967295", false, true, true},
        {"4294967296", false, false, true},
        {"18446744073709551615", false, false, true},
        {"\"1\"", false, false, false},
        {"true", false, false, false},
        {"null", false, false, false},
    };
    for (const Case& c : cases) {
        auto doc = parse_strict_json(std::string("{\"v\":") + c.text + "}", kDepth);
        ASSERT_TRUE(doc) << c.text;
        std::uint16_t a = 0;
        std::uint32_t b = 0;
        std::uint64_t d = 0;
        // A fresh Fields per width keeps one failed decode from affecting the next.
        EXPECT_EQ(Fields(*doc).required("v", a).open(), c.u16) << c.text;
        EXPECT_EQ(Fields(*doc).required("v", b).open(), c.u32) << c.text;
        EXPECT_EQ(Fields(*doc).required("v", d).open(), c.u64) << c.text;
    }
}

// A required field that is null or absent fails open(), and an optional null counts as absent. A
// wrong type in an optional field also fails open().
TEST(StrictJson, FieldsRequiredOptionalClosed) {
    struct Case {
        const char* text;
        bool open;
        bool closed;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {R"({"id":1})", true, true, std::nullopt},
        {R"({"id":1,"note":null})", true, true, std::nullopt},
        {R"({"id":1,"note":"n"})", true, true, "n"},
        {R"({"id":1,"extra":0})", true, false, std::nullopt},
        {R"({"note":"n"})", false, false, "n"},
        {R"({"id":null})", false, false, std::nullopt},
        {R"({"id":1,"note":2})", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        auto doc = parse_strict_json(c.text, kDepth);
        ASSERT_TRUE(doc) << c.text;
        std::uint64_t id = 0;
        std::optional<std::string> note;
        Fields fields(*doc);
        fields.required("id", id).optional("note", note);
        EXPECT_EQ(fields.open(), c.open) << c.text;
        EXPECT_EQ(fields.closed(), c.closed) << c.text;
        // note is compared only when open() succeeded, since a failed decode leaves it
        // unspecified.
        if (c.open) EXPECT_EQ(note, c.note) << c.text;
    }
}

// A key array must hold exactly 32 integers, each from 0 to 255. Whitespace only, 31 or 33
// elements, 256 and a string element are all refused.
TEST(StrictJson, KeyArraysHoldExactly32Bytes) {
    std::string bytes32 = "[";
    for (int i = 0; i < 32; ++i) bytes32 += (i ? "," : "") + std::to_string(i * 8);
    bytes32 += "]";
    struct Case {
        std::string array;
        bool ok;
    };
    const Case cases[] = {
        {bytes32, true},
        {"[" + std::string(62, ' ') + "]", false},
        {bytes32.substr(0, bytes32.rfind(',')) + "]", false},                 // 31 bytes
        {bytes32.substr(0, bytes32.size() - 1) + ",0]", false},               // 33 bytes
        {bytes32.substr(0, bytes32.rfind(',')) + ",256]", false},             // out of byte range
        {bytes32.substr(0, bytes32.rfind(',')) + ",\"1\"]", false},
    };
    for (const Case& c : cases) {
        auto doc = parse_strict_json("{\"k\":" + c.array + "}", kDepth);
        ASSERT_TRUE(doc) << c.array;
        std::array<std::uint8_t, 32> key{};
        EXPECT_EQ(Fields(*doc).required("k", key).open(), c.ok) << c.array;
        // The elements are 0, 8, …, 248, so key[31] == 248 shows that the order was kept through
        // to the last byte.
        if (c.ok) EXPECT_EQ(key[31], 248);
    }
}
