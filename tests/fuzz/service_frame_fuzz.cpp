// Fuzz entry point for the service frame reader. The first byte picks the
// size of the pieces the rest arrives in, as reads of a socket would.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sharing_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t piece = data[0] == 0 ? 16384 : data[0];
    if (!sharing_fuzz::frame_reader_agrees(stream, piece)) __builtin_trap();
    return 0;
}
