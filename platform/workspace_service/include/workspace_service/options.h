// The command line:
//   vesk-workspace-service --backing DIR --replicas DIR --seed FILE
//                          [--step-ms N] [--journal FILE] MOUNT
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace workspace_service {

struct Options {
    std::string backing;
    std::string replicas;
    std::string seed;
    std::string mount;
    std::optional<std::string> journal;
    // 0: a step happens only on SIGUSR1 (also honoured with a period).
    std::uint32_t step_ms = 1000;
};

inline constexpr const char* kUsage =
    "usage: vesk-workspace-service --backing DIR --replicas DIR --seed FILE "
    "[--step-ms N] [--journal FILE] MOUNT";

std::expected<Options, std::string> parse_options(std::span<const char* const> args);

}  // namespace workspace_service
