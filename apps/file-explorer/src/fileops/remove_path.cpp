#include "fileops/remove_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fileops/errno_text.h"
#include "fileops/fault_seam.h"
#include "fileops/folder_chain.h"
#include "fileops/owned_fd.h"
#include "fileops/paths.h"

namespace file_explorer::fileops {
namespace {

using Result = std::expected<void, std::string>;

Result fail(int err) { return std::unexpected(walk_error_text(err)); }

// Unlinks one entry of the open folder `dir`; `writable` records whether the
// folder was already opened up for its owner.
int unlink_entry(int dir, bool& writable, const char* name, int flags, const std::string& path) {
    if (int err = injected_error(FaultSite::remove, path)) return err;
    if (unlinkat(dir, name, flags) == 0 || errno == ENOENT) return 0;
    int err = errno;
    if ((err != EACCES && err != EPERM) || writable) return err;
    // A read-only folder (for example a copy of one) keeps its entries; open
    // it up once and try again.
    writable = true;
    struct stat status {};
    if (fstat(dir, &status) != 0 || fchmod(dir, (status.st_mode & 07777) | S_IRWXU) != 0) return err;
    if (unlinkat(dir, name, flags) == 0 || errno == ENOENT) return 0;
    return errno;
}

bool is_folder_entry(int dir, const FolderName& entry) {
    if (entry.type_known) return entry.folder_hint;
    struct stat status {};
    return fstatat(dir, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// One folder being emptied: its names, read before the first removal.
struct Frame {
    std::vector<FolderName> names;
    std::size_t next = 0;
    std::string path;
    bool writable = false;
    bool second_pass = false;
};

// Removes one folder tree depth first without recursion, so neither the
// stack nor the descriptors grow with the depth of the tree.
class TreeRemoval {
public:
    explicit TreeRemoval(OwnedFd parent) : chain_(std::move(parent)), anchor_(chain_.deepest_identity()) {}

    Result run(const std::string& name, const std::string& path) {
        if (auto entered = enter_or_unlink(name, path, false); !entered) return entered;
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            if (frame.next < frame.names.size()) {
                FolderName entry = frame.names[frame.next++];
                if (auto removed = remove_entry(entry, join_path(frame.path, entry.name)); !removed) return removed;
                continue;
            }
            if (auto removed = remove_emptied(); !removed) return removed;
        }
        return {};
    }

private:
    bool& parent_writable() { return frames_.empty() ? base_writable_ : frames_.back().writable; }

    Result remove_entry(const FolderName& entry, const std::string& path) {
        auto dir = chain_.deepest();
        if (!dir) return fail(dir.error());
        if (is_folder_entry(*dir, entry)) return enter_or_unlink(entry.name, path, false);
        int err = unlink_entry(*dir, frames_.back().writable, entry.name.c_str(), 0, path);
        if (err == 0) return {};
        // It turned into a folder since it was listed.
        if (err != EISDIR) return fail(err);
        return enter_or_unlink(entry.name, path, false);
    }

    // Opens the folder `name` of the deepest one to empty it next; whatever
    // is no longer a folder is unlinked instead.
    Result enter_or_unlink(const std::string& name, const std::string& path, bool second_pass) {
        auto entered = chain_.enter(name);
        if (!entered) {
            int err = entered.error();
            if (err == ENOENT) return {};
            if (err != ENOTDIR && err != ELOOP) return fail(err);
            auto dir = chain_.deepest();
            if (!dir) return fail(dir.error());
            if (int unlinked = unlink_entry(*dir, parent_writable(), name.c_str(), 0, path)) return fail(unlinked);
            return {};
        }
        if (!chain_.deepest_identity().same_mount(anchor_)) {
            // The item itself on a mount of its own cannot go, and nothing of
            // a file system mounted below it is part of it.
            bool item = frames_.empty();
            chain_.leave();
            return item ? fail(EBUSY) : std::unexpected(std::string(kHoldsMount));
        }
        auto dir = chain_.deepest();
        if (!dir) return fail(dir.error());
        auto names = read_folder_names(*dir);
        if (!names) return fail(names.error());
        frames_.push_back(Frame{std::move(*names), 0, path, false, second_pass});
        return {};
    }

    Result remove_emptied() {
        std::string name = chain_.deepest_name();
        std::string path = std::move(frames_.back().path);
        bool second_pass = frames_.back().second_pass;
        frames_.pop_back();
        chain_.leave();
        auto parent = chain_.deepest();
        if (!parent) return fail(parent.error());
        int err = unlink_entry(*parent, parent_writable(), name.c_str(), AT_REMOVEDIR, path);
        // Entries created meanwhile keep the folder; one more pass.
        if (err == ENOTEMPTY && !second_pass) return enter_or_unlink(name, path, true);
        if (err != 0) return fail(err);
        return {};
    }

    FolderChain chain_;
    FileIdentity anchor_;
    std::vector<Frame> frames_;
    bool base_writable_ = false;
};

}  // namespace

Result remove_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return fail(EINVAL);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? Result{} : fail(errno);
    if (!S_ISDIR(status.st_mode)) {
        if (int err = injected_error(FaultSite::remove, path)) return fail(err);
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return fail(errno);
        return {};
    }
    auto parent = parent_path(path);
    std::string name(file_name(path));
    // "/" and paths ending in ".." name no entry of a parent that could go.
    if (!parent || name.empty()) return fail(EINVAL);
    OwnedFd parent_dir(open(parent->empty() ? "." : parent->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent_dir.valid()) return fail(errno);
    TreeRemoval removal(std::move(parent_dir));
    return removal.run(name, path);
}

}  // namespace file_explorer::fileops
