/*
 * Pins the sharing wire codec to exact bytes: each request and response variant must encode to a
 * hand-written byte string and decode back to an equal message. Malformed responses and requests
 * must fail with an error that contains a given phrase. Non-minimal varints must decode but
 * re-encode minimally, and link text that is not UTF-8 must fail to encode. The ids and keys below
 * are each filled with one repeated byte, so each one shows up in the expected bytes under that
 * byte.
 */
#include "sharing/share_messages.h"

#include <gtest/gtest.h>

#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
using sharing_test::BadCase;
using sharing_test::expect_golden;
using sharing_test::expect_invalid;
using sharing_test::filled;
using sharing_test::hex;
using sharing_test::repeat;
using sharing_test::wire_uuid;

// Each constant's fill byte is the byte passed to wire_uuid or repeat for it below; for example,
// kRecord's 0x11 matches wire_uuid(0x11).
const Uuid kRecord = filled<16>(0x11);
const Uuid kGrant = filled<16>(0x22);
const Uuid kThird = filled<16>(0x33);
const Key kPerson = filled<32>(0xAA);
const Key kDeviceA = filled<32>(0xB1);
const Key kDeviceB = filled<32>(0xB2);

// The version 2 ("02"), the variant index, then the fields.
std::vector<sharing_test::GoldenCase<ShareRequest>> request_cases() {
    // Requests lay out a UUID as its length then its bytes, a key as 32 raw bytes, a device list
    // as a count then the keys, a permission as an index (View 00, Edit 01), and an optional as a
    // 00 or 01 tag then the value. In link_one_use, 86400000 is the varint 80 b8 99 29: 0x00 +
    // 0x38·2^7 + 0x19·2^14 + 0x29·2^21. UINT64_MAX takes ten varint bytes and UINT32_MAX takes
    // five.
    return {
        {"person_with_expiry",
         ShareWithPerson{kRecord, kPerson, {kDeviceA, kDeviceB}, Permission::Edit, 1700000000000},
         hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA) + hex("02") + repeat(32, 0xB1) + repeat(32, 0xB2) +
             hex("01 01 80 d0 95 ff bc 31")},
        {"person_no_expiry", ShareWithPerson{kRecord, kPerson, {}, Permission::View, std::nullopt},
         hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA) + hex("00 00 00")},
        {"link_one_use", CreateLink{kRecord, Permission::View, 86400000, 1},
         hex("02 01") + wire_uuid(0x11) + hex("00 80 b8 99 29 01 01")},
        {"link_unlimited", CreateLink{kRecord, Permission::Edit, 0, std::nullopt},
         hex("02 01") + wire_uuid(0x11) + hex("01 00 00")},
        {"link_largest_numbers", CreateLink{kRecord, Permission::View, UINT64_MAX, UINT32_MAX},
         hex("02 01") + wire_uuid(0x11) + hex("00 ff ff ff ff ff ff ff ff ff 01 01 ff ff ff ff 0f")},
        {"revoke", RevokeGrant{kGrant}, hex("02 02") + wire_uuid(0x22)},
    };
}

// A case passes only if the encoder produces its bytes and the decoder turns those bytes back into
// an equal message, so each direction is checked separately.
TEST(ShareMessages, RequestsHaveTheirGoldenBytes) {
    expect_golden(request_cases(), decode_share_request, encode_share_request);
}

std::vector<sharing_test::GoldenCase<ShareResponse>> response_cases() {
    return {
        {"shared_delivered",
         Shared{kGrant, kRecord, kThird, kPerson, Permission::Edit, 1000, kDeviceA, Delivery::Delivered},
         hex("02 00") + wire_uuid(0x22) + wire_uuid(0x11) + wire_uuid(0x33) + repeat(32, 0xAA) +
             hex("01 01 e8 07") + repeat(32, 0xB1) + hex("01")},
        {"shared_pending_no_expiry",
         Shared{kGrant, kRecord, kThird, kPerson, Permission::View, std::nullopt, kDeviceB, Delivery::Pending},
         hex("02 00") + wire_uuid(0x22) + wire_uuid(0x11) + wire_uuid(0x33) + repeat(32, 0xAA) + hex("00 00") +
             repeat(32, 0xB2) + hex("00")},
        {"link", ShareLink{"vesk://s/ä"}, hex("02 01 0b") + "vesk://s/\xC3\xA4"},
        {"link_empty", ShareLink{""}, hex("02 01 00")},
        {"revoked_now", Revoked{kGrant, true}, hex("02 02") + wire_uuid(0x22) + hex("01")},
        {"revoked_before", Revoked{kGrant, false}, hex("02 02") + wire_uuid(0x22) + hex("00")},
        {"refused_unsupported", ShareRefused{ShareRefusal::UnsupportedVersion}, hex("02 03 00")},
        {"refused_internal", ShareRefused{ShareRefusal::Internal}, hex("02 03 05")},
    };
}

TEST(ShareMessages, ResponsesHaveTheirGoldenBytes) {
    expect_golden(response_cases(), decode_share_response, encode_share_response);
}

// refusal_name returns the enumerator's own spelling, which is the text the sharing area puts into
// its refused status.
TEST(ShareMessages, RefusalsAreNamed) {
    EXPECT_EQ(refusal_name(ShareRefusal::RecordNotFound), "RecordNotFound");
    EXPECT_EQ(refusal_name(ShareRefusal::LimitReached), "LimitReached");
    EXPECT_EQ(refusal_name(ShareRefusal::FrameTooLarge), "FrameTooLarge");
}

// Indices are checked against the last enumerator, so 04 for the variant and 06 for the refusal
// are each one past it. A boolean byte may only be 00 or 01, and any byte left after a whole
// message is an error.
TEST(ShareMessages, HostileResponsesAreInvalid) {
    const std::string link = hex("02 01");
    const std::string revoked = hex("02 02") + wire_uuid(0x22);
    const std::string shared_head = hex("02 00") + wire_uuid(0x22) + wire_uuid(0x11) + wire_uuid(0x33) +
                                    repeat(32, 0xAA);
    // Varints are little-endian base-128. A u16 may take at most 3 bytes and a u64 at most 10, so
    // 82 80 80 80 03 is refused for its length although its value is 2. 80 80 04 is 4·2^14 =
    // 65536, one past the u16 range. 80 80 80 80 10 is 2^32 for the u32 variant index. The eight
    // 80s then 10 give 2^60, a text length far past the bytes left.
    const BadCase cases[] = {
        {"empty", "", "end"},
        {"version_1", hex("01 03 00"), "version 1"},
        {"version_3", hex("03 03 00"), "version 3"},
        {"version_2_overlong", hex("82 80 80 80 03 00"), "longer than 3"},
        {"version_overflows_u16", hex("80 80 04 03 00"), "overflows"},
        {"variant_one_past_last", hex("02 04"), "out of range"},
        {"variant_huge", hex("02 ff ff ff ff 0f"), "out of range"},
        {"variant_overflows_u32", hex("02 80 80 80 80 10"), "overflows"},
        {"refusal_one_past_last", hex("02 03 06"), "out of range"},
        {"revoked_flag_2", revoked + hex("02"), "boolean"},
        {"trailing_byte", revoked + hex("01 00"), "1 trailing bytes after value"},
        {"uuid_15", hex("02 02 0f") + repeat(15, 0x22) + hex("01"), "16"},
        {"uuid_17", hex("02 02 11") + repeat(17, 0x22) + hex("01"), "16"},
        {"uuid_cut", hex("02 02 10") + repeat(8, 0x22), "end"},
        {"text_past_end", link + hex("05") + "abc", "past the end"},
        {"text_length_2_60", link + hex("80 80 80 80 80 80 80 80 10"), "past the end"},
        {"text_length_varint_11_bytes", link + hex("80 80 80 80 80 80 80 80 80 80 00"), "longer than 10"},
        {"text_length_overflows_u64", link + hex("ff ff ff ff ff ff ff ff ff 02"), "overflows"},
        {"text_bad_utf8", link + hex("02 c3 28"), "UTF-8"},
        {"text_surrogate", link + hex("03 ed a0 80"), "UTF-8"},
        {"text_overlong_slash", link + hex("02 c0 af"), "UTF-8"},
        {"shared_permission_2", shared_head + hex("02"), "out of range"},
        {"shared_expiry_tag_2", shared_head + hex("00 02"), "option tag 2"},
        {"shared_delivery_2", shared_head + hex("00 00") + repeat(32, 0xB1) + hex("02"), "out of range"},
        {"shared_device_cut", shared_head + hex("00 00") + repeat(31, 0xB1), "end"},
    };
    // The UTF-8 cases cover a lead byte followed by a non-continuation byte (c3 28), an encoded
    // surrogate (ed a0 80) and the overlong two-byte form of '/' (c0 af).
    expect_invalid(cases, decode_share_response);
}

// Element counts are compared with the bytes still unread: count_one_more_than_sent declares two
// devices, but only 32 + 2 bytes follow the count.
TEST(ShareMessages, RequestCountsAreCheckedAgainstTheBytesLeft) {
    const std::string head = hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA);
    const BadCase cases[] = {
        {"count_2_60", head + hex("80 80 80 80 80 80 80 80 10"), "longer than the payload"},
        {"count_one_more_than_sent", head + hex("02") + repeat(32, 0xB1) + hex("00 00"), "longer than the payload"},
        {"version_1", hex("01 02") + wire_uuid(0x22), "version 1"},
        {"variant_3", hex("02 03"), "out of range"},
        {"use_limit_overflows_u32", hex("02 01") + wire_uuid(0x11) + hex("00 00 01 80 80 80 80 10"), "overflows"},
    };
    expect_invalid(cases, decode_share_request);
}

// Both varints carry continuation bits with zero payload: 82 00 is 2 and 85 80 00 is 5. The
// decoder accepts these forms within the length limit, and re-encoding yields the one-byte forms.
TEST(ShareMessages, NonMinimalVarintsDecodeAndEncodeMinimally) {
    // The version as "82 00" and the refusal index as "85 80 00".
    auto decoded = decode_share_response(hex("82 00 03 85 80 00"));
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.value, ShareResponse(ShareRefused{ShareRefusal::Internal}));
    EXPECT_EQ(*encode_share_response(*decoded.value).value, hex("02 03 05"));
}

// The encoder validates link text as well, so a ShareLink holding a lone 0xFF byte fails instead
// of being written.
TEST(ShareMessages, LinkTextThatIsNotUtf8CannotBeEncoded) {
    auto encoded = encode_share_response(ShareLink{"\xFF"});
    ASSERT_FALSE(encoded);
    EXPECT_NE(encoded.error.find("UTF-8"), std::string::npos);
}

}  // namespace
