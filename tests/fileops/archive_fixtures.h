// Archives built byte by byte, so tests can say exactly what a header claims:
// hostile names, link and device types, sizes that disagree with the data,
// and declared sizes of many gigabytes without writing them.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive_fixtures {

// Appends the low `bytes` bytes of value, least significant first, as ZIP's little-endian fields
// need; e.g. 0x0800 with 2 bytes appends 0x00 then 0x08.
inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Bitwise CRC-32 with the reflected polynomial 0xedb88320, as ZIP stores it: start from all ones,
// invert at the end.
inline std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only then, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Returns true only if every byte was written and the close succeeded; the close is attempted even
// after a short write.
inline bool write_file(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
inline std::string read_file(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char buffer[65536];
    // Reads in 64 KiB chunks until fread returns 0.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// ---- TAR (ustar headers) ----

struct TarMember {
    std::string name;
    char type = '0';            // '0' file, '5' folder, '1' hard link, '2' symbolic link, '3'/'4' devices, '6' FIFO
    std::string data;
    std::uint64_t declared = 0;  // the header's size field; data.size() unless set larger
    std::string link;
    bool sparse_data = false;    // the data region is a hole of `declared` bytes
    // Written into the header's mode field; the extract tests expect it to be ignored.
    unsigned mode = 0644;
};

// Collects members in order and writes each as a ustar header, followed by its data padded to
// 512-byte blocks. Every adder returns the builder so calls chain.
class TarBuilder {
public:
    TarBuilder& file(std::string name, std::string data) {
        std::uint64_t size = data.size();
        // The size is taken before data is moved into the member.
        members_.push_back({std::move(name), '0', std::move(data), size, {}, false, 0644});
        return *this;
    }
    TarBuilder& folder(std::string name) {
        // Folders carry no data, declared size 0 and mode 0755.
        members_.push_back({std::move(name), '5', {}, 0, {}, false, 0755});
        return *this;
    }
    TarBuilder& special(std::string name, char type, std::string link = {}) {
        // Any link target goes into the header's link field; no data follows.
        members_.push_back({std::move(name), type, {}, 0, std::move(link), false, 0644});
        return *this;
    }
    // A file whose header declares `size` bytes that are never written.
    TarBuilder& hollow(std::string name, std::uint64_t size) {
        // Sparse members are skipped over by write, so gigabytes can be declared without writing
        // them.
        members_.push_back({std::move(name), '0', {}, size, {}, true, 0644});
        return *this;
    }
    TarBuilder& add(TarMember member) {
        members_.push_back(std::move(member));
        return *this;
    }

    // Writes the archive; hollow members become holes of a sparse file.
    bool write(const std::string& path) const {
        // O_TRUNC drops any earlier content, so rewriting the same path between cases starts
        // clean.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        // at is the file offset of the next write, and pending holds bytes not yet written there.
        off_t at = 0;
        std::string pending;
        // pwrite places pending at `at`; the offset advances even when the write falls short, and
        // the result reports success.
        auto flush = [&]() {
            bool ok = pwrite(fd, pending.data(), pending.size(), at) == static_cast<ssize_t>(pending.size());
            at += static_cast<off_t>(pending.size());
            pending.clear();
            return ok;
        };
        bool ok = true;
        for (const TarMember& m : members_) {
            pending += header(m);
            // The header is flushed first so that the hole starts right after it.
            if (m.sparse_data) {
                ok = ok && flush();
                // The hole is the declared size rounded up to whole blocks; e.g. 1000 declared
                // skips 1024 bytes.
                at += static_cast<off_t>((m.declared + 511) / 512 * 512);
                continue;
            }
            pending += m.data;
            // Pads data to a multiple of 512. 5 bytes of data adds 507 zeros, while exactly 512
            // adds none thanks to the outer % 512.
            pending.append((512 - m.data.size() % 512) % 512, '\0');
        }
        // Two zero blocks mark the end of a tar archive.
        pending.append(1024, '\0');
        ok = ok && flush();
        // Sets the file length to the final offset after the last flush.
        ok = ok && ftruncate(fd, at) == 0;
        return close(fd) == 0 && ok;
    }

private:
    // Zero-padded octal digits filling all but the field's last byte.
    static void put_octal(char* field, std::size_t width, std::uint64_t value) {
        // Writes width-1 octal digits from the right, leaving the last byte as set before; e.g.
        // width 8 and mode 0644 gives "0000644".
        for (std::size_t i = width - 1; i-- > 0; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
    }

    static std::string header(const TarMember& m) {
        char h[512] = {};
        // snprintf with size 100 keeps at most 99 characters of the name and always writes a
        // terminating zero.
        std::snprintf(h, 100, "%s", m.name.c_str());
        put_octal(h + 100, 8, m.mode);
        put_octal(h + 108, 8, 0);
        put_octal(h + 116, 8, 0);
        // 077777777777 is the largest value 11 octal digits hold (2^33 - 1); larger sizes such as
        // the 2^34 + 1 of the size-limit test take the base-256 branch.
        if (m.declared < 077777777777ull) {
            put_octal(h + 124, 12, m.declared);
        } else {
            // GNU base-256 size field.
            h[124] = static_cast<char>(0x80);
            // The set high bit of the first byte marks base-256, and the size goes big-endian into
            // the field's last eight bytes, 128 to 135.
            for (int i = 0; i < 8; ++i) h[135 - i] = static_cast<char>((m.declared >> (8 * i)) & 0xff);
        }
        put_octal(h + 136, 12, 0);
        // The checksum field counts as eight spaces while summing, as ustar requires.
        std::memset(h + 148, ' ', 8);
        h[156] = m.type;
        std::snprintf(h + 157, 100, "%s", m.link.c_str());
        // The six bytes include the magic's terminating zero, followed by version "00".
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        // The sum is written as six octal digits; the field's last two bytes keep the spaces set
        // above.
        put_octal(h + 148, 7, sum);
        return std::string(h, 512);
    }

    std::vector<TarMember> members_;
};

// ---- ZIP (each member one stored Deflate block, so sizes are exact) ----

struct ZipMember {
    ZipMember() = default;
    // Positional constructor, used as ZipMember{name, data, declared, unix_mode} in tests and by
    // the builder's adders.
    ZipMember(std::string name_, std::string data_, std::uint64_t declared_, std::uint32_t unix_mode_)
        : name(std::move(name_)), data(std::move(data_)), declared(declared_), unix_mode(unix_mode_) {}

    std::string name;
    std::string data;
    std::uint64_t declared = 0;  // uncompressed size in the headers
    std::uint32_t unix_mode = 0;  // 0: no Unix attributes
    // Where the central directory tells another story than the local header.
    std::optional<std::string> central_name;
    // Overrides only the directory's uncompressed size; the local header keeps declared.
    std::optional<std::uint64_t> central_declared;
    std::uint8_t dos_attributes = 0;  // 0x10: MS-DOS folder (made by MS-DOS unless unix_mode is set)
};

// A file whose headers all declare its real size.
inline ZipMember zip_member(std::string name, std::string data) {
    // The local and central headers both get data.size(), and no Unix or DOS attributes are set.
    ZipMember m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.declared = m.data.size();
    return m;
}

// Members where the central directory tells another story than the local
// header: another name, another size, or a folder by attributes alone.
struct TwoStoryMembers {
    ZipMember renamed;     // "local-name.txt" locally, "cd-name.txt" in the directory
    ZipMember resized;     // 3 bytes, 7000 declared in the directory
    ZipMember dos_folder;  // "dosdir", an MS-DOS folder attribute, no "/"
    ZipMember unix_folder; // "unixdir", a Unix folder mode, no "/"
};

// The caller picks the resized member's name; the other three names are fixed.
inline TwoStoryMembers two_story_members(std::string resized_name) {
    TwoStoryMembers m{zip_member("local-name.txt", "abc"), zip_member(std::move(resized_name), "abc"),
                      zip_member("dosdir", ""), zip_member("unixdir", "")};
    // Each member is made from matching headers, and then one central field is changed to tell the
    // second story.
    m.renamed.central_name = "cd-name.txt";
    m.resized.central_declared = 7000;
    m.dos_folder.dos_attributes = 0x10;
    m.unix_folder.unix_mode = 040755;
    return m;
}

// Lays out each member as a local header, name, optional Zip64 extra and stored Deflate body,
// while collecting a matching central directory entry. The directory and end records are appended
// last.
class ZipBuilder {
public:
    ZipBuilder& file(std::string name, std::string data) {
        std::uint64_t size = data.size();
        members_.push_back({std::move(name), std::move(data), size, 0});
        return *this;
    }
    ZipBuilder& folder(std::string name) {
        // A folder is marked by the Unix directory mode 040755, not by a trailing slash.
        members_.push_back({std::move(name), {}, 0, 040755});
        return *this;
    }
    ZipBuilder& symlink(std::string name, std::string target) {
        std::uint64_t size = target.size();
        // The link target is stored as the data, with mode 0120777 marking a Unix symbolic link.
        members_.push_back({std::move(name), std::move(target), size, 0120777});
        return *this;
    }
    ZipBuilder& add(ZipMember member) {
        members_.push_back(std::move(member));
        return *this;
    }

    std::string bytes() const {
        std::string out;
        std::string directory;
        for (const ZipMember& m : members_) {
            std::string body = deflate_stored(m.data);
            // Sizes of 0xffffffff or more do not fit 32-bit fields. The headers then hold
            // 0xffffffff and a Zip64 extra (id 1, length 16) carries the uncompressed and then the
            // compressed size.
            bool wide = m.declared >= 0xffffffffu;
            std::uint64_t offset = out.size();
            std::string extra;
            if (wide) {
                put_le(extra, 0x0001, 2);
                put_le(extra, 16, 2);
                put_le(extra, m.declared, 8);
                put_le(extra, body.size(), 8);
            }
            // The CRC covers the real data, not the declared size, so cases with wrong sizes still
            // carry a matching checksum.
            std::uint32_t crc = crc32(m.data);
            put_le(out, 0x04034b50, 4);
            // Version needed to extract: 45 when Zip64 is used, else 20.
            put_le(out, wide ? 45 : 20, 2);
            put_le(out, 0x0800, 2);  // UTF-8 names
            put_le(out, 8, 2);       // Deflate
            put_le(out, 0x0021, 4);  // 1980-01-01 00:00:00
            put_le(out, crc, 4);
            // Compressed size is the real body length, which always matches what follows.
            put_le(out, wide ? 0xffffffffu : body.size(), 4);
            // Uncompressed size is the declared value, which may disagree with the data.
            put_le(out, wide ? 0xffffffffu : m.declared, 4);
            put_le(out, m.name.size(), 2);
            put_le(out, extra.size(), 2);
            out += m.name + extra + body;

            const std::string& central_name = m.central_name ? *m.central_name : m.name;
            put_le(directory, 0x02014b50, 4);
            // Version made by: high byte 3 marks Unix, so readers take the mode from the external
            // attributes; otherwise the high byte is 0, MS-DOS.
            put_le(directory, m.unix_mode != 0 ? (3 << 8) | 20 : 20, 2);
            put_le(directory, wide ? 45 : 20, 2);
            put_le(directory, 0x0800, 2);
            put_le(directory, 8, 2);
            put_le(directory, 0x0021, 4);
            put_le(directory, crc, 4);
            put_le(directory, wide ? 0xffffffffu : body.size(), 4);
            // The directory's size can differ from the local header's through central_declared.
            put_le(directory, wide ? 0xffffffffu : m.central_declared.value_or(m.declared), 4);
            put_le(directory, central_name.size(), 2);
            put_le(directory, extra.size(), 2);
            // Comment length, starting disk and internal attributes are all zero.
            put_le(directory, 0, 2);
            put_le(directory, 0, 2);
            put_le(directory, 0, 2);
            // External attributes: the Unix mode in the high 16 bits and the DOS attributes in the
            // low byte; e.g. 040755 << 16 gives 0x41ED0000.
            put_le(directory, (static_cast<std::uint64_t>(m.unix_mode) << 16) | m.dos_attributes, 4);
            put_le(directory, offset, 4);
            directory += central_name + extra;
        }
        std::uint64_t directory_offset = out.size();
        out += directory;
        std::uint64_t count = members_.size();
        // 65535 or more members overflow the 16-bit counts. A Zip64 end record and its locator
        // then come first, and the classic record holds 0xffff.
        bool wide = count >= 0xffff;
        if (wide) {
            std::uint64_t record_offset = out.size();
            put_le(out, 0x06064b50, 4);
            // The record size excludes the signature and this size field itself.
            put_le(out, 44, 8);
            put_le(out, 45, 2);
            put_le(out, 45, 2);
            put_le(out, 0, 4);
            put_le(out, 0, 4);
            put_le(out, count, 8);
            put_le(out, count, 8);
            put_le(out, directory.size(), 8);
            put_le(out, directory_offset, 8);
            // The locator points back at the Zip64 end record, on disk 0 of 1 disk.
            put_le(out, 0x07064b50, 4);
            put_le(out, 0, 4);
            put_le(out, record_offset, 8);
            put_le(out, 1, 4);
        }
        // The classic end record always closes the file. With no members, these 22 bytes are the
        // whole archive.
        put_le(out, 0x06054b50, 4);
        put_le(out, 0, 2);
        put_le(out, 0, 2);
        put_le(out, wide ? 0xffff : count, 2);
        put_le(out, wide ? 0xffff : count, 2);
        put_le(out, directory.size(), 4);
        put_le(out, directory_offset, 4);
        // Zero-length archive comment.
        put_le(out, 0, 2);
        return out;
    }

    bool write(const std::string& path) const { return write_file(path, bytes()); }

private:
    // Wraps data in stored Deflate blocks of at most 0xffff bytes: a header byte with BFINAL set
    // on the last block, then LEN and its complement NLEN. Empty data still gets one empty final
    // block, so 5 bytes become 1+2+2+5 = 10.
    static std::string deflate_stored(std::string_view data) {
        std::string out;
        std::size_t pos = 0;
        do {
            std::size_t n = std::min<std::size_t>(data.size() - pos, 0xffff);
            bool final = pos + n == data.size();
            // 70000 bytes become a 65535-byte block and a final 4465-byte block.
            out.push_back(final ? 1 : 0);
            put_le(out, n, 2);
            put_le(out, ~n & 0xffff, 2);
            out.append(data.substr(pos, n));
            pos += n;
        } while (pos < data.size());
        return out;
    }

    std::vector<ZipMember> members_;
};

// gzip of `bytes` through libarchive's raw writer.
inline bool write_gzip(const std::string& path, std::string_view bytes) {
    // The raw format writes the entry's data with no archive headers, so the file is plain gzip of
    // bytes.
    struct archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    // Every step feeds ok, and the close result is checked even when an earlier step failed.
    archive_write_set_format_raw(a);
    bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "data");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
    ok = ok && archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_entry_free(e);
    archive_write_free(a);
    return ok;
}

// Every item below `root` (links not followed): relative path to "dir",
// "link" or the file's contents.
inline std::map<std::string, std::string> snapshot(const std::string& root) {
    // Errors land in ec and are ignored, so a missing root gives an empty map. Links are tested
    // first, so a link to a folder is reported as "link" and not entered.
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = std::filesystem::relative(it->path(), root, ec).string();
        // rel is relative to root, e.g. "docs/a.txt".
        if (it->is_symlink(ec)) out[rel] = "link";
        else if (it->is_directory(ec)) out[rel] = "dir";
        else if (it->is_regular_file(ec)) out[rel] = read_file(it->path().string());
        else out[rel] = "special";
    }
    return out;
}

// Names directly inside `folder`.
inline std::vector<std::string> names_in(const std::string& folder) {
    // Sorted so callers can compare with a fixed list; an unreadable folder gives an empty list.
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) out.push_back(item.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace archive_fixtures
