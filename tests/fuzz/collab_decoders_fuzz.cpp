// Fuzz entry point for the collaborative attribute decoders. The first byte
// picks the decoder, the rest is the attribute value. Built into the corpus
// replay driver (replay_main.cpp); the signature is libFuzzer's, so a
// libFuzzer build links the same function.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/collab_decode.h"

namespace {

using namespace file_explorer::model;

// Decoded values are copied and compared as the listing and refresh do.
template <class T>
void exercise(const std::optional<T>& value) {
    if (!value) return;
    T copy = *value;
    if (!(copy == *value)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
        case 0: (void)decode_sync_state(bytes); break;
        case 1: exercise(decode_content_hash(bytes)); break;
        case 2: exercise(decode_record_id(bytes)); break;
        case 3: {
            auto availability = decode_availability(bytes);
            exercise(availability);
            // The direct reader must agree with the document reader.
            if (availability != decode_availability_document(bytes)) __builtin_trap();
            break;
        }
        case 4:
            if (auto share = decode_share(bytes)) {
                exercise(share);
                if (active_grant_count(*share) > share->grants.size()) __builtin_trap();
            }
            break;
        case 5:
            if (auto history = decode_history(bytes)) {
                exercise(history);
                if (open_conflict_count(*history) > history->conflicts.size()) __builtin_trap();
            }
            break;
        case 6: exercise(decode_metadata(bytes)); break;
    }
    return 0;
}
