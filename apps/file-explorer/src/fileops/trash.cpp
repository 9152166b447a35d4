/*
 * Keeps a per-user trash of cans, each with a "files" folder for data and an "info" folder for
 * ".trashinfo" records. The home can is "Trash" under the data home; other cans come from
 * trash_can_for and the mount table. Moving an item first creates its record exclusively, then
 * renames the item into "files" under the same free name. Listing reads each record and also
 * collects data that has no record at all. Restore and purge act only on items that check_listed
 * finds exactly as a fresh listing of the current cans would give them, and each stops at the
 * first failure while earlier items stay done.
 */
#include "fileops/trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>
#include <spdlog/spdlog.h>

#include "fileops/folder_chain.h"
#include "fileops/mount_guard.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "fileops/trash_can.h"
#include "fileops/trash_info.h"
#include "fileops/trash_move_back.h"
#include "fileops/trash_sys.h"
#include "fileops/trash_tree.h"

namespace file_explorer::fileops {
namespace {

// Appended to an item's name in "files" to make its record name in "info"; candidate_name keeps
// room for it.
constexpr std::string_view info_suffix = ".trashinfo";
// read_record gives up on a record longer than this, checking after each chunk it reads.
constexpr std::size_t max_info_size = 64 * 1024;
// trash_item tries numbers 1 up to this one, where number 1 is the bare name.
constexpr int max_name_number = 9999;

std::unexpected<TrashError> fail(TrashOperation operation, std::string details) {
    return std::unexpected(TrashError{operation, std::move(details)});
}

std::string shown(const std::string& path) { return lossy_utf8(path); }

// Callers pass errno straight after the failing call, before anything else can overwrite it.
std::string system_failure(const std::string& path, int err) {
    return fmt::format("{}: {}", shown(path), std::strerror(err));
}

// realpath with a null buffer allocates the result, and the unique_ptr frees it. On failure
// callers read errno themselves.
std::optional<std::string> canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// The record's deletion date is the local time of the call, formatted by format_deletion_date.
std::string local_now() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return format_deletion_date(local);
}

// Drops the bytes of a UTF-8 sequence cut off at the end.
void trim_partial_utf8(std::string& text) {
    // Steps back over continuation bytes (10xxxxxx), then reads the length from the lead byte. For
    // "ab\xE2\x82": i stops at 3, lead 0xE2 needs 3 bytes but only 2 remain, so the text becomes
    // "ab". When every byte is a continuation byte, i reaches 0 and nothing changes.
    std::size_t i = text.size();
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
    if (i == 0) return;
    auto lead = static_cast<unsigned char>(text[i - 1]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (text.size() - (i - 1) < length) text.resize(i - 1);
}

// The n-th candidate name inside "files": the name itself, then "stem 2.ext",
// "stem 3.ext"...; shortened so that "<name>.trashinfo" fits a file name.
std::string candidate_name(const std::string& name, int n) {
    // The last dot splits the name, and a dot at position 0 is no extension. "a.tar.gz" gives stem
    // "a.tar" and ext ".gz", ".bashrc" has no extension, and "report.pdf" with n = 3 gives "report
    // 3.pdf".
    std::size_t dot = name.rfind('.');
    bool has_ext = dot != std::string::npos && dot > 0;
    std::string stem = has_ext ? name.substr(0, dot) : name;
    std::string ext = has_ext ? name.substr(dot) : "";
    std::string number = n > 1 ? " " + std::to_string(n) : "";
    const std::size_t limit = NAME_MAX - info_suffix.size();
    if (stem.size() + number.size() + ext.size() <= limit) return stem + number + ext;
    // When number and extension take more than half the room, the extension is folded into the
    // stem and cut with it. This keeps a very long extension from leaving no room for the stem.
    if (number.size() + ext.size() + 1 > limit / 2) {
        stem += ext;
        ext.clear();
    }
    stem.resize(limit - number.size() - ext.size());
    // Cutting at a byte count can split a UTF-8 sequence, so the broken tail goes.
    trim_partial_utf8(stem);
    return stem + number + ext;
}

// lstat, so a dangling symbolic link counts as taken. On failure errno stays set for list_can to
// read.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// Where one item goes and what its record says.
struct Placement {
    // Only the parent is resolved, so a symbolic link is trashed as the link itself.
    std::string original;  // canonical parent + name
    TrashCan can;
    // Example: top "/mnt/usb" and original "/mnt/usb/docs/a.txt" give "docs/a.txt"; with an empty
    // top the whole absolute path is kept.
    std::string stored_path;  // the record's Path: absolute, or relative to the can's top
    bool is_folder = false;
};

// What items of one folder share: the folder without links, its can, and
// the can without links. A selection is mostly one folder, so this is
// worked out once instead of once per item.
struct FolderPlan {
    // realpath of the parent as given by the caller.
    std::string real_parent;
    TrashCan can;
    // Falls back to the can's own path when it cannot be resolved.
    std::string real_can;
};

using FolderPlans = std::unordered_map<std::string, FolderPlan>;

// Cached under the parent string exactly as given, so "a" and "./a" are planned separately. An
// empty parent stands for the current folder. The returned pointer stays valid through later
// emplaces, since unordered_map does not move its nodes on rehash.
std::expected<const FolderPlan*, std::string> plan_folder(const std::string& parent, const std::string& home_can,
                                                          uid_t uid, const std::vector<MountPoint>& table,
                                                          FolderPlans& plans) {
    if (auto known = plans.find(parent); known != plans.end()) return &known->second;
    auto real_parent = canonical(parent.empty() ? "." : parent);
    if (!real_parent) return std::unexpected(system_failure(parent, errno));
    auto can = trash_can_for(home_can, uid, *real_parent, table);
    if (!can) return std::unexpected(can.error());
    std::string real_can = canonical(can->path).value_or(can->path);
    FolderPlan plan{std::move(*real_parent), std::move(*can), std::move(real_can)};
    return &plans.emplace(parent, std::move(plan)).first->second;
}

std::expected<Placement, std::string> plan_item(const std::string& path, const std::string& home_can, uid_t uid,
                                                const std::vector<MountPoint>& table, FolderPlans& plans) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return std::unexpected(system_failure(path, errno));
    std::string name(file_name(path));
    auto parent = parent_path(path);
    // A path like "/" has no name to trash, which is reported as EINVAL.
    if (name.empty() || !parent) return std::unexpected(system_failure(path, EINVAL));
    auto folder = plan_folder(*parent, home_can, uid, table, plans);
    if (!folder) return std::unexpected(folder.error());

    Placement placement;
    placement.original = join_path((*folder)->real_parent, name);
    placement.is_folder = S_ISDIR(status.st_mode);
    placement.can = (*folder)->can;

    // Trashing a can, a folder holding one, or something already inside one
    // would tangle the Trash up in itself.
    const std::string& real_can = (*folder)->real_can;
    // Checked in both directions: the item lies inside the can, or the can lies inside the item.
    if (path_starts_with(real_can, placement.original) || path_starts_with(placement.original, real_can))
        return std::unexpected(fmt::format("{}: the Trash cannot hold itself", shown(path)));
    // The rename would carry the mount into the Trash, where emptying it
    // deletes the other file system's data.
    if (placement.is_folder && has_mount_below(placement.original, table))
        return std::unexpected(fmt::format("{}: {}", shown(path), kHoldsMount));

    const std::string& top = placement.can.top;
    if (top.empty()) {
        placement.stored_path = placement.original;
    } else {
        // A top of "/" is followed directly by the rest, any other top by a slash. The min gives
        // an empty path when the item is the top itself.
        std::size_t skip = top == "/" ? 1 : top.size() + 1;
        placement.stored_path = placement.original.substr(std::min(skip, placement.original.size()));
    }
    return placement;
}

// Writes "info/<name>.trashinfo" exclusively. false when the name is taken
// (try another); an error when the record cannot be made.
std::expected<bool, std::string> create_record(const std::string& info_path, const std::string& text) {
    // EEXIST gives false, so trash_item moves on to the next number instead of failing.
    int fd = trash_sys::create_info(info_path);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        return std::unexpected(system_failure(info_path, errno));
    }
    bool written = trash_sys::write_all(fd, text, trash_sys::Step::write_info);
    int err = written ? 0 : errno;
    // A close error counts only when the write succeeded, so the first error is the one reported.
    if (trash_sys::close_file(fd, trash_sys::Step::close_info) != 0 && written) err = errno;
    if (written && err == 0) return true;
    // A partial record is taken away again; if that fails it is only logged and the write error is
    // returned.
    if (trash_sys::remove_file(info_path, trash_sys::Step::remove_info) != 0)
        spdlog::warn("file_explorer::fileops: could not remove {}: {}", shown(info_path), std::strerror(errno));
    return std::unexpected(system_failure(info_path, err));
}

// Moves one planned item into its can and gives its path inside "files".
std::expected<std::string, std::string> trash_item(const Placement& placement) {
    // The record exists before the rename, so a stop in between leaves a record whose data is
    // missing rather than data nobody can place.
    std::string files = join_path(placement.can.path, "files");
    std::string info = join_path(placement.can.path, "info");
    std::string text = format_trash_info(placement.stored_path, local_now());
    std::string name(file_name(placement.original));
    for (int n = 1; n <= max_name_number; ++n) {
        std::string candidate = candidate_name(name, n);
        std::string target = join_path(files, candidate);
        // A name is skipped when either its data or its record is already there, so an orphaned
        // record still blocks its name.
        if (exists(target)) continue;
        std::string info_path = join_path(info, candidate + std::string(info_suffix));
        auto created = create_record(info_path, text);
        if (!created) return std::unexpected(created.error());
        if (!*created) continue;

        int moved = trash_sys::rename_no_replace(placement.original, target);
        // Saved at once because remove_file below may overwrite errno.
        int err = errno;
        if (moved == 0) {
            if (placement.is_folder) update_directory_sizes(placement.can.path, candidate);
            return target;
        }
        // The item stays where it was, so its record goes again.
        if (trash_sys::remove_file(info_path, trash_sys::Step::remove_info) != 0) {
            return std::unexpected(fmt::format("{}; {}", system_failure(placement.original, err),
                                               system_failure(info_path, errno)));
        }
        if (err != EEXIST) return std::unexpected(system_failure(placement.original, err));
    }
    return std::unexpected(fmt::format("{}: no free name in the Trash", shown(placement.original)));
}

std::optional<std::string> read_record(const std::string& path) {
    // O_NOFOLLOW refuses a record that is a symbolic link, and the fstat check refuses anything
    // but a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::string text;
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[4096];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error, or an overlong record, gives nullopt.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        ok = text.size() <= max_info_size;
    }
    close(fd);
    if (!ok) return std::nullopt;
    return text;
}

bool has_dot_dot(const std::string& path) {
    for (std::string_view part : path_components(path).parts)
        if (part == "..") return true;
    return false;
}

// The absolute original path of a record in `can`; none when unusable. The
// home trash stores absolute paths; per-mount cans may store either.
std::optional<std::string> original_of(const TrashInfo& info, const TrashCan& can) {
    // A ".." anywhere could point outside the can's top, so such a record gives no original path.
    if (has_dot_dot(info.path)) return std::nullopt;
    bool absolute = info.path.front() == '/';
    // The home can (empty top) accepts only absolute paths; a per-mount can joins relative ones to
    // its top.
    if (can.top.empty()) return absolute ? std::optional(info.path) : std::nullopt;
    return absolute ? info.path : join_path(can.top, info.path);
}

// A record that cannot be read drops the item. A record that cannot be parsed keeps it but leaves
// original_path empty, which restorable then refuses as unreadable.
std::optional<TrashItem> read_item(const TrashCan& can, const std::string& info_name) {
    TrashItem item;
    item.can = can.path;
    item.top = can.top;
    item.name = info_name.substr(0, info_name.size() - info_suffix.size());
    item.info_path = join_path(join_path(can.path, "info"), info_name);
    item.files_path = join_path(join_path(can.path, "files"), item.name);
    auto text = read_record(item.info_path);
    if (!text) return std::nullopt;
    item.info_text = std::move(*text);
    if (auto info = parse_trash_info(item.info_text)) {
        item.original_path = original_of(*info, can);
        item.deletion_date = info->deletion_date;
    }
    return item;
}

bool is_item_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The names in `folder` for which `keep` holds; an errno when it cannot be read.
template <class Keep>
std::expected<std::vector<std::string>, int> names_in(const std::string& folder, Keep keep) {
    // readdir gives no way to tell an error from the end, so a listing may come out short without
    // an error.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::unexpected(errno);
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (keep(name)) names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

// Data in "files" whose record does not exist at all. A record that exists
// but cannot be read is not taken for missing.
TrashItem unrecorded_item(const TrashCan& can, const std::string& name) {
    TrashItem item;
    item.can = can.path;
    item.top = can.top;
    item.name = name;
    item.info_path = join_path(join_path(can.path, "info"), name + std::string(info_suffix));
    item.files_path = join_path(join_path(can.path, "files"), name);
    item.recorded = false;
    return item;
}

// The "info" folder must be readable, while a missing "files" folder just counts as empty.
std::expected<std::vector<TrashItem>, int> list_can(const TrashCan& can) {
    auto info_names = names_in(join_path(can.path, "info"), [](std::string_view name) {
        return name.size() > info_suffix.size() && name.ends_with(info_suffix) &&
               is_item_name(name.substr(0, name.size() - info_suffix.size()));
    });
    if (!info_names) return std::unexpected(info_names.error());
    auto data_names = names_in(join_path(can.path, "files"), is_item_name);
    if (!data_names && data_names.error() != ENOENT) return std::unexpected(data_names.error());
    std::vector<TrashItem> items;
    for (const std::string& name : *info_names)
        if (auto item = read_item(can, name)) items.push_back(std::move(*item));
    for (const std::string& name : data_names.value_or(std::vector<std::string>{})) {
        TrashItem item = unrecorded_item(can, name);
        // Data counts as unrecorded only when lstat of its record fails with ENOENT. A record that
        // exists but cannot be reached, for example with EACCES, keeps the data out of the
        // listing.
        if (!exists(item.info_path) && errno == ENOENT) items.push_back(std::move(item));
    }
    // Sorted by name within each can only; Trash::list keeps the cans in their own order.
    std::sort(items.begin(), items.end(), [](const TrashItem& a, const TrashItem& b) { return a.name < b.name; });
    return items;
}

// An item is acted on only when it is exactly what a listing gives now:
// one of this user's cans, consistent paths, the same record.
std::expected<void, std::string> check_listed(const TrashItem& item, const std::vector<TrashCan>& cans) {
    // Can path and top must both match a current can, and both paths must be rebuilt from can and
    // name. The record must be byte-equal to the listed one, or still absent for unrecorded data.
    // A stale TrashItem whose record another program replaced is therefore refused.
    bool known = std::any_of(cans.begin(), cans.end(), [&](const TrashCan& can) {
        return can.path == item.can && can.top == item.top;
    });
    std::string files = join_path(join_path(item.can, "files"), item.name);
    std::string info = join_path(join_path(item.can, "info"), item.name + std::string(info_suffix));
    if (!known || !is_item_name(item.name) || files != item.files_path || info != item.info_path)
        return std::unexpected(fmt::format("{}: not an item of the Trash", shown(item.files_path)));
    auto text = read_record(item.info_path);
    bool unchanged = item.recorded ? text && *text == item.info_text : !text && !exists(item.info_path);
    if (!unchanged) return std::unexpected(fmt::format("{}: the item changed in the Trash", shown(item.info_path)));
    return {};
}

// Creates the missing folders above a restored item (mode 0777 less umask).
std::expected<void, std::string> make_parents(const std::string& path) {
    // Works from the top down by recursion. stat follows links, so a link to a folder counts as a
    // folder. EEXIST is tolerated when another process made the folder in the meantime.
    auto parent = parent_path(path);
    if (!parent || parent->empty()) return {};
    struct stat status {};
    if (stat(parent->c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return {};
        return std::unexpected(system_failure(*parent, ENOTDIR));
    }
    auto above = make_parents(*parent);
    if (!above) return above;
    if (trash_sys::make_folder(*parent, 0777) != 0 && errno != EEXIST)
        return std::unexpected(system_failure(*parent, errno));
    return {};
}

std::string collision(const std::string& path) {
    return fmt::format("{}: an item with that name already exists", shown(path));
}

// What must hold before an item is moved back; gives the item's status.
std::expected<struct stat, std::string> restorable(const TrashItem& item) {
    // Checked in this order: an item with no record, an unparsable record, missing data, and then
    // a taken original path.
    if (!item.recorded)
        return std::unexpected(fmt::format("{}: no trash record says where it came from", shown(item.files_path)));
    if (!item.original_path) return std::unexpected(fmt::format("{}: unreadable trash record", shown(item.info_path)));
    struct stat status {};
    if (lstat(item.files_path.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::unexpected(std::string(trash_data_missing));
        return std::unexpected(system_failure(item.files_path, errno));
    }
    // exists uses lstat, so even a dangling link at the original path blocks the restore.
    if (exists(*item.original_path)) return std::unexpected(collision(*item.original_path));
    return status;
}

std::expected<void, std::string> restore_item(const TrashItem& item) {
    auto ready = restorable(item);
    if (!ready) return std::unexpected(ready.error());
    const struct stat status = *ready;
    const std::string& target = *item.original_path;
    auto parents = make_parents(target);
    if (!parents) return parents;
    // EEXIST here means the target appeared after restorable looked, and it is reported as the
    // same collision.
    if (trash_sys::rename_no_replace(item.files_path, target) != 0) {
        if (errno == EEXIST) return std::unexpected(collision(target));
        // The folder it came from is on another file system now (a volume
        // mounted there since): the data is copied over and then removed.
        if (errno != EXDEV) return std::unexpected(system_failure(target, errno));
        auto moved = move_back_across(item.can, item.files_path, target);
        if (!moved) return moved;
    }
    // The item is back; a record left behind only shows up as an item whose
    // data is missing, so it is not worth failing the restore over.
    if (trash_sys::remove_file(item.info_path, trash_sys::Step::remove_info) != 0)
        spdlog::warn("file_explorer::fileops: could not remove {}: {}", shown(item.info_path), std::strerror(errno));
    // Folders have a line in the can's size cache that goes with the name; the status was taken
    // before the rename.
    if (S_ISDIR(status.st_mode)) update_directory_sizes(item.can, std::nullopt, item.name);
    return {};
}

std::expected<void, std::string> purge_item(const TrashItem& item) {
    struct stat status {};
    // Taken before the removal, since afterwards nothing is left to tell a folder from a file.
    bool folder = lstat(item.files_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    int err = remove_tree(join_path(item.can, "files"), item.name);
    if (err != 0) return std::unexpected(system_failure(item.files_path, err));
    // An unrecorded item has no record, so ENOENT is no failure here.
    if (trash_sys::remove_file(item.info_path, trash_sys::Step::remove_info) != 0 && errno != ENOENT)
        return std::unexpected(system_failure(item.info_path, errno));
    // Only folders have a line in the cache.
    if (folder) update_directory_sizes(item.can, std::nullopt, item.name);
    return {};
}

// XDG_DATA_HOME wins when absolute, else HOME plus ".local/share"; with neither there is no trash.
std::optional<std::string> data_home_from_environment() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid and ignored, as the base directory rules say.
    if (xdg && xdg[0] == '/') return std::string(xdg);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return join_path(home, ".local/share");
    return std::nullopt;
}

}  // namespace

// The can is the grandparent of files_path, and the record is "<can>/info/<name>.trashinfo". Both
// must exist. The mtime is in nanoseconds: 2 s and 5 ns give 2000000005.
std::optional<TrashEntryIdentity> trash_entry_identity(const std::string& files_path) {
    auto files = parent_path(files_path);
    auto can = files ? parent_path(*files) : std::nullopt;
    std::string name(file_name(files_path));
    if (!can || name.empty()) return std::nullopt;
    std::string info_path = join_path(join_path(*can, "info"), name + std::string(info_suffix));
    struct stat info {};
    struct stat data {};
    if (lstat(info_path.c_str(), &info) != 0 || lstat(files_path.c_str(), &data) != 0) return std::nullopt;
    auto text = read_record(info_path);
    if (!text) return std::nullopt;
    TrashEntryIdentity identity;
    identity.info_text = std::move(*text);
    identity.info_device = info.st_dev;
    identity.info_inode = info.st_ino;
    identity.info_mtime_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.data_device = data.st_dev;
    identity.data_inode = data.st_ino;
    return identity;
}

// The final return covers a value outside the enumerators, which a switch with no default can
// receive.
std::string TrashError::describe() const {
    switch (operation) {
        case TrashOperation::move:
            return "failed to move to trash: " + details;
        case TrashOperation::list:
            return "failed to list trash: " + details;
        case TrashOperation::restore:
            return "failed to restore from trash: " + details;
        case TrashOperation::purge:
            return "failed to purge from trash: " + details;
    }
    return details;
}

// home_can_ is built from data_home_, so data_home_ must be declared before it for this
// initializer to see it set.
Trash::Trash(std::string data_home, uid_t uid)
    : data_home_(std::move(data_home)), home_can_(join_path(data_home_, "Trash")), uid_(uid) {}

std::optional<Trash> Trash::for_current_user() {
    auto data_home = data_home_from_environment();
    if (!data_home) return std::nullopt;
    return Trash(std::move(*data_home), getuid());
}

std::string Trash::home_files_folder() const { return join_path(home_can_, "files"); }

// The home "files" folder comes first, whether or not it exists. Cans with an empty top are
// skipped in the loop, so it is not listed twice.
std::vector<std::string> Trash::files_folders() const {
    std::vector<std::string> folders{home_files_folder()};
    for (const TrashCan& can : existing_trash_cans(home_can_, uid_, read_mount_table()))
        if (!can.top.empty()) folders.push_back(join_path(can.path, "files"));
    return folders;
}

// All paths are checked before anything moves, but the moves then run one by one. A later failure
// leaves the earlier items in the trash, and the error does not name them.
std::expected<std::vector<std::string>, TrashError> Trash::move_to_trash(const std::vector<std::string>& paths) const {
    // A missing item fails the whole request before anything moves.
    for (const std::string& path : paths) {
        struct stat status {};
        // A path with a NUL byte is reported with the same message as an empty path.
        if (path.empty() || path.find('\0') != std::string::npos) return fail(TrashOperation::move, "empty path");
        if (lstat(path.c_str(), &status) != 0) return fail(TrashOperation::move, system_failure(path, errno));
    }
    std::vector<MountPoint> table = read_mount_table();
    // Plans are shared across the request, so each parent folder's can is worked out once.
    FolderPlans plans;
    std::vector<std::string> trashed;
    for (const std::string& path : paths) {
        auto placement = plan_item(path, home_can_, uid_, table, plans);
        if (!placement) return fail(TrashOperation::move, placement.error());
        auto landed = trash_item(*placement);
        if (!landed) return fail(TrashOperation::move, landed.error());
        trashed.push_back(std::move(*landed));
    }
    return trashed;
}

// A missing home "info" folder (ENOENT) means an empty trash. An unreadable per-mount can is
// skipped without an error.
std::expected<std::vector<TrashItem>, TrashError> Trash::list() const {
    std::vector<TrashItem> items;
    for (const TrashCan& can : existing_trash_cans(home_can_, uid_, read_mount_table())) {
        auto listed = list_can(can);
        if (listed) {
            std::move(listed->begin(), listed->end(), std::back_inserter(items));
            continue;
        }
        // Only the home trash must be readable; a can on some other mount
        // that cannot be read holds nothing we could show.
        if (can.top.empty() && listed.error() != ENOENT)
            return fail(TrashOperation::list, system_failure(join_path(can.path, "info"), listed.error()));
    }
    return items;
}

// The cans are read once per call; each item is checked and restored before the next one is looked
// at.
std::expected<void, TrashError> Trash::restore(const std::vector<TrashItem>& items) const {
    std::vector<TrashCan> cans = existing_trash_cans(home_can_, uid_, read_mount_table());
    for (const TrashItem& item : items) {
        auto checked = check_listed(item, cans);
        if (!checked) return fail(TrashOperation::restore, checked.error());
        auto restored = restore_item(item);
        if (!restored) return fail(TrashOperation::restore, restored.error());
    }
    return {};
}

// A dry run of restore that moves nothing. It also fails when two items would go back to the same
// original path, which restoring them one by one would only find at the second.
std::expected<void, TrashError> Trash::check_restore(const std::vector<TrashItem>& items) const {
    std::vector<TrashCan> cans = existing_trash_cans(home_can_, uid_, read_mount_table());
    std::unordered_set<std::string> targets;
    for (const TrashItem& item : items) {
        auto checked = check_listed(item, cans);
        if (!checked) return fail(TrashOperation::restore, checked.error());
        auto ready = restorable(item);
        if (!ready) return fail(TrashOperation::restore, ready.error());
        if (!targets.insert(*item.original_path).second)
            return fail(TrashOperation::restore, collision(*item.original_path));
    }
    return {};
}

// Like restore, stops at the first failure; items purged until then stay purged.
std::expected<void, TrashError> Trash::purge(const std::vector<TrashItem>& items) const {
    std::vector<TrashCan> cans = existing_trash_cans(home_can_, uid_, read_mount_table());
    for (const TrashItem& item : items) {
        auto checked = check_listed(item, cans);
        if (!checked) return fail(TrashOperation::purge, checked.error());
        auto purged = purge_item(item);
        if (!purged) return fail(TrashOperation::purge, purged.error());
    }
    return {};
}

}  // namespace file_explorer::fileops
