/*
 * Checks that a JSON text nests no deeper than a given limit before building anything from it. A
 * SAX pass counts the open objects and arrays and gives up at the first level past the limit. Only
 * a text that passes is then parsed into a value. Malformed text also fails the first pass,
 * because the parse error handler returns false, so both functions answer no to it.
 */
#include "vesk_ui/bounded_json.h"

#include <string>

namespace vesk_ui {
namespace {

using json = nlohmann::json;

// Counts nesting during a parse that builds nothing; refusing a level stops
// the parse at once, so a hostile text costs no more than its first
// `max_depth` + 1 openings.
class DepthCounter final : public nlohmann::json_sax<json> {
public:
    explicit DepthCounter(std::size_t max_depth) : max_depth_(max_depth) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // With max_depth 2, "[[1]]" reaches depth 2 and passes, while the third opening in "[[[1]]]"
    // makes depth 3 and stops the parse. A max_depth of 0 rejects every object and array but lets
    // a bare scalar through.
    bool open() { return ++depth_ <= max_depth_; }
    bool close() {
        --depth_;
        return true;
    }

    std::size_t max_depth_;
    std::size_t depth_ = 0;
};

}  // namespace

bool json_within_depth(std::string_view text, std::size_t max_depth) {
    DepthCounter counter(max_depth);
    return json::sax_parse(text.begin(), text.end(), &counter, nlohmann::detail::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/false);
}

std::optional<json> bounded_depth_parse(std::string_view text, std::size_t max_depth) {
    if (!json_within_depth(text, max_depth)) return std::nullopt;
    json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // The first pass already rejected malformed text, so this second parse runs only on text that
    // passed; with exceptions off, any failure here still comes back as a discarded value and is
    // turned into nullopt.
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace vesk_ui
