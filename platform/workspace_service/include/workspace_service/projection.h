// The attribute values the service publishes for an item, built from its
// state. Only the availability projection and the sync word are generated;
// every other projection is served from the item's raw attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workspace_service/item.h"

namespace workspace_service {

// The encoded "last_error" text stays within this many bytes, so that a long
// failure text cannot push the availability projection past the 2048 bytes
// its readers accept (which would hide all of the item's state).
inline constexpr std::size_t kLastErrorBound = 1024;

// What the projections need beyond the item's own state.
struct ItemFacts {
    bool folder = false;
    std::uint64_t size = 0;
    Policy policy = Policy::Automatic;  // effective: the item's own pin or a parent's
    bool inherited = false;
    std::optional<Replicas> replicas;  // none: unknown
    std::string record_id;
};

std::string availability_json(const Item&, const ItemFacts&);
// "local", "projected" or "downloading".
std::string_view sync_word(const Item&);
// Cuts at a character boundary so that the JSON-encoded text fits
// kLastErrorBound; truncated tells whether anything was cut.
TransferError make_error(std::string_view text, std::uint64_t at_ms);

}  // namespace workspace_service
