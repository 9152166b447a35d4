/*
 * Moves dropped items one at a time through transfer_entry in move mode, first skipping each item
 * that already sits in the destination or would be moved into itself, and counts moves and
 * failures for the status line.
 */
#include "fileops/move_into.h"

#include <sys/stat.h>

#include "fileops/item_identity.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "fileops/transfer.h"
#include "i18n/i18n.h"

namespace file_explorer::fileops {
namespace {

bool already_there(const std::string& item, const std::string& destination) {
    auto parent = parent_path(item);
    // The parent spelled the same as the destination means the item is already directly in it.
    if (parent && same_path(*parent, destination)) return true;
    // Covers the destination itself too.
    if (path_starts_with(destination, item)) return true;
    // The same by identity, as through a bind mount.
    if (parent) {
        auto same = same_item(*parent, destination);
        if (same && *same) return true;
    }
    struct stat status {};
    // Only a folder can contain the destination; an item that cannot be examined, or a symbolic
    // link to a folder, is not skipped here.
    if (lstat(item.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    // An error while resolving the destination counts as not inside.
    auto inside = lies_within(destination, status);
    return inside && *inside;
}

std::string label_of(const std::string& folder) {
    std::string_view name = file_name(folder);
    // A path with no last name, such as "/", is labelled by the whole path.
    return lossy_utf8(name.empty() ? std::string_view(folder) : name);
}

}  // namespace

std::string MoveSummary::status() const {
    // Any failure picks the message with failures, whatever the number moved.
    if (failed > 0)
        return i18n::tr_args("files-moved-with-failures", i18n::Args()
                                                              .number("moved", static_cast<double>(moved))
                                                              .text("destination", destination_label)
                                                              .number("failed", static_cast<double>(failed)));
    if (moved == 0) return i18n::tr("files-nothing-to-move");
    return i18n::tr_args("files-moved-to-folder", i18n::Args()
                                                      .number("count", static_cast<double>(moved))
                                                      .text("destination", destination_label));
}

MoveSummary move_items_into(const std::vector<std::string>& items, const std::string& destination) {
    MoveSummary summary;
    summary.destination_label = label_of(destination);
    for (const std::string& item : items) {
        // Skipped items change neither count, so a drop where every item is skipped reports
        // nothing to move.
        if (already_there(item, destination)) continue;
        if (transfer_entry(item, destination, TransferMode::move))
            ++summary.moved;
        else
            ++summary.failed;
    }
    return summary;
}

}  // namespace file_explorer::fileops
