// Every payload near a valid one, cut short or with one byte changed, either
// fails with a description or decodes to a value that encodes and decodes
// back to itself.
#include <gtest/gtest.h>

#include "sharing_roundtrip.h"
#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
using sharing_test::filled;

// Builds every prefix, the seed plus one zero byte, and for each position ten replacements. One
// replacement flips the byte's low bit. The loop runs past seed.size() and substr clamps, so the
// whole seed appears twice. A 3-byte seed gives 5 + 1 + 30 = 36 neighbours.
std::vector<std::string> neighbours(const std::string& seed) {
    std::vector<std::string> out;
    for (std::size_t cut = 0; cut <= seed.size() + 1; ++cut) out.push_back(seed.substr(0, cut));
    out.push_back(seed + '\0');
    for (std::size_t i = 0; i < seed.size(); ++i) {
        for (int value : {0x00, 0x01, 0x02, 0x0f, 0x10, 0x11, 0x7f, 0x80, 0xff, seed[i] ^ 0x01}) {
            std::string changed = seed;
            changed[i] = static_cast<char>(value);
            out.push_back(std::move(changed));
        }
    }
    return out;
}

// Encodes each message and takes its bytes. This assumes every listed message encodes.
template <class Message, class Encode>
std::vector<std::string> seeds(const std::vector<Message>& messages, Encode encode) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(*encode(m).value);
    return out;
}

TEST(CodecProperty, ShareResponsesNearValidOnesRoundTrip) {
    // One seed for each response variant, so mutations reach every variant tag.
    const std::vector<ShareResponse> messages = {
        Shared{filled<16>(1), filled<16>(2), filled<16>(3), filled<32>(4), Permission::Edit, 1000, filled<32>(5),
               Delivery::Delivered},
        ShareLink{"vesk:ä"},
        Revoked{filled<16>(6), true},
        ShareRefused{ShareRefusal::LimitReached},
    };
    for (const auto& seed : seeds(messages, encode_share_response))
        for (const auto& bytes : neighbours(seed)) EXPECT_TRUE(sharing_fuzz::share_response_round_trips(bytes));
}

TEST(CodecProperty, ShareRequestsNearValidOnesRoundTrip) {
    // The person share has an expiry and the link a use limit, so their option fields are present
    // to be cut or changed.
    const std::vector<ShareRequest> messages = {
        ShareWithPerson{filled<16>(1), filled<32>(2), {filled<32>(3)}, Permission::View, 5},
        CreateLink{filled<16>(1), Permission::Edit, 86400000, 10},
        RevokeGrant{filled<16>(7)},
    };
    for (const auto& seed : seeds(messages, encode_share_request))
        for (const auto& bytes : neighbours(seed)) EXPECT_TRUE(sharing_fuzz::share_request_round_trips(bytes));
}

TEST(CodecProperty, ReceivedResponsesNearValidOnesRoundTrip) {
    const std::vector<ReceivedResponse> messages = {
        Admitted{true, AdmissionDetails{filled<16>(1), filled<16>(2), 1, 9, AdmissionPair{3, 4},
                                        AdmittedLocation{"/run/a", true}}},
        OtherAdmission{AdmissionDetails{filled<16>(1), filled<16>(2), 0, std::nullopt, std::nullopt, std::nullopt}},
        ReceivedRefused{ReceivedRefusal::NotFound},
    };
    for (const auto& seed : seeds(messages, encode_received_response))
        for (const auto& bytes : neighbours(seed))
            EXPECT_TRUE(sharing_fuzz::received_response_round_trips(bytes));
}

TEST(CodecProperty, FrameReaderTakesOneFrameInAnyPieces) {
    // Cases: an exact frame, a frame with extra bytes, a cut payload, a cut header, an empty
    // payload with a byte after it, one over the limit, exactly at the limit, and a header of all
    // ones.
    const std::string streams[] = {
        sharing_test::hex("00 00 00 03 61 62 63"),
        sharing_test::hex("00 00 00 03 61 62 63 64 65"),  // the next frame's bytes stay unread
        sharing_test::hex("00 00 00 03 61"),
        sharing_test::hex("00 00"),
        sharing_test::hex("00 00 00 00 61"),
        sharing_test::hex("00 02 00 01") + std::string(10, 'x'),
        sharing_test::hex("00 02 00 00") + std::string(131072, 'x'),
        sharing_test::hex("ff ff ff ff"),
    };
    for (const auto& stream : streams)
        for (std::size_t piece : {1, 2, 3, 5, 16384}) {
            // Names the piece size of any failing case.
            SCOPED_TRACE(piece);
            EXPECT_TRUE(sharing_fuzz::frame_reader_agrees(stream, piece));
        }
}

}  // namespace
