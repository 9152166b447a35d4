// The seed file: the state items start in, by path relative to the backing
// folder ("" is the workspace root itself).
//
//   {"items": {"Docs/plan.pdf": {"residency": "not_resident", "blob": true, ...}}}
//
// Item keys: "residency", "resident_bytes", "policy", "phase", "progress"
// ({"completed_bytes", "total_bytes"}), "last_error", "last_error_at_ms",
// "replicas" ("unknown" or {"reachable", "durable"}), "record_id",
// "current_version", "write_errno", "hold" (the transfer never advances),
// "blob" (store the item's current bytes as a replica before anything else),
// "attributes" (name -> text, {"hex": …} or
// {"file": path relative to the seed file}: bytes served verbatim, at most
// 64 KiB), "faults" (attribute name -> an errno its reads and writes answer,
// or "hold": accesses wait until the holds are released). Unknown
// keys are errors, so a mistyped seed fails loudly.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace_service/item.h"

namespace workspace_service {

// The largest attribute value the kernel passes through FUSE.
inline constexpr std::size_t kAttributeBound = 65536;

struct SeedItem {
    std::string path;
    Item item;
    bool blob = false;
};

// `base` is the folder that "file" attributes are relative to.
std::expected<std::vector<SeedItem>, std::string> parse_seed(std::string_view text,
                                                             const std::string& base);
std::expected<std::vector<SeedItem>, std::string> load_seed(const std::string& file);

}  // namespace workspace_service
