/*
 * Reads requests and writes responses in the compact encoding, and frames them with a four-byte
 * big-endian length. In is a cursor over one payload. Each of its readers consumes bytes and
 * reports success, and the first failure records its reason and empties what is left. Out appends
 * the same primitives. Decoders read the version, a variant index and that variant's fields, then
 * insist no bytes remain; writers put the version and variant index first in the same way.
 */
#include "share_service/wire.h"

#include <algorithm>

namespace share_service {
namespace {

// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t n = 0;
        // lo and hi bound only the first continuation byte. They exclude the overlong, surrogate
        // and beyond-U+10FFFF forms that the lead byte alone cannot rule out.
        unsigned lo = 0x80, hi = 0xBF;
        // n counts the continuation bytes. C0, C1, F5 to FF and a bare continuation byte (80 to
        // BF) are never accepted as a lead.
        if (b < 0x80) n = 0;
        else if (b >= 0xC2 && b <= 0xDF) n = 1;
        else if (b == 0xE0) n = 2, lo = 0xA0;
        else if (b == 0xED) n = 2, hi = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF) n = 2;
        else if (b == 0xF0) n = 3, lo = 0x90;
        else if (b == 0xF4) n = 3, hi = 0x8F;
        else if (b >= 0xF1 && b <= 0xF3) n = 3;
        else return false;
        // Written as the bytes remaining rather than i + n so the sum cannot wrap; a lead byte
        // with too few bytes after it fails.
        if (bytes.size() - i - 1 < n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += n + 1;
    }
    return true;
}

// Reads a payload front to back; the first fault stops every later read.
class In {
public:
    explicit In(std::string_view bytes) : rest_(bytes) {}

    // LEB128 stores groups of seven bits, lowest first, with the high bit set on every byte but
    // the last: AC 02 gives 0x2C + 2 × 128 = 300. max_bytes bounds the encoded length and max
    // bounds the value.
    bool varint(std::uint64_t& out, int max_bytes, std::uint64_t max) {
        out = 0;
        for (int i = 0; i < max_bytes; ++i) {
            if (rest_.empty()) return fail("varint runs past the end");
            const auto b = static_cast<unsigned char>(rest_.front());
            rest_.remove_prefix(1);
            const std::uint64_t group = b & 0x7F;
            const int shift = 7 * i;
            // The tenth byte lands at bit 63, where only a group of 0 or 1 still fits in 64 bits.
            if (shift == 63 && group > 1) return fail("varint overflows");
            out |= group << shift;
            if ((b & 0x80) == 0) return out <= max || fail("varint too large for its type");
        }
        return fail("varint too long");
    }
    // Three bytes carry up to 21 bits and five up to 35, so the max check, not the length limit,
    // keeps values within the narrow type.
    bool u16(std::uint16_t& v) { return narrow(v, 3, 0xFFFF); }
    bool u32(std::uint32_t& v) { return narrow(v, 5, 0xFFFFFFFF); }
    bool u64(std::uint64_t& v) { return varint(v, 10, UINT64_MAX); }
    // variants is the number of variants, so 3 allows 0, 1 and 2.
    bool index(std::uint8_t& v, std::uint64_t variants) {
        std::uint64_t i = 0;
        if (!varint(i, 10, UINT64_MAX)) return false;
        if (i >= variants) return fail("variant index out of range");
        v = static_cast<std::uint8_t>(i);
        return true;
    }
    bool flag(bool& v) {
        if (rest_.empty()) return fail("flag runs past the end");
        const char b = rest_.front();
        rest_.remove_prefix(1);
        if (b != 0 && b != 1) return fail("flag byte is neither 0 nor 1");
        v = b == 1;
        return true;
    }
    template <std::size_t N>
    bool raw(std::array<std::uint8_t, N>& out) {
        if (rest_.size() < N) return fail("array runs past the end");
        for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(rest_[i]);
        rest_.remove_prefix(N);
        return true;
    }
    bool uuid(Uuid& out) {
        std::uint64_t n = 0;
        if (!varint(n, 10, UINT64_MAX)) return false;
        // The length prefix must be exactly 16 before the 16 bytes are read.
        if (n != 16) return fail("UUID length is not 16");
        return raw(out);
    }
    bool text(std::string& out) {
        std::uint64_t n = 0;
        if (!varint(n, 10, UINT64_MAX)) return false;
        // Checked before substr, so a length beyond what is left fails rather than being silently
        // shortened.
        if (n > rest_.size()) return fail("text runs past the end");
        const std::string_view bytes = rest_.substr(0, static_cast<std::size_t>(n));
        if (!utf8(bytes)) return fail("text is not UTF-8");
        out.assign(bytes);
        rest_.remove_prefix(bytes.size());
        return true;
    }
    // A count of elements of `size` bytes each, checked against what is left.
    bool count(std::size_t& out, std::size_t size) {
        std::uint64_t n = 0;
        if (!varint(n, 10, UINT64_MAX)) return false;
        // Dividing avoids overflow in n × size. With 96 bytes left, up to 3 elements of 32 bytes
        // pass, so a huge count is refused before any vector is sized by it.
        if (n > rest_.size() / size) return fail("count exceeds the bytes left");
        out = static_cast<std::size_t>(n);
        return true;
    }
    // A value must use the whole payload; any bytes after it fail the read.
    bool done() { return rest_.empty() || fail(std::to_string(rest_.size()) + " trailing bytes after value"); }
    // Only the first reason is kept. Emptying rest_ makes every later read fail at once, so reads
    // chained with && stop at the first fault.
    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        rest_ = {};
        return false;
    }
    const std::string& error() const { return error_; }

private:
    template <class T>
    bool narrow(T& v, int max_bytes, std::uint64_t max) {
        std::uint64_t wide = 0;
        if (!varint(wide, max_bytes, max)) return false;
        v = static_cast<T>(wide);
        return true;
    }

    std::string_view rest_;
    std::string error_;
};

class Out {
public:
    // Emits seven bits per byte, lowest first, and sets the high bit while more follow: 300
    // becomes AC 02.
    Out& varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    Out& flag(bool v) {
        bytes_.push_back(v ? '\1' : '\0');
        return *this;
    }
    template <std::size_t N>
    Out& raw(const std::array<std::uint8_t, N>& v) {
        bytes_.append(reinterpret_cast<const char*>(v.data()), N);
        return *this;
    }
    Out& uuid(const Uuid& v) { return varint(16).raw(v); }
    Out& text(std::string_view v) {
        varint(v.size());
        bytes_.append(v);
        return *this;
    }
    template <class T>
    Out& optional(const std::optional<T>& v) {
        flag(v.has_value());
        if (v) varint(*v);
        return *this;
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// The version first: a readable varint other than `expected` is a version
// fault, anything unreadable a malformed request.
Fault read_version(In& in, std::uint16_t expected) {
    std::uint16_t version = 0;
    // The version is a u16 varint of at most three bytes. Failing to read it at all counts as
    // malformed, not as a version mismatch.
    if (!in.u16(version)) return Fault::Malformed;
    if (version != expected) {
        // Records the offending version as the error and empties the input.
        in.fail("protocol version " + std::to_string(version));
        return Fault::Version;
    }
    return Fault::None;
}

// Field order: record UUID, person key, device count, that many 32-byte keys, a permission index
// below 2, an expiry flag and, when the flag is set, the expiry.
bool read_person(In& in, PersonShare& p) {
    std::size_t devices = 0;
    bool expires = false;
    if (!in.uuid(p.record) || !in.raw(p.person) || !in.count(devices, 32)) return false;
    // count has already checked that this many 32-byte keys fit in the bytes left.
    p.devices.resize(devices);
    for (Key& device : p.devices)
        if (!in.raw(device)) return false;
    if (!in.index(p.permission, 2) || !in.flag(expires)) return false;
    // emplace makes the expiry present before it is read; if the read fails, the request is
    // malformed anyway.
    return !expires || in.u64(p.expires_at_ms.emplace());
}

// Field order: record UUID, a permission index below 2, an expiry that is always present, a flag
// and, when the flag is set, the use limit as a u32.
bool read_link(In& in, LinkCreate& l) {
    bool limited = false;
    if (!in.uuid(l.record) || !in.index(l.permission, 2) || !in.u64(l.expires_at_ms) || !in.flag(limited))
        return false;
    return !limited || in.u32(l.uses.emplace());
}

}  // namespace

std::size_t FrameIn::take(std::string_view bytes) {
    std::size_t used = 0;
    // Header bytes may arrive split across calls; have_ counts those gathered so far.
    if (state_ == State::Header) {
        while (have_ < 4 && used < bytes.size()) header_[have_++] = static_cast<unsigned char>(bytes[used++]);
        if (have_ < 4) return used;
        // Big-endian: 00 00 01 00 means a 256-byte payload.
        length_ = std::uint32_t{header_[0]} << 24 | std::uint32_t{header_[1]} << 16 |
                  std::uint32_t{header_[2]} << 8 | std::uint32_t{header_[3]};
        if (length_ > kFrameBound) {
            state_ = State::TooLarge;
            // No payload bytes are consumed after a refused length; the caller answers it and
            // reads nothing more from the stream.
            return used;
        }
        state_ = State::Payload;
        payload_.reserve(length_);
    }
    if (state_ == State::Payload) {
        // Takes no more than the frame still lacks, so bytes of the next frame stay for the next
        // call. A length of 0 completes at once with an empty payload.
        const std::size_t n = std::min<std::size_t>(length_ - payload_.size(), bytes.size() - used);
        payload_.append(bytes.substr(used, n));
        used += n;
        if (payload_.size() == length_) state_ = State::Done;
    }
    return used;
}

std::string framed(std::string_view payload) {
    // The length is cut to 32 bits and written big-endian, the way FrameIn::take reads it.
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
    return out.append(payload);
}

ShareDecoded decode_share_request(std::string_view payload) {
    ShareDecoded d;
    In in(payload);
    d.fault = read_version(in, kShareVersion);
    if (d.fault != Fault::None) {
        d.error = in.error();
        return d;
    }
    std::uint8_t kind = 0;
    // Indexes 0, 1 and 2 map onto Person, Link and Revoke, in the order Kind declares them.
    bool ok = in.index(kind, 3);
    if (ok) {
        d.request.kind = static_cast<ShareRequestIn::Kind>(kind);
        switch (d.request.kind) {
            case ShareRequestIn::Kind::Person: ok = read_person(in, d.request.person); break;
            case ShareRequestIn::Kind::Link: ok = read_link(in, d.request.link); break;
            case ShareRequestIn::Kind::Revoke: ok = in.uuid(d.request.revoke.grant); break;
        }
    }
    // Even when every field reads, leftover bytes make the request malformed; the error is
    // whatever In recorded first.
    if (!ok || !in.done()) {
        d.fault = Fault::Malformed;
        d.error = in.error();
    }
    return d;
}

AdmitDecoded decode_admit_request(std::string_view payload) {
    AdmitDecoded d;
    In in(payload);
    d.fault = read_version(in, kReceivedVersion);
    std::uint8_t kind = 0;
    // The admit request has one variant, index 0, which holds the link text. The error is copied
    // either way and is empty on success.
    if (d.fault == Fault::None && !(in.index(kind, 1) && in.text(d.link) && in.done())) d.fault = Fault::Malformed;
    d.error = in.error();
    return d;
}

std::string shared_response(const SharedOut& s) {
    Out out;
    // Variant 0 of the share response; delivered goes out as a varint 0 or 1.
    out.varint(kShareVersion).varint(0).uuid(s.grant).uuid(s.record).uuid(s.delivery_id).raw(s.person);
    out.varint(s.permission).optional(s.expires_at_ms).raw(s.device).varint(s.delivered ? 1 : 0);
    return out.take();
}

// Variant 1 carries the link text.
std::string link_response(std::string_view link) { return Out().varint(kShareVersion).varint(1).text(link).take(); }

std::string revoked_response(const Uuid& grant, bool revoked_now) {
    // Variant 2 carries the grant and whether this call revoked it.
    return Out().varint(kShareVersion).varint(2).uuid(grant).flag(revoked_now).take();
}

std::string share_refused(ShareRefusal reason) {
    // Variant 3 carries the refusal's wire index.
    return Out().varint(kShareVersion).varint(3).varint(static_cast<std::uint8_t>(reason)).take();
}

std::string admitted_response(const AdmittedOut& a) {
    Out out;
    // The details: the grant and record, a unit choice, no number, no pair.
    out.varint(kReceivedVersion).varint(0).flag(a.single_file).uuid(a.grant).uuid(a.record).varint(0);
    out.flag(false).flag(false).flag(a.location.has_value());
    // A location is followed by a second copy of the single-file flag.
    if (a.location) out.text(*a.location).flag(a.single_file);
    return out.take();
}

std::string received_refused(ReceivedRefusal reason) {
    // Variant 2 of the received-file response; an admission is variant 0.
    return Out().varint(kReceivedVersion).varint(2).varint(static_cast<std::uint8_t>(reason)).take();
}

std::string share_request(const ShareRequestIn& r) {
    Out out;
    // Written in the order decode_share_request reads it, with the Kind value as the variant
    // index.
    out.varint(kShareVersion).varint(static_cast<std::uint64_t>(r.kind));
    switch (r.kind) {
        case ShareRequestIn::Kind::Person:
            out.uuid(r.person.record).raw(r.person.person).varint(r.person.devices.size());
            for (const Key& device : r.person.devices) out.raw(device);
            out.varint(r.person.permission).optional(r.person.expires_at_ms);
            break;
        case ShareRequestIn::Kind::Link:
            // The expiry is always written here, since read_link always reads it.
            out.uuid(r.link.record).varint(r.link.permission).varint(r.link.expires_at_ms).optional(r.link.uses);
            break;
        case ShareRequestIn::Kind::Revoke: out.uuid(r.revoke.grant); break;
    }
    return out.take();
}

// Variant 0 with the link text, as decode_admit_request expects.
std::string admit_request(std::string_view link) { return Out().varint(kReceivedVersion).varint(0).text(link).take(); }

}  // namespace share_service
