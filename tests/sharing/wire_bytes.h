// Byte strings for the service message tests, written as hexadecimal, and
// the two checks every message table goes through.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sharing_test {

// "02 00 10" → the three bytes; spaces are ignored.
inline std::string hex(std::string_view text) {
    std::string out;
    int high = -1;
    for (char c : text) {
        if (c == ' ') continue;
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    return out;
}

inline std::string repeat(std::size_t n, std::uint8_t byte) { return std::string(n, static_cast<char>(byte)); }

template <std::size_t N>
std::array<std::uint8_t, N> filled(std::uint8_t byte) {
    std::array<std::uint8_t, N> out;
    out.fill(byte);
    return out;
}

// A UUID on the wire: its length 16, then the bytes.
inline std::string wire_uuid(std::uint8_t byte) { return hex("10") + repeat(16, byte); }

// A message and the bytes it has on the wire.
template <class Message>
struct GoldenCase {
    const char* name;
    Message message;
    std::string bytes;
};

// Bytes a decoder must refuse, and a piece of its description.
struct BadCase {
    const char* name;
    std::string bytes;
    const char* error;
};

template <class Message, class Decode, class Encode>
void expect_golden(const std::vector<GoldenCase<Message>>& cases, Decode decode, Encode encode) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encoded = encode(c.message);
        ASSERT_TRUE(encoded) << encoded.error;
        EXPECT_EQ(*encoded.value, c.bytes);
        auto decoded = decode(c.bytes);
        ASSERT_TRUE(decoded) << decoded.error;
        EXPECT_EQ(*decoded.value, c.message);
    }
}

template <class Decode>
void expect_invalid(std::span<const BadCase> cases, Decode decode) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode(c.bytes);
        ASSERT_FALSE(decoded);
        EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
    }
}

}  // namespace sharing_test
