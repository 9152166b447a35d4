/*
 * Reads archive members as sanitized paths with sizes and kinds, charging each to an ArchiveBudget
 * of entry count and declared total size. The format comes from the file extension. For a ZIP,
 * read_zip_directory supplies the central directory records. libarchive's seekable reader then
 * walks the local headers, and each member it reaches is cross-checked against the next record
 * sorted by local offset. Tar and tar.gz are streamed by libarchive alone. An ArchiveReader owns
 * its descriptor and handle: callers open it, call next() until it yields an empty optional, and
 * use read_block() for the current member's data; libarchive calls are wrapped in Utf8NameScope.
 */
#include "fileops/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fileops/archive_locale.h"
#include "fileops/owned_fd.h"
#include "fileops/paths.h"

namespace file_explorer::fileops {
namespace {

// Read size for the archive file; large enough that a gzip stream is fed in
// few calls, small enough that members are not read far ahead of their use.
constexpr std::size_t kReadBlock = 64 * 1024;

// One message for every disagreement between libarchive's walk and the directory records.
const char* const kUnpaired = "ZIP entries do not match the central directory";

// ASCII-only case folding: only A-Z are lowered, so the result does not depend on the locale.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool has_gzip_magic(int fd) {
    unsigned char magic[2] = {0, 0};
    // pread reads the first two bytes without moving the file offset that libarchive later reads
    // from.
    return pread(fd, magic, sizeof magic, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

void enable_format(struct archive* handle, ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::zip:
        // Visits the members in local header order, whatever order the
        // central directory lists them in.
        archive_read_support_format_zip_seekable(handle);
        break;
    case ArchiveFormat::tar_gz:
        // Only the gzip filter and the tar format are enabled, so the extension fixes what
        // libarchive will accept.
        archive_read_support_filter_gzip(handle);
        archive_read_support_format_tar(handle);
        break;
    case ArchiveFormat::tar:
        archive_read_support_format_tar(handle);
        break;
    }
}

bool is_skipped_link(struct archive_entry* entry) {
    // Symbolic links and hard-link records are never reported as members.
    return archive_entry_filetype(entry) == AE_IFLNK || archive_entry_hardlink(entry) != nullptr;
}

MemberKind tar_member_kind(struct archive_entry* entry) {
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        return MemberKind::folder;
    case AE_IFREG:
        return MemberKind::file;
    // Devices, FIFOs and any other type become MemberKind::other.
    default:
        return MemberKind::other;
    }
}

// The member a directory record stands for, or none for a link.
std::expected<std::optional<ArchiveMember>, std::string> zip_member(const ZipRecord& record, ArchiveBudget& budget) {
    // Links are dropped before the budget is charged, so they count toward neither limit.
    if (record.is_link()) return std::nullopt;
    if (auto admitted = budget.admit(record.size); !admitted) return std::unexpected(admitted.error());
    auto path = sanitize_entry_path(record.name);
    if (!path) return std::unexpected(path.error());
    // Directory records yield only folders or files, never MemberKind::other.
    return ArchiveMember{std::move(*path), record.size, record.is_folder() ? MemberKind::folder : MemberKind::file};
}

// A zero-byte file holds no archive of any format, not even an empty one;
// saying so is clearer than a reader's "unrecognized format".
std::expected<OwnedFd, std::string> open_archive_file(const std::string& path) {
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(std::string(std::strerror(errno)));
    struct stat status {};
    if (fstat(fd.get(), &status) != 0) return std::unexpected(std::string(std::strerror(errno)));
    // Only a regular file is checked for zero size; other file types pass on to the reader.
    if (S_ISREG(status.st_mode) && status.st_size == 0) return std::unexpected(std::string("the archive file is empty"));
    return fd;
}

}  // namespace

ArchiveFormat archive_format(std::string_view path) {
    std::string_view name = file_name(path);
    std::size_t dot = name.rfind('.');
    // No dot, or only a leading one, falls back to tar: "backup" and ".zip" are both read as tar.
    if (dot == std::string_view::npos || dot == 0) return ArchiveFormat::tar;
    std::string_view extension = name.substr(dot + 1);
    if (equals_ascii_nocase(extension, "zip")) return ArchiveFormat::zip;
    // Only the last extension counts: "x.tar.gz" and "X.TGZ" are both tar_gz.
    if (equals_ascii_nocase(extension, "gz") || equals_ascii_nocase(extension, "tgz")) return ArchiveFormat::tar_gz;
    return ArchiveFormat::tar;
}

std::expected<void, std::string> ArchiveBudget::admit(std::uint64_t declared_size) {
    // The entry count is checked first; a refused call leaves both counters unchanged.
    if (entries_ >= ArchiveLimits::max_entries) return std::unexpected(std::string("archive has too many entries"));
    std::uint64_t total = 0;
    // Guards the running sum against wrapping, for example when a forged record declares a size
    // near UINT64_MAX.
    if (__builtin_add_overflow(total_size_, declared_size, &total))
        return std::unexpected(std::string("archive size overflow"));
    // The limit applies to the sum of declared sizes, not to bytes actually read.
    if (total > ArchiveLimits::max_total_size)
        return std::unexpected(std::string("archive expands beyond the safety limit"));
    ++entries_;
    total_size_ = total;
    return {};
}

std::expected<std::string, std::string> sanitize_entry_path(std::string_view name) {
    // Absolute names are rejected before normalising.
    if (!name.empty() && name.front() == '/') return std::unexpected(std::string("archive entry escapes its destination"));
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    // `<=` also handles the part after the last slash. "a/./b/" yields "a", ".", "b", "" and
    // becomes "a/b"; the final empty part sets pos past the end and the loop stops.
    while (pos <= name.size()) {
        std::size_t end = name.find('/', pos);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        // ".." anywhere is refused, even where it would stay inside, as in "a/../b".
        if (part == "..") return std::unexpected(std::string("archive entry escapes its destination"));
        if (!out.empty()) out.push_back('/');
        out.append(part);
    }
    // A name made only of slashes and "." parts, or an empty name, has nothing left to place.
    if (out.empty()) return std::unexpected(std::string("empty archive entry"));
    return out;
}

std::expected<std::vector<ArchiveMember>, std::string> read_zip_members(const std::string& path) {
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(fd.error());
    auto records = read_zip_directory(fd->get());
    if (!records) return std::unexpected(records.error());
    // Each call starts a fresh budget, so limits apply per archive listing.
    ArchiveBudget budget;
    std::vector<ArchiveMember> members;
    for (const ZipRecord& record : *records) {
        auto member = zip_member(record, budget);
        if (!member) return std::unexpected(member.error());
        // Link records return an empty optional and are left out.
        if (*member) members.push_back(std::move(**member));
    }
    return members;
}

std::expected<ArchiveReader, std::string> ArchiveReader::open(const std::string& path) {
    Utf8NameScope names;
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(fd.error());
    // The descriptor moves into the reader, whose destructor closes it on every early return
    // below.
    ArchiveReader reader(fd->release(), archive_format(path));
    if (reader.format_ == ArchiveFormat::zip) {
        auto records = read_zip_directory(reader.fd_);
        if (!records) return std::unexpected(records.error());
        // libarchive does not recognise a ZIP without members; there is
        // nothing for it to read anyway.
        if (records->empty()) return reader;
        // Sorting by local offset matches the order in which the seekable reader visits local
        // headers. Being stable, it keeps directory order for equal offsets.
        std::stable_sort(records->begin(), records->end(),
                         [](const ZipRecord& a, const ZipRecord& b) { return a.local_offset < b.local_offset; });
        reader.records_ = std::move(*records);
    }
    // Checking the magic gives a clear message instead of a libarchive format error.
    if (reader.format_ == ArchiveFormat::tar_gz && !has_gzip_magic(reader.fd_))
        return std::unexpected(std::string("invalid gzip header"));
    if (auto started = reader.start_libarchive(); !started) return std::unexpected(started.error());
    return reader;
}

std::expected<void, std::string> ArchiveReader::start_libarchive() {
    handle_ = archive_read_new();
    if (handle_ == nullptr) return std::unexpected(std::string(std::strerror(ENOMEM)));
    enable_format(handle_, format_);
    if (archive_read_open_fd(handle_, fd_, kReadBlock) != ARCHIVE_OK) return std::unexpected(error_text());
    return {};
}

ArchiveReader::ArchiveReader(ArchiveReader&& other) noexcept
    : handle_(other.handle_),
      fd_(other.fd_),
      format_(other.format_),
      budget_(other.budget_),
      records_(std::move(other.records_)),
      next_record_(other.next_record_) {
    // The source's handle and descriptor are cleared so that only one destructor frees them.
    other.handle_ = nullptr;
    other.fd_ = -1;
}

ArchiveReader::~ArchiveReader() {
    if (handle_ != nullptr) archive_read_free(handle_);
    if (fd_ >= 0) ::close(fd_);
}

std::string ArchiveReader::error_text() const {
    // Some of libarchive's texts end in a line break; a status line must not.
    std::string_view text = archive_error_string(handle_) != nullptr ? archive_error_string(handle_) : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    if (!text.empty()) return std::string(text);
    int err = archive_errno(handle_);
    // Falls back to the errno text, then to a fixed message.
    return err != 0 ? std::strerror(err) : "unreadable archive";
}

std::expected<std::optional<ArchiveMember>, std::string> ArchiveReader::next() {
    Utf8NameScope names;
    if (format_ == ArchiveFormat::zip) return next_zip();
    for (;;) {
        struct archive_entry* entry = nullptr;
        int status = archive_read_next_header(handle_, &entry);
        if (status == ARCHIVE_EOF) return std::nullopt;
        // libarchive's failure codes sort below ARCHIVE_WARN; a warning still yields a member.
        if (status < ARCHIVE_WARN) return std::unexpected(error_text());
        const char* raw_name = archive_entry_pathname(entry);
        // A warning with a name is a charset note; without one the member
        // cannot be placed.
        if (raw_name == nullptr && status == ARCHIVE_WARN) return std::unexpected(error_text());
        // With ARCHIVE_OK and no name, the empty name makes sanitize_entry_path fail with "empty
        // archive entry".
        std::string_view name = raw_name != nullptr ? raw_name : "";

        // Links are skipped before the budget is charged, like ZIP link records.
        if (is_skipped_link(entry)) continue;
        // An unset size is charged as 0.
        std::uint64_t size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        if (auto admitted = budget_.admit(size); !admitted) return std::unexpected(admitted.error());
        auto path = sanitize_entry_path(name);
        if (!path) return std::unexpected(path.error());
        return ArchiveMember{std::move(*path), size, tar_member_kind(entry)};
    }
}

// libarchive and the directory walk the same local headers in the same
// order; each member libarchive reaches is paired with the next record, and
// the pair must agree.
std::expected<std::optional<ArchiveMember>, std::string> ArchiveReader::next_zip() {
    while (handle_ != nullptr) {
        struct archive_entry* entry = nullptr;
        int status = archive_read_next_header(handle_, &entry);
        if (status == ARCHIVE_EOF) {
            // The central directory lists records that no local header reached.
            if (next_record_ != records_.size()) return std::unexpected(std::string(kUnpaired));
            return std::nullopt;
        }
        // Warnings name what the record replaces: a name that does not
        // convert, sizes that disagree (checked below).
        if (status < ARCHIVE_WARN) return std::unexpected(error_text());
        // libarchive found more local headers than the directory lists.
        if (next_record_ == records_.size()) return std::unexpected(std::string(kUnpaired));
        const ZipRecord& record = records_[next_record_++];
        // The local header at the record's offset must also pass check_local_header before the
        // member is trusted.
        if (auto local = check_local_header(fd_, record); !local) return std::unexpected(local.error());
        // Only regular files with a known size are compared; folders and entries without a stored
        // size pass this check.
        bool sized_file = archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry);
        if (sized_file && static_cast<std::uint64_t>(archive_entry_size(entry)) != record.size)
            return std::unexpected(std::string(kUnpaired));
        auto member = zip_member(record, budget_);
        // Returns on an error or a member; a link record yields an empty optional and the loop
        // moves on to the next header.
        if (!member || *member) return member;
    }
    // Reached only with a null handle, that is for a ZIP without records.
    return std::nullopt;
}

std::expected<MemberBlock, std::string> ArchiveReader::read_block() {
    Utf8NameScope names;
    const void* data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int status = archive_read_data_block(handle_, &data, &size, &offset);
    // A negative offset is clamped to 0.
    std::uint64_t at = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
    // End of the member's data: the block is flagged as done and carries no bytes.
    if (status == ARCHIVE_EOF) return MemberBlock{nullptr, 0, at, true};
    // Warnings here are damaged contents (a CRC mismatch), not notes.
    if (status != ARCHIVE_OK) return std::unexpected(error_text());
    return MemberBlock{data, size, at, false};
}

}  // namespace file_explorer::fileops
