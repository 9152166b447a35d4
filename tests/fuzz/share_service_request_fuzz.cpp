// Fuzz entry point for the stand-in share service's own reading of request
// streams. The first byte picks the size of the pieces the rest arrives in;
// every whole frame is read as a share request and as an admit request.
// Property: a request that reads re-encodes to bytes that read alike.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "share_service/wire.h"

namespace {

using namespace share_service;

void check_share(std::string_view payload) {
    const ShareDecoded first = decode_share_request(payload);
    if (first.fault != Fault::None) return;
    const std::string again = share_request(first.request);
    const ShareDecoded second = decode_share_request(again);
    if (second.fault != Fault::None || share_request(second.request) != again) __builtin_trap();
}

void check_admit(std::string_view payload) {
    const AdmitDecoded first = decode_admit_request(payload);
    if (first.fault != Fault::None) return;
    const AdmitDecoded second = decode_admit_request(admit_request(first.link));
    if (second.fault != Fault::None || second.link != first.link) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t piece = data[0] == 0 ? 16384 : data[0];
    FrameIn frame;
    while (!stream.empty()) {
        const std::size_t used = frame.take(stream.substr(0, piece));
        if (used > piece) __builtin_trap();
        stream.remove_prefix(used);
        if (frame.state() == FrameIn::State::TooLarge) return 0;
        if (frame.state() != FrameIn::State::Done) continue;
        check_share(frame.payload());
        check_admit(frame.payload());
        frame.reset();
    }
    return 0;
}
