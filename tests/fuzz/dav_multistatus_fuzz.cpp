// Fuzz entry point for the PROPFIND multistatus reader. Whatever it keeps
// must lie under the root and meet the text rules every listed item meets.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "remote/dav_multistatus.h"

using namespace file_explorer::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DavUrl root = *parse_dav_url("https://dav.example/remote.php/dav/files/me%40example.org/");
    const auto entries = parse_multistatus(std::string_view(reinterpret_cast<const char*>(data), size), root);
    if (!entries) return 0;
    if (entries->size() > kMaxListedEntries) __builtin_trap();
    for (const auto& e : *entries) {
        const auto url = parse_dav_url(e.url);
        if (!url || !lies_under(root, *url) || url->path == root.path) __builtin_trap();
        if (!is_dav_name(e.name) || !is_clean_text(e.url, kMaxUrlChars)) __builtin_trap();
        if (e.etag && !is_clean_text(*e.etag, kMaxEtagChars)) __builtin_trap();
        if (e.content_type && !is_clean_text(*e.content_type, kMaxContentTypeChars)) __builtin_trap();
    }
    return 0;
}
