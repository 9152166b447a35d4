/*
 * Helpers that lay out fixture files on disk: a fresh temporary folder, plain and sparse files,
 * extended attributes and modification times. Each one returns false or nothing on failure, after
 * writing one diagnostic line that names the step, the path and the reason.
 */
#include "native_fixture/fixture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "vesk_ui/persist.h"

namespace file_explorer::native_fixture {

namespace fs = std::filesystem;

void report_failure(std::string_view step, const fs::path& path, std::string_view why) {
    vesk_ui::diag::write_line(fmt::format("file-explorer: fixture: {} {}: {}", step, path.string(), why));
}

// Any earlier folder of that name is removed first, so each call starts from an empty folder. If
// create_directories returns false without an error, the folder was still there.
std::optional<fs::path> fresh_temp_folder(std::string_view name) {
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec) / name;
    if (ec) {
        report_failure("find the temporary folder for", name, ec.message());
        return std::nullopt;
    }
    fs::remove_all(dir, ec);
    if (ec || !fs::create_directories(dir, ec)) {
        report_failure("create", dir, ec ? ec.message() : "it is still there");
        return std::nullopt;
    }
    return dir;
}

bool write_file(const fs::path& path, std::string_view content) {
    std::error_code ec;
    // A failure to create the parent folders is not reported here; it shows up as the stream
    // failing below.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (out) return true;
    report_failure("write", path, std::strerror(errno));
    return false;
}

bool write_sparse(const fs::path& path, std::uint64_t size) {
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    // errno is saved before close(), so the reason reported is the one from open or ftruncate.
    int error = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) report_failure("create the sparse file", path, std::strerror(error));
    return ok;
}

bool set_attribute(const fs::path& path, const char* name, std::string_view value) {
    // lsetxattr sets the attribute on a symbolic link itself rather than on its target.
    if (::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return true;
    report_failure(fmt::format("set {} ({} bytes) on", name, value.size()), path, std::strerror(errno));
    return false;
}

bool set_modified(const fs::path& path, std::int64_t seconds) {
    // Access and modification time both get the given seconds, with zero nanoseconds;
    // AT_SYMLINK_NOFOLLOW makes a link itself change.
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0) return true;
    report_failure("set the modification time of", path, std::strerror(errno));
    return false;
}

}  // namespace file_explorer::native_fixture
