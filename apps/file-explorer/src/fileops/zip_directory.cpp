/*
 * Reads a ZIP archive's central directory from an open descriptor, checking every number against
 * the file. find_directory scans back from the end for the end record, follows a ZIP64 locator
 * when one sits just before it, and checks that the directory fits before its end record.
 * read_zip_directory then reads exactly the declared number of records through DirectoryBytes,
 * which reads in chunks and never past the directory's end. Split archives and entries that share
 * a local header are refused, and check_local_header lets a caller compare one entry's local
 * header with its directory record.
 */
#include "fileops/zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace file_explorer::fileops {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Fixed record sizes: 22-byte end record, 20-byte ZIP64 locator, 56-byte ZIP64 end record, 46-byte
// directory header and 30-byte local header, each before its variable-length fields.
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kLocatorSize = 20;
constexpr std::uint64_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The end record's comment length is 16 bits, so the end record starts at most 65535 + 22 bytes
// before the file's end.
constexpr std::uint64_t kMaxComment = 0xffff;
// A 32-bit or 16-bit field holding all ones means its real value is in the ZIP64 data.
constexpr std::uint32_t kSaturated32 = 0xffffffff;
constexpr std::uint16_t kSaturated16 = 0xffff;
// General-purpose flag bit 3: the local header's sizes may be zero, with the real ones after the
// data.
constexpr std::uint16_t kSizesFollowData = 0x0008;
constexpr std::uint16_t kZip64Extra = 0x0001;
// The "version made by" high byte for Unix, whose external attributes hold st_mode in their top 16
// bits.
constexpr std::uint8_t kUnixHost = 3;
// Links are not counted by the archive limits, so the directory bounds its
// records itself: far above any real archive, far below what its memory
// could not hold.
constexpr std::size_t kMaxRecords = 1'000'000;
// Smallest read DirectoryBytes makes, so small records do not each cost a system call.
constexpr std::size_t kChunk = 64 * 1024;

const char* const kNotZip = "not a ZIP archive: no end of central directory record";
const char* const kDamaged = "damaged ZIP central directory";
const char* const kDisagrees = "ZIP entry header disagrees with the central directory";

std::unexpected<std::string> fail(const char* text) { return std::unexpected(std::string(text)); }

// Little-endian field of `width` bytes; the caller has checked the bounds.
std::uint64_t le(std::string_view bytes, std::size_t at, int width) {
    // Builds from the last byte down; e.g. bytes 01 02 read with width 2 give 0x0201.
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Exactly `size` bytes at `offset`; a short read is damage, not an I/O error.
std::expected<std::string, std::string> read_at(int fd, std::uint64_t offset, std::size_t size, const char* short_text) {
    // Interrupted reads are retried; pread leaves the descriptor's offset untouched, so the
    // callers need no seeking between reads.
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (n == 0) return fail(short_text);
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// The values of the ZIP64 extended information field for the fields whose
// 32-bit value was saturated, in the order the format stores them.
bool read_zip64_values(std::string_view extra, const std::vector<std::uint64_t*>& wanted) {
    // Walks the extra field's id and length blocks; a block whose length runs past the field is
    // damage. Only the first ZIP64 block is used, and the wanted values are taken in order from
    // its start, 8 bytes each; e.g. a saturated size and local offset read bytes 0 to 7 and 8 to
    // 15.
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        std::uint64_t id = le(extra, at, 2);
        std::size_t length = le(extra, at + 2, 2);
        // Written as a subtraction, which the loop condition keeps from going below zero.
        if (length > extra.size() - at - 4) return false;
        if (id == kZip64Extra) {
            std::string_view data = extra.substr(at + 4, length);
            std::size_t pos = 0;
            for (std::uint64_t* value : wanted) {
                if (pos + 8 > data.size()) return false;
                *value = le(data, pos, 8);
                pos += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    // Without a ZIP64 block only an empty request succeeds.
    return wanted.empty();
}

// Entries, offset and size as the end record gives them; limit starts as the end record's offset
// and becomes the ZIP64 end record's when there is one.
struct DirectoryExtent {
    std::uint64_t entries = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t limit = 0;  // where the directory must end at the latest
};

// The ZIP64 end record that the locator just before the end record points
// to, if there is a locator.
std::expected<bool, std::string> apply_zip64_end(int fd, std::uint64_t end_offset, DirectoryExtent& extent) {
    // False means no locator, so the plain end record's values stand; true means `extent` was
    // replaced from the ZIP64 end record.
    if (end_offset < kLocatorSize) return false;
    auto locator = read_at(fd, end_offset - kLocatorSize, kLocatorSize, kDamaged);
    if (!locator) return std::unexpected(locator.error());
    if (le(*locator, 0, 4) != kZip64LocatorSignature) return false;
    std::uint64_t record_offset = le(*locator, 8, 8);
    // The field at 4 is the disk holding the ZIP64 end record and the one at 16 the total of
    // disks; anything beyond one disk is refused.
    if (le(*locator, 4, 4) != 0 || le(*locator, 16, 4) > 1) return fail("split ZIP archives are not supported");
    std::uint64_t locator_offset = end_offset - kLocatorSize;
    // The record must lie wholly before the locator; e.g. a locator at 1000 allows a record
    // starting at 944 at the latest.
    if (record_offset > locator_offset || locator_offset - record_offset < kZip64EndSize) return fail(kDamaged);
    auto record = read_at(fd, record_offset, kZip64EndSize, kDamaged);
    if (!record) return std::unexpected(record.error());
    if (le(*record, 0, 4) != kZip64EndSignature) return fail(kDamaged);
    // Both disk numbers, at 16 and 20, must be zero, and the entries on this disk must equal the
    // total.
    if (le(*record, 16, 4) != 0 || le(*record, 20, 4) != 0 || le(*record, 24, 8) != le(*record, 32, 8))
        return fail("split ZIP archives are not supported");
    // Total entries at 32, directory offset at 48 and size at 40; the ZIP64 end record's own
    // offset becomes the limit.
    extent = DirectoryExtent{le(*record, 32, 8), le(*record, 48, 8), le(*record, 40, 8), record_offset};
    return true;
}

// Finds the end record (the last one whose comment fits in the file) and
// from it, or from the ZIP64 end record, where the directory lies.
std::expected<DirectoryExtent, std::string> find_directory(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::unexpected(std::string(std::strerror(errno)));
    auto file_size = static_cast<std::uint64_t>(status.st_size);
    if (file_size < kEndSize) return fail(kNotZip);
    std::uint64_t tail_size = std::min(file_size, kEndSize + kMaxComment);
    std::uint64_t tail_start = file_size - tail_size;
    auto tail = read_at(fd, tail_start, tail_size, kNotZip);
    if (!tail) return std::unexpected(tail.error());

    // Tries every start from the last one where 22 bytes fit down to 0, so the end record nearest
    // the file's end whose comment fits wins; `p-- > 0` stops at zero without unsigned wrap.
    for (std::uint64_t p = tail_size - kEndSize + 1; p-- > 0;) {
        // The comment length at 20 must fit inside what is left of the tail.
        if (le(*tail, p, 4) != kEndSignature || p + kEndSize + le(*tail, p + 20, 2) > tail_size) continue;
        std::string_view end = std::string_view(*tail).substr(p, kEndSize);
        std::uint64_t end_offset = tail_start + p;
        // Total entries at 10, directory size at 12, directory offset at 16.
        DirectoryExtent extent{le(end, 10, 2), le(end, 16, 4), le(end, 12, 4), end_offset};
        auto wide = apply_zip64_end(fd, end_offset, extent);
        if (!wide) return std::unexpected(wide.error());
        // With a ZIP64 end record its own disk fields count, checked there.
        bool split = le(end, 4, 2) != 0 || le(end, 6, 2) != 0 || le(end, 8, 2) != le(end, 10, 2);
        if (!*wide && split) return fail("split ZIP archives are not supported");
        // The directory must end at or before the limit; the subtraction keeps offset plus size
        // from overflowing.
        if (extent.offset > extent.limit || extent.size > extent.limit - extent.offset) return fail(kDamaged);
        // Each record takes at least 46 bytes; e.g. a 460-byte directory holds at most 10 entries.
        if (extent.entries > extent.size / kCentralSize) return fail(kDamaged);
        if (extent.entries > kMaxRecords) return fail("archive has too many entries");
        return extent;
    }
    return fail(kNotZip);
}

// Sequential reading of the directory's bytes in chunks, never past its end.
class DirectoryBytes {
public:
    // The sum cannot overflow, since find_directory checked offset and size against the limit.
    DirectoryBytes(int fd, const DirectoryExtent& extent) : fd_(fd), next_(extent.offset), end_(extent.offset + extent.size) {}

    // The next `size` bytes; valid until the next call.
    std::expected<std::string_view, std::string> take(std::size_t size) {
        // When fewer than `size` unread bytes are buffered, the used prefix is dropped and at
        // least kChunk more are read, capped at the directory's end; asking for more than remains
        // is damage.
        if (buffer_.size() - used_ < size) {
            buffer_.erase(0, used_);
            used_ = 0;
            std::uint64_t missing = size - buffer_.size();
            if (missing > end_ - next_) return fail(kDamaged);
            std::uint64_t want = std::min<std::uint64_t>(std::max<std::uint64_t>(missing, kChunk), end_ - next_);
            auto more = read_at(fd_, next_, static_cast<std::size_t>(want), kDamaged);
            if (!more) return std::unexpected(more.error());
            buffer_ += *more;
            next_ += want;
        }
        std::string_view out = std::string_view(buffer_).substr(used_, size);
        used_ += size;
        return out;
    }

private:
    int fd_;
    std::uint64_t next_;
    std::uint64_t end_;
    std::string buffer_;
    std::size_t used_ = 0;
};

// Offsets of the directory header: sizes at 20 and 24, name, extra and comment lengths at 28, 30
// and 32, first disk at 34, external attributes at 38, local offset at 42; byte 5 is the high byte
// of "version made by".
std::expected<ZipRecord, std::string> read_record(DirectoryBytes& bytes, std::uint64_t directory_offset) {
    auto head = bytes.take(kCentralSize);
    if (!head) return std::unexpected(head.error());
    if (le(*head, 0, 4) != kCentralSignature) return fail(kDamaged);
    ZipRecord record;
    record.host = static_cast<std::uint8_t>(le(*head, 5, 1));
    record.compressed_size = le(*head, 20, 4);
    record.size = le(*head, 24, 4);
    std::size_t name_size = le(*head, 28, 2);
    std::size_t extra_size = le(*head, 30, 2);
    std::size_t comment_size = le(*head, 32, 2);
    std::uint64_t first_disk = le(*head, 34, 2);
    record.external = static_cast<std::uint32_t>(le(*head, 38, 4));
    record.local_offset = le(*head, 42, 4);

    auto name = bytes.take(name_size);
    if (!name) return std::unexpected(name.error());
    record.name.assign(*name);
    auto extra = bytes.take(extra_size);
    if (!extra) return std::unexpected(extra.error());
    std::vector<std::uint64_t*> wanted;
    // Saturated fields are gathered as size, compressed size, local offset, the order in which the
    // ZIP64 field stores them.
    if (record.size == kSaturated32) wanted.push_back(&record.size);
    if (record.compressed_size == kSaturated32) wanted.push_back(&record.compressed_size);
    if (record.local_offset == kSaturated32) wanted.push_back(&record.local_offset);
    if (!wanted.empty() && !read_zip64_values(*extra, wanted)) return fail(kDamaged);
    if (first_disk != 0 && first_disk != kSaturated16) return fail("split ZIP archives are not supported");
    // The comment is taken only to move past it.
    if (auto comment = bytes.take(comment_size); !comment) return std::unexpected(comment.error());
    // Local headers come before the directory.
    if (record.local_offset > directory_offset || directory_offset - record.local_offset < kLocalSize)
        return fail(kDamaged);
    return record;
}

// Sorting puts equal offsets side by side, so one pass finds them; e.g. 0, 120, 120 is refused.
bool shares_a_local_header(const std::vector<ZipRecord>& records) {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(records.size());
    for (const ZipRecord& record : records) offsets.push_back(record.local_offset);
    std::sort(offsets.begin(), offsets.end());
    return std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
}

}  // namespace

// Only Unix-made entries carry st_mode in the top half of the external attributes; e.g. 0xA1FF0000
// gives 0120777, a symbolic link.
bool ZipRecord::is_link() const { return host == kUnixHost && ((external >> 16) & S_IFMT) == S_IFLNK; }

std::expected<std::vector<ZipRecord>, std::string> read_zip_directory(int fd) {
    auto extent = find_directory(fd);
    if (!extent) return std::unexpected(extent.error());
    DirectoryBytes bytes(fd, *extent);
    std::vector<ZipRecord> records;
    // The count is bounded by the directory's size, which the file bounds;
    // the vector still grows only with records actually read.
    records.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(extent->entries, 4096)));
    // Records are read in order from the directory's start; a count larger than the bytes can hold
    // fails inside take.
    for (std::uint64_t i = 0; i < extent->entries; ++i) {
        auto record = read_record(bytes, extent->offset);
        if (!record) return std::unexpected(record.error());
        records.push_back(std::move(*record));
    }
    if (shares_a_local_header(records)) return fail("ZIP entries share one local header");
    return records;
}

// Reads the local header at the record's offset, then its name and extra field. The name must
// match byte for byte, and unless flag bit 3 is set, the sizes given must equal the directory's.
std::expected<void, std::string> check_local_header(int fd, const ZipRecord& record) {
    auto head = read_at(fd, record.local_offset, kLocalSize, kDisagrees);
    if (!head) return std::unexpected(head.error());
    if (le(*head, 0, 4) != kLocalSignature) return fail(kDisagrees);
    // Flags at 6, compressed size at 18, size at 22, name and extra lengths at 26 and 28.
    std::uint64_t flags = le(*head, 6, 2);
    std::uint64_t compressed = le(*head, 18, 4);
    std::uint64_t size = le(*head, 22, 4);
    std::size_t name_size = le(*head, 26, 2);
    std::size_t extra_size = le(*head, 28, 2);
    if (name_size != record.name.size()) return fail(kDisagrees);
    auto rest = read_at(fd, record.local_offset + kLocalSize, name_size + extra_size, kDisagrees);
    if (!rest) return std::unexpected(rest.error());
    std::string_view name = std::string_view(*rest).substr(0, name_size);
    if (name != record.name) return fail(kDisagrees);
    // With sizes after the data, the header's size fields carry nothing to compare.
    if ((flags & kSizesFollowData) != 0) return {};
    std::string_view extra = std::string_view(*rest).substr(name_size);
    if (size == kSaturated32 || compressed == kSaturated32) {
        // Size comes before compressed size here, the order the ZIP64 field stores them in a local
        // header.
        if (!read_zip64_values(extra, {&size, &compressed})) return fail(kDisagrees);
    }
    // Some writers leave zeros here even without the flag; only a value
    // that is given must agree.
    if ((size != 0 && size != record.size) || (compressed != 0 && compressed != record.compressed_size))
        return fail(kDisagrees);
    return {};
}

}  // namespace file_explorer::fileops
