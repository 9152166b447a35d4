// Versioned message payloads: a 16-bit protocol version, then the message
// enumeration's variant index and that variant's fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "sharing/wire.h"

namespace file_explorer::sharing {

// The default value of the variant's alternative `index` (below its size).
template <class Variant>
Variant variant_at(std::size_t index) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        static constexpr std::array<Variant (*)(), sizeof...(I)> kMake = {
            +[]() -> Variant { return std::variant_alternative_t<I, Variant>{}; }...};
        return kMake[index]();
    }(std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// `write(out, alternative)` writes the fields of each alternative.
template <class Variant, class Write>
WireResult<std::string> encode_versioned(std::uint16_t version, const Variant& message, Write write) {
    WireWriter out;
    out.varint(version);
    out.varint(message.index());
    std::visit([&](const auto& m) { write(out, m); }, message);
    if (!out.error().empty()) return WireResult<std::string>::failed(out.error());
    return WireResult<std::string>::ok(out.take());
}

// `read(in, alternative)` reads the fields of each alternative.
template <class Variant, class Read>
WireResult<Variant> decode_versioned(std::string_view payload, std::uint16_t expected, Read read) {
    using Result = WireResult<Variant>;
    WireReader in(payload);
    std::uint16_t version = 0;
    if (!in.u16(version)) return Result::failed(in.error());
    if (version != expected)
        return Result::failed("protocol version " + std::to_string(version) + ", expected " +
                              std::to_string(expected));
    std::uint64_t index = 0;
    if (!in.variant(index, std::variant_size_v<Variant>)) return Result::failed(in.error());
    Variant message = variant_at<Variant>(static_cast<std::size_t>(index));
    const bool read_all = std::visit([&](auto& m) { return read(in, m); }, message);
    if (!read_all || !in.finish()) return Result::failed(in.error());
    return Result::ok(std::move(message));
}

}  // namespace file_explorer::sharing
