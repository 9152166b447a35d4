#include "fileops/copy_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "fileops/errno_text.h"
#include "fileops/fault_seam.h"
#include "fileops/folder_chain.h"
#include "fileops/owned_fd.h"
#include "fileops/paths.h"

namespace file_explorer::fileops {
namespace {

using Result = std::expected<void, std::string>;

Result fail(int err) { return std::unexpected(errno_text(err)); }
Result type_changed() { return std::unexpected(std::string(kSourceTypeChanged)); }

// Kernel copies go in large steps; the pipe and the read/write fallback in
// steps of their own size. Each step is checked against the fault seam.
constexpr std::size_t kKernelChunk = std::size_t{64} << 20;
constexpr std::size_t kBufferSize = std::size_t{256} << 10;
// The kernel copy moves sixteen pages per step through a pipe of its own, so
// its copy lands in 64 KiB page-cache folios. Through our own 256 KiB pipe
// the copy is written in 256 KiB folios, which takes about a tenth less
// processor time. Larger folios save a little more but are carved from the
// largest free blocks, which a virtual machine may have handed back to its
// host and must fetch again at the first write.
constexpr int kPipeSize = 256 << 10;
// Files at least this large are read with a doubled read-ahead window and, on
// a local file system, moved through the pipe.
constexpr off_t kLargeFile = off_t{1} << 20;

// How the bytes of a file travel.
enum class Mover {
    pipe,         // spliced from the source into a pipe and from there into the copy
    kernel_copy,  // copy_file_range: the file system or server may copy without moving the data
    buffer,       // read into a buffer and written out
};

// A pipe kept for the whole walk, so that a tree of large files opens it once.
struct SplicePipe {
    OwnedFd read_end;
    OwnedFd write_end;
    std::size_t capacity = 0;
};

// What the file systems of one walk turned out to support, so that a tree of
// many files pays for an unsupported facility only once.
struct CopyContext {
    bool try_clone = true;
    bool try_kernel_copy = true;
    bool try_pipe = true;
    std::optional<bool> local_destination;
    SplicePipe pipe;
    std::unique_ptr<char[]> buffer;
};

bool means_unsupported(int err) {
    return err == EOPNOTSUPP || err == ENOTTY || err == EXDEV || err == EINVAL || err == ENOSYS ||
           err == EBADF || err == EPERM;
}

// File systems whose kernel copy only moves the pages in memory (after a
// clone was refused) and gains nothing over the pipe. Elsewhere, on network
// and user-space file systems, the kernel copy may let the server copy.
bool is_local_file_system(int fd) {
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool open_pipe(SplicePipe& pipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe.read_end = OwnedFd(ends[0]);
    pipe.write_end = OwnedFd(ends[1]);
    int capacity = fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);
    // A user over the system's pipe budget gets a small pipe, which would be
    // no better than the kernel copy.
    if (capacity < kPipeSize) {
        pipe = SplicePipe{};
        return false;
    }
    pipe.capacity = static_cast<std::size_t>(capacity);
    return true;
}

// The walk's pipe, opened when first needed; a walk that cannot have one
// stops asking.
bool have_pipe(CopyContext& ctx) {
    if (!ctx.try_pipe) return false;
    if (ctx.pipe.capacity > 0 || open_pipe(ctx.pipe)) return true;
    ctx.try_pipe = false;
    return false;
}

// The mover to use once `failed` reported that it cannot serve these files.
// Across file systems the kernel copy is refused but the pipe still saves
// the copy through a buffer.
Mover fallback(CopyContext& ctx, Mover failed) {
    if (failed == Mover::pipe) ctx.try_pipe = false;
    if (failed == Mover::kernel_copy) ctx.try_kernel_copy = false;
    if (ctx.try_kernel_copy) return Mover::kernel_copy;
    if (have_pipe(ctx)) return Mover::pipe;
    return Mover::buffer;
}

Mover first_mover(CopyContext& ctx, int out, off_t size) {
    if (ctx.try_pipe && size >= kLargeFile) {
        if (!ctx.local_destination) ctx.local_destination = is_local_file_system(out);
        if (*ctx.local_destination && have_pipe(ctx)) return Mover::pipe;
    }
    return ctx.try_kernel_copy ? Mover::kernel_copy : fallback(ctx, Mover::kernel_copy);
}

// Moves up to `chunk` bytes at `offset` through the pipe: the count moved,
// 0 at the source's end, or -1 with errno. The pipe is empty again after
// every step; when the copy refuses part of what the pipe holds, the pipe is
// dropped, and the rest is read from the source again by the next step.
ssize_t splice_step(SplicePipe& pipe, int in, int out, off_t offset, std::size_t chunk) {
    loff_t in_off = offset;
    ssize_t got = splice(in, &in_off, pipe.write_end.get(), nullptr, std::min(chunk, pipe.capacity), SPLICE_F_MOVE);
    if (got <= 0) return got;
    for (ssize_t moved = 0; moved < got;) {
        loff_t out_off = offset + moved;
        ssize_t n = splice(pipe.read_end.get(), nullptr, out, &out_off, static_cast<std::size_t>(got - moved),
                           SPLICE_F_MOVE);
        if (n > 0) {
            moved += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        int err = n == 0 ? EIO : errno;
        pipe = SplicePipe{};
        if (moved > 0) return moved;
        errno = err;
        return -1;
    }
    return got;
}

ssize_t buffer_step(CopyContext& ctx, int in, int out, off_t offset, std::size_t chunk) {
    if (!ctx.buffer) ctx.buffer = std::make_unique<char[]>(kBufferSize);
    ssize_t done = pread(in, ctx.buffer.get(), chunk, offset);
    if (done <= 0) return done;
    for (ssize_t written = 0; written < done;) {
        ssize_t n = pwrite(out, ctx.buffer.get() + written, static_cast<std::size_t>(done - written), offset + written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        written += n;
    }
    return done;
}

std::size_t step_size(const CopyContext& ctx, Mover mover) {
    switch (mover) {
    case Mover::pipe:
        return ctx.pipe.capacity;
    case Mover::kernel_copy:
        return kKernelChunk;
    case Mover::buffer:
        return kBufferSize;
    }
    return kBufferSize;
}

// Copies `length` bytes (or up to the end of the source when `to_end`) from
// `offset` of `in` to the same offset of `out`.
Result copy_range(CopyContext& ctx, Mover mover, int in, int out, off_t offset, off_t length, bool to_end,
                  const std::string& path) {
    while (to_end || length > 0) {
        std::size_t chunk = step_size(ctx, mover);
        if (!to_end) chunk = static_cast<std::size_t>(std::min<off_t>(length, static_cast<off_t>(chunk)));
        if (int err = injected_error(FaultSite::copy_data, path)) return fail(err);

        ssize_t done = -1;
        if (mover == Mover::pipe) {
            done = splice_step(ctx.pipe, in, out, offset, chunk);
        } else if (mover == Mover::kernel_copy) {
            loff_t in_off = offset;
            loff_t out_off = offset;
            done = copy_file_range(in, &in_off, out, &out_off, chunk, 0);
        } else {
            done = buffer_step(ctx, in, out, offset, chunk);
        }
        if (done < 0) {
            int err = errno;
            if (err == EINTR) continue;
            if (mover == Mover::buffer || !means_unsupported(err)) return fail(err);
            mover = fallback(ctx, mover);
            continue;
        }
        // The pipe was dropped after a partial write; the next step opens it again.
        if (mover == Mover::pipe && !have_pipe(ctx)) mover = fallback(ctx, mover);
        if (done == 0) break;  // end of the source (it may have shrunk)
        offset += done;
        length -= done;
    }
    return {};
}

// Copies only the data segments of a file with holes and sets the full size,
// so the holes stay unallocated in the copy.
Result copy_sparse(CopyContext& ctx, Mover mover, int in, int out, off_t size, const std::string& path) {
    off_t offset = 0;
    while (offset < size) {
        off_t data = lseek(in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole remains
            return copy_range(ctx, mover, in, out, offset, 0, true, path);
        }
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0) return fail(errno);
        if (auto copied = copy_range(ctx, mover, in, out, data, hole - data, false, path); !copied) return copied;
        offset = hole;
    }
    if (ftruncate(out, size) != 0) return fail(errno);
    return {};
}

Result copy_contents(CopyContext& ctx, int in, int out, const struct stat& status, const std::string& path) {
    if (ctx.try_clone && status.st_size > 0) {
        if (int err = injected_error(FaultSite::copy_data, path)) return fail(err);
        if (ioctl(out, FICLONE, in) == 0) return {};
        if (means_unsupported(errno)) ctx.try_clone = false;
    }
    Mover mover = first_mover(ctx, out, status.st_size);
    // Files that report no size may still have content (as in /proc).
    if (status.st_size == 0) return copy_range(ctx, mover, in, out, 0, 0, true, path);
    bool sparse = status.st_blocks * 512 < status.st_size;
    if (sparse) return copy_sparse(ctx, mover, in, out, status.st_size, path);
    // The size seen at opening bounds the copy, which saves the call that
    // would only find the end of a small file.
    return copy_range(ctx, mover, in, out, 0, status.st_size, false, path);
}

// The source's permission bits for the copy. Set-user-ID and set-group-ID
// only stay while the copy has the same owner and group, so copying another
// user's program never grants the copier's rights to it.
mode_t copy_mode(const struct stat& source, int out) {
    mode_t mode = source.st_mode & 07777;
    if ((mode & (S_ISUID | S_ISGID)) == 0) return mode;
    struct stat own {};
    if (fstat(out, &own) != 0) return mode & ~mode_t(S_ISUID | S_ISGID);
    if (own.st_uid != source.st_uid) mode &= ~mode_t(S_ISUID);
    if (own.st_gid != source.st_gid) mode &= ~mode_t(S_ISGID);
    return mode;
}

Result copy_file(CopyContext& ctx, int in, const struct stat& status, int dst_dir, const char* dst_name,
                 const std::string& dst_path) {
    // The source was opened without blocking in case it had turned into a
    // FIFO; for a regular file, reads that do not block skip the synchronous
    // read-ahead and make the kernel copy crawl once pages are not cached.
    if (fcntl(in, F_SETFL, 0) != 0) return fail(errno);
    if (status.st_size >= kLargeFile) posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (int err = injected_error(FaultSite::create_file, dst_path)) return fail(err);
    OwnedFd out(openat(dst_dir, dst_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid()) return fail(errno);
    if (auto copied = copy_contents(ctx, in, out.get(), status, dst_path); !copied) return copied;
    if (fchmod(out.get(), copy_mode(status, out.get())) != 0) return fail(errno);
    // Some file systems report delayed write errors only here.
    if (close(out.release()) != 0) return fail(errno);
    return {};
}

Result copy_link(int src_dir, const char* src_name, const struct stat& status, int dst_dir, const char* dst_name,
                 const std::string& dst_path) {
    std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(status.st_size, 63)) + 1);
    while (true) {
        ssize_t n = readlinkat(src_dir, src_name, text.data(), text.size());
        if (n < 0) return errno == EINVAL ? type_changed() : fail(errno);
        if (static_cast<std::size_t>(n) < text.size()) {
            text[static_cast<std::size_t>(n)] = '\0';
            break;
        }
        text.resize(text.size() * 2);  // the link grew since the first look
    }
    if (int err = injected_error(FaultSite::make_link, dst_path)) return fail(err);
    if (symlinkat(text.data(), dst_dir, dst_name) != 0) return fail(errno);
    return {};
}

Result walk_fail(int err) { return std::unexpected(walk_error_text(err)); }

// One folder being copied: its names, read when it was entered, and the
// source's mode, set on the copy after its contents.
struct Frame {
    std::vector<FolderName> names;
    std::size_t next = 0;
    mode_t mode = 0;
    std::string src_path;
    std::string dst_path;
};

// Copies one tree depth first without recursion: the source and the copy
// are each reached through a chain of folders that holds only a few
// descriptors open, so neither the stack nor the descriptors grow with the
// depth of the tree.
class TreeCopy {
public:
    TreeCopy(OwnedFd src_parent, OwnedFd dst_parent) : src_(std::move(src_parent)), dst_(std::move(dst_parent)) {}

    Result run(const std::string& src_name, const std::string& src_path, const std::string& dst_name,
               const std::string& dst_path) {
        if (auto copied = copy_entry(src_name, src_path, dst_name, dst_path); !copied) return copied;
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            if (frame.next < frame.names.size()) {
                std::string name = frame.names[frame.next++].name;
                std::string src_child = join_path(frame.src_path, name);
                std::string dst_child = join_path(frame.dst_path, name);
                if (auto copied = copy_entry(name, src_child, name, dst_child); !copied) return copied;
                continue;
            }
            if (auto finished = finish_folder(); !finished) return finished;
        }
        return {};
    }

private:
    Result copy_entry(const std::string& src_name, const std::string& src_path, const std::string& dst_name,
                      const std::string& dst_path) {
        auto src_dir = src_.deepest();
        if (!src_dir) return walk_fail(src_dir.error());
        auto dst_dir = dst_.deepest();
        if (!dst_dir) return walk_fail(dst_dir.error());
        struct stat first {};
        if (fstatat(*src_dir, src_name.c_str(), &first, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
        if (S_ISLNK(first.st_mode))
            return copy_link(*src_dir, src_name.c_str(), first, *dst_dir, dst_name.c_str(), dst_path);
        // FIFOs and devices are refused before an open could block on them.
        if (!S_ISREG(first.st_mode) && !S_ISDIR(first.st_mode)) return type_changed();

        if (int err = injected_error(FaultSite::open_source, src_path)) return fail(err);
        if (S_ISDIR(first.st_mode)) return enter_folder(src_name, src_path, dst_name, dst_path);
        OwnedFd in(openat(*src_dir, src_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in.valid()) return errno == ELOOP ? type_changed() : fail(errno);
        struct stat status {};
        if (fstat(in.get(), &status) != 0) return fail(errno);
        if (S_ISREG(status.st_mode)) return copy_file(ctx_, in.get(), status, *dst_dir, dst_name.c_str(), dst_path);
        if (S_ISDIR(status.st_mode)) return enter_folder(src_name, src_path, dst_name, dst_path);
        return type_changed();
    }

    // Creates the copy of the source folder `src_name` and makes both the
    // deepest of their chains, with the source's names to copy next.
    Result enter_folder(const std::string& src_name, const std::string& src_path, const std::string& dst_name,
                        const std::string& dst_path) {
        if (frames_.size() >= kDeepestCopiedFolder) return std::unexpected(std::string(kTreeTooDeep));
        if (auto entered = src_.enter(src_name); !entered)
            return entered.error() == ENOTDIR || entered.error() == ELOOP ? type_changed() : walk_fail(entered.error());
        // The copy takes what is on the item's own mount and nothing of a file
        // system mounted inside it, which could even hold the destination.
        if (frames_.empty()) {
            anchor_ = src_.deepest_identity();
        } else if (!src_.deepest_identity().same_mount(anchor_)) {
            src_.leave();
            return std::unexpected(std::string(kHoldsMount));
        }
        auto src_dir = src_.deepest();
        if (!src_dir) return walk_fail(src_dir.error());
        struct stat status {};
        if (fstat(*src_dir, &status) != 0) return fail(errno);
        auto names = read_folder_names(*src_dir);
        if (!names) return fail(names.error());

        auto dst_dir = dst_.deepest();
        if (!dst_dir) return walk_fail(dst_dir.error());
        if (int err = injected_error(FaultSite::make_folder, dst_path)) return fail(err);
        if (mkdirat(*dst_dir, dst_name.c_str(), 0777) != 0) return fail(errno);
        if (auto entered = dst_.enter(dst_name); !entered) return walk_fail(entered.error());
        frames_.push_back(Frame{std::move(*names), 0, status.st_mode, src_path, dst_path});
        return {};
    }

    Result finish_folder() {
        auto dst_dir = dst_.deepest();
        if (!dst_dir) return walk_fail(dst_dir.error());
        // After the contents, so that a read-only folder can still be filled.
        if (fchmod(*dst_dir, frames_.back().mode & 07777) != 0) return fail(errno);
        frames_.pop_back();
        src_.leave();
        dst_.leave();
        return {};
    }

    CopyContext ctx_;
    FolderChain src_;
    FolderChain dst_;
    FileIdentity anchor_;
    std::vector<Frame> frames_;
};

std::expected<OwnedFd, std::string> open_folder_handle(const std::string& folder) {
    OwnedFd fd(open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(errno_text(errno));
    return fd;
}

}  // namespace

Result copy_tree(const std::string& source, const std::string& target) {
    // The C interfaces would stop at a NUL byte and act on another path.
    if (source.find('\0') != std::string::npos || target.find('\0') != std::string::npos) return fail(EINVAL);
    auto source_parent = parent_path(source);
    if (!source_parent) return std::unexpected(std::string("source has no parent directory"));
    std::string source_name(file_name(source));
    if (source_name.empty()) return std::unexpected(std::string("source has no file name"));
    auto target_parent = parent_path(target);
    std::string target_name(file_name(target));
    if (!target_parent || target_name.empty()) return fail(EINVAL);

    auto src_dir = open_folder_handle(*source_parent);
    if (!src_dir) return std::unexpected(src_dir.error());
    auto dst_dir = open_folder_handle(*target_parent);
    if (!dst_dir) return std::unexpected(dst_dir.error());
    TreeCopy copy(std::move(*src_dir), std::move(*dst_dir));
    return copy.run(source_name, source, target_name, target);
}

}  // namespace file_explorer::fileops
