// The stand-in's own reading of the wire format, against the same golden
// bytes the program's codec is held to, and its refusals of hostile bytes.
#include "share_service/wire.h"

#include <gtest/gtest.h>

#include "wire_bytes.h"

namespace {

using namespace share_service;
using sharing_test::filled;
using sharing_test::hex;
using sharing_test::repeat;
using sharing_test::wire_uuid;

// Decodes one golden request of each kind: person share, link, revoke, and an admit.
TEST(ShareServiceWire, ReadsTheGoldenRequests) {
    const ShareDecoded person = decode_share_request(hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA) + hex("02") +
                                                     repeat(32, 0xB1) + repeat(32, 0xB2) +
                                                     hex("01 01 80 d0 95 ff bc 31"));
    // The decoder's error text is printed if the fault is not None.
    ASSERT_EQ(person.fault, Fault::None) << person.error;
    ASSERT_EQ(person.request.kind, ShareRequestIn::Kind::Person);
    EXPECT_EQ(person.request.person.record, filled<16>(0x11));
    EXPECT_EQ(person.request.person.person, filled<32>(0xAA));
    EXPECT_EQ(person.request.person.devices, (std::vector<Key>{filled<32>(0xB1), filled<32>(0xB2)}));
    EXPECT_EQ(person.request.person.permission, 1);
    EXPECT_EQ(person.request.person.expires_at_ms, 1700000000000u);

    const ShareDecoded link =
        decode_share_request(hex("02 01") + wire_uuid(0x11) + hex("00 ff ff ff ff ff ff ff ff ff 01 01 ff ff ff ff 0f"));
    ASSERT_EQ(link.fault, Fault::None) << link.error;
    EXPECT_EQ(link.request.link.expires_at_ms, UINT64_MAX);
    EXPECT_EQ(link.request.link.uses, UINT32_MAX);

    const ShareDecoded revoke = decode_share_request(hex("02 02") + wire_uuid(0x22));
    ASSERT_EQ(revoke.fault, Fault::None) << revoke.error;
    EXPECT_EQ(revoke.request.revoke.grant, filled<16>(0x22));

    // The byte before "abc" is the text length, as text_past_end shows by claiming 5.
    const AdmitDecoded admit = decode_admit_request(hex("01 00 03") + "abc");
    ASSERT_EQ(admit.fault, Fault::None) << admit.error;
    EXPECT_EQ(admit.link, "abc");
}

TEST(ShareServiceWire, WritesTheGoldenResponses) {
    SharedOut shared{filled<16>(0x22), filled<16>(0x11), filled<16>(0x33), filled<32>(0xAA), 1, 1000,
                     filled<32>(0xB1), true};
    // Each builder must reproduce the golden bytes exactly.
    EXPECT_EQ(shared_response(shared), hex("02 00") + wire_uuid(0x22) + wire_uuid(0x11) + wire_uuid(0x33) +
                                           repeat(32, 0xAA) + hex("01 01 e8 07") + repeat(32, 0xB1) + hex("01"));
    // The length prefix counts bytes, not characters: nine ASCII bytes plus the two-byte "ä" give
    // 11, which is 0x0b.
    EXPECT_EQ(link_response("vesk://s/\xC3\xA4"), hex("02 01 0b") + "vesk://s/\xC3\xA4");
    EXPECT_EQ(revoked_response(filled<16>(0x22), false), hex("02 02") + wire_uuid(0x22) + hex("00"));
    EXPECT_EQ(share_refused(ShareRefusal::Internal), hex("02 03 05"));
    EXPECT_EQ(received_refused(ReceivedRefusal::InvalidLink), hex("01 02 02"));
    EXPECT_EQ(admitted_response({true, filled<16>(0x22), filled<16>(0x11), "/r/a"}),
              hex("01 00 01") + wire_uuid(0x22) + wire_uuid(0x11) + hex("00 00 00 01 04") + "/r/a" + hex("01"));
}

// One hostile request: the fault class expected, and a piece of text the error must contain.
struct HostileCase {
    const char* name;
    std::string bytes;
    Fault fault;
    const char* error;
};

TEST(ShareServiceWire, RefusesHostileRequests) {
    // Only version_1 is a Version fault. Every other case is Malformed, told apart by its error
    // text.
    const HostileCase cases[] = {
        {"empty", "", Fault::Malformed, "past the end"},
        {"version_1", hex("01 02") + wire_uuid(0x22), Fault::Version, "version 1"},
        {"version_overflows_u16", hex("80 80 04 02"), Fault::Malformed, "too large"},
        {"variant_past_last", hex("02 03"), Fault::Malformed, "variant"},
        {"uuid_15", hex("02 02 0f") + repeat(15, 1), Fault::Malformed, "UUID"},
        {"uuid_17", hex("02 02 11") + repeat(17, 1), Fault::Malformed, "UUID"},
        {"trailing_byte", hex("02 02") + wire_uuid(0x22) + hex("00"), Fault::Malformed, "1 trailing bytes"},
        {"devices_2_60", hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA) + hex("80 80 80 80 80 80 80 80 10"),
         Fault::Malformed, "count"},
        {"varint_11_bytes", hex("02 01") + wire_uuid(0x11) + hex("00") + repeat(10, 0x80) + hex("01"),
         Fault::Malformed, "too long"},
        {"varint_overflows_u64", hex("02 01") + wire_uuid(0x11) + hex("00") + repeat(9, 0xFF) + hex("02"),
         Fault::Malformed, "overflows"},
        {"uses_overflow_u32", hex("02 01") + wire_uuid(0x11) + hex("00 01 01 80 80 80 80 10"), Fault::Malformed,
         "too large"},
        {"option_tag_2", hex("02 01") + wire_uuid(0x11) + hex("00 01 02"), Fault::Malformed, "flag"},
        {"permission_2", hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA) + hex("00 02 00"), Fault::Malformed,
         "variant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShareDecoded d = decode_share_request(c.bytes);
        EXPECT_EQ(d.fault, c.fault);
        EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
    }
    // Only the fault class is checked here: a length past the data, invalid UTF-8, an encoded
    // surrogate, the wrong variant, and a trailing byte.
    const std::pair<const char*, std::string> admits[] = {
        {"text_past_end", hex("01 00 05") + "abc"},
        {"bad_utf8", hex("01 00 02 c3 28")},
        {"surrogate", hex("01 00 03 ed a0 80")},
        {"variant_1", hex("01 01 00")},
        {"trailing", hex("01 00 00 00")},
    };
    for (const auto& [name, bytes] : admits) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decode_admit_request(bytes).fault, Fault::Malformed);
    }
}

// take returns how many bytes it consumed. Bytes after the frame must be left for the caller.
TEST(ShareServiceWire, FramesTakeOnlyTheirOwnBytes) {
    FrameIn frame;
    const std::string stream = framed("abc") + "next";
    std::size_t used = 0;
    // Six single bytes cover the four-byte header and two payload bytes, so the frame still wants
    // payload.
    for (char c : stream.substr(0, 6)) used += frame.take(std::string_view(&c, 1));
    EXPECT_EQ(frame.state(), FrameIn::State::Payload);
    // Only the last "c" is taken from the rest, leaving "next". Seven bytes were used in all.
    used += frame.take(std::string_view(stream).substr(used));
    EXPECT_EQ(frame.state(), FrameIn::State::Done);
    EXPECT_EQ(frame.payload(), "abc");
    EXPECT_EQ(used, 7u);

    // Both lengths are over the limit, so the header alone is enough to decide TooLarge.
    for (const std::string& header : {hex("00 02 00 01"), hex("ff ff ff ff")}) {
        FrameIn big;
        big.take(header + "x");
        EXPECT_EQ(big.state(), FrameIn::State::TooLarge);
    }
    FrameIn bound;
    // This length is exactly at the limit and is accepted, unlike the one just above it.
    bound.take(hex("00 02 00 00"));
    EXPECT_EQ(bound.state(), FrameIn::State::Payload);
}

}  // namespace
