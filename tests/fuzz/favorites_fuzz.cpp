// Fuzz entry point for the favourites file reader: the input is the file's
// text. The paths read are turned into places and written back as the store
// does after a change; reading that again must give the same paths, as text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/text.h"
#include "views/favorites/favorites.h"

using namespace file_explorer::views;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Place> places;
    std::vector<std::string> as_text;
    for (const std::string& path : parse_favorites(text)) {
        if (path.empty() || path.find('\n') != std::string::npos) __builtin_trap();
        places.push_back(derive_place(path, std::string("/home/fuzz"), vesk_ui::sysdirs::UserDirs{}));
        as_text.push_back(file_explorer::fileops::lossy_utf8(path));
    }
    if (parse_favorites(format_favorites(places)) != as_text) __builtin_trap();
    return 0;
}
