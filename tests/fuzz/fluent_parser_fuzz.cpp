// Fuzz entry point for the Fluent catalog parser: the input is a catalog's
// text. Parsing never fails as a whole; broken entries become junk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "i18n/fluent_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    auto resource = file_explorer::i18n::fluent::parse(source);
    (void)resource;
    return 0;
}
