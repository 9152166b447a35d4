#include "fileops/trash_move_back.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>
#include <spdlog/spdlog.h>

#include "fileops/paths.h"
#include "fileops/random_uuid.h"
#include "fileops/text.h"
#include "fileops/transfer.h"
#include "fileops/trash_sys.h"

namespace file_explorer::fileops {
namespace {

std::string failure(const std::string& path, int err) { return fmt::format("{}: {}", lossy_utf8(path), std::strerror(err)); }

void remove_holder(const std::string& holder) {
    if (rmdir(holder.c_str()) != 0)
        spdlog::warn("file_explorer::fileops: could not remove {}: {}", lossy_utf8(holder), std::strerror(errno));
}

}  // namespace

std::expected<void, std::string> move_back_across(const std::string& can, const std::string& from,
                                                  const std::string& target) {
    auto folder = parent_path(target);
    std::string name(file_name(target));
    auto uuid = random_uuid_v4();
    if (!folder || name.empty() || !uuid) return std::unexpected(failure(target, EINVAL));

    // The engine places an item under its own name, and the name in "files"
    // may be a numbered one: the item first takes its original name in a
    // private folder of the same can, which is a plain rename.
    std::string holder = join_path(can, std::string(kRestoreHolderPrefix) + *uuid);
    if (trash_sys::make_folder(holder, 0700) != 0) return std::unexpected(failure(holder, errno));
    std::string held = join_path(holder, name);
    if (trash_sys::rename_no_replace(from, held) != 0) {
        int err = errno;
        remove_holder(holder);
        return std::unexpected(failure(from, err));
    }

    auto landed = transfer_entry(held, *folder, TransferMode::move);
    if (!landed) {
        if (trash_sys::rename_no_replace(held, from) != 0)
            return std::unexpected(fmt::format("{}: {}; the item stays at {}", lossy_utf8(target), landed.error(),
                                               lossy_utf8(held)));
        remove_holder(holder);
        return std::unexpected(fmt::format("{}: {}", lossy_utf8(target), landed.error()));
    }
    remove_holder(holder);
    // Only a name taken in the moment since the check gives another one;
    // nothing is replaced either way.
    if (*landed != target)
        spdlog::warn("file_explorer::fileops: {} was restored as {}", lossy_utf8(target), lossy_utf8(*landed));
    return {};
}

}  // namespace file_explorer::fileops
