/*
 * Maps the residency, phase and policy enums to the words the projections publish and back again,
 * and spells bytes as lower-case hex. Each word table is indexed by the enum's underlying value,
 * so its order must follow the enum's declaration.
 */
#include "workspace_service/item.h"

#include <array>

namespace workspace_service {
namespace {

constexpr std::array<std::string_view, 3> kResidency{"not_resident", "partial", "resident"};
constexpr std::array<std::string_view, 5> kPhase{"idle", "queued", "downloading", "uploading",
                                                 "verifying"};
constexpr std::array<std::string_view, 2> kPolicy{"automatic", "pinned"};

// A linear, case-sensitive, exact match; the index found is cast back to the enum.
template <typename E, std::size_t N>
std::optional<E> find_word(const std::array<std::string_view, N>& words, std::string_view w) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == w) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

std::string_view residency_word(Residency r) { return kResidency[static_cast<std::size_t>(r)]; }
std::string_view phase_word(Phase p) { return kPhase[static_cast<std::size_t>(p)]; }
std::string_view policy_word(Policy p) { return kPolicy[static_cast<std::size_t>(p)]; }
std::optional<Residency> residency_from(std::string_view w) { return find_word<Residency>(kResidency, w); }
std::optional<Phase> phase_from(std::string_view w) { return find_word<Phase>(kPhase, w); }
std::optional<Policy> policy_from(std::string_view w) { return find_word<Policy>(kPolicy, w); }

// Writes two digits per byte, high nibble first, so 0xA5 becomes "a5". A size of 0 gives an empty
// string.
std::string hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

}  // namespace workspace_service
