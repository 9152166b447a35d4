/*
 * Opens and reads files only when they are regular files, turning errno values into a small set of
 * problems, each message prefixed with the path. open_regular hands back a descriptor that the
 * caller must close. read_regular uses that descriptor, enforces a byte limit and closes it on
 * every path out.
 */
#include "vesk_ui/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vesk_ui::file_read {
namespace {

Failure failure(Problem problem, const std::string& path, std::string_view what) {
    return Failure{problem, path + ": " + std::string(what)};
}

Failure from_errno(const std::string& path, int err) {
    if (err == ENOENT) return failure(Problem::missing, path, std::strerror(err));
    // O_NOFOLLOW on a link, or a name that is no file at all.
    if (err == ELOOP || err == EISDIR || err == ENXIO) return failure(Problem::not_regular, path, std::strerror(err));
    return failure(Problem::unreadable, path, std::strerror(err));
}

}  // namespace

std::expected<int, Failure> open_regular(const std::string& path, Links links) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device; the fstat check below then turns
    // such a file away as not regular.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::unexpected(from_errno(path, errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // The failure is built before close so that close cannot overwrite errno first.
        Failure out = from_errno(path, errno);
        ::close(fd);
        return std::unexpected(out);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::unexpected(failure(Problem::not_regular, path, "not a regular file"));
    }
    return fd;
}

std::expected<std::string, Failure> read_regular(const std::string& path, std::size_t limit, Links links) {
    auto fd = open_regular(path, links);
    if (!fd) return std::unexpected(fd.error());
    struct stat status {};
    // A failed fstat here is not treated as an error; the limit is then enforced only by the loop
    // below.
    if (::fstat(*fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) > limit) {
        ::close(*fd);
        return std::unexpected(failure(Problem::too_large, path, "larger than " + std::to_string(limit) + " bytes"));
    }
    std::string out;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(*fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Failure error = from_errno(path, errno);
            ::close(*fd);
            return std::unexpected(error);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read (or be a /proc file whose size
        // says nothing), so the bound holds for the bytes read as well.
        if (out.size() > limit) {
            ::close(*fd);
            return std::unexpected(failure(Problem::too_large, path, "larger than " + std::to_string(limit) + " bytes"));
        }
    }
    ::close(*fd);
    return out;
}

}  // namespace vesk_ui::file_read
