// The nearby channel's wire form: requests as the runtime reads them, and
// replies refused unless they are exactly what the runtime may send.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vesk_ui/nearby.h"

namespace vesk_ui::nearby {
namespace {

using nlohmann::json;

// Every byte is set to n, so 0xaa gives the 32 'a' hex digits in a and 0xbb the 'b's in b.
Id16 id(std::uint8_t n) {
    Id16 out{};
    out.fill(n);
    return out;
}

// Each body kind is wrapped in an envelope with app, id and body; comparing parsed JSON makes key
// order irrelevant.
TEST(NearbyCodec, RequestsCarryTheApplicationTheIdentifierAndTheBody) {
    struct Case {
        RequestBody body;
        json expected;
    };
    const std::string a(32, 'a'), b(32, 'b');
    // DecideBody's optional second identifier is written as null when absent, and remember is
    // written as a JSON boolean.
    const Case cases[] = {
        {SnapshotBody{}, {{"kind", "snapshot"}}},
        {SendBody{"/home/u/Bericht ä.txt", id(0xaa)}, {{"kind", "send"}, {"path", "/home/u/Bericht ä.txt"}, {"device", a}}},
        {DecideBody{id(0xaa), id(0xbb), true}, {{"kind", "decide"}, {"transfer", a}, {"accept", b}, {"remember", true}}},
        {DecideBody{id(0xaa), std::nullopt, false},
         {{"kind", "decide"}, {"transfer", a}, {"accept", nullptr}, {"remember", false}}},
        {CancelBody{id(0xaa)}, {{"kind", "cancel"}, {"transfer", a}}},
        {RetryBody{id(0xaa)}, {{"kind", "retry"}, {"transfer", a}}},
    };
    for (const auto& c : cases) {
        // The largest 64-bit unsigned id must come through encoding unchanged.
        const json sent = json::parse(encode_request({"ex.vesk.file-explorer", 18446744073709551615ull, c.body}));
        EXPECT_EQ(sent, json({{"app", "ex.vesk.file-explorer"}, {"id", 18446744073709551615ull}, {"body", c.expected}}));
    }
    // frame prefixes the text with its byte length as four big-endian bytes: "{}" is two bytes, so
    // the prefix is 0, 0, 0, 2.
    EXPECT_EQ(frame("{}"), std::string("\0\0\0\x02{}", 6));
}

TEST(NearbyCodec, WellFormedRepliesDecode) {
    const std::string a(32, 'a');
    // The snapshot carries the largest 64-bit total and status 255 to check that both edges are
    // accepted.
    auto snap = decode_reply(R"({"id":7,"reply":"snapshot","devices":[{"label":"Laptop","id":")" + a +
                             R"(","available":true}],"destinations":[{"label":"Work","id":")" + a +
                             R"(","remembered":false}],"transfers":[{"name":"x","device_label":"Laptop","id":")" + a +
                             R"(","completed":5,"total":18446744073709551615,"incoming":true,"status":255}]})");
    ASSERT_TRUE(snap) << snap.error();
    EXPECT_EQ(snap->id, 7u);
    const auto& s = std::get<SnapshotReply>(snap->reply);
    ASSERT_EQ(s.transfers.size(), 1u);
    EXPECT_EQ(s.transfers[0].total, 18446744073709551615ull);
    // 255 is accepted while 256 is refused further down, so status must fit in one byte.
    EXPECT_EQ(s.transfers[0].status, 255);
    EXPECT_EQ(s.devices[0].id, id(0xaa));
    // The other reply kinds decode into their own variant alternatives, and an error reply keeps
    // its text.
    EXPECT_TRUE(std::holds_alternative<QueuedReply>(decode_reply(R"({"id":1,"reply":"queued"})")->reply));
    EXPECT_TRUE(std::holds_alternative<DoneReply>(decode_reply(R"({"id":1,"reply":"done"})")->reply));
    EXPECT_EQ(std::get<ErrorReply>(decode_reply(R"({"id":1,"reply":"error","text":"full"})")->reply).text, "full");
}

TEST(NearbyCodec, HostileRepliesAreRefused) {
    const std::string a(32, 'a');
    const std::string transfer_head = R"({"id":1,"reply":"snapshot","devices":[],"destinations":[],"transfers":[{"name":"x","device_label":"L","id":")";
    // Each entry must fail to decode. The list covers: empty or non-object input; a missing id or
    // reply; ids that are negative, fractional, in exponent form, past the 64-bit range or quoted;
    // unknown or repeated keys; an unknown reply kind; error text that is missing or not a string;
    // data after the object; a byte that is not valid UTF-8; a snapshot missing a list; and device
    // entries that are not objects or whose id is upper-case, short or absent.
    const char* const kBad[] = {
        "", "[]", "null", R"({"id":1})", R"({"reply":"done"})", R"({"id":-1,"reply":"done"})",
        R"({"id":1.0,"reply":"done"})", R"({"id":1e3,"reply":"done"})", R"({"id":18446744073709551616,"reply":"done"})",
        R"({"id":1,"reply":"done","extra":1})", R"({"id":1,"id":2,"reply":"done"})", R"({"id":1,"reply":"bogus"})",
        R"({"id":1,"reply":"error"})", R"({"id":1,"reply":"error","text":5})", R"({"id":"1","reply":"done"})",
        R"({"id":1,"reply":"done"} {})", "{\"id\":1,\"reply\":\"error\",\"text\":\"\xff\"}",
        R"({"id":1,"reply":"snapshot","devices":[],"destinations":[]})",
        R"({"id":1,"reply":"snapshot","devices":[1],"destinations":[],"transfers":[]})",
        R"({"id":1,"reply":"snapshot","devices":[{"label":"L","id":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","available":true}],"destinations":[],"transfers":[]})",
        R"({"id":1,"reply":"snapshot","devices":[{"label":"L","id":"aa","available":true}],"destinations":[],"transfers":[]})",
        R"({"id":1,"reply":"snapshot","devices":[{"label":"L","available":true}],"destinations":[],"transfers":[]})",
    };
    for (const char* bad : kBad) EXPECT_FALSE(decode_reply(bad)) << bad;
    // Builds a transfer entry around a valid id, so each check that follows changes only the tail
    // of that entry.
    const auto with = [&](const std::string& rest) { return transfer_head + a + rest; };
    // Status 6 passes. Status 256, an integer for incoming, an extra key and a missing total each
    // fail.
    EXPECT_TRUE(decode_reply(with(R"(","completed":0,"total":0,"incoming":false,"status":6}]})")));
    EXPECT_FALSE(decode_reply(with(R"(","completed":0,"total":0,"incoming":false,"status":256}]})")));
    EXPECT_FALSE(decode_reply(with(R"(","completed":0,"total":0,"incoming":0,"status":1}]})")));
    EXPECT_FALSE(decode_reply(with(R"(","completed":0,"total":0,"incoming":false,"status":1,"x":1}]})")));
    EXPECT_FALSE(decode_reply(with(R"(","completed":0,"incoming":false,"status":1}]})")));
}

TEST(NearbyCodec, IdentifiersAreThirtyTwoLowerCaseHexDigits) {
    Id16 counting{};
    // Byte i is i × 17, giving the pairs 00, 11 … ff in order.
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = std::uint8_t(i * 17);
    EXPECT_EQ(to_hex(counting), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(parse_hex("00112233445566778899aabbccddeeff"), counting);
    // parse_hex refuses an empty string, 31 digits, upper case, a non-hex digit and 33 digits.
    for (const char* bad : {"", "00112233445566778899aabbccddeef", "00112233445566778899AABBCCDDEEFF",
                            "00112233445566778899aabbccddeefg", "00112233445566778899aabbccddeeff0"})
        EXPECT_FALSE(parse_hex(bad)) << bad;
}

}  // namespace
}  // namespace vesk_ui::nearby
