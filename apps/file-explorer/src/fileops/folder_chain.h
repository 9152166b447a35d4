// The way down a folder tree during a walk: the folders from an open base
// down to the current one, each known by its name and its identity, with only
// the deepest few held open. A walk of any depth so needs a bounded number of
// descriptors and no recursion; a folder whose descriptor was given up is
// opened again from the base, name by name, and must still be the same
// folder.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "fileops/owned_fd.h"

namespace file_explorer::fileops {

// What makes a file itself: device and inode, plus the mount it was reached
// through where the kernel tells (0 otherwise). Two mounts of one file system
// share the device, so only the mount tells a bind mount from its source.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t mount = 0;

    bool same_file(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool same_mount(const FileIdentity& other) const {
        return device == other.device && (mount == 0 || other.mount == 0 || mount == other.mount);
    }
};

// The identity of an open descriptor (also an O_PATH one), or the errno.
std::expected<FileIdentity, int> identity_of(int fd);

// The errno a walk gives when a folder it had opened before is no longer the
// same folder under its name.
inline constexpr int kFolderReplaced = ESTALE;
inline constexpr const char* kFolderReplacedText = "a folder was moved or replaced during the operation";

// The message of a walk that met another mounted file system below the item
// (a mount point or a bind mount inside it).
inline constexpr const char* kHoldsMount = "the item holds another mounted file system";

// The message of an errno from a walk.
std::string walk_error_text(int err);

struct FolderName {
    std::string name;
    bool folder_hint = false;  // the listing said folder; unknown types count as not
    bool type_known = false;
};

// Every name of the open folder `fd` except "." and "..", read to the end
// first so that removing entries cannot make the listing skip others.
std::expected<std::vector<FolderName>, int> read_folder_names(int fd);

class FolderChain {
public:
    // Descriptors held at most, besides the base.
    static constexpr std::size_t kOpenLimit = 32;

    explicit FolderChain(OwnedFd base);

    // Opens the folder `name` of the deepest folder (never through a
    // symbolic link) and makes it the deepest. Gives the errno of the open
    // (ENOTDIR or ELOOP for something that is no folder).
    std::expected<void, int> enter(const std::string& name);
    // Makes the parent of the deepest folder the deepest again.
    void leave();

    // A descriptor of the deepest folder (the base when none was entered),
    // opened again when it had been given up.
    std::expected<int, int> deepest();
    const FileIdentity& deepest_identity() const;
    const std::string& deepest_name() const { return levels_.back().name; }
    std::size_t depth() const { return levels_.size(); }

private:
    struct Level {
        std::string name;
        FileIdentity identity;
        OwnedFd fd;
    };

    void give_up_shallowest();

    OwnedFd base_;
    FileIdentity base_identity_;
    std::vector<Level> levels_;
    std::size_t first_open_ = 0;  // levels_[first_open_ ..] are open
};

}  // namespace file_explorer::fileops
