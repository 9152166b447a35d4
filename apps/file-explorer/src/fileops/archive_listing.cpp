/*
 * Builds a folder view of an archive. read_archive_index flattens every member into a path, size
 * and folder flag. For a ZIP it uses only the central directory through read_zip_members; other
 * formats are streamed with ArchiveReader. list_archive_folder then keeps the direct children of
 * one inner folder. It adds folders that only deeper paths imply and merges duplicate names. Both
 * readers sanitize member paths, so they compare in the same normal form as the sanitized `inner`.
 */
#include "fileops/archive_listing.h"

#include <string_view>
#include <unordered_map>

#include "fileops/archive_reader.h"

namespace file_explorer::fileops {
namespace {

// The member path below `inner` ("" for the root), or none when the member
// lies elsewhere or is `inner` itself.
std::optional<std::string_view> below(std::string_view path, std::string_view inner) {
    // An empty `inner` is the root, so every member path lies below it unchanged.
    if (inner.empty()) return path;
    // Needs "inner/" plus at least one more character. With inner "a": "a/b" gives "b"; "ab/c"
    // fails the '/' check; "a/" and "a" itself fail the length test.
    if (path.size() <= inner.size() + 1 || !path.starts_with(inner) || path[inner.size()] != '/') return std::nullopt;
    return path.substr(inner.size() + 1);
}

}  // namespace

std::expected<std::vector<ArchiveEntry>, std::string> read_archive_index(const std::string& archive) {
    std::vector<ArchiveEntry> index;
    auto add = [&index](ArchiveMember&& member) {
        bool is_dir = member.kind == MemberKind::folder;
        // Folders are stored with size 0, whatever size their member declared.
        index.push_back(ArchiveEntry{std::move(member.path), is_dir ? 0 : member.size, is_dir});
    };
    // A ZIP's index is its central directory alone; its contents are not read.
    if (archive_format(archive) == ArchiveFormat::zip) {
        // Only the central directory is read here, so a ZIP lists without touching member data.
        auto members = read_zip_members(archive);
        if (!members) return std::unexpected(members.error());
        for (ArchiveMember& member : *members) add(std::move(member));
        return index;
    }
    auto reader = ArchiveReader::open(archive);
    if (!reader) return std::unexpected(reader.error());
    for (;;) {
        auto member = reader->next();
        if (!member) return std::unexpected(member.error());
        // An empty optional from next() marks the end of the archive; the index is complete.
        if (!*member) return index;
        // Any reader error aborts the whole index: no partial listing is returned.
        add(std::move(**member));
    }
}

std::expected<std::vector<ArchiveEntry>, std::string> list_archive_folder(const std::string& archive,
                                                                          const std::string& inner) {
    std::string folder;
    if (!inner.empty()) {
        // A path made only of "." components is the root as well.
        auto sanitized = sanitize_entry_path(inner);
        // Normalises the inner path, for example "a//./b" to "a/b"; a leading "/" or any ".." is
        // rejected with an error.
        if (sanitized) folder = std::move(*sanitized);
        else if (sanitized.error() != "empty archive entry") return std::unexpected(sanitized.error());
    }
    auto index = read_archive_index(archive);
    if (!index) return std::unexpected(index.error());

    std::vector<ArchiveEntry> children;
    // Maps each child name to its position in `children`, so each name appears once, in the order
    // it is first met.
    std::unordered_map<std::string, std::size_t> by_name;
    for (const ArchiveEntry& entry : *index) {
        auto rest = below(entry.path, folder);
        if (!rest) continue;
        std::size_t slash = rest->find('/');
        std::string_view name = rest->substr(0, slash);
        // A member deeper than the folder implies its first component is a folder even without an
        // entry of its own. With folder "" and path "docs/a.txt", the name is "docs" and is_dir is
        // true.
        bool is_dir = entry.is_dir || slash != std::string_view::npos;
        auto [it, added] = by_name.try_emplace(std::string(name), children.size());
        if (added) {
            std::string path = folder.empty() ? std::string(name) : folder + "/" + std::string(name);
            children.push_back(ArchiveEntry{std::move(path), is_dir ? 0 : entry.size, is_dir});
            continue;
        }
        ArchiveEntry& child = children[it->second];
        // A file entry later met as a folder is promoted with size 0. A folder is never demoted,
        // and a repeated file name keeps the first size.
        if (is_dir && !child.is_dir) child = ArchiveEntry{std::move(child.path), 0, true};
    }
    return children;
}

}  // namespace file_explorer::fileops
