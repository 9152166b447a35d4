// The runtime's configuration file, a JSON object (README.md lists the keys).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "nearby_runtime/tls.h"

namespace nearby_runtime {

struct Config {
    DeviceSeed device_seed{};
    std::string announce_dir;
    std::vector<std::string> workspace_roots;
    std::string trusted_identities;
    std::string state_dir;
    std::string socket_path;
    std::uint64_t throttle_bytes_per_second = 0;  // 0: unlimited
    std::uint64_t stall_timeout_ms = 15000;
    std::uint64_t offer_timeout_ms = 120000;
};

// The file's path: $XDG_CONFIG_HOME/vesk-nearby/runtime.json, else under
// $HOME/.config.
std::string default_config_path();

// Reads the file; keys it omits take their defaults from the environment
// (see README.md). Unknown keys are refused.
std::expected<Config, std::string> load_config(const std::string& path);

}  // namespace nearby_runtime
