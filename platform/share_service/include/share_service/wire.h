// The share service's reading of the service wire format: frames of a
// 4-byte big-endian length and 1 to 131072 payload bytes; payloads in the
// compact encoding (LEB128 varints, raw key bytes, one-byte booleans and
// option tags, length-prefixed UTF-8 text, UUIDs as 16 and the bytes).
//
// The service only reads requests and writes responses. Kept free of
// std::expected so that the fuzzing compiler builds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace share_service {

using Uuid = std::array<std::uint8_t, 16>;
using Key = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kFrameBound = 131072;
inline constexpr std::uint16_t kShareVersion = 2;
inline constexpr std::uint16_t kReceivedVersion = 1;

// Refusal reasons, by their wire index.
enum class ShareRefusal : std::uint8_t {
    UnsupportedVersion = 0,
    InvalidRequest = 1,
    RecordNotFound = 2,
    LimitReached = 3,
    FrameTooLarge = 4,
    Internal = 5
};
enum class ReceivedRefusal : std::uint8_t {
    UnsupportedVersion = 0,
    InvalidRequest = 1,
    InvalidLink = 2,
    Collision = 3,
    NotFound = 4,
    LimitReached = 5,
    FrameTooLarge = 6,
    Internal = 7
};

// Collects one incoming frame from the bytes of a stream.
class FrameIn {
public:
    enum class State { Header, Payload, Done, TooLarge };
    // Takes what the frame still lacks from `bytes`; answers how many it took.
    std::size_t take(std::string_view bytes);
    State state() const { return state_; }
    const std::string& payload() const { return payload_; }
    // Ready for the next frame of the same stream.
    void reset() { *this = FrameIn(); }

private:
    State state_ = State::Header;
    unsigned char header_[4]{};
    std::size_t have_ = 0;
    std::uint32_t length_ = 0;
    std::string payload_;
};

std::string framed(std::string_view payload);

// Why a request could not be read: a version other than the service's,
// or anything else wrong with the bytes.
enum class Fault { None, Version, Malformed };

struct PersonShare {
    Uuid record{};
    Key person{};
    std::vector<Key> devices;
    std::uint8_t permission = 0;  // 0 view, 1 edit
    std::optional<std::uint64_t> expires_at_ms;
};
struct LinkCreate {
    Uuid record{};
    std::uint8_t permission = 0;
    std::uint64_t expires_at_ms = 0;
    std::optional<std::uint32_t> uses;
};
struct Revoke {
    Uuid grant{};
};

struct ShareRequestIn {
    enum class Kind { Person, Link, Revoke } kind = Kind::Revoke;
    PersonShare person;
    LinkCreate link;
    Revoke revoke;
};

struct ShareDecoded {
    Fault fault = Fault::None;
    std::string error;
    ShareRequestIn request;
};
ShareDecoded decode_share_request(std::string_view payload);

struct AdmitDecoded {
    Fault fault = Fault::None;
    std::string error;
    std::string link;
};
AdmitDecoded decode_admit_request(std::string_view payload);

// Share responses (whole payloads, version first).
struct SharedOut {
    Uuid grant{};
    Uuid record{};
    Uuid delivery_id{};
    Key person{};
    std::uint8_t permission = 0;
    std::optional<std::uint64_t> expires_at_ms;
    Key device{};
    bool delivered = false;
};
std::string shared_response(const SharedOut& shared);
std::string link_response(std::string_view link);
std::string revoked_response(const Uuid& grant, bool revoked_now);
std::string share_refused(ShareRefusal reason);

// Received-file responses.
struct AdmittedOut {
    bool single_file = false;
    Uuid grant{};
    Uuid record{};
    std::optional<std::string> location;
};
std::string admitted_response(const AdmittedOut& admitted);
std::string received_refused(ReceivedRefusal reason);

// Requests as a client sends them; for tests and for seeding the fuzzer.
std::string share_request(const ShareRequestIn& request);
std::string admit_request(std::string_view link);

}  // namespace share_service
