// Fuzz entry point for the version-history and merge-preflight records. The
// first byte picks the parser, the rest is the attribute value. Whatever
// parses must serialise to text that parses to the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "collab_types/history.h"
#include "collab_types/merge_preflight.h"

namespace {

using namespace collab_types;

template <class Parse, class T>
void round_trip(Parse parse, const std::optional<T>& value) {
    if (!value) return;
    auto again = parse(serialize(*value));
    if (!again || !(*again == *value)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: round_trip(parse_history_page, parse_history_page(bytes)); break;
        case 1: round_trip(parse_history_review, parse_history_review(bytes)); break;
        case 2: round_trip(parse_history_result, parse_history_result(bytes)); break;
        case 3: round_trip(parse_restore_intent, parse_restore_intent(bytes)); break;
        case 4: round_trip(parse_history_control, parse_history_control(bytes)); break;
        case 5: {
            auto preflight = parse_merge_preflight(bytes);
            round_trip(parse_merge_preflight, preflight);
            if (preflight && preflight->valid_for(preflight->conflict_id) &&
                !decode_merge_preflight(serialize(*preflight), preflight->conflict_id) &&
                serialize(*preflight).size() <= kMergePreflightBound)
                __builtin_trap();
            break;
        }
    }
    return 0;
}
