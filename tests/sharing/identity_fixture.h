// Identity files for the directory tests: projections as text, written into
// a scratch folder.
#pragma once

#include <fstream>
#include <string>

#include "support/identity_mint.h"
#include "support/scratch.h"
#include "vesk_user_identity/records_json.h"

namespace files_test {

inline constexpr std::uint64_t kIdentityNow = 1'750'000'000'000'000'000;

inline std::string key_json(std::uint8_t tag) {
    auto key = identity_pair(tag).public_key;
    return nlohmann::json(std::vector<std::uint8_t>(key.begin(), key.end())).dump();
}

// A version 1 human with the key of `tag`.
inline std::string v1_human(std::uint8_t tag, const std::string& name_json) {
    return R"({"root_public_key":)" + key_json(tag) + R"(,"display_name":)" + name_json + "}";
}

inline std::string v1_text(const std::string& humans) {
    return R"({"schema_version":1,"humans":[)" + humans + "]}";
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace files_test
