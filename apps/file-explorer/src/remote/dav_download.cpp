// Downloads land under their final name only when complete and only where
// nothing (not even a dangling link) has that name.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileops/naming.h"
#include "fileops/owned_fd.h"
#include "fileops/random_uuid.h"
#include "remote/dav_client.h"

namespace file_explorer::remote {
namespace {

using fileops::OwnedFd;

bool name_taken(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file the body goes into: unnamed where the file system allows it, so
// that even a killed process leaves nothing behind; else a hidden name that
// is removed on every failure.
class PartFile {
public:
    explicit PartFile(int dir) : dir_(dir) {
        fd_ = OwnedFd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
        if (fd_.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return;
        const auto uuid = fileops::random_uuid_v4();
        if (!uuid) return;
        hidden_ = ".vesk-download-" + *uuid;
        fd_ = OwnedFd(::openat(dir, hidden_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd_.valid()) hidden_.clear();
    }
    ~PartFile() {
        fd_.close();
        if (!hidden_.empty()) ::unlinkat(dir_, hidden_.c_str(), 0);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    int fd() const { return fd_.get(); }
    bool valid() const { return fd_.valid(); }

    // Gives the file `name` without replacing anything: EEXIST when taken.
    int publish(const std::string& name) {
        if (::fdatasync(fd_.get()) != 0) return errno;
        if (hidden_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            if (::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
            return fd_.close() == 0 ? 0 : errno;
        }
        if (fd_.close() != 0) return errno;
        if (::renameat2(dir_, hidden_.c_str(), dir_, name.c_str(), RENAME_NOREPLACE) == 0) {
            hidden_.clear();
            return 0;
        }
        if (errno != EINVAL) return errno;
        // No RENAME_NOREPLACE here: a hard link refuses a taken name as well.
        if (::linkat(dir_, hidden_.c_str(), dir_, name.c_str(), 0) != 0) return errno;
        return 0;
    }

private:
    int dir_;
    OwnedFd fd_;
    std::string hidden_;
};

}  // namespace

std::expected<std::string, DavError> dav_download(DavClient& client, std::string_view url, const std::string& folder) {
    auto source = dav_check_href(client, url);
    if (!source) return std::unexpected(source.error());
    const std::string name = decode_segment(last_segment(source->path));
    const auto checked = fileops::validate_entry_name(name);
    if (!is_dav_name(name) || !checked || *checked != name) return std::unexpected(DavError::invalid_response);
    OwnedFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return std::unexpected(DavError::failed);
    if (name_taken(dir.get(), name)) return std::unexpected(DavError::changed);
    PartFile part(dir.get());
    if (!part.valid()) return std::unexpected(DavError::failed);
    const int fd = part.fd();
    const auto status = client.send({.method = "GET",
                                     .url = source->text(),
                                     .bound = kDownloadBound,
                                     .sink = [fd](std::string_view piece) { return write_all(fd, piece); }});
    if (!status) return std::unexpected(status.error());
    if (auto ok = dav_body_status(client, *status); !ok) return std::unexpected(ok.error());
    if (const int error = part.publish(name); error != 0)
        return std::unexpected(error == EEXIST ? DavError::changed : DavError::failed);
    client.report(DavReport::succeeded);
    return folder + "/" + name;
}

}  // namespace file_explorer::remote
