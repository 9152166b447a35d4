// Fuzz entry point for the trash can's records. The first byte picks the
// reader (".trashinfo" or "directorysizes"), the rest is the file's text.
// Whatever is read must come back unchanged through its writer, as the
// trash rewrites both files from what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileops/trash_info.h"

using namespace file_explorer::fileops;

namespace {

void trash_info(std::string_view text) {
    auto info = parse_trash_info(text);
    if (!info) return;
    if (info->path.empty() || info->path.find('\0') != std::string::npos) __builtin_trap();
    auto again = parse_trash_info(format_trash_info(info->path, info->deletion_date));
    if (!again || again->path != info->path || again->deletion_date != info->deletion_date) __builtin_trap();
}

void directory_sizes(std::string_view text) {
    auto lines = parse_directory_sizes(text);
    if (parse_directory_sizes(format_directory_sizes(lines)) != lines) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        trash_info(text);
    else
        directory_sizes(text);
    return 0;
}
