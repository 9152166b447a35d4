// The central directory of a ZIP file, read straight from the file.
//
// libarchive takes member names and sizes from the local headers, while the
// central directory is what ZIP tools list and agree on; a member whose local
// header tells another story must not pass unnoticed. Everything here is read
// from untrusted bytes: every length is checked against the file before it is
// used, and nothing is read beyond the central directory's declared extent.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace file_explorer::fileops {

struct ZipRecord {
    std::string name;  // the stored bytes, neither decoded nor changed
    std::uint64_t size = 0;             // uncompressed
    std::uint64_t compressed_size = 0;
    std::uint64_t local_offset = 0;     // of the member's local header
    std::uint8_t host = 0;              // the "version made by" system; 3 is Unix
    std::uint32_t external = 0;         // external attributes (the Unix mode in the high half)

    // A folder is a name ending in "/"; attributes never make one, and "\"
    // is an ordinary name byte.
    bool is_folder() const { return !name.empty() && name.back() == '/'; }
    // A Unix symbolic link, which readers skip.
    bool is_link() const;
};

// Every record of the central directory of the open ZIP file `fd`, in
// directory order. An archive holding only its end record gives none. Fails
// on a missing or damaged end record, a directory that lies outside the
// file, records that run past it, a split archive, and two records sharing
// one local header.
std::expected<std::vector<ZipRecord>, std::string> read_zip_directory(int fd);

// Whether the local header of `record` carries the same name and, unless
// they follow the data, the same sizes.
std::expected<void, std::string> check_local_header(int fd, const ZipRecord& record);

}  // namespace file_explorer::fileops
