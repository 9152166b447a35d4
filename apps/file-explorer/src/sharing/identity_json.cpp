#include "sharing/identity_json.h"

#include <vector>

namespace file_explorer::sharing {
namespace {

using Json = nlohmann::json;

// Builds the document from parse events and stops at the first refusal, so
// a hostile text costs one pass and no recursion.
class Builder final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool value) override { return place(Json(value)); }
    bool number_integer(number_integer_t value) override { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return place(Json(value)); }
    bool string(string_t& value) override { return place(Json(std::move(value))); }
    bool binary(binary_t&) override { return refuse("binary values are not JSON"); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        Json& object = *stack_.back();
        if (object.contains(name)) return refuse("duplicate key \"" + name + "\"");
        member_ = &object[std::move(name)];
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        return refuse(error.what());
    }

    std::variant<Json, std::string> take(bool parsed) {
        if (!error_.empty()) return std::move(error_);
        if (!parsed) return std::string("malformed JSON");
        return std::move(root_);
    }

private:
    bool refuse(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    // Puts the value where the document expects the next one; returns where
    // it went through placed_.
    bool place(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            placed_ = &root_;
            return true;
        }
        Json& container = *stack_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            placed_ = &container.back();
        } else {
            *member_ = std::move(value);
            placed_ = member_;
        }
        return true;
    }

    bool open(Json container) {
        if (stack_.size() >= kIdentityJsonMaxDepth)
            return refuse("nesting deeper than " + std::to_string(kIdentityJsonMaxDepth) + " levels");
        place(std::move(container));
        stack_.push_back(placed_);
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Json*> stack_;  // open containers; a container stays put while open
    Json* member_ = nullptr;    // the object member the next value fills
    Json* placed_ = nullptr;
    std::string error_;
};

}  // namespace

std::variant<nlohmann::json, std::string> parse_identity_json(std::string_view text) {
    // The reader takes a NUL byte for the end of the input and would accept
    // whatever follows it unseen.
    if (text.find('\0') != std::string_view::npos) return std::string("NUL byte in the text");
    Builder builder;
    bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
    return builder.take(parsed);
}

}  // namespace file_explorer::sharing
