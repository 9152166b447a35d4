// The nearby channel: the messages an application exchanges with the
// platform's nearby-transfer runtime. The application queues requests and
// the loop takes them (Widget::take_nearby_requests), carries them over the
// runtime's local socket and hands every reply back on the UI thread
// (Widget::deliver_nearby_message). Each taken request gets exactly one
// message back: the runtime's reply, or a channel failure when the runtime
// could not be reached or answered badly.
//
// Wire form (the runtime's local socket): a 4-byte big-endian length from 1
// to 1,048,576, then that many bytes of one UTF-8 JSON object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk_ui::nearby {

// A device, destination or transfer identifier: 16 bytes, written as 32
// lower-case hexadecimal digits.
using Id16 = std::array<std::uint8_t, 16>;
std::string to_hex(const Id16& id);
std::optional<Id16> parse_hex(std::string_view text);

// --- requests ---------------------------------------------------------------
struct SnapshotBody {};
struct SendBody {
    std::string path;  // UTF-8
    Id16 device{};
};
struct DecideBody {
    Id16 transfer{};
    std::optional<Id16> accept;  // none: decline
    bool remember = false;
};
struct CancelBody {
    Id16 transfer{};
};
struct RetryBody {
    Id16 transfer{};
};
using RequestBody = std::variant<SnapshotBody, SendBody, DecideBody, CancelBody, RetryBody>;

struct Request {
    std::string app;  // the application identifier
    std::uint64_t id = 0;
    RequestBody body;
};

// --- replies ----------------------------------------------------------------
struct Device {
    std::string label;
    Id16 id{};
    bool available = false;
};
struct Destination {
    std::string label;
    Id16 id{};
    bool remembered = false;
};
struct NearbyTransferStatus {
    std::string name;
    std::string device_label;
    Id16 id{};
    std::uint64_t completed = 0;
    std::uint64_t total = 0;
    bool incoming = false;
    std::uint8_t status = 0;
};
struct SnapshotReply {
    std::vector<Device> devices;
    std::vector<Destination> destinations;
    std::vector<NearbyTransferStatus> transfers;
};
struct QueuedReply {};
struct DoneReply {};
struct ErrorReply {
    std::string text;
};
// Made by the loop, never sent by the runtime: the request could not be
// carried or its reply could not be read.
struct ChannelFailure {
    std::string text;
};
using Reply = std::variant<SnapshotReply, QueuedReply, DoneReply, ErrorReply, ChannelFailure>;

struct Message {
    std::uint64_t id = 0;
    Reply reply;
};

// --- wire form --------------------------------------------------------------
inline constexpr std::size_t kMaxFrame = 1024 * 1024;

// The request as the JSON text of one frame (without the length).
std::string encode_request(const Request& request);
// One reply frame's JSON text. Refused: anything but one object, duplicate
// keys, unknown keys, numbers that are negative, fractional or beyond their
// field, identifiers that are not 32 lower-case hex digits, ill-formed UTF-8.
std::expected<Message, std::string> decode_reply(std::string_view text);
// The 4-byte big-endian length followed by `body`.
std::string frame(std::string_view body);

// Where the runtime listens: $XDG_RUNTIME_DIR/vesk-nearby/runtime.sock.
std::expected<std::string, std::string> runtime_socket_path();

}  // namespace vesk_ui::nearby
