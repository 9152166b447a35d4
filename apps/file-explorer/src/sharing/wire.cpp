/*
 * Checks and moves the wire encoding's primitives. is_utf8 validates text for both directions.
 * WireWriter appends LEB128 varints, UUIDs and length-prefixed text. WireReader consumes the front
 * of its payload view and checks every value against its type's range and every length against the
 * bytes still unread. Each side keeps only its first error, so later calls after a fault cannot
 * overwrite the cause.
 */
#include "sharing/wire.h"

namespace file_explorer::sharing {

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte sets the sequence length: 0xF0 and up gives 4 bytes, 0xE0 gives 3, 0xC0
        // gives 2. A lead between 0x80 and 0xBF is a continuation byte and gets length 0, which is
        // rejected.
        std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (len == 0 || lead > 0xF4 || i + len > bytes.size()) return false;
        // The mask keeps the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
        // 4. For example, C3 A9 gives 0x03, then (0x03<<6)|0x29 = 0xE9.
        std::uint32_t cp = lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The smallest value for each length catches overlong forms: C0 80 decodes to 0, which is
        // below 0x80, so it is rejected.
        if (cp < kSmallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

void WireWriter::varint(std::uint64_t value) {
    // Writes seven bits per byte, low group first, with the high bit marking that more bytes
    // follow. For example, 300 is written as 0xAC 0x02.
    while (value >= 0x80) {
        out_.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
}

void WireWriter::uuid(const Uuid& id) {
    varint(id.size());
    bytes(id);
}

void WireWriter::text(std::string_view value) {
    // On invalid text nothing is appended, not even the length; the error is recorded and the
    // caller sees it in error().
    if (!is_utf8(value)) return fail("text is not valid UTF-8");
    varint(value.size());
    out_.append(value);
}

bool WireReader::fail(std::string why) {
    // Only the first failure is kept, so the reported cause is the earliest fault in the payload.
    if (error_.empty()) error_ = std::move(why);
    return false;
}

bool WireReader::need(std::size_t n) {
    if (n <= rest_.size()) return true;
    return fail("value runs past the end of the payload (" + std::to_string(n) + " bytes needed, " +
                std::to_string(rest_.size()) + " left)");
}

bool WireReader::varint(std::uint64_t& value, int max_bytes, std::uint64_t max, const char* type) {
    value = 0;
    // max_bytes bounds the loop: 3 bytes (21 bits) for u16, 5 for u32 and 10 for u64, so a run of
    // continuation bytes cannot loop past the type's width.
    for (int i = 0; i < max_bytes; ++i) {
        if (rest_.empty()) return fail(std::string("varint of ") + type + " runs past the end of the payload");
        const auto byte = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        const std::uint64_t group = byte & 0x7F;
        const int shift = 7 * i;
        // The tenth group of a 64-bit value holds only its top bit.
        if (shift == 63 && group > 1) return fail(std::string("varint overflows ") + type);
        value |= group << shift;
        if ((byte & 0x80) == 0) {
            // The range check runs only once the last byte is read. For example, 0xFF 0xFF 0x04
            // decodes to 0x13FFF, which is above UINT16_MAX and so fails for u16.
            if (value > max) return fail(std::string("varint overflows ") + type);
            return true;
        }
    }
    return fail(std::string("varint of ") + type + " is longer than " + std::to_string(max_bytes) + " bytes");
}

bool WireReader::u16(std::uint16_t& value) {
    std::uint64_t wide = 0;
    if (!varint(wide, 3, UINT16_MAX, "u16")) return false;
    value = static_cast<std::uint16_t>(wide);
    return true;
}

bool WireReader::u32(std::uint32_t& value) {
    std::uint64_t wide = 0;
    if (!varint(wide, 5, UINT32_MAX, "u32")) return false;
    value = static_cast<std::uint32_t>(wide);
    return true;
}

bool WireReader::u64(std::uint64_t& value) { return varint(value, 10, UINT64_MAX, "u64"); }

bool WireReader::count(std::size_t& value, std::size_t element_size) {
    std::uint64_t wide = 0;
    if (!u64(wide)) return false;
    // The count is checked against the unread bytes. With 100 bytes left and 16-byte elements, at
    // most 6 elements can fit, so a count of 1000 fails here, before the caller reserves room for
    // it. An element_size of 0 skips the check.
    if (element_size != 0 && wide > rest_.size() / element_size)
        return fail("sequence of " + std::to_string(wide) + " elements is longer than the payload");
    value = static_cast<std::size_t>(wide);
    return true;
}

bool WireReader::variant(std::uint64_t& index, std::uint64_t variants) {
    std::uint32_t wide = 0;
    if (!u32(wide)) return false;
    // The index is read as a u32 and then checked against the number of alternatives. Equal or
    // greater is out of range.
    if (wide >= variants) return fail("variant index " + std::to_string(wide) + " out of range");
    index = wide;
    return true;
}

bool WireReader::flag(bool& value, const char* what) {
    if (!need(1)) return false;
    const auto byte = static_cast<unsigned char>(rest_.front());
    // A rejected byte is not consumed, and only 0 and 1 are accepted.
    if (byte > 1) return fail(std::string("invalid ") + what + " " + std::to_string(byte));
    rest_.remove_prefix(1);
    value = byte == 1;
    return true;
}

bool WireReader::uuid(Uuid& id) {
    std::uint64_t length = 0;
    if (!u64(length)) return false;
    // The length prefix must equal the array's 16 bytes before those bytes are read.
    if (length != id.size()) return fail("UUID of " + std::to_string(length) + " bytes, expected 16");
    return bytes(id);
}

bool WireReader::text(std::string& value) {
    std::uint64_t length = 0;
    if (!u64(length)) return false;
    // The length is checked before substr, so the cast to size_t never cuts a length that is
    // larger than the payload.
    if (length > rest_.size())
        return fail("text of " + std::to_string(length) + " bytes runs past the end of the payload");
    const std::string_view raw = rest_.substr(0, static_cast<std::size_t>(length));
    if (!is_utf8(raw)) return fail("text is not valid UTF-8");
    value.assign(raw);
    // The input is consumed only after the UTF-8 check passes, so a failed read leaves rest_ where
    // it was.
    rest_.remove_prefix(raw.size());
    return true;
}

bool WireReader::finish() {
    if (rest_.empty()) return true;
    return fail(std::to_string(rest_.size()) + " trailing bytes after value");
}

}  // namespace file_explorer::sharing
