/*
 * Writes and reads length-prefixed frames: frame_header turns a length into four big-endian bytes,
 * and FrameReader moves from Header to Payload to Done (or TooLarge) while taking only the bytes
 * wanted() reports, so callers may feed chunks of any size.
 */
#include "sharing/frame.h"

#include <algorithm>

namespace file_explorer::sharing {

std::array<char, 4> frame_header(std::uint32_t length) {
    // Most significant byte first: length 0x00012345 gives the bytes 0x00, 0x01, 0x23, 0x45.
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
            static_cast<char>(length)};
}

std::size_t FrameReader::wanted() const {
    switch (state_) {
        case State::Header: return header_.size() - header_have_;
        case State::Payload: return length_ - payload_.size();
        case State::Done:
        case State::TooLarge: return 0;
    }
    return 0;
}

std::size_t FrameReader::feed(std::string_view bytes) {
    // Capping by wanted() means a reader in Done or TooLarge consumes nothing and returns 0.
    const std::size_t take = std::min(bytes.size(), wanted());
    if (state_ == State::Header) {
        for (std::size_t i = 0; i < take; ++i) header_[header_have_++] = static_cast<unsigned char>(bytes[i]);
        if (header_have_ < header_.size()) return take;
        length_ = (std::uint32_t{header_[0]} << 24) | (std::uint32_t{header_[1]} << 16) |
                  (std::uint32_t{header_[2]} << 8) | std::uint32_t{header_[3]};
        // A zero or over-bound length is refused before reserve, so a bad header never causes a
        // large allocation.
        if (length_ == 0 || length_ > kFrameBound) {
            state_ = State::TooLarge;
            return take;
        }
        payload_.reserve(length_);
        state_ = State::Payload;
        return take;
    }
    payload_.append(bytes.substr(0, take));
    if (state_ == State::Payload && payload_.size() == length_) state_ = State::Done;
    return take;
}

}  // namespace file_explorer::sharing
