/*
 * Compares items by device and inode from stat: same_item examines both paths and compares them,
 * and lies_within walks a folder's canonical path upward, examining each shorter prefix until one
 * is the item or "/" has been compared.
 */
#include "fileops/item_identity.h"

#include <stdlib.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "fileops/paths.h"

namespace file_explorer::fileops {
namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::expected<struct stat, int> status_of(const std::string& path) {
    struct stat status {};
    // An empty path means the current folder; stat follows symbolic links, so a link is judged by
    // what it points to.
    if (stat(path.empty() ? "." : path.c_str(), &status) != 0) return std::unexpected(errno);
    return status;
}

}  // namespace

std::expected<bool, int> same_item(const std::string& a, const std::string& b) {
    auto first = status_of(a);
    if (!first) return std::unexpected(first.error());
    auto second = status_of(b);
    if (!second) return std::unexpected(second.error());
    return same_file(*first, *second);
}

std::expected<bool, int> lies_within(const std::string& folder, const struct stat& item) {
    // realpath with a null buffer allocates the result, which the unique_ptr hands back to free.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(folder.empty() ? "." : folder.c_str(), nullptr), &free);
    if (!resolved) return std::unexpected(errno);
    // A canonical path: each shorter prefix is the folder's parent, and the
    // parent of a mount's root is the folder it is mounted on.
    std::optional<std::string> ancestor = std::string(resolved.get());
    while (ancestor && !ancestor->empty()) {
        auto status = status_of(*ancestor);
        if (!status) return std::unexpected(status.error());
        if (same_file(*status, item)) return true;
        // The walk ends once "/" has been compared, so no prefix above the root is tried.
        if (*ancestor == "/") break;
        ancestor = parent_path(*ancestor);
    }
    return false;
}

}  // namespace file_explorer::fileops
