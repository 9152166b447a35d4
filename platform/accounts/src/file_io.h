// File handling shared by the stores and the vault: bounded reads that never
// follow a final link or block on a FIFO, whole-file replacement by rename,
// and the lock that serialises writers of one configuration root.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace accounts::detail {

// An open descriptor closed with the object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads all of an open regular file when it has at most `bound` bytes.
std::optional<std::string> read_all_bounded(int fd, std::size_t bound);

// The regular file `name` in `dir_fd` (AT_FDCWD for a path), not following a
// final link, when it has at most `bound` bytes; none otherwise.
std::optional<std::string> read_file_bounded(int dir_fd, const std::string& name, std::size_t bound);

// Replaces `name` in the folder `dir_fd` by a file of `bytes` with `mode`:
// written to a fresh temporary name, flushed, then renamed over the old one.
// The temporary file is removed on every failure.
std::expected<void, std::string> replace_file(int dir_fd, const std::string& name, std::string_view bytes,
                                              mode_t mode);

// Makes `dir` and its missing parents; a folder made here gets `mode`.
std::expected<void, std::string> make_folders(const std::filesystem::path& dir, mode_t mode);

// An exclusive lock on the root's lock file, held until the object goes.
class RootLock {
public:
    static std::expected<RootLock, std::string> acquire(const std::filesystem::path& root);

private:
    explicit RootLock(Fd fd) : fd_(std::move(fd)) {}
    Fd fd_;
};

// An open folder, for access relative to it; none when it cannot be opened.
std::expected<Fd, std::string> open_folder(const std::filesystem::path& dir);

std::string errno_text(const char* what);

}  // namespace accounts::detail
