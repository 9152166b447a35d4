/*
 * Wire-format tests for the received-file service's requests and responses. expect_golden checks
 * that encoding each value gives the listed bytes and that decoding those bytes gives the value
 * back. expect_invalid feeds malformed bytes and checks that the decoder's error contains the
 * given fragment. details_with and wire_details_head supply matching halves of one set of
 * admission details, so that cases differ only in the location.
 */
#include "sharing/received_messages.h"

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

AdmissionDetails details_with(std::optional<AdmittedLocation> location) {
    // Two UUIDs filled with 0x41 and 0x42, the numbers 1 and 300, a pair, and whichever location
    // the caller chooses.
    return AdmissionDetails{filled<16>(0x41), filled<16>(0x42), 1, 300, AdmissionPair{5, 7}, std::move(location)};
}

// The details above without their location member.
std::string wire_details_head() { return wire_uuid(0x41) + wire_uuid(0x42) + hex("01 01 ac 02 01 05 07"); }

TEST(ReceivedMessages, AdmitLinkHasItsGoldenBytes) {
    expect_golden(std::vector<sharing_test::GoldenCase<ReceivedRequest>>{
                      {"admit_link", AdmitLink{"vesk+share://x"}, hex("01 00 0e") + "vesk+share://x"},
                      {"admit_empty", AdmitLink{""}, hex("01 00 00")}},
                  decode_received_request, encode_received_request);
    // Only variant index 0 is defined for requests, and any version byte other than 1 is refused.
    const BadCase bad[] = {{"variant_1", hex("01 01 00"), "out of range"}, {"version_2", hex("02 00 00"), "version 2"}};
    expect_invalid(bad, decode_received_request);
}

// One case has every optional field of AdmissionDetails empty; the others vary only the location,
// the single-file flag and the response variant.
TEST(ReceivedMessages, ResponsesHaveTheirGoldenBytes) {
    expect_golden(std::vector<sharing_test::GoldenCase<ReceivedResponse>>{
        {"admitted_single_file_at_location", Admitted{true, details_with(AdmittedLocation{"/run/r/a.txt", true})},
         hex("01 00 01") + wire_details_head() + hex("01 0c") + "/run/r/a.txt" + hex("01")},
        {"admitted_without_location", Admitted{false, details_with(std::nullopt)},
         hex("01 00 00") + wire_details_head() + hex("00")},
        {"admitted_bare",
         Admitted{false, AdmissionDetails{filled<16>(0x41), filled<16>(0x42), 0, std::nullopt, std::nullopt,
                                          std::nullopt}},
         hex("01 00 00") + wire_uuid(0x41) + wire_uuid(0x42) + hex("00 00 00 00")},
        {"other", OtherAdmission{details_with(AdmittedLocation{"/m", false})},
         hex("01 01") + wire_details_head() + hex("01 02") + "/m" + hex("00")},
        {"refused_invalid_link", ReceivedRefused{ReceivedRefusal::InvalidLink}, hex("01 02 02")},
        {"refused_internal", ReceivedRefused{ReceivedRefusal::Internal}, hex("01 02 07")},
    }, decode_received_response, encode_received_response);
}

TEST(ReceivedMessages, RefusalsAreNamed) {
    // refusal_name gives each enumerator's own spelling, which received_outcome puts into the
    // user-facing refusal message.
    EXPECT_EQ(refusal_name(ReceivedRefusal::InvalidLink), "InvalidLink");
    EXPECT_EQ(refusal_name(ReceivedRefusal::Collision), "Collision");
    EXPECT_EQ(refusal_name(ReceivedRefusal::UnsupportedVersion), "UnsupportedVersion");
}

TEST(ReceivedMessages, HostileResponsesAreInvalid) {
    const std::string admitted = hex("01 00 01");
    const std::string head = admitted + wire_details_head();
    // The rules checked here: UUIDs must be exactly 16 bytes, option tags are 0 or 1, and Internal
    // is the last refusal. Locations must be absolute, non-empty, free of NUL and valid UTF-8, and
    // any trailing bytes are counted in the message.
    const BadCase cases[] = {
        {"version_2", hex("02 02 00"), "version 2"},
        {"version_0", hex("00 02 00"), "version 0"},
        {"variant_one_past_last", hex("01 03"), "out of range"},
        {"refusal_one_past_last", hex("01 02 08"), "out of range"},
        {"single_file_2", hex("01 00 02"), "boolean"},
        {"uuid_15", admitted + hex("0f") + repeat(15, 0x41), "16"},
        {"uuid_17", admitted + hex("11") + repeat(17, 0x41), "16"},
        {"choice_2", admitted + wire_uuid(0x41) + wire_uuid(0x42) + hex("02"), "out of range"},
        {"number_tag_2", admitted + wire_uuid(0x41) + wire_uuid(0x42) + hex("00 02"), "option tag 2"},
        {"pair_kind_6", admitted + wire_uuid(0x41) + wire_uuid(0x42) + hex("00 00 01 06 00"), "out of range"},
        {"location_tag_2", head + hex("02"), "option tag 2"},
        {"location_relative", head + hex("01 03") + "a/b" + hex("00"), "absolute"},
        {"location_empty", head + hex("01 00 00"), "absolute"},
        {"location_with_nul", head + hex("01 04") + std::string("/a\0b", 4) + hex("00"), "absolute"},
        {"location_bad_utf8", head + hex("01 02 2f ff 00"), "UTF-8"},
        {"location_past_end", head + hex("01 09") + "/a", "past the end"},
        {"location_flag_missing", head + hex("01 02") + "/a", "end"},
        {"trailing_byte", hex("01 02 07 00"), "1 trailing bytes after value"},
        {"trailing_bytes", head + hex("00 00 00"), "2 trailing bytes after value"},
    };
    expect_invalid(cases, decode_received_response);
}

TEST(ReceivedMessages, RelativeLocationsAreNotEncoded) {
    // The encoder refuses a relative location and link text that is not valid UTF-8 (here a lone
    // lead byte). So it never produces bytes its own decoder would reject.
    EXPECT_FALSE(encode_received_response(Admitted{true, details_with(AdmittedLocation{"x", false})}));
    EXPECT_FALSE(encode_received_request(AdmitLink{"\xC3"}));
}

}  // namespace
