// Reading files whose contents another program may have put there (settings,
// stored documents, pictures): never blocking, never reading without a bound.
//
// A FIFO opened for reading blocks until a writer comes, and a device such as
// /dev/zero never ends; so the file is opened without blocking, checked to be
// a regular file on the open descriptor (no race with a swap of the name),
// and read up to a byte bound.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace vesk_ui::file_read {

enum class Problem {
    missing,      // no entry of that name
    not_regular,  // a folder, FIFO, socket, device, or a link where none is allowed
    too_large,    // more bytes than the bound
    unreadable,   // any other failure of open or read
};

struct Failure {
    Problem problem = Problem::unreadable;
    std::string reason;  // for diagnostics: the path and what went wrong
};

enum class Links { refuse, follow };

// A descriptor (O_CLOEXEC) of the regular file at `path`, opened without
// blocking; the caller closes it.
std::expected<int, Failure> open_regular(const std::string& path, Links links);

// The whole content of the regular file at `path`, at most `limit` bytes.
std::expected<std::string, Failure> read_regular(const std::string& path, std::size_t limit, Links links);

}  // namespace vesk_ui::file_read
