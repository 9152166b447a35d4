#include "collab_types/file_properties.h"

#include <algorithm>

namespace collab_types {
namespace {

std::expected<void, std::string> fail(const char* reason) { return std::unexpected(std::string(reason)); }

// C0 controls and DEL; bytes of multi-byte sequences are left to the JSON
// reader, which only lets well-formed UTF-8 through.
bool is_control(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool is_line_text(const std::optional<std::string>& text) {
    if (!text) return true;
    if (text->empty() || text->size() > kMaxPropertyTextBytes) return false;
    return std::none_of(text->begin(), text->end(), is_control);
}

}  // namespace

std::expected<void, std::string> FilePropertiesV1::validate() const {
    if (schema_version != 1) return fail("unsupported schema version");
    if (image_width.has_value() != image_height.has_value()) return fail("image size is incomplete");
    if (image_width == 0u || image_height == 0u) return fail("image size is zero");
    if (page_count == 0u) return fail("page count is zero");
    if (!is_line_text(codec)) return fail("codec is not one short line");
    if (!is_line_text(container)) return fail("container is not one short line");
    return {};
}

}  // namespace collab_types
