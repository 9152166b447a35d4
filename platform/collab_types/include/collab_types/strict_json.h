// Strict reading of the JSON records the platform publishes.
//
// `parse_strict_json` accepts one JSON object and nothing else: a key given
// twice in one object, a number with a sign, fraction or exponent (or one
// beyond 64 bits), nesting deeper than the given depth, a byte-order mark,
// a NUL byte anywhere, ill-formed UTF-8, or anything but white space after
// the object makes the whole text absent. So every number in the result is
// an unsigned integer.
//
// `Fields` then reads the members of one object into typed values: a member
// is required unless read with `optional` (missing or null means none), and
// `closed` also refuses keys that were never named.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "collab_types/uuid.h"

namespace collab_types {

using Json = nlohmann::json;

// The parsed object, or none; see above.
std::optional<Json> parse_strict_json(std::string_view text, std::size_t max_depth);

// Feeds the parse events of `text` to `handler`, refusing the text as
// parse_strict_json does (NUL, byte-order mark, ill-formed UTF-8, anything
// after the value); the handler refuses the rest. True when both accepted.
bool sax_parse_strict(std::string_view text, nlohmann::json_sax<Json>& handler);

// Decoders of single values: false when the value has another type or does
// not fit. Records add their own overloads in their namespace.
bool decode(const Json& value, bool& out);
bool decode(const Json& value, std::uint16_t& out);
bool decode(const Json& value, std::uint32_t& out);
bool decode(const Json& value, std::uint64_t& out);
bool decode(const Json& value, std::string& out);
// A JSON array of exactly 32 integers 0 to 255.
bool decode(const Json& value, std::array<std::uint8_t, 32>& out);
// UUID text (parse_uuid).
bool decode(const Json& value, Uuid& out);
// Any value, kept as it is.
bool decode(const Json& value, Json& out);

template <class T>
bool decode(const Json& value, std::vector<T>& out) {
    if (!value.is_array()) return false;
    out.clear();
    out.reserve(value.size());
    for (const Json& element : value) {
        T item{};
        if (!decode(element, item)) return false;
        out.push_back(std::move(item));
    }
    return true;
}

// Reads the members of one object; the first failure sticks.
class Fields {
public:
    explicit Fields(const Json& value) : object_(value.is_object() ? &value : nullptr), ok_(object_ != nullptr) {}

    template <class T>
    Fields& required(std::string_view key, T& out) {
        const Json* member = find(key);
        if (!member || !decode(*member, out)) ok_ = false;
        return *this;
    }

    template <class T>
    Fields& optional(std::string_view key, std::optional<T>& out) {
        out.reset();
        const Json* member = find(key);
        if (!member || member->is_null()) return *this;
        T value{};
        if (!decode(*member, value)) {
            ok_ = false;
            return *this;
        }
        out = std::move(value);
        return *this;
    }

    // Every member read so far decoded; other keys are ignored.
    bool open() const { return ok_; }
    // As open, and the object has no key that was never named.
    bool closed() const { return ok_ && named_present_ == object_->size(); }

private:
    const Json* find(std::string_view key);

    const Json* object_;
    bool ok_;
    std::size_t named_present_ = 0;
};

}  // namespace collab_types
