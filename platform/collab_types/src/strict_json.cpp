/*
 * Parses JSON under rules stricter than the reader's defaults and converts its values into plain
 * types. sax_parse_strict screens the raw text and runs the reader in strict mode. StrictBuilder
 * turns the reader's events into a document and aborts on negative or fractional numbers, binary
 * values, duplicate keys, nesting past the limit, or a top-level value that is not an object. The
 * decode overloads then accept only an exact JSON type and range, and Fields looks up named
 * members of one object, counting the ones it finds.
 */
#include "collab_types/strict_json.h"

#include <cstring>

namespace collab_types {
namespace {

// Builds the document from parse events, refusing what the header lists as
// soon as it is seen, so a hostile text costs at most one pass.
class StrictBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit StrictBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

    bool null() override { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool value) override { return place(Json(value)) != nullptr; }
    // The reader reports only negative integers here, since non-negative ones come through
    // number_unsigned. So any number below zero aborts the parse, and so does any fraction or
    // exponent, through number_float below.
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t value) override { return place(Json(value)) != nullptr; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t& value) override { return place(Json(std::move(value))) != nullptr; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool key(string_t& name) override {
        auto& members = stack_.back()->get_ref<Json::object_t&>();
        // A repeated key finds its first entry already there and aborts the parse, rather than
        // letting the later value win.
        auto [member, inserted] = members.try_emplace(std::move(name));
        if (!inserted) return false;
        member_ = &member->second;
        return true;
    }

    std::optional<Json> take() {
        // root_ stays null unless a top-level object was placed.
        if (!root_.is_object()) return std::nullopt;
        return std::move(root_);
    }

private:
    // The value's place in the document; none for a top-level value that is
    // not an object.
    Json* place(Json value) {
        if (stack_.empty()) {
            if (!value.is_object()) return nullptr;
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *stack_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool open(Json container) {
        // Depth counts open containers. With max_depth 1, the top-level object opens at size 0,
        // and any object or array inside it meets size 1 and is refused.
        if (stack_.size() >= max_depth_) return false;
        Json* placed = place(std::move(container));
        if (!placed) return false;
        stack_.push_back(placed);
        return true;
    }

    bool close() {
        // The reader calls this only after a matching open succeeded, so stack_ is not empty here.
        stack_.pop_back();
        return true;
    }

    std::size_t max_depth_;
    Json root_;
    std::vector<Json*> stack_;  // open containers; each stays put until closed
    Json* member_ = nullptr;    // the object member the next value fills
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

template <class Unsigned>
bool decode_unsigned(const Json& value, Unsigned& out) {
    if (!value.is_number_unsigned()) return false;
    auto number = value.get<std::uint64_t>();
    // A value too large for the target, such as 70000 for a 16-bit field, is refused rather than
    // truncated.
    if (number > std::numeric_limits<Unsigned>::max()) return false;
    out = static_cast<Unsigned>(number);
    return true;
}

}  // namespace

bool sax_parse_strict(std::string_view text, nlohmann::json_sax<Json>& handler) {
    // The reader takes a NUL byte for the end of input, which would hide
    // whatever follows it.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
    // The reader skips a byte-order mark silently; a record never has one.
    if (text.starts_with(kByteOrderMark)) return false;
    // strict set to true makes any text after the value an error; ignore_comments set to false
    // makes comments errors.
    return Json::sax_parse(text.begin(), text.end(), &handler, nlohmann::detail::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/false);
}

std::optional<Json> parse_strict_json(std::string_view text, std::size_t max_depth) {
    StrictBuilder builder(max_depth);
    if (!sax_parse_strict(text, builder)) return std::nullopt;
    return builder.take();
}

bool decode(const Json& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

bool decode(const Json& value, std::uint16_t& out) { return decode_unsigned(value, out); }
bool decode(const Json& value, std::uint32_t& out) { return decode_unsigned(value, out); }
bool decode(const Json& value, std::uint64_t& out) { return decode_unsigned(value, out); }

bool decode(const Json& value, std::string& out) {
    const auto* text = value.get_ptr<const Json::string_t*>();
    if (!text) return false;
    out = *text;
    return true;
}

bool decode(const Json& value, std::array<std::uint8_t, 32>& out) {
    // Needs exactly 32 elements, each an unsigned number up to 255; a string element or 256 fails.
    if (!value.is_array() || value.size() != out.size()) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint64_t byte = 0;
        if (!decode_unsigned(value[i], byte) || byte > 255) return false;
        out[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

bool decode(const Json& value, Uuid& out) {
    const auto* text = value.get_ptr<const Json::string_t*>();
    if (!text) return false;
    // parse_uuid accepts hex digits in either case.
    auto id = parse_uuid(*text);
    if (!id) return false;
    out = *id;
    return true;
}

bool decode(const Json& value, Json& out) {
    out = value;
    return true;
}

const Json* Fields::find(std::string_view key) {
    // While ok_ is false, every lookup gives null, so a failed chain reads nothing further.
    if (!ok_) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end()) return nullptr;
    ++named_present_;
    return &*it;
}

}  // namespace collab_types
