/*
 * Finds, stamps and reads the trusted-identity file, then passes its bytes to parse_identity_text.
 * read_identity_file opens without blocking, checks the file type and reported size with fstat,
 * and then reads with a hard cap. The stamp it returns comes from that same fstat, so it describes
 * the file that was read. An absent file gives empty content and an empty directory rather than an
 * error.
 */
#include "sharing/identity_file.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "sharing/identity_parse.h"

namespace file_explorer::sharing {
namespace {

constexpr std::string_view kUnavailable = "Identity directory unavailable: ";
constexpr std::string_view kTooLarge = "Identity directory exceeds its size bound";

std::string unavailable(std::string_view why) { return std::string(kUnavailable) + std::string(why); }

// The ctime fields are included because ctime also changes on metadata changes, which mtime alone
// would miss.
IdentityFileStamp stamp_of(const struct stat& st) {
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec),
            static_cast<std::int64_t>(st.st_ctim.tv_sec),
            static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

// Closes the descriptor on every return path of read_identity_file; copying is deleted so it is
// closed exactly once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Up to bound + 1 bytes, so a file longer than the bound shows itself
// whatever its size said.
std::expected<std::string, std::string> read_bounded(int fd, std::size_t bound) {
    // With a bound of 131072 the buffer holds 131073 bytes; filling all of them proves the file is
    // over the bound.
    std::string bytes(bound + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(unavailable(std::strerror(errno)));
        // A zero return is end of file, leaving filled below the buffer size for a file within the
        // bound.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > bound) return std::unexpected(std::string(kTooLarge));
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::string identity_file_path() {
    const char* value = std::getenv("VESK_TRUSTED_IDENTITIES");
    // An empty variable counts as unset, so it never names an empty path.
    if (value && *value) return value;
    return kDefaultIdentityPath;
}

std::uint64_t identity_now_ns() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // A clock before 1970 gives a negative count, which is mapped to the largest value instead of
    // wrapping.
    if (ns < 0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ns);
}

std::optional<IdentityFileStamp> stamp_identity_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return stamp_of(st);
    // An absent file gives a stamp with present false, unlike the none returned for other stat
    // failures, so a poll can tell a removed file from an unreadable one.
    if (errno == ENOENT) return IdentityFileStamp{};
    return std::nullopt;
}

std::expected<IdentityFileContent, std::string> read_identity_file(const std::string& path) {
    // Non-blocking, so opening a FIFO with no writer returns at once; the
    // type check below then refuses it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // Absence is not an error: content with no bytes becomes an empty directory in
        // identity_directory_of.
        if (errno == ENOENT) return IdentityFileContent{};
        return std::unexpected(unavailable(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(unavailable(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return std::unexpected(unavailable("not a regular file"));
    // An early refusal from the reported size; read_bounded still enforces the bound because the
    // file can grow after fstat.
    if (st.st_size > static_cast<off_t>(kIdentityFileBound)) return std::unexpected(std::string(kTooLarge));
    auto bytes = read_bounded(fd.get(), kIdentityFileBound);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // The stamp is taken from the fstat made before reading, not from a later stat.
    return IdentityFileContent{std::move(*bytes), stamp_of(st)};
}

std::expected<IdentityDirectory, std::string> identity_directory_of(const IdentityFileContent& content,
                                                                    std::uint64_t now_ns) {
    if (!content.bytes) return IdentityDirectory{};
    IdentityParse parsed = parse_identity_text(*content.bytes, now_ns);
    // The parser's error text is passed through unchanged as the failure.
    if (auto* error = std::get_if<std::string>(&parsed)) return std::unexpected(std::move(*error));
    return std::move(std::get<IdentityDirectory>(parsed));
}

std::expected<IdentityDirectory, std::string> load_identity_directory(const std::string& path, std::uint64_t now_ns) {
    auto content = read_identity_file(path);
    if (!content) return std::unexpected(std::move(content.error()));
    return identity_directory_of(*content, now_ns);
}

std::expected<IdentityDirectory, std::string> load_identity_directory() {
    return load_identity_directory(identity_file_path(), identity_now_ns());
}

}  // namespace file_explorer::sharing
