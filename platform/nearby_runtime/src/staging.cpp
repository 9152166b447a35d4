/*
 * Stages one incoming item inside a hidden folder in the destination, which is named after the
 * transfer id, and then moves the finished item into place. Callers run open, then begin_entry for
 * each entry in order, with write and end_file for file entries, and then finish. Each file is
 * hashed as its bytes are written and checked against the sender's digest. suspend closes the
 * descriptors but keeps the counters and the partial-file state, so a later open and begin_entry
 * for the same file resumes it. discard deletes the folder and resets everything.
 */
#include "nearby_runtime/staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "nearby_runtime/names.h"

namespace nearby_runtime {
namespace {

// Reads errno when it runs, so callers build the text straight after the failing call, before
// anything else can overwrite errno.
std::string system_text(const std::string& what) { return what + ": " + std::strerror(errno); }

std::expected<void, std::string> sync_fd(int fd, const std::string& what) {
    if (::fsync(fd) != 0) return std::unexpected(system_text("cannot sync " + what));
    return {};
}

// Gives the folder part of a relative path: "a/b/c" gives "a/b", and "c" gives "", which means the
// top of the item.
std::string parent_of(const std::string& rel) {
    const auto slash = rel.rfind('/');
    return slash == std::string::npos ? "" : rel.substr(0, slash);
}

}  // namespace

// The context comes back already initialised for SHA-256, ready for EVP_DigestUpdate calls.
Sha256 new_sha256() {
    Sha256 ctx(EVP_MD_CTX_new());
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    return ctx;
}

// Finalises the context, so it takes no further updates. The 32-byte digest becomes 64 lower-case
// hex characters, and end_file compares that text exactly with the sender's.
std::string sha256_hex(EVP_MD_CTX* ctx) {
    unsigned char digest[32];
    unsigned size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    return hex_of(digest, sizeof digest);
}

// The folder name depends only on the transfer id, so reopening the same transfer finds the same
// staging folder and its partial contents.
Staging::Staging(std::string destination, const Id16& transfer, std::string name)
    : destination_(std::move(destination)), folder_name_(".vesk-nearby-" + hex_of(transfer)), name_(std::move(name)) {}

// Only closes descriptors: the staging folder stays on disk until finish or discard.
Staging::~Staging() { suspend(); }

// Calling it again while the folder is open does nothing. An existing folder is reused, which is
// what lets a suspended transfer resume.
std::expected<void, std::string> Staging::open() {
    if (folder_fd_ >= 0) return {};
    const std::string folder = destination_ + "/" + folder_name_;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno == ENOENT) return std::unexpected("the destination " + destination_ + " is gone");
        return std::unexpected(system_text("cannot stage in " + destination_));
    }
    // O_NOFOLLOW refuses a symlink at the folder's name. Every later entry is resolved relative to
    // this descriptor.
    folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_fd_ < 0) return std::unexpected(system_text("cannot open the staging folder in " + destination_));
    return {};
}

// For example, with name_ "Photos", "" maps to "Photos" and "a/b" maps to "Photos/a/b".
std::string Staging::entry_path(const std::string& rel) const { return rel.empty() ? name_ : name_ + "/" + rel; }

std::expected<void, std::string> Staging::begin_entry(std::size_t index, const std::string& rel, bool dir,
                                                      std::uint64_t size) {
    if (folder_fd_ < 0) return std::unexpected(std::string("the transfer is not staged"));
    // Entries must come strictly in sequence, each index equal to the count already finished, and
    // never while a file is still open.
    if (file_fd_ >= 0 || index != entries_done_) return std::unexpected(std::string("entries arrived out of order"));
    if (index == 0 && !rel.empty()) return std::unexpected(std::string("the first entry is not the item itself"));
    if (index > 0) {
        if (auto fault = relative_path_fault(rel)) return std::unexpected("the sender offered " + *fault);
        // Later entries exist only when the root is a folder. A nested entry's parent must already
        // have arrived as a folder entry: "a/b.txt" is refused unless "a" came first.
        if (!root_is_dir_ || (parent_of(rel) != "" && !dirs_.contains(parent_of(rel))))
            return std::unexpected("the entry " + rel + " is outside the offered folder");
    }
    const std::string path = entry_path(rel);
    if (dir) {
        if (size != 0) return std::unexpected("the folder entry " + path + " declares bytes");
        // mkdirat fails on an existing name, so a repeated folder entry is refused.
        if (::mkdirat(folder_fd_, path.c_str(), 0700) != 0) return std::unexpected(system_text("cannot create " + path));
        if (index == 0) root_is_dir_ = true;
        else dirs_.insert(rel);
        ++entries_done_;
        return {};
    }
    // A file resumes only if it was left partial and the same relative path begins again. Any
    // other file uses O_CREAT|O_EXCL, so a name that already exists fails rather than being
    // overwritten.
    const bool resuming = partial_ && rel == current_rel_;
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (resuming ? 0 : O_CREAT | O_EXCL);
    file_fd_ = ::openat(folder_fd_, path.c_str(), flags, 0600);
    if (file_fd_ < 0) return std::unexpected(system_text("cannot create " + path));
    hash_ = new_sha256();
    // file_fd_ is write-only, so the kept bytes are re-read through a second read-only descriptor.
    // Anything on disk past written_ is cut off first, so the hash covers exactly what was
    // counted.
    if (resuming) {
        // What is on disk is what the sender skips, so it is hashed here.
        if (::ftruncate(file_fd_, static_cast<off_t>(written_)) != 0) return std::unexpected(system_text("cannot resume " + path));
        std::string buffer(1 << 16, '\0');
        const int reader = ::openat(folder_fd_, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (reader < 0) return std::unexpected(system_text("cannot resume " + path));
        std::uint64_t at = 0;
        while (at < written_) {
            const ssize_t n = ::pread(reader, buffer.data(), std::min<std::uint64_t>(buffer.size(), written_ - at),
                                      static_cast<off_t>(at));
            if (n <= 0) break;
            EVP_DigestUpdate(hash_.get(), buffer.data(), static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
        ::close(reader);
        // If pread stopped early or failed, the file holds fewer bytes than were counted, and
        // resuming would put a hole in it.
        if (at != written_) return std::unexpected("cannot resume " + path + ": the staged part is short");
        // Positions the writer just after the kept bytes, so new data continues the file.
        if (::lseek(file_fd_, static_cast<off_t>(written_), SEEK_SET) < 0) return std::unexpected(system_text("cannot resume " + path));
    } else {
        written_ = 0;
    }
    // Write-back counting restarts at the resume point, or at 0 for a new file.
    write_back_from_ = written_;
    partial_ = true;
    current_rel_ = rel;
    size_ = size;
    return {};
}

std::expected<void, std::string> Staging::write(std::string_view bytes) {
    if (file_fd_ < 0) return std::unexpected(std::string("bytes arrived outside a file"));
    // Written as a subtraction so it cannot overflow. With size_ 10 and written_ 8, a 3-byte chunk
    // is refused before anything is written.
    if (bytes.size() > size_ - written_) return std::unexpected("more bytes than declared for " + entry_path(current_rel_));
    while (!bytes.empty()) {
        // Loops over short writes and retries on EINTR. Only the bytes actually written are hashed
        // and counted, so the hash always matches the disk.
        const ssize_t n = ::write(file_fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(system_text("cannot write " + entry_path(current_rel_)));
        EVP_DigestUpdate(hash_.get(), bytes.data(), static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    start_write_back();
    return {};
}

// The final sync would otherwise find the whole file dirty and wait for all
// of it at once; started as the bytes arrive, the disk works while the link
// does, and the sync waits only for the tail. Durability still comes from
// that sync alone, so a failure here changes nothing.
void Staging::start_write_back() {
    if (written_ - write_back_from_ < kWriteBackStep) return;
    ::sync_file_range(file_fd_, static_cast<off_t>(write_back_from_), static_cast<off_t>(written_ - write_back_from_),
                      SYNC_FILE_RANGE_WRITE);
    write_back_from_ = written_;
}

// The byte count is checked before the hash. On either failure the file stays open and partial.
std::expected<void, std::string> Staging::end_file(std::string_view sha256) {
    if (file_fd_ < 0) return std::unexpected(std::string("a file ended that did not begin"));
    const std::string path = entry_path(current_rel_);
    if (written_ != size_) return std::unexpected("fewer bytes than declared for " + path);
    if (sha256_hex(hash_.get()) != sha256) return std::unexpected("the SHA-256 of " + path + " does not match");
    ::close(file_fd_);
    file_fd_ = -1;
    partial_ = false;
    ++entries_done_;
    return {};
}

// One syncfs instead of a sync per file and folder: a tree of many small
// files would otherwise wait on the disk once for each.
std::expected<void, std::string> Staging::sync_all() {
    // syncfs flushes the whole filesystem holding the staging folder, including every entry
    // written so far.
    if (::syncfs(folder_fd_) != 0) return std::unexpected(system_text("cannot sync " + destination_));
    return {};
}

// Requires that no file is open and the folder is open, which means open has run and finish has
// not yet succeeded.
std::expected<std::string, std::string> Staging::finish() {
    if (file_fd_ >= 0 || folder_fd_ < 0) return std::unexpected(std::string("the transfer ended inside a file"));
    if (auto synced = sync_all(); !synced) return std::unexpected(synced.error());
    const int dest_fd = ::open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dest_fd < 0) return std::unexpected("the destination " + destination_ + " is gone");
    std::expected<std::string, std::string> placed = std::unexpected("too many items named " + name_ + " in " + destination_);
    // Tries numbered_name(name_, n) for n from 1 up to kMaxNameCounter. RENAME_NOREPLACE never
    // overwrites an existing item. EEXIST moves on to the next number, and any other error stops
    // the search.
    for (unsigned n = 1; n <= kMaxNameCounter; ++n) {
        const std::string candidate = numbered_name(name_, n);
        if (::renameat2(folder_fd_, name_.c_str(), dest_fd, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            placed = candidate;
            break;
        }
        if (errno != EEXIST) {
            placed = std::unexpected(system_text("cannot place " + name_ + " in " + destination_));
            break;
        }
    }
    if (placed) {
        // Syncing the destination directory makes the rename itself durable. Even if that sync
        // fails, the item has already moved and the empty staging folder is still removed and
        // closed.
        if (auto synced = sync_fd(dest_fd, destination_); !synced) placed = std::unexpected(synced.error());
        ::unlinkat(dest_fd, folder_name_.c_str(), AT_REMOVEDIR);
        ::close(folder_fd_);
        folder_fd_ = -1;
    }
    ::close(dest_fd);
    return placed;
}

// Leaves written_, partial_, current_rel_, dirs_ and entries_done_ alone, so the transfer can
// resume after a later open.
void Staging::suspend() {
    if (file_fd_ >= 0) ::close(file_fd_);
    if (folder_fd_ >= 0) ::close(folder_fd_);
    file_fd_ = folder_fd_ = -1;
    hash_.reset();
}

// Unlike suspend, this clears every counter, so the next open starts the transfer from entry 0 in
// a new folder.
void Staging::discard() {
    suspend();
    std::error_code ec;
    // remove_all does not follow links, so nothing outside the folder goes.
    std::filesystem::remove_all(destination_ + "/" + folder_name_, ec);
    dirs_.clear();
    root_is_dir_ = false;
    entries_done_ = 0;
    partial_ = false;
    written_ = size_ = 0;
}

}  // namespace nearby_runtime
