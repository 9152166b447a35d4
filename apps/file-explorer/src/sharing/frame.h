// Service frames: a 4-byte big-endian length, then that many payload bytes.
// A frame carries 1 to 131072 payload bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace file_explorer::sharing {

inline constexpr std::size_t kFrameBound = 131072;

std::array<char, 4> frame_header(std::uint32_t length);

// Takes one response frame in pieces as they arrive. It asks for exactly
// the bytes the frame still lacks, so a reader never consumes past the
// frame, and it sizes the payload only after the length passed the bound.
class FrameReader {
public:
    enum class State { Header, Payload, Done, TooLarge };

    // Takes up to wanted() bytes of `bytes`; answers how many it took.
    std::size_t feed(std::string_view bytes);
    // Bytes still missing: the rest of the header or of the payload; 0 once
    // the frame is whole or its length was refused.
    std::size_t wanted() const;

    State state() const { return state_; }
    std::uint32_t length() const { return length_; }
    // The payload, once Done.
    const std::string& payload() const { return payload_; }

private:
    State state_ = State::Header;
    std::array<unsigned char, 4> header_{};
    std::size_t header_have_ = 0;
    std::uint32_t length_ = 0;
    std::string payload_;
};

}  // namespace file_explorer::sharing
