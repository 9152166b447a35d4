// The fixed texts and small computations of Nearby Send: transfer status
// lines, the percentage, resource locators and device texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vesk_ui/nearby.h"

namespace file_explorer::nearby_send {

using vesk_ui::nearby::Id16;
using vesk_ui::nearby::NearbyTransferStatus;

// completed × 100 / total in 64 bits, an overflowing product counting as
// the largest value; 0 when total is 0.
std::uint64_t percent(std::uint64_t completed, std::uint64_t total);

// The line a transfer's status shows when it changes to it; none while it
// awaits the receiver (0 and 1). Unknown values read as queued.
std::optional<std::string> status_line(const NearbyTransferStatus& transfer);

// First 16 bytes of SHA-256 over the locator domain, a NUL, `kind`
// ("transfer" or "destination"), a NUL and the identifier; 32 hex digits.
std::string locator(std::string_view kind, const Id16& id);

// The first 6 bytes as 12 lower-case hex digits.
std::string short_id(const Id16& id);

inline bool awaits_decision(std::uint8_t status) { return status == 0 || status == 1; }

}  // namespace file_explorer::nearby_send
