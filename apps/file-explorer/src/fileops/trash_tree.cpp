/*
 * Walks trees inside trash cans through a FolderChain of open folder descriptors rather than full
 * paths, with explicit stacks of pending names instead of recursion. TreeRemoval deletes an item
 * bottom-up and refuses to cross into another mount; TreeUsage sums allocated bytes the way du
 * does. update_directory_sizes reads the can's "directorysizes" cache, keeps the lines whose names
 * still exist in "files", adds one freshly measured line, and writes the result through a
 * temporary file only when the text changed.
 */
#include "fileops/trash_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "fileops/folder_chain.h"
#include "fileops/owned_fd.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "fileops/trash_info.h"
#include "fileops/trash_sys.h"

namespace file_explorer::fileops {
namespace {

// Cap on how much of "directorysizes" is read. The check comes after each read, so the text may
// end up to one 8 KiB buffer past 16 MiB.
constexpr std::size_t max_sizes_file = 16 * 1024 * 1024;

// The names of the open folder `fd`, read to the end.
std::expected<std::vector<std::string>, int> names_in(int fd) {
    // Keeps only the names of what read_folder_names gives; its errno passes through unchanged.
    auto listed = read_folder_names(fd);
    if (!listed) return std::unexpected(listed.error());
    std::vector<std::string> names;
    names.reserve(listed->size());
    for (FolderName& entry : *listed) names.push_back(std::move(entry.name));
    return names;
}

// Deletes one item depth first without recursion, holding only a bounded
// number of descriptors open (see FolderChain), so trees of any depth go.
class TreeRemoval {
public:
    // anchor_ is the identity of the starting folder; every folder entered later must share its
    // device and mount, so the walk stays on the file system of the folder given.
    explicit TreeRemoval(OwnedFd folder) : chain_(std::move(folder)), anchor_(chain_.deepest_identity()) {}

    // Visits the item, then keeps taking a name from the deepest pending list. When a folder's
    // list runs out, the chain leaves it and the folder is removed from its parent, so each folder
    // goes only after its contents. The first error stops the walk and is returned, leaving
    // whatever was not reached in place.
    int run(const std::string& name) {
        if (int err = visit(name)) return err;
        while (!pending_.empty()) {
            std::vector<std::string>& names = pending_.back();
            if (!names.empty()) {
                std::string child = std::move(names.back());
                names.pop_back();
                if (int err = visit(child)) return err;
                continue;
            }
            // Taken before leave(), which drops the deepest folder from the chain.
            std::string emptied = chain_.deepest_name();
            pending_.pop_back();
            chain_.leave();
            auto parent = chain_.deepest();
            if (!parent) return parent.error();
            // ENOENT means the folder vanished meanwhile, which counts as done.
            if (trash_sys::remove_at(*parent, emptied.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
        }
        return 0;
    }

private:
    // Deletes `name` of the deepest folder when it is no folder; a folder is
    // entered instead, with its names to delete next (read first: removing
    // while reading may skip entries).
    int visit(const std::string& name) {
        auto parent = chain_.deepest();
        if (!parent) return parent.error();
        struct stat status {};
        // An entry gone since its folder was listed is skipped, not an error.
        if (fstatat(*parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISDIR(status.st_mode))
            return trash_sys::remove_at(*parent, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
        // Another file system mounted below the item is not part of it.
        if (status.st_dev != anchor_.device) return EBUSY;
        // A bind mount shares the device; only its mount tells it apart.
        OwnedFd place(openat(*parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!place.valid()) return errno;
        auto identity = identity_of(place.get());
        if (!identity) return identity.error();
        if (!identity->same_mount(anchor_)) return EBUSY;
        // Gives the owner read, write and search on the folder, without which its names could not
        // be listed or removed.
        if ((status.st_mode & S_IRWXU) != S_IRWXU && fchmodat(*parent, name.c_str(), status.st_mode | S_IRWXU, 0) != 0)
            return errno;
        // Checked after entering against the identity taken through the O_PATH descriptor, so a
        // folder swapped in between is refused with kFolderReplaced.
        if (auto entered = chain_.enter(name); !entered) return entered.error();
        if (!chain_.deepest_identity().same_file(*identity)) return kFolderReplaced;
        auto dir = chain_.deepest();
        if (!dir) return dir.error();
        auto names = names_in(*dir);
        if (!names) return names.error();
        // One list per entered folder; the walk takes names from its back.
        pending_.push_back(std::move(*names));
        return 0;
    }

    FolderChain chain_;
    FileIdentity anchor_;
    std::vector<std::vector<std::string>> pending_;
};

using Seen = std::set<std::pair<dev_t, ino_t>>;

// Adds up a tree depth first without recursion, like TreeRemoval.
class TreeUsage {
public:
    // It makes no device or mount check of its own, unlike TreeRemoval.
    explicit TreeUsage(OwnedFd folder) : chain_(std::move(folder)) {}

    // Any failure makes the whole result none rather than a partial sum.
    std::optional<std::uint64_t> run(const std::string& name) {
        if (!visit(name)) return std::nullopt;
        while (!pending_.empty()) {
            std::vector<std::string>& names = pending_.back();
            if (names.empty()) {
                pending_.pop_back();
                // A folder's own blocks were counted when it was visited; leaving only pops its
                // list.
                chain_.leave();
                continue;
            }
            std::string child = std::move(names.back());
            names.pop_back();
            if (!visit(child)) return std::nullopt;
        }
        return total_;
    }

private:
    bool visit(const std::string& name) {
        auto parent = chain_.deepest();
        if (!parent) return false;
        struct stat status {};
        if (fstatat(*parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
        // A non-folder with more than one link is counted only the first time its device and inode
        // are seen; e.g. two links to one file of 8 blocks add 4096 bytes once.
        if (status.st_nlink > 1 && !S_ISDIR(status.st_mode) && !seen_.emplace(status.st_dev, status.st_ino).second)
            return true;
        // On Linux st_blocks counts 512-byte units whatever the file system's block size, so 8
        // blocks give 4096 bytes.
        total_ += static_cast<std::uint64_t>(status.st_blocks) * 512;
        if (!S_ISDIR(status.st_mode)) return true;
        if (!chain_.enter(name)) return false;
        auto dir = chain_.deepest();
        if (!dir) return false;
        auto names = names_in(*dir);
        if (!names) return false;
        pending_.push_back(std::move(*names));
        return true;
    }

    FolderChain chain_;
    Seen seen_;
    std::uint64_t total_ = 0;
    std::vector<std::vector<std::string>> pending_;
};

std::optional<std::string> read_bounded(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < max_sizes_file)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    // A read error after partial reading gives none, not the partial text; the caller then treats
    // the cache as absent.
    if (n < 0) return std::nullopt;
    return text;
}

// lstat, so a dangling symbolic link in "files" still counts as present.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// Writes next to the cache and renames over it, so readers never see half.
bool write_sizes(const std::string& can, const std::string& text) {
    std::string target = join_path(can, "directorysizes");
    std::string temp = target + ".XXXXXX";
    // mkostemp fills the XXXXXX in `temp` itself, and the file sits in the can next to the target,
    // so the rename stays on one file system.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = trash_sys::write_all(fd, text, trash_sys::Step::write_sizes);
    bool closed = trash_sys::close_file(fd, trash_sys::Step::write_sizes) == 0;
    if (written && closed && trash_sys::rename_over(temp, target, trash_sys::Step::replace_sizes) == 0) return true;
    // errno is kept across unlink so the caller's warning reports the failure that mattered.
    int err = errno;
    unlink(temp.c_str());
    errno = err;
    return false;
}

}  // namespace

int remove_tree(const std::string& folder, const std::string& name) {
    OwnedFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    TreeRemoval removal(std::move(fd));
    return removal.run(name);
}

std::optional<std::uint64_t> disk_usage(const std::string& path) {
    auto parent = parent_path(path);
    std::string name(file_name(path));
    if (!parent || name.empty()) return std::nullopt;
    // A path with an empty parent, a bare name, is measured relative to the current directory.
    OwnedFd fd(open(parent->empty() ? "." : parent->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    TreeUsage usage(std::move(fd));
    return usage.run(name);
}

void update_directory_sizes(const std::string& can, std::optional<std::string> add, std::string_view remove) {
    std::string path = join_path(can, "directorysizes");
    std::optional<std::string> old_text = read_bounded(path);
    std::vector<DirectorySize> old_lines = old_text ? parse_directory_sizes(*old_text) : std::vector<DirectorySize>{};
    std::string files = join_path(can, "files");

    std::vector<DirectorySize> lines;
    for (const DirectorySize& line : old_lines) {
        // The line of `add` is dropped here and rebuilt below, so a re-trashed name never appears
        // twice; lines whose entry is gone from "files" are pruned.
        if (line.name == remove || (add && line.name == *add)) continue;
        if (exists(join_path(files, line.name))) lines.push_back(line);
    }
    if (add) {
        std::string info = join_path(join_path(can, "info"), *add + ".trashinfo");
        struct stat info_status {};
        auto size = disk_usage(join_path(files, *add));
        // The line pairs the measured size with the .trashinfo record's modification time; when
        // either is missing no line is added and the folder stays unlisted.
        if (size && lstat(info.c_str(), &info_status) == 0) {
            lines.push_back(DirectorySize{*size, static_cast<std::int64_t>(info_status.st_mtime), *add});
        } else {
            spdlog::warn("file_explorer::fileops: could not measure trashed folder {}", lossy_utf8(*add));
        }
    }
    std::string text = format_directory_sizes(lines);
    // Nothing is written when the text is unchanged, or when there was no readable cache and
    // nothing to record; e.g. a missing file and no folder to add leaves no empty file behind.
    if (old_text ? text == *old_text : lines.empty()) return;
    if (!write_sizes(can, text))
        spdlog::warn("file_explorer::fileops: could not update {}: {}", lossy_utf8(path), std::strerror(errno));
}

}  // namespace file_explorer::fileops
