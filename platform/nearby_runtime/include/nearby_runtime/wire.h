// The runtime's framing and its local-socket vocabulary (README.md has the
// contract). Frames are a 4-byte big-endian length of 1 to kMaxFrameBytes
// followed by that many bytes; the local socket and the peer links both use
// them. JSON bodies are read strictly: valid UTF-8, no duplicate keys, no
// unknown keys, integers where integers are due.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace nearby_runtime {

using Json = nlohmann::json;
using Id16 = std::array<std::uint8_t, 16>;

inline constexpr std::size_t kMaxFrameBytes = 1048576;
inline constexpr std::string_view kAppId = "ex.vesk.file-explorer";

std::string hex_of(const std::uint8_t* bytes, std::size_t size);
std::string hex_of(const Id16& id);
std::optional<Id16> id_from_hex(std::string_view text);

// The frame around body (which must be 1 to kMaxFrameBytes bytes).
std::string framed(std::string_view body);

inline constexpr std::size_t kFrameHeadBytes = 4;
// Writes the 4-byte length that heads a frame of size body bytes.
void put_frame_head(char* out, std::size_t size);

// Collects stream bytes and cuts them into frame bodies.
class FrameReader {
public:
    void feed(const char* data, std::size_t size) {
        compact();
        buffer_.append(data, size);
    }
    // Lets read(char* into, std::size_t room) put up to room bytes straight
    // into the buffer, sparing a copy; read returns how many it put (0 or a
    // negative value for none), which fill passes on.
    template <class Read>
    auto fill(std::size_t room, Read&& read) {
        compact();
        const std::size_t had = buffer_.size();
        decltype(read(static_cast<char*>(nullptr), room)) got = 0;
        buffer_.resize_and_overwrite(had + room, [&](char* data, std::size_t) {
            got = read(data + had, room);
            return had + (got > 0 ? static_cast<std::size_t>(got) : 0);
        });
        return got;
    }
    // The next complete body, none while one is incomplete, or an error for
    // a length of 0 or above kMaxFrameBytes (the stream is then unusable).
    // The view lasts until the next feed or fill.
    std::expected<std::optional<std::string_view>, std::string> next_view();
    // As next_view, as a copy.
    std::expected<std::optional<std::string>, std::string> next();

private:
    // Drops consumed bytes once they dominate, so long streams stay small;
    // only here, so that views handed out stay valid until more arrives.
    void compact() {
        if (start_ == 0 || start_ < buffer_.size() / 2) return;
        buffer_.erase(0, start_);
        start_ = 0;
    }

    std::string buffer_;
    std::size_t start_ = 0;
};

// Parses text as one JSON value, refusing invalid UTF-8 and an object that
// names a key twice.
std::expected<Json, std::string> parse_strict(std::string_view text);

// Checks that object has exactly the keys it may have: each of required,
// and any of optional.
std::optional<std::string> check_keys(const Json& object, std::initializer_list<std::string_view> required,
                                      std::initializer_list<std::string_view> optional = {});

std::expected<std::uint64_t, std::string> unsigned_field(const Json& object, const char* key);
std::expected<std::string, std::string> text_field(const Json& object, const char* key);
std::expected<Id16, std::string> id_field(const Json& object, const char* key);
std::expected<bool, std::string> bool_field(const Json& object, const char* key);

struct SnapshotRequest {};
struct SendRequest {
    std::string path;
    Id16 device{};
};
struct DecideRequest {
    Id16 transfer{};
    std::optional<Id16> accept;  // none declines
    bool remember = false;
};
struct CancelRequest {
    Id16 transfer{};
};
struct RetryRequest {
    Id16 transfer{};
};
using RequestBody = std::variant<SnapshotRequest, SendRequest, DecideRequest, CancelRequest, RetryRequest>;

struct Request {
    std::uint64_t id = 0;
    RequestBody body;
};

std::expected<Request, std::string> decode_request(std::string_view text);
std::string encode_request(const Request& request);

struct DeviceInfo {
    std::string label;
    Id16 id{};
    bool available = false;
};
struct DestinationInfo {
    std::string label;
    Id16 id{};
    bool remembered = false;
};
struct TransferInfo {
    std::string name;
    std::string device_label;
    Id16 id{};
    std::uint64_t completed = 0;
    std::uint64_t total = 0;
    bool incoming = false;
    std::uint8_t status = 0;
};

// Transfer status values.
enum Status : std::uint8_t {
    kAwaitingReceiver = 0,  // outgoing, offered, the receiver has not decided
    kAwaitingDecision = 1,  // incoming, waiting for this user's decision
    kQueued = 2,
    kSending = 3,
    kCompleted = 4,
    kFailed = 5,
    kCancelled = 6,
};

std::string encode_snapshot(std::uint64_t id, const std::vector<DeviceInfo>& devices,
                            const std::vector<DestinationInfo>& destinations,
                            const std::vector<TransferInfo>& transfers);
std::string encode_queued(std::uint64_t id);
std::string encode_done(std::uint64_t id);
std::string encode_error(std::uint64_t id, std::string_view text);

// Serialises JSON that may carry text from the file system: bytes that are
// not UTF-8 become U+FFFD instead of failing.
std::string dump(const Json& value);

}  // namespace nearby_runtime
