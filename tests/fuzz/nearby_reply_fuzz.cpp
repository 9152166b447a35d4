// The nearby channel's reply decoder: any bytes give a message or one
// refusal, never a crash or an unbounded walk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vesk_ui/nearby.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = vesk_ui::nearby::decode_reply(text);
    if (message)
        if (const auto* s = std::get_if<vesk_ui::nearby::SnapshotReply>(&message->reply))
            for (const auto& t : s->transfers) (void)vesk_ui::nearby::to_hex(t.id);
    return 0;
}
