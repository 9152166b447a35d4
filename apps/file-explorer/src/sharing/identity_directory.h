// The identity directory: the trusted humans the program knows, sorted, each
// with a display name, root key and currently valid certified devices, and
// the lookups and short texts that name people and devices.
//
// Free of std::expected, like everything the identity parser is built from:
// the fuzzing toolchain compiles it too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vesk_user_identity/records.h"

namespace file_explorer::sharing {

using IdentityKey = std::array<std::uint8_t, 32>;

struct IdentityDevice {
    std::string label;
    IdentityKey device_key{};
    vesk_user_identity::DeviceCapabilities capabilities;
    std::uint64_t issued_at_ns = 0;
    std::optional<std::uint64_t> expires_at_ns;

    bool operator==(const IdentityDevice&) const = default;
};

struct HumanEntry {
    std::string display_name;
    std::vector<IdentityDevice> devices;
    IdentityKey root_key{};

    bool operator==(const HumanEntry&) const = default;
};

// Sorted by display name after Unicode lower-casing, then by root key bytes.
using IdentityDirectory = std::vector<HumanEntry>;

// Sorts into the directory's order.
void sort_directory(IdentityDirectory& directory);

// Exact key match, or none.
const HumanEntry* find_human(const IdentityDirectory& directory, const IdentityKey& root_key);

// The first 6 key bytes as 12 lower-case hexadecimal digits: how a device or
// an unknown person is named.
std::string short_key(const IdentityKey& key);

// The display name of the human with this root key, else its short key.
std::string person_label(const IdentityDirectory& directory, const IdentityKey& root_key);

// The earliest expiry among the directory's devices, when any has one: the
// instant the directory goes stale although its file did not change.
std::optional<std::uint64_t> next_device_expiry(const IdentityDirectory& directory);

}  // namespace file_explorer::sharing
