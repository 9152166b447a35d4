/*
 * Writes a record index onto a folder as extended attributes. The walk gives every folder and
 * regular file below the root a 16-byte id attribute, keeping any existing id, and then adds
 * synthetic records if asked. All records are sorted by id and written either as one v1 attribute
 * of at most 256 records, or as v2/v3 pages of 32 records plus a manifest stored under the bare
 * prefix. Index attributes not written by this run are removed only after the new ones are in
 * place.
 */
#include "workspace_service/record_index.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "collab_types/uuid.h"

namespace workspace_service {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Uuid = collab_types::Uuid;

// Holds the id as 16 raw bytes on the item itself.
constexpr std::string_view kRecordIdName = "user.vesk.record-id";
constexpr std::string_view kIndexV1 = "user.vesk.record-index";
constexpr std::string_view kIndexV2 = "user.vesk.record-index.v2";
constexpr std::string_view kIndexV3 = "user.vesk.record-index.v3";
// Records per page in the v2 and v3 formats.
constexpr std::size_t kPageEntries = 32;
// Cap on records in the single v1 attribute; any beyond it are left out and "truncated" is set.
constexpr std::size_t kProjectionRecords = 256;

struct Record {
    Uuid id{};
    std::string path;
    bool is_dir = false;
};

// Sets the version nibble of byte 6 to 4 and the top bits of byte 8 to 10, the usual layout of a
// random version-4 UUID.
Uuid random_uuid() {
    Uuid id{};
    RAND_bytes(id.data(), static_cast<int>(id.size()));
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

// Checks only the byte shapes: a valid lead byte followed by the right number of 10xxxxxx
// continuation bytes, with none cut off by the end of the string.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Size errors get advice added, because some file systems cap the total attribute space per inode
// and refuse a large index page.
std::string refusal(const std::string& root, std::string_view name, std::size_t size, int error) {
    std::string text = fmt::format("cannot write {} ({} bytes) on {}: {}", name, size, root, std::strerror(error));
    if (error == E2BIG || error == ENOSPC || error == ERANGE)
        text += "; this file system refuses values of that size (ext4 stops near 4 KiB): "
                "index a folder on tmpfs or XFS instead";
    return text;
}

// Uses the l-variant so the attribute lands on the named item, not a symlink target. Flags 0
// create the attribute or replace an existing one.
std::expected<void, std::string> set(const std::string& path, std::string_view name, std::string_view value,
                                     const std::string& root) {
    const std::string key(name);
    if (::lsetxattr(path.c_str(), key.c_str(), value.data(), value.size(), 0) != 0)
        return std::unexpected(refusal(root, name, value.size(), errno));
    return {};
}

// The item's record id, given one first when it has none.
std::expected<Uuid, std::string> record_id_of(const std::string& path, const std::string& root) {
    // The buffer is one byte larger than an id, so a longer stored value returns 17 or fails
    // instead of matching. Any result other than exactly 16 bytes, including no attribute, gets a
    // fresh random id written over it.
    std::array<std::uint8_t, 17> buffer{};
    const std::string key(kRecordIdName);
    const ssize_t n = ::lgetxattr(path.c_str(), key.c_str(), buffer.data(), buffer.size());
    Uuid id{};
    if (n == 16) {
        std::copy_n(buffer.begin(), 16, id.begin());
        return id;
    }
    id = random_uuid();
    auto written = set(path, kRecordIdName, {reinterpret_cast<const char*>(id.data()), id.size()}, root);
    if (!written) return std::unexpected(written.error());
    return id;
}

std::expected<std::vector<Record>, std::string> item_records(const std::string& root) {
    std::vector<Record> records;
    std::error_code ec;
    // skip_permission_denied passes over folders that cannot be opened. Any other error, here or
    // while stepping, ends the walk with a message. The root itself is never yielded, only what
    // lies below it.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) return std::unexpected(fmt::format("cannot read {}: {}", root, ec.message()));
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(fmt::format("cannot read {}: {}", root, ec.message()));
        const fs::file_status status = it->symlink_status(ec);
        // An entry that cannot be stat'ed, for example one removed during the walk, is skipped
        // without failing.
        if (ec) continue;
        // Links, pipes and devices take no user attributes.
        const bool is_dir = fs::is_directory(status);
        if (!is_dir && !fs::is_regular_file(status)) continue;
        const std::string full = it->path().string();
        // Root "/w" and entry "/w/a/b" give "/a/b".
        std::string relative = "/" + it->path().lexically_relative(root).string();
        if (!valid_utf8(relative)) {
            // disable_recursion_pending keeps the walk out of a skipped folder, so its whole
            // subtree is left out too.
            if (is_dir) it.disable_recursion_pending();
            continue;
        }
        // Indexing changes the folder: every item it records comes out with an id attribute.
        auto id = record_id_of(full, root);
        if (!id) return std::unexpected(id.error());
        records.push_back({*id, std::move(relative), is_dir});
    }
    return records;
}

Json record_json(const Record& r) {
    return Json{{"record_id", collab_types::format_uuid(r.id)}, {"path", r.path}, {"is_dir", r.is_dir}};
}

Json records_json(std::span<const Record> records) {
    Json list = Json::array();
    for (const Record& r : records) list.push_back(record_json(r));
    return list;
}

// The same records give the same revision, so indexing an unchanged
// folder again leaves its pages as they are.
std::string revision_of(IndexFormat format, const std::vector<Record>& records) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    const char version = static_cast<char>('1' + static_cast<int>(format));
    EVP_DigestUpdate(ctx.get(), &version, 1);
    for (const Record& r : records) {
        EVP_DigestUpdate(ctx.get(), r.id.data(), r.id.size());
        EVP_DigestUpdate(ctx.get(), r.path.c_str(), r.path.size() + 1);
        EVP_DigestUpdate(ctx.get(), r.is_dir ? "d" : "f", 1);
    }
    std::array<unsigned char, 32> digest{};
    EVP_DigestFinal_ex(ctx.get(), digest.data(), nullptr);
    std::string hex;
    // 32 digest bytes give 64 lowercase hex characters.
    for (unsigned char c : digest) hex += fmt::format("{:02x}", c);
    return hex;
}

// Reads names into a fixed 64 KiB buffer; if llistxattr fails, for a longer list or any other
// reason, the result is empty. The prefix test matches the v2 and v3 names and all their pages as
// well, since they all begin with kIndexV1.
std::vector<std::string> index_attributes(const std::string& root) {
    std::vector<char> names(65536);
    const ssize_t n = ::llistxattr(root.c_str(), names.data(), names.size());
    std::vector<std::string> out;
    if (n <= 0) return out;
    std::string_view all(names.data(), static_cast<std::size_t>(n));
    while (!all.empty()) {
        const std::size_t end = all.find('\0');
        const std::string_view name = all.substr(0, end);
        if (name.starts_with(kIndexV1)) out.emplace_back(name);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    return out;
}

// Removes every index attribute but `keep`.
std::uint64_t remove_others(const std::string& root, const std::vector<std::string>& keep) {
    std::uint64_t removed = 0;
    for (const std::string& name : index_attributes(root)) {
        if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
        if (::lremovexattr(root.c_str(), name.c_str()) == 0) ++removed;
    }
    return removed;
}

// Keeps the first 256 records in id order and writes them as one attribute. The summary reports
// one page and no revision.
std::expected<IndexSummary, std::string> write_v1(const std::string& root, const std::vector<Record>& records) {
    const std::size_t kept = std::min(records.size(), kProjectionRecords);
    Json projection{{"schema_version", 1},
                    {"truncated", records.size() > kept},
                    {"records", records_json(std::span(records).first(kept))}};
    auto written = set(root, kIndexV1, projection.dump(), root);
    if (!written) return std::unexpected(written.error());
    IndexSummary summary{kept, 1, {}, 0};
    summary.removed = remove_others(root, {std::string(kIndexV1)});
    return summary;
}

// Builds a page name as prefix, revision and key joined by dots, for example
// "<prefix>.<revision>.32" for the v2 page at offset 32.
std::string page_name(std::string_view prefix, const std::string& revision, std::string_view key) {
    return fmt::format("{}.{}.{}", prefix, revision, key);
}

std::expected<IndexSummary, std::string> write_paged(const std::string& root, IndexFormat format,
                                                     const std::vector<Record>& records) {
    const bool v3 = format == IndexFormat::V3;
    const std::string_view prefix = v3 ? kIndexV3 : kIndexV2;
    const std::string revision = revision_of(format, records);
    std::vector<std::string> keep = {std::string(prefix)};
    IndexSummary summary{records.size(), 0, revision, 0};
    const Uuid empty_cursor{};
    // 70 records give pages at offsets 0, 32 and 64 holding 32, 32 and 6 records. With no records
    // v2 writes no pages, while v3 still writes one empty page so its initial cursor names a page
    // that exists.
    for (std::size_t at = 0; at < records.size() || (v3 && at == 0); at += kPageEntries) {
        // When the list is empty, count is 0 at at == 0, and the break after the write ends the
        // loop.
        const std::size_t count = std::min(kPageEntries, records.size() - at);
        const std::span<const Record> page_records = std::span(records).subspan(at, count);
        const bool last = at + count >= records.size();
        Json page{{"schema_version", v3 ? 3 : 2}, {"revision", revision}};
        std::string name;
        if (v3) {
            // A v3 page is named after its first record's id, and next_cursor is the first id of
            // the following page, so a reader goes from the manifest's initial_cursor from page to
            // page by name. The empty page uses empty_cursor.
            name = page_name(prefix, revision, collab_types::format_uuid(count ? records[at].id : empty_cursor));
            page["next_cursor"] = last ? Json(nullptr) : Json(collab_types::format_uuid(records[at + count].id));
        } else {
            name = page_name(prefix, revision, std::to_string(at));
            page["offset"] = at;
            // v2 pages are keyed by offset; with 70 records next_offset runs 32, 64, then null.
            page["next_offset"] = last ? Json(nullptr) : Json(at + count);
        }
        page["records"] = records_json(page_records);
        auto written = set(root, name, page.dump(), root);
        if (!written) return std::unexpected(written.error());
        keep.push_back(std::move(name));
        ++summary.pages;
        if (count == 0) break;
    }
    // The manifest is written after every page, so the revision it names already has its pages
    // when it appears. Pages of older revisions are removed only after that.
    Json manifest{{"schema_version", v3 ? 3 : 2}, {"revision", revision}};
    if (v3)
        manifest["initial_cursor"] = collab_types::format_uuid(records.empty() ? empty_cursor : records.front().id);
    else
        manifest["records"] = records.size();
    manifest["page_entries"] = kPageEntries;
    auto written = set(root, prefix, manifest.dump(), root);
    if (!written) return std::unexpected(written.error());
    summary.removed = remove_others(root, keep);
    return summary;
}

}  // namespace

// Works like parse_options: one bare argument is the root and every option takes the next
// argument. --format has no default.
std::expected<IndexOptions, std::string> parse_index_options(std::span<const char* const> args) {
    IndexOptions o;
    std::optional<std::string> root;
    bool format_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!a.starts_with("--")) {
            if (root) return std::unexpected("more than one root");
            root = std::string(a);
            continue;
        }
        if (i + 1 >= args.size()) return std::unexpected(std::string(a) + " needs a value");
        const std::string_view value = args[++i];
        if (a == "--format") {
            if (value == "v1") o.format = IndexFormat::V1;
            else if (value == "v2") o.format = IndexFormat::V2;
            else if (value == "v3") o.format = IndexFormat::V3;
            else return std::unexpected("--format takes v1, v2 or v3");
            format_given = true;
        } else if (a == "--synthetic") {
            // from_chars must consume the whole value, so "10k" or a number too large is refused.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), o.synthetic);
            if (ec != std::errc{} || end != value.data() + value.size())
                return std::unexpected("--synthetic takes a number of records");
        } else {
            return std::unexpected("unknown option " + std::string(a));
        }
    }
    if (!root || root->empty()) return std::unexpected("the root is missing");
    if (!format_given) return std::unexpected("--format is required");
    o.root = *root;
    return o;
}

std::expected<IndexSummary, std::string> write_record_index(const IndexOptions& options) {
    struct stat st {};
    // stat follows symlinks, so a symlink to a folder is accepted as the root.
    if (::stat(options.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected(fmt::format("{} is not a folder", options.root));
    auto records = item_records(options.root);
    if (!records) return std::unexpected(records.error());
    records->reserve(records->size() + options.synthetic);
    for (std::uint64_t n = 0; n < options.synthetic; ++n)
        records->push_back({random_uuid(), fmt::format("/synthetic/record-{}", n), false});
    // Sorting by id fixes the page contents, the cursors and the revision no matter the walk
    // order.
    std::sort(records->begin(), records->end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    if (options.format == IndexFormat::V1) return write_v1(options.root, *records);
    return write_paged(options.root, options.format, *records);
}

}  // namespace workspace_service
