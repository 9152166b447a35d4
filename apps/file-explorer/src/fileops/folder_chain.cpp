/*
 * Implements the walk's way down: enter opens each folder relative to the deepest one, records its
 * name and identity, and closes the shallowest open descriptor once more than kOpenLimit are held,
 * while leave pops the deepest level. deepest hands out the deepest descriptor, and when every
 * remaining level has been given up it reopens the whole path from the base, checking each
 * folder's device and inode against what enter recorded. identity_of and read_folder_names are the
 * helpers the walkers share for telling files apart and for listing folders.
 */
#include "fileops/folder_chain.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "fileops/errno_text.h"

namespace file_explorer::fileops {
namespace {

// Every folder open refuses a symbolic link (ELOOP) and anything that is no folder (ENOTDIR), and
// the descriptor does not pass to programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::expected<FileIdentity, int> identity_of(int fd) {
    // AT_EMPTY_PATH examines `fd` itself, so O_PATH descriptors work too; the mount ID is asked
    // for, but the kernel may leave it out.
    struct statx status {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &status) != 0)
        return std::unexpected(errno);
    FileIdentity out;
    out.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    out.inode = status.stx_ino;
    // When STATX_MNT_ID is missing from the returned mask the mount stays 0, which same_mount
    // accepts as matching any mount.
    if (status.stx_mask & STATX_MNT_ID) out.mount = status.stx_mnt_id;
    return out;
}

std::string walk_error_text(int err) {
    if (err == kFolderReplaced) return kFolderReplacedText;
    return errno_text(err);
}

std::expected<std::vector<FolderName>, int> read_folder_names(int fd) {
    // A descriptor of its own, so the listing starts at the beginning and
    // leaves the caller's offset alone.
    int own = openat(fd, ".", kFolderFlags);
    if (own < 0) return std::unexpected(errno);
    // On success the listing owns `own`; fdopendir leaves the descriptor open when it fails, so it
    // is closed here by hand.
    DirListing listing(fdopendir(own));
    if (!listing) {
        int err = errno;
        close(own);
        return std::unexpected(err);
    }
    std::vector<FolderName> names;
    while (true) {
        // readdir returns null both at the end and on an error, and only a changed errno tells the
        // two apart, so errno is cleared before each call.
        errno = 0;
        struct dirent* entry = readdir(listing.get());
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // DT_UNKNOWN leaves type_known false so callers must examine the entry themselves;
        // symbolic links and every other type count as not a folder.
        names.push_back(FolderName{entry->d_name, entry->d_type == DT_DIR, entry->d_type != DT_UNKNOWN});
    }
    if (errno != 0) return std::unexpected(errno);
    return names;
}

FolderChain::FolderChain(OwnedFd base) : base_(std::move(base)) {
    if (auto identity = identity_of(base_.get())) base_identity_ = *identity;
}

std::expected<void, int> FolderChain::enter(const std::string& name) {
    auto parent = deepest();
    if (!parent) return std::unexpected(parent.error());
    OwnedFd fd(openat(*parent, name.c_str(), kFolderFlags));
    if (!fd.valid()) return std::unexpected(errno);
    auto identity = identity_of(fd.get());
    if (!identity) return std::unexpected(identity.error());
    levels_.push_back(Level{name, *identity, std::move(fd)});
    // Example: entering a 33rd level while first_open_ is 0 gives 33 - 0 > 32, so level 0's
    // descriptor is closed and first_open_ becomes 1.
    if (levels_.size() - first_open_ > kOpenLimit) give_up_shallowest();
    return {};
}

void FolderChain::leave() {
    if (levels_.empty()) return;
    levels_.pop_back();
    // Levels given up above the popped one stay given up; clamping leaves first_open_ equal to the
    // size when none of the rest is open, which is the case deepest reopens from the base.
    if (first_open_ > levels_.size()) first_open_ = levels_.size();
}

void FolderChain::give_up_shallowest() {
    levels_[first_open_].fd = OwnedFd();
    ++first_open_;
}

std::expected<int, int> FolderChain::deepest() {
    if (levels_.empty()) return base_.get();
    if (first_open_ < levels_.size()) return levels_.back().fd.get();
    // Everything was given up: open the way down again from the base, keeping
    // only the deepest few.
    int parent = base_.get();
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        Level& level = levels_[i];
        OwnedFd fd(openat(parent, level.name.c_str(), kFolderFlags));
        if (!fd.valid()) {
            int err = errno;
            first_open_ = levels_.size();
            for (std::size_t k = 0; k < i; ++k) levels_[k].fd = OwnedFd();
            // A name that vanished, is no folder or became a link means the folder was replaced;
            // other errors pass through. The descriptors reopened so far are closed and all levels
            // marked given up, so the next call starts again from the base.
            return std::unexpected(err == ENOENT || err == ENOTDIR || err == ELOOP ? kFolderReplaced : err);
        }
        auto identity = identity_of(fd.get());
        // Another device or inode under the recorded name means the folder was swapped; the mount
        // is not compared here.
        if (!identity || !identity->same_file(level.identity)) {
            first_open_ = levels_.size();
            for (std::size_t k = 0; k < i; ++k) levels_[k].fd = OwnedFd();
            return std::unexpected(identity ? kFolderReplaced : identity.error());
        }
        level.fd = std::move(fd);
        parent = level.fd.get();
        // Only the open levels' descriptors are needed further down.
        if (i >= kOpenLimit) levels_[i - kOpenLimit].fd = OwnedFd();
    }
    first_open_ = levels_.size() > kOpenLimit ? levels_.size() - kOpenLimit : 0;
    return levels_.back().fd.get();
}

const FileIdentity& FolderChain::deepest_identity() const {
    // With no level entered, the identity is the one the constructor read from the base.
    return levels_.empty() ? base_identity_ : levels_.back().identity;
}

}  // namespace file_explorer::fileops
