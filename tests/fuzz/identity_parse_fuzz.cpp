// Fuzz entry point for the identity file parser: the whole text, judged at a
// fixed instant, as the directory loads it. Built into the corpus replay
// driver (replay_main.cpp); the signature is libFuzzer's. The parser's layer
// avoids std::expected, so clang with libstdc++ 12 builds it too.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "sharing/identity_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace file_explorer::sharing;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::uint64_t kNow = 1'750'000'000'000'000'000;
    IdentityParse parsed = parse_identity_text(text, kNow);
    const auto* directory = std::get_if<IdentityDirectory>(&parsed);
    if (!directory) {
        if (std::get<std::string>(parsed).rfind("Identity directory ", 0) != 0) __builtin_trap();
        return 0;
    }
    for (const HumanEntry& human : *directory) {
        // Keys are unique, names valid and trimmed, no kept device expired.
        if (find_human(*directory, human.root_key) != &human) __builtin_trap();
        if (human.display_name.empty() || human.display_name.size() > 128) __builtin_trap();
        if (person_label(*directory, human.root_key) != human.display_name) __builtin_trap();
        for (const IdentityDevice& device : human.devices)
            if (device.expires_at_ns && *device.expires_at_ns <= kNow) __builtin_trap();
    }
    return 0;
}
