// Small steps the demonstration fixtures are built from. A step that fails
// says so on the diagnostic line and the fixture goes on without it, so a
// scene shows whatever could be made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace file_explorer::native_fixture {

// The folder `name` in the temporary folder, removed and created afresh.
std::optional<std::filesystem::path> fresh_temp_folder(std::string_view name);

// Writes `content`, creating missing parent folders.
bool write_file(const std::filesystem::path& path, std::string_view content);

// A file of `size` bytes that holds no data blocks.
bool write_sparse(const std::filesystem::path& path, std::uint64_t size);

// Sets the extended attribute without following a final link.
bool set_attribute(const std::filesystem::path& path, const char* name, std::string_view value);

// Sets the modification (and access) time, in seconds since 1970.
bool set_modified(const std::filesystem::path& path, std::int64_t seconds);

// Reports a failed step on the diagnostic line.
void report_failure(std::string_view step, const std::filesystem::path& path, std::string_view why);

}  // namespace file_explorer::native_fixture
