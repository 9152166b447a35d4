/*
 * Builds the list of what a send carries, from a path that names either a regular file or a
 * folder. A folder is walked depth-first in sorted order, so every directory entry precedes its
 * contents. Each entry records its path relative to the root, whether it is a directory, and its
 * size, and the sizes add up into the manifest's total. Any bad name, symbolic link, special file
 * or entry beyond kMaxManifestEntries stops the whole read with an error naming the offending
 * path.
 */
#include "nearby_runtime/manifest.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "nearby_runtime/names.h"

namespace nearby_runtime {
namespace {

// Lists one folder and recurses into each subfolder as it goes. For a root holding "b.txt" and a
// folder "a" with "x", the entries after the root's "" are "a", "a/x" and "b.txt".
std::expected<void, std::string> walk(const std::string& root, const std::string& rel, Manifest& out) {
    const std::string path = source_path(root, rel);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return std::unexpected(path + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // Sorting makes the entry order, and so each entry's index, independent of the order the
    // directory happens to list.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string child = rel.empty() ? name : rel + "/" + name;
        if (auto fault = name_fault(name)) return std::unexpected(root + " holds " + *fault + ": " + child);
        struct stat st {};
        // lstat does not follow links, so a symbolic link shows up as neither a directory nor a
        // file and is refused below.
        if (::lstat(source_path(root, child).c_str(), &st) != 0)
            return std::unexpected(source_path(root, child) + ": " + std::strerror(errno));
        // Checked before each push, so the list can hold at most kMaxManifestEntries entries,
        // counting the root's.
        if (out.entries.size() >= kMaxManifestEntries) return std::unexpected(root + " holds too many entries");
        if (S_ISDIR(st.st_mode)) {
            out.entries.push_back({child, true, 0});
            if (auto deeper = walk(root, child, out); !deeper) return deeper;
        } else if (S_ISREG(st.st_mode)) {
            out.entries.push_back({child, false, static_cast<std::uint64_t>(st.st_size)});
            out.total += static_cast<std::uint64_t>(st.st_size);
        } else {
            return std::unexpected(root + " holds a link or special file: " + child);
        }
    }
    return {};
}

}  // namespace

// An empty rel stands for the root itself, which is how the root entry "" maps back to the path.
std::string source_path(const std::string& root, const std::string& rel) {
    return rel.empty() ? root : root + "/" + rel;
}

std::expected<Manifest, std::string> read_manifest(const std::string& path) {
    std::string root = path;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    Manifest manifest;
    manifest.root = root;
    const auto slash = root.rfind('/');
    manifest.name = slash == std::string::npos ? root : root.substr(slash + 1);
    if (auto fault = name_fault(manifest.name)) return std::unexpected("cannot send " + *fault);
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) return std::unexpected(root + ": " + std::strerror(errno));
    if (S_ISREG(st.st_mode)) {
        // A single file becomes one entry with an empty relative path, sized from lstat.
        manifest.entries.push_back({"", false, static_cast<std::uint64_t>(st.st_size)});
        manifest.total = static_cast<std::uint64_t>(st.st_size);
        return manifest;
    }
    if (!S_ISDIR(st.st_mode)) return std::unexpected(root + " is not a regular file or folder");
    // A folder's own entry comes first and is followed by everything walk finds beneath it.
    manifest.entries.push_back({"", true, 0});
    if (auto walked = walk(root, "", manifest); !walked) return std::unexpected(walked.error());
    return manifest;
}

}  // namespace nearby_runtime
