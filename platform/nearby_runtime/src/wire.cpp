/*
 * Implements the local request and reply protocol: messages are length-prefixed frames carrying
 * JSON. Requests are parsed strictly, so duplicate keys, unknown keys, a wrong app id or a badly
 * typed field all yield an error text instead of a request. The body's "kind" picks one of the
 * request variants. encode_request produces text that decode_request accepts. Replies are built by
 * the encode functions and written by dump. Ids travel as 32 lower-case hex digits through hex_of
 * and id_from_hex.
 */
#include "nearby_runtime/wire.h"

#include <set>

namespace nearby_runtime {

// Each byte becomes two lower-case digits, high nibble first: 0xA7 gives "a7".
std::string hex_of(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

std::string hex_of(const Id16& id) { return hex_of(id.data(), id.size()); }

// Only lower-case digits are accepted, so text made by hex_of decodes back, but "A7" is refused.
std::optional<Id16> id_from_hex(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    Id16 id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        id[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return id;
}

void put_frame_head(char* out, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    // Most significant byte first: a length of 300 is written as 0x00 0x00 0x01 0x2C.
    for (std::size_t i = 0; i < kFrameHeadBytes; ++i) out[i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
}

std::string framed(std::string_view body) {
    std::string out(kFrameHeadBytes, '\0');
    put_frame_head(out.data(), body.size());
    out.append(body);
    return out;
}

// Returns nullopt when the buffer does not yet hold a whole frame, so the caller reads more. The
// view points into buffer_ and is valid only until buffer_ changes.
std::expected<std::optional<std::string_view>, std::string> FrameReader::next_view() {
    const std::size_t available = buffer_.size() - start_;
    if (available < kFrameHeadBytes) return std::nullopt;
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < kFrameHeadBytes; ++i) size = size << 8 | static_cast<std::uint8_t>(buffer_[start_ + i]);
    // The length is checked before waiting for the body, so a zero or oversized length fails at
    // once instead of waiting for bytes that are never accepted.
    if (size == 0 || size > kMaxFrameBytes) return std::unexpected("frame length " + std::to_string(size) + " is out of bounds");
    if (available - kFrameHeadBytes < size) return std::nullopt;
    const std::string_view body(buffer_.data() + start_ + kFrameHeadBytes, size);
    start_ += kFrameHeadBytes + size;
    return body;
}

// Copies the body so it outlives later changes to the buffer.
std::expected<std::optional<std::string>, std::string> FrameReader::next() {
    auto body = next_view();
    if (!body) return std::unexpected(body.error());
    if (!*body) return std::nullopt;
    return std::string(**body);
}

std::expected<Json, std::string> parse_strict(std::string_view text) {
    // Keeps a stack of key sets, one per open object. A key repeated within one object is a
    // duplicate, while the same key in two different objects is allowed.
    std::vector<std::set<std::string>> keys;
    bool duplicate = false;
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        else if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        else if (event == Json::parse_event_t::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
            duplicate = true;
        return true;
    };
    // Parses without exceptions: malformed text yields a discarded value. The callback always
    // returns true, so no element is dropped.
    Json value = Json::parse(text.begin(), text.end(), callback, false);
    if (value.is_discarded()) return std::unexpected(std::string("malformed JSON"));
    if (duplicate) return std::unexpected(std::string("duplicate key"));
    return value;
}

// Every required key must be present, and a key that appears in neither list is refused.
std::optional<std::string> check_keys(const Json& object, std::initializer_list<std::string_view> required,
                                      std::initializer_list<std::string_view> optional) {
    if (!object.is_object()) return "expected an object";
    for (auto key : required)
        if (!object.contains(std::string(key))) return "missing `" + std::string(key) + "`";
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (auto k : required) known = known || k == key;
        for (auto k : optional) known = known || k == key;
        if (!known) return "unknown key `" + key + "`";
    }
    return std::nullopt;
}

std::expected<std::uint64_t, std::string> unsigned_field(const Json& object, const char* key) {
    // at() expects the key to be present, so callers run check_keys first.
    const Json& value = object.at(key);
    // Negative numbers, fractions and numbers written as text are refused.
    if (!value.is_number_unsigned()) return std::unexpected(std::string("`") + key + "` is not an unsigned integer");
    return value.get<std::uint64_t>();
}

std::expected<std::string, std::string> text_field(const Json& object, const char* key) {
    const Json& value = object.at(key);
    if (!value.is_string()) return std::unexpected(std::string("`") + key + "` is not text");
    return value.get<std::string>();
}

std::expected<Id16, std::string> id_field(const Json& object, const char* key) {
    const Json& value = object.at(key);
    std::optional<Id16> id;
    if (value.is_string()) id = id_from_hex(value.get_ref<const std::string&>());
    if (!id) return std::unexpected(std::string("`") + key + "` is not 32 lower-case hexadecimal digits");
    return *id;
}

std::expected<bool, std::string> bool_field(const Json& object, const char* key) {
    const Json& value = object.at(key);
    if (!value.is_boolean()) return std::unexpected(std::string("`") + key + "` is not a boolean");
    return value.get<bool>();
}

namespace {

std::expected<RequestBody, std::string> decode_body(const Json& body) {
    if (!body.is_object() || !body.contains("kind") || !body.at("kind").is_string())
        return std::unexpected(std::string("body without a kind"));
    const std::string kind = body.at("kind").get<std::string>();
    // The kind is read before check_keys because the allowed keys depend on it.
    if (kind == "snapshot") {
        if (auto fault = check_keys(body, {"kind"})) return std::unexpected(*fault);
        return SnapshotRequest{};
    }
    if (kind == "send") {
        if (auto fault = check_keys(body, {"kind", "path", "device"})) return std::unexpected(*fault);
        auto path = text_field(body, "path");
        if (!path) return std::unexpected(path.error());
        auto device = id_field(body, "device");
        if (!device) return std::unexpected(device.error());
        return SendRequest{*path, *device};
    }
    if (kind == "decide") {
        if (auto fault = check_keys(body, {"kind", "transfer", "accept", "remember"})) return std::unexpected(*fault);
        auto transfer = id_field(body, "transfer");
        if (!transfer) return std::unexpected(transfer.error());
        auto remember = bool_field(body, "remember");
        if (!remember) return std::unexpected(remember.error());
        DecideRequest decide{*transfer, std::nullopt, *remember};
        // accept is a required key but may be null, which leaves decide.accept empty.
        if (!body.at("accept").is_null()) {
            auto accept = id_field(body, "accept");
            if (!accept) return std::unexpected(accept.error());
            decide.accept = *accept;
        }
        return decide;
    }
    // Cancel and retry have the same shape and differ only in the variant they produce.
    if (kind == "cancel" || kind == "retry") {
        if (auto fault = check_keys(body, {"kind", "transfer"})) return std::unexpected(*fault);
        auto transfer = id_field(body, "transfer");
        if (!transfer) return std::unexpected(transfer.error());
        if (kind == "cancel") return CancelRequest{*transfer};
        return RetryRequest{*transfer};
    }
    return std::unexpected("unknown kind `" + kind + "`");
}

}  // namespace

// Checks run in order: strict parse, exact top-level keys, app equal to kAppId, an unsigned id,
// then the body.
std::expected<Request, std::string> decode_request(std::string_view text) {
    auto document = parse_strict(text);
    if (!document) return std::unexpected(document.error());
    if (auto fault = check_keys(*document, {"app", "id", "body"})) return std::unexpected(*fault);
    const Json& app = document->at("app");
    if (!app.is_string() || app.get_ref<const std::string&>() != kAppId) return std::unexpected(std::string("unknown application"));
    auto id = unsigned_field(*document, "id");
    if (!id) return std::unexpected(id.error());
    auto body = decode_body(document->at("body"));
    if (!body) return std::unexpected(body.error());
    return Request{*id, std::move(*body)};
}

// Produces exactly the keys decode_body requires for each kind. An empty accept is written as
// null, so the output decodes back to the same request.
std::string encode_request(const Request& request) {
    Json body = std::visit(
        [](const auto& b) -> Json {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, SnapshotRequest>) return {{"kind", "snapshot"}};
            else if constexpr (std::is_same_v<T, SendRequest>)
                return {{"kind", "send"}, {"path", b.path}, {"device", hex_of(b.device)}};
            else if constexpr (std::is_same_v<T, DecideRequest>)
                return {{"kind", "decide"},
                        {"transfer", hex_of(b.transfer)},
                        {"accept", b.accept ? Json(hex_of(*b.accept)) : Json(nullptr)},
                        {"remember", b.remember}};
            else if constexpr (std::is_same_v<T, CancelRequest>) return {{"kind", "cancel"}, {"transfer", hex_of(b.transfer)}};
            else return {{"kind", "retry"}, {"transfer", hex_of(b.transfer)}};
        },
        request.body);
    return dump({{"app", std::string(kAppId)}, {"id", request.id}, {"body", std::move(body)}});
}

// Each list becomes a JSON array, empty when the vector is empty, and ids are written in hex.
std::string encode_snapshot(std::uint64_t id, const std::vector<DeviceInfo>& devices,
                            const std::vector<DestinationInfo>& destinations,
                            const std::vector<TransferInfo>& transfers) {
    Json d = Json::array(), s = Json::array(), t = Json::array();
    for (const auto& device : devices)
        d.push_back({{"label", device.label}, {"id", hex_of(device.id)}, {"available", device.available}});
    for (const auto& destination : destinations)
        s.push_back({{"label", destination.label}, {"id", hex_of(destination.id)}, {"remembered", destination.remembered}});
    for (const auto& transfer : transfers)
        t.push_back({{"name", transfer.name},
                     {"device_label", transfer.device_label},
                     {"id", hex_of(transfer.id)},
                     {"completed", transfer.completed},
                     {"total", transfer.total},
                     {"incoming", transfer.incoming},
                     {"status", transfer.status}});
    return dump({{"id", id}, {"reply", "snapshot"}, {"devices", d}, {"destinations", s}, {"transfers", t}});
}

std::string encode_queued(std::uint64_t id) { return dump({{"id", id}, {"reply", "queued"}}); }
std::string encode_done(std::uint64_t id) { return dump({{"id", id}, {"reply", "done"}}); }
std::string encode_error(std::uint64_t id, std::string_view text) {
    return dump({{"id", id}, {"reply", "error"}, {"text", std::string(text)}});
}

// Writes compact JSON without escaping non-ASCII characters. Invalid UTF-8 in a label or path is
// replaced with U+FFFD instead of throwing.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace nearby_runtime
