/*
 * Encodes requests to a nearby-transfer service as JSON, decodes its replies, frames messages with
 * a length prefix and finds the service's socket path. body_json turns each alternative of a
 * request body into an object tagged by "kind". Replies go through a strict parser limited to
 * depth kMaxDepth and are then read with Members, which counts every key asked for. That count
 * lets complete() reject an object with a missing, ill-typed or extra member. Ids travel as 32
 * lowercase hex digits, written by to_hex and read by parse_hex.
 */
#include "vesk_ui/nearby.h"

#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "collab_types/strict_json.h"

namespace vesk_ui::nearby {

namespace {

using Json = nlohmann::json;

// Object, its members and one level of arrays of objects.
constexpr std::size_t kMaxDepth = 3;

Json id_json(const Id16& id) { return to_hex(id); }

Json body_json(const RequestBody& body) {
    return std::visit(
        [](const auto& b) -> Json {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, SnapshotBody>) {
                return {{"kind", "snapshot"}};
            } else if constexpr (std::is_same_v<T, SendBody>) {
                return {{"kind", "send"}, {"path", b.path}, {"device", id_json(b.device)}};
            } else if constexpr (std::is_same_v<T, DecideBody>) {
                // A missing accept choice is sent as JSON null.
                return {{"kind", "decide"},
                        {"transfer", id_json(b.transfer)},
                        {"accept", b.accept ? id_json(*b.accept) : Json(nullptr)},
                        {"remember", b.remember}};
            } else if constexpr (std::is_same_v<T, CancelBody>) {
                return {{"kind", "cancel"}, {"transfer", id_json(b.transfer)}};
            } else {
                return {{"kind", "retry"}, {"transfer", id_json(b.transfer)}};
            }
        },
        body);
}

// Reads the members of one object and notices any key never asked for.
class Members {
public:
    explicit Members(const Json& object) : object_(object) {}

    // A missing key fails the whole object; a found key counts toward complete(), whatever its
    // type.
    const Json* get(std::string_view key) {
        auto it = object_.find(key);
        if (it == object_.end()) {
            ok_ = false;
            return nullptr;
        }
        ++seen_;
        return &*it;
    }
    bool text(std::string_view key, std::string& out) {
        const Json* v = get(key);
        if (!v || !v->is_string()) return ok_ = false;
        out = v->get<std::string>();
        return true;
    }
    bool flag(std::string_view key, bool& out) {
        const Json* v = get(key);
        if (!v || !v->is_boolean()) return ok_ = false;
        out = v->get<bool>();
        return true;
    }
    // Only unsigned JSON integers up to max pass; negative or fractional numbers fail even when in
    // range.
    bool number(std::string_view key, std::uint64_t& out, std::uint64_t max) {
        const Json* v = get(key);
        if (!v || !v->is_number_unsigned() || v->get<std::uint64_t>() > max) return ok_ = false;
        out = v->get<std::uint64_t>();
        return true;
    }
    // Fails unless the string is exactly 32 lowercase hex digits.
    bool id(std::string_view key, Id16& out) {
        std::string hex;
        if (!text(key, hex)) return false;
        auto parsed = parse_hex(hex);
        if (!parsed) return ok_ = false;
        out = *parsed;
        return true;
    }
    // Every member was read, and nothing else is there.
    bool complete() const { return ok_ && seen_ == object_.size(); }

private:
    const Json& object_;
    std::size_t seen_ = 0;
    bool ok_ = true;
};

// Each element must be an object that read consumes exactly; read's own result is ignored because
// complete() already reflects any failed member. A null pointer (absent key) or a non-array fails.
template <class T, class Read>
bool read_list(const Json* array, std::vector<T>& out, Read read) {
    if (!array || !array->is_array()) return false;
    out.reserve(array->size());
    for (const Json& element : *array) {
        if (!element.is_object()) return false;
        Members m(element);
        T item;
        read(m, item);
        if (!m.complete()) return false;
        out.push_back(std::move(item));
    }
    return true;
}

// The three lists are read in order and && stops at the first failure; m.get records each list
// key, so the caller's complete() counts them.
std::expected<Reply, std::string> read_snapshot(Members& m) {
    SnapshotReply s;
    const bool ok =
        read_list(m.get("devices"), s.devices,
                  [](Members& d, Device& v) { d.text("label", v.label), d.id("id", v.id), d.flag("available", v.available); }) &&
        read_list(m.get("destinations"), s.destinations,
                  [](Members& d, Destination& v) {
                      d.text("label", v.label), d.id("id", v.id), d.flag("remembered", v.remembered);
                  }) &&
        read_list(m.get("transfers"), s.transfers, [](Members& t, NearbyTransferStatus& v) {
            // Read into 64 bits but capped at 255, so the cast to uint8_t below loses nothing.
            std::uint64_t status = 0;
            t.text("name", v.name), t.text("device_label", v.device_label), t.id("id", v.id);
            t.number("completed", v.completed, std::numeric_limits<std::uint64_t>::max());
            t.number("total", v.total, std::numeric_limits<std::uint64_t>::max());
            t.flag("incoming", v.incoming);
            t.number("status", status, 255);
            v.status = std::uint8_t(status);
        });
    if (!ok) return std::unexpected(std::string("malformed snapshot"));
    return s;
}

}  // namespace

// Two digits per byte, high nibble first: byte 0xa5 becomes "a5".
std::string to_hex(const Id16& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : id) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Only lowercase digits are accepted, so to_hex output round-trips but uppercase text is refused;
// a wrong length fails before any digit is read.
std::optional<Id16> parse_hex(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    Id16 out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = std::uint8_t(hi << 4 | lo);
    }
    return out;
}

// Indent -1 dumps the object on one line with no added whitespace.
std::string encode_request(const Request& request) {
    const Json j{{"app", request.app}, {"id", request.id}, {"body", body_json(request.body)}};
    // Texts are UTF-8 by contract; a stray byte must not end the program.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads id and reply kind first, then the kind's own members; complete() then refuses any member
// left unread, so an "error" reply must carry "text" and a "done" reply nothing beyond id and
// reply.
std::expected<Message, std::string> decode_reply(std::string_view text) {
    auto parsed = collab_types::parse_strict_json(text, kMaxDepth);
    if (!parsed) return std::unexpected(std::string("the reply is not a strict JSON object"));
    Members m(*parsed);
    Message msg;
    std::string kind;
    if (!m.number("id", msg.id, std::numeric_limits<std::uint64_t>::max()) || !m.text("reply", kind))
        return std::unexpected(std::string("the reply lacks its id or kind"));
    if (kind == "snapshot") {
        auto snapshot = read_snapshot(m);
        if (!snapshot) return std::unexpected(snapshot.error());
        msg.reply = std::move(*snapshot);
    } else if (kind == "queued") {
        msg.reply = QueuedReply{};
    } else if (kind == "done") {
        msg.reply = DoneReply{};
    } else if (kind == "error") {
        ErrorReply e;
        m.text("text", e.text);
        msg.reply = std::move(e);
    } else {
        // Any kind not listed here is an error, not ignored.
        return std::unexpected("unknown reply kind \"" + kind + "\"");
    }
    if (!m.complete()) return std::unexpected("malformed " + kind + " reply");
    return msg;
}

// Prefixes the body with its length as four big-endian bytes: a 300-byte body starts with 00 00 01
// 2c.
std::string frame(std::string_view body) {
    const auto n = std::uint32_t(body.size());
    std::string out;
    out.reserve(4 + body.size());
    out.push_back(char(n >> 24));
    out.push_back(char(n >> 16 & 0xff));
    out.push_back(char(n >> 8 & 0xff));
    out.push_back(char(n & 0xff));
    out.append(body);
    return out;
}

// XDG_RUNTIME_DIR must be set, non-empty and absolute; the socket sits in its vesk-nearby folder.
std::expected<std::string, std::string> runtime_socket_path() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) return std::unexpected(std::string("XDG_RUNTIME_DIR is not set"));
    if (dir[0] != '/') return std::unexpected(std::string("XDG_RUNTIME_DIR is not an absolute path"));
    return std::string(dir) + "/vesk-nearby/runtime.sock";
}

}  // namespace vesk_ui::nearby
