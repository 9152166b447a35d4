// Fuzz entry point for the received-file service's response decoder: any
// payload that decodes must encode to bytes that decode alike.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sharing_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!sharing_fuzz::received_response_round_trips(bytes)) __builtin_trap();
    return 0;
}
