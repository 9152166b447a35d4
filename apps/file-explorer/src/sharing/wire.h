// The compact binary encoding of service messages: LEB128-style varints for
// integers, lengths and counts; raw fixed-size arrays; one-byte booleans and
// option tags; length-prefixed UTF-8 text; UUIDs as a length of 16 and the
// bytes. Nothing describes itself, so a reader checks every value against
// its type and every length against the bytes still unread.
//
// This layer and the message codecs on it are also built by the fuzzer's
// compiler, so they report failures as plain result structs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace file_explorer::sharing {

using Uuid = std::array<std::uint8_t, 16>;
using Key = std::array<std::uint8_t, 32>;

// A value, or the description of what made encoding or decoding fail.
template <class T>
struct WireResult {
    std::optional<T> value;
    std::string error;

    static WireResult ok(T v) { return {std::move(v), {}}; }
    static WireResult failed(std::string why) { return {std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
};

bool is_utf8(std::string_view bytes);

class WireWriter {
public:
    void varint(std::uint64_t value);
    void boolean(bool value) { out_.push_back(value ? '\1' : '\0'); }
    void present(bool value) { boolean(value); }
    template <std::size_t N>
    void bytes(const std::array<std::uint8_t, N>& raw) {
        out_.append(reinterpret_cast<const char*>(raw.data()), N);
    }
    void uuid(const Uuid& id);
    // Text that is not UTF-8 is not written and fails the whole message.
    void text(std::string_view value);
    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    const std::string& error() const { return error_; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    std::string error_;
};

// Reads one payload front to back. Every reader returns false on the first
// fault and leaves its description in error().
class WireReader {
public:
    explicit WireReader(std::string_view payload) : rest_(payload) {}

    bool u16(std::uint16_t& value);
    bool u32(std::uint32_t& value);
    bool u64(std::uint64_t& value);
    // A sequence's element count; more elements than the unread bytes could
    // hold at `element_size` each is an error, found before anything is
    // reserved.
    bool count(std::size_t& value, std::size_t element_size);
    // An enumeration's variant index below `variants`.
    bool variant(std::uint64_t& index, std::uint64_t variants);
    bool boolean(bool& value) { return flag(value, "boolean"); }
    // An option's tag: whether a value follows.
    bool present(bool& value) { return flag(value, "option tag"); }
    template <std::size_t N>
    bool bytes(std::array<std::uint8_t, N>& raw) {
        if (!need(N)) return false;
        for (std::size_t i = 0; i < N; ++i) raw[i] = static_cast<std::uint8_t>(rest_[i]);
        rest_.remove_prefix(N);
        return true;
    }
    bool uuid(Uuid& id);
    bool text(std::string& value);
    // Whether the whole payload was used.
    bool finish();
    // Fails the read for a value the type cannot hold.
    bool reject(std::string why) { return fail(std::move(why)); }

    const std::string& error() const { return error_; }

private:
    bool varint(std::uint64_t& value, int max_bytes, std::uint64_t max, const char* type);
    bool flag(bool& value, const char* what);
    bool need(std::size_t n);
    bool fail(std::string why);

    std::string_view rest_;
    std::string error_;
};

}  // namespace file_explorer::sharing
