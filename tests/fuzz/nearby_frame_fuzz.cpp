// Fuzz entry point for the nearby runtime's local socket: the stream is cut
// into frames, each frame decoded as a request; a decoded request must
// encode to text that decodes to the same request. The first byte picks the
// size of the pieces the rest arrives in.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "nearby_runtime/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t piece = data[0] == 0 ? 16384 : data[0];
    nearby_runtime::FrameReader reader;
    while (true) {
        const std::size_t take = std::min(piece, stream.size());
        reader.feed(stream.data(), take);
        stream.remove_prefix(take);
        while (true) {
            auto body = reader.next();
            if (!body) return 0;  // the connection would close
            if (!*body) break;
            auto request = nearby_runtime::decode_request(**body);
            if (!request) return 0;
            auto again = nearby_runtime::decode_request(nearby_runtime::encode_request(*request));
            if (!again || again->id != request->id || again->body.index() != request->body.index()) __builtin_trap();
        }
        if (stream.empty()) return 0;
    }
}
