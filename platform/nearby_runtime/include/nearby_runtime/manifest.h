// What a sender offers: the item's name and its entries in the order they
// travel (the item itself first, then a folder's contents depth-first in
// byte order of their names).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace nearby_runtime {

struct ManifestEntry {
    std::string rel;  // "" for the item itself
    bool dir = false;
    std::uint64_t size = 0;
};

struct Manifest {
    std::string root;  // the item's path without trailing "/"
    std::string name;
    std::vector<ManifestEntry> entries;
    std::uint64_t total = 0;
};

inline constexpr std::size_t kMaxManifestEntries = 1000000;

// Reads the tree at path. Links, FIFOs, devices and sockets are refused, as
// are names a receiver would refuse.
std::expected<Manifest, std::string> read_manifest(const std::string& path);

std::string source_path(const std::string& root, const std::string& rel);

}  // namespace nearby_runtime
