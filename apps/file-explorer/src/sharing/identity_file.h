// Loading the trusted-identity file into the identity directory, and the
// stamp that tells a poll whether the file is still the one last read.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <sys/types.h>

#include "sharing/identity_directory.h"

namespace file_explorer::sharing {

inline constexpr std::size_t kIdentityFileBound = 131072;
inline constexpr const char* kDefaultIdentityPath = "/run/vesk/identity-projection/trusted-identities.json";

// VESK_TRUSTED_IDENTITIES when set and not empty, else the default.
std::string identity_file_path();

// Nanoseconds since 1970 now, or the largest value when that cannot be told.
std::uint64_t identity_now_ns();

// What identifies one state of the file: a rewrite, replacement or touch
// changes at least one field. `present` false: there was no file.
struct IdentityFileStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;

    bool operator==(const IdentityFileStamp&) const = default;
};

// The path's current stamp, or none when it cannot be read (other than the
// file being absent).
std::optional<IdentityFileStamp> stamp_identity_file(const std::string& path);

struct IdentityFileContent {
    std::optional<std::string> bytes;  // none: no file
    IdentityFileStamp stamp;           // of what was read
};

// Reads at most kIdentityFileBound bytes of a regular file, without blocking
// and without trusting the size it reported: a FIFO, a device or a file that
// grows past the bound fails instead of hanging or filling memory.
std::expected<IdentityFileContent, std::string> read_identity_file(const std::string& path);

// The directory from what read_identity_file read, judged at now_ns; no file
// gives an empty directory.
std::expected<IdentityDirectory, std::string> identity_directory_of(const IdentityFileContent& content,
                                                                    std::uint64_t now_ns);

// The directory from the file at the path, judged at now_ns; an absent file
// gives an empty directory.
std::expected<IdentityDirectory, std::string> load_identity_directory(const std::string& path, std::uint64_t now_ns);

// The same from identity_file_path() at identity_now_ns().
std::expected<IdentityDirectory, std::string> load_identity_directory();

}  // namespace file_explorer::sharing
