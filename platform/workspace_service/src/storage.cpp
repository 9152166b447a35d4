/*
 * Wraps the backing folder, reached only through one open directory descriptor with symlinks not
 * followed, and a replica folder where content blobs are kept at paths from blob_path. Blobs are
 * written under a ".part" name and renamed into place, and fetch checks a blob's SHA-256 against
 * the wanted digest before copying it back. Placeholders clear a file's content by punching holes
 * or truncating while keeping its size and times, and fetch writes content back without the size
 * dropping to zero.
 */
#include "workspace_service/storage.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace workspace_service {
namespace {

// Closes the descriptor when it leaves scope; a negative value means the open failed and is never
// closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// Retries interrupted and short writes until every byte is out; returns 0, the errno, or EIO when
// write makes no progress.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Copies everything from `in` to `out` from their current offsets.
int copy_fd(int in, int out) {
    // Moves 64 KiB at a time and returns 0 at end of input or the first read or write error.
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (int e = write_all(out, buf.data(), static_cast<std::size_t>(n))) return e;
    }
}

// Puts back the access and modification times from an earlier stat; the change time still moves.
int keep_times(int fd, const struct stat& st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

}  // namespace

// Hashes from the descriptor's current offset to its end and leaves the offset there, so a caller
// that reads again must seek back first.
std::optional<Digest> sha256_of_fd(int fd) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n));
    }
    Digest d{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), d.data(), &len) != 1 || len != d.size()) return std::nullopt;
    return d;
}

Digest sha256(std::string_view bytes) {
    Digest d{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_sha256(), nullptr);
    return d;
}

// The backing folder stays open for the Storage's lifetime, while the replica folder is only
// checked to be a folder, following symlinks, and kept as a path; on failure no descriptor is left
// open.
std::expected<Storage, std::string> Storage::open(const std::string& backing,
                                                  const std::string& replicas) {
    const int fd = ::open(backing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected("backing folder " + backing + ": " + std::strerror(errno));
    struct stat st {};
    if (::stat(replicas.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::unexpected("replica folder " + replicas + ": not a folder");
    }
    return Storage(fd, replicas);
}

// The moved-from object gets -1, so only one destructor closes the descriptor.
Storage::Storage(Storage&& other) noexcept : fd_(other.fd_), replicas_(std::move(other.replicas_)) {
    other.fd_ = -1;
}

Storage::~Storage() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<struct stat> Storage::lstat(const std::string& rel) const {
    struct stat st {};
    // Symlinks are reported as themselves, so the service treats them as neither file nor folder.
    if (::fstatat(fd_, at(rel), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
}

std::optional<Digest> Storage::hash_of(const std::string& rel) const {
    Fd in(::openat(fd_, at(rel), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) return std::nullopt;
    return sha256_of_fd(in.get());
}

bool Storage::has_blob(const Digest& d) const {
    struct stat st {};
    // Only a regular file at the blob path counts as a blob.
    return ::stat(blob_path(d).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Storage::store_blob(const std::string& rel, const Digest& d) const {
    Fd in(::openat(fd_, at(rel), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) return errno;
    // Writing under a temporary name and renaming keeps has_blob from seeing a partly written
    // blob; a failed copy removes the temporary file.
    const std::string tmp = blob_path(d) + ".part";
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.ok()) return errno;
    if (int e = copy_fd(in.get(), out.get())) {
        ::unlink(tmp.c_str());
        return e;
    }
    return ::rename(tmp.c_str(), blob_path(d).c_str()) == 0 ? 0 : errno;
}

int Storage::make_placeholder(const std::string& rel, std::uint64_t keep) const {
    Fd f(::openat(fd_, at(rel), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!f.ok()) return errno;
    struct stat st {};
    if (::fstat(f.get(), &st) != 0) return errno;
    const auto size = static_cast<off_t>(st.st_size);
    // keep is capped at the file size: with 10 bytes and keep 4, bytes 4 to 9 are cleared; with
    // keep 10 or more nothing is cleared and only the times are restored.
    const auto kept = std::min<off_t>(size, static_cast<off_t>(keep));
    // Punching keeps the size that a concurrent stat sees; truncating twice
    // is the fallback for file systems without holes on demand.
    if (kept < size &&
        ::fallocate(f.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, kept, size - kept) != 0 &&
        (::ftruncate(f.get(), kept) != 0 || ::ftruncate(f.get(), size) != 0))
        return errno;
    return keep_times(f.get(), st);
}

int Storage::replace_content(const std::string& rel, std::string_view bytes) const {
    // The file is truncated on open and then written in full, retrying interrupted and short
    // writes; its times are not restored here.
    Fd f(::openat(fd_, at(rel), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!f.ok()) return errno;
    while (!bytes.empty()) {
        const ssize_t n = ::write(f.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int Storage::fetch(const std::string& rel, const Digest& d) const {
    // A missing blob and a blob whose SHA-256 differs from d both give EIO; hashing moves the
    // blob's offset to its end, so it is rewound before copying.
    Fd blob(::open(blob_path(d).c_str(), O_RDONLY | O_CLOEXEC));
    if (!blob.ok()) return EIO;
    const auto actual = sha256_of_fd(blob.get());
    if (!actual || *actual != d || ::lseek(blob.get(), 0, SEEK_SET) != 0) return EIO;
    Fd out(::openat(fd_, at(rel), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!out.ok()) return errno;
    struct stat st {};
    if (::fstat(out.get(), &st) != 0) return errno;
    // Written over the placeholder, then cut to the blob's length, so that the
    // size never passes through 0 for a concurrent stat.
    if (int e = copy_fd(blob.get(), out.get())) return e;
    // The offset after copying equals the blob's length.
    const off_t end = ::lseek(out.get(), 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(out.get(), end) != 0) return errno;
    return keep_times(out.get(), st);
}

}  // namespace workspace_service
