// The round-trip property of the service message codecs: whatever decodes
// encodes again, and those bytes decode to the same value. Shared by the
// fuzz targets and the unit tests.
#pragma once

#include <string_view>

#include "sharing/frame.h"
#include "sharing/received_messages.h"
#include "sharing/share_messages.h"

namespace sharing_fuzz {

template <class Decode, class Encode>
bool decodes_alike(std::string_view bytes, Decode decode, Encode encode) {
    auto first = decode(bytes);
    if (!first) return !first.error.empty();
    auto again = encode(*first.value);
    if (!again) return false;
    auto second = decode(*again.value);
    return second && *second.value == *first.value;
}

inline bool share_response_round_trips(std::string_view bytes) {
    using namespace file_explorer::sharing;
    return decodes_alike(bytes, decode_share_response, encode_share_response);
}

inline bool share_request_round_trips(std::string_view bytes) {
    using namespace file_explorer::sharing;
    return decodes_alike(bytes, decode_share_request, encode_share_request);
}

inline bool received_response_round_trips(std::string_view bytes) {
    using namespace file_explorer::sharing;
    return decodes_alike(bytes, decode_received_response, encode_received_response);
}

// Feeds `stream` to a frame reader in pieces of `piece` bytes (at least 1)
// and checks it against the frame read in one go: it never takes more than
// it asked for, and it ends whole exactly when the stream holds a frame of
// 1 to 131072 bytes.
inline bool frame_reader_agrees(std::string_view stream, std::size_t piece) {
    using file_explorer::sharing::FrameReader;
    using file_explorer::sharing::kFrameBound;
    FrameReader reader;
    std::string_view rest = stream;
    while (reader.wanted() > 0 && !rest.empty()) {
        const std::size_t wanted = reader.wanted();
        const std::size_t taken = reader.feed(rest.substr(0, piece));
        if (taken > wanted || taken > piece || taken == 0) return false;
        rest.remove_prefix(taken);
    }
    if (stream.size() < 4) return reader.state() == FrameReader::State::Header;
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(stream[i]);
    if (length == 0 || length > kFrameBound) return reader.state() == FrameReader::State::TooLarge;
    if (stream.size() < 4 + length) return reader.state() == FrameReader::State::Payload;
    return reader.state() == FrameReader::State::Done && reader.payload() == stream.substr(4, length) &&
           rest.size() == stream.size() - 4 - length;
}

}  // namespace sharing_fuzz
