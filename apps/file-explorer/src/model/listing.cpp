/*
 * Reads one real folder into FileEntry values. list_directory walks the directory stream and stats
 * each item without following links, then hands that status to make_entry. When the stat fails the
 * status is null, and the entry keeps zero size, no time, no folder flag and no link target. Link
 * targets are resolved only for items whose own status is a symbolic link. Collaborative fields
 * are read per entry only when the caller marks the folder as collaborative.
 */
#include "model/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "fileops/paths.h"
#include "fileops/text.h"
#include "model/mime.h"

namespace file_explorer::model {
namespace {

// Lets unique_ptr close the directory stream on every return path out of list_directory.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Far beyond any date a local calendar can show; such times count as unreadable.
constexpr std::int64_t kLargestShownSeconds = std::int64_t{1} << 55;

std::optional<ModifiedTime> modification_time(const struct stat& status) {
    std::int64_t seconds = status.st_mtim.tv_sec;
    long nanos = status.st_mtim.tv_nsec;
    // Seconds beyond 2^55 in either direction, or nanoseconds outside 0 to 999,999,999, give no
    // time rather than a wrong one.
    if (seconds > kLargestShownSeconds || seconds < -kLargestShownSeconds) return std::nullopt;
    if (nanos < 0 || nanos >= 1'000'000'000) return std::nullopt;
    return ModifiedTime{seconds, static_cast<std::uint32_t>(nanos)};
}

void read_collab_fields(FileEntry& entry) {
    ItemCollab item = read_item_collab(entry.path, entry.is_dir);
    entry.sync_state = item.sync_state;
    // edit() allocates the box only when there is something to store, so plain entries keep an
    // empty box.
    if (!item.fields.empty()) entry.collab.edit() = std::move(item.fields);
}

// Only links are followed, so a folder of plain files costs no extra call.
LinkTarget link_target(int folder_fd, const char* raw_name, const struct stat* status) {
    if (!status || !S_ISLNK(status->st_mode)) return LinkTarget::None;
    struct stat target {};
    // fstatat with flags 0 follows the link; a dangling or unreadable target counts as Missing.
    if (fstatat(folder_fd, raw_name, &target, 0) != 0) return LinkTarget::Missing;
    return S_ISDIR(target.st_mode) ? LinkTarget::Folder : LinkTarget::File;
}

FileEntry make_entry(const std::string& folder, std::string_view raw_name, const struct stat* status,
                     bool collaborative) {
    FileEntry entry;
    entry.path = fileops::join_path(folder, raw_name);
    entry.is_dir = status && S_ISDIR(status->st_mode);
    entry.mime = guess_mime(raw_name);
    // This runs after path and is_dir are set, because read_collab_fields passes both to
    // read_item_collab.
    if (collaborative) read_collab_fields(entry);
    entry.name = fileops::lossy_utf8(raw_name);
    if (status) {
        entry.modified = modification_time(*status);
        entry.size = static_cast<std::uint64_t>(status->st_size);
    }
    return entry;
}

}  // namespace

std::expected<std::vector<FileEntry>, std::string> list_directory(const std::string& folder, bool collaborative) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return std::unexpected(std::string(std::strerror(errno)));
    int fd = dirfd(dir.get());

    std::vector<FileEntry> entries;
    while (const dirent* item = readdir(dir.get())) {
        std::string_view raw_name = item->d_name;
        if (raw_name == "." || raw_name == "..") continue;
        struct stat status {};
        bool have_status = fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
        entries.push_back(make_entry(folder, raw_name, have_status ? &status : nullptr, collaborative));
        // The link field is filled on the entry already pushed, reusing the no-follow status taken
        // for make_entry.
        entries.back().link = link_target(fd, item->d_name, have_status ? &status : nullptr);
    }
    return entries;
}

}  // namespace file_explorer::model
