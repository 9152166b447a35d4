/*
 * Implements the descriptor owner, bounded reads, whole-file replacement, folder creation and the
 * root lock. replace_file writes a temporary file in the same folder, syncs it and renames it over
 * the target, so a reader sees either the old file or the new one. RootLock::acquire first makes
 * the root folder, then blocks on flock until it holds an exclusive lock on the root's lock file.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace accounts::detail {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

// Self-move does nothing. Otherwise the descriptor already held is closed before the other one is
// taken over.
Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// Reads errno when called, so it must run before any other call can change errno.
std::string errno_text(const char* what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

std::optional<std::string> read_all_bounded(int fd, std::size_t bound) {
    struct stat st {};
    // Only regular files are read, and a file already over the bound is refused before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<std::uintmax_t>(st.st_size) > bound) return std::nullopt;
    std::string bytes;
    // One byte past the bound tells a file that grew since fstat.
    bytes.resize(bound + 1);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        // An interrupted read is retried, and any other error gives none.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // With bound 10 the buffer has 11 bytes. used reaches 11 only when the file grew past 10 bytes
    // after fstat.
    if (used > bound) return std::nullopt;
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> read_file_bounded(int dir_fd, const std::string& name, std::size_t bound) {
    // O_NONBLOCK: a FIFO put in place of the file must not hang the reader.
    Fd fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return std::nullopt;
    return read_all_bounded(fd.get(), bound);
}

namespace {

std::string temporary_name(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    // Example: "accounts.json" in process 42 first gives ".accounts.json.tmp-42-0". The pid and
    // counter keep concurrent writers and repeated calls apart, and the name is cut to 200 bytes.
    return fmt::format(".{}.tmp-{}-{}", name.substr(0, 200), ::getpid(), counter.fetch_add(1));
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::expected<void, std::string> replace_file(int dir_fd, const std::string& name, std::string_view bytes,
                                              mode_t mode) {
    const std::string temp = temporary_name(name);
    // O_EXCL and O_NOFOLLOW: a file or link already at the temporary name is neither reused nor
    // followed.
    Fd fd(::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) return std::unexpected(errno_text("cannot create temporary file"));
    std::string failure;
    // fchmod: the umask must not widen or narrow what the file is meant to be.
    if (::fchmod(fd.get(), mode) != 0)
        failure = errno_text("cannot set file mode");
    else if (!write_all(fd.get(), bytes))
        failure = errno_text("cannot write file");
    else if (::fsync(fd.get()) != 0)
        failure = errno_text("cannot flush file");
    else if (::close(fd.release()) != 0)
        failure = errno_text("cannot close file");
    else if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0)
        failure = errno_text("cannot replace file");
    // After a successful rename the temporary name no longer exists, so there is nothing to
    // remove.
    if (failure.empty()) return {};
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return std::unexpected(failure);
}

std::expected<void, std::string> make_folders(const std::filesystem::path& dir, mode_t mode) {
    std::error_code ec;
    // An existing folder, or a link to one, ends the recursion. An error from is_directory counts
    // as "not a folder", and mkdir below then reports the problem.
    if (std::filesystem::is_directory(dir, ec)) return {};
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        // Missing parents always get 0700, whatever mode the last folder gets. For "/" the parent
        // equals the path, which ends the recursion.
        auto parent = make_folders(dir.parent_path(), 0700);
        if (!parent) return parent;
    }
    // EEXIST is accepted, so a folder made meanwhile by another process is not an error.
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
        return std::unexpected(errno_text(fmt::format("cannot make folder {}", dir.string()).c_str()));
    return {};
}

std::expected<Fd, std::string> open_folder(const std::filesystem::path& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(errno_text(fmt::format("cannot open folder {}", dir.string()).c_str()));
    return fd;
}

std::expected<RootLock, std::string> RootLock::acquire(const std::filesystem::path& root) {
    auto made = make_folders(root, 0700);
    if (!made) return std::unexpected(made.error());
    const std::filesystem::path path = root / "lock";
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return std::unexpected(errno_text("cannot open lock file"));
    // Blocks until no other process holds the lock, and waits again when a signal interrupts. The
    // lock file is never removed.
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return std::unexpected(errno_text("cannot lock"));
    }
    return RootLock(std::move(fd));
}

}  // namespace accounts::detail
