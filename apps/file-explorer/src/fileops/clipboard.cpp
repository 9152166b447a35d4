/*
 * Keeps one list of paths and whether they were cut, and pastes them into a folder one by one
 * through transfer_entry. copy() and cut() replace the list and return a translated status line
 * with the new count. paste_into() gathers each failed item with its error into a PasteReport,
 * which then gives a status line or a joined error.
 */
#include "fileops/clipboard.h"

#include <spdlog/spdlog.h>

#include "fileops/text.h"
#include "fileops/transfer.h"
#include "i18n/i18n.h"

namespace file_explorer::fileops {
namespace {

std::string count_message(const char* id, std::size_t count) {
    return i18n::tr_args(id, i18n::Args().number("count", static_cast<double>(count)));
}

}  // namespace

std::string PasteReport::status() const {
    // The pasted count is the total minus the failures: a paste of 5 items with 2 failures reports
    // count 3 and failed 2.
    if (failures.empty()) return count_message("files-pasted", total);
    return i18n::tr_args("files-pasted-with-failures",
                         i18n::Args()
                             .number("count", static_cast<double>(total - failures.size()))
                             .number("failed", static_cast<double>(failures.size())));
}

std::expected<void, std::string> PasteReport::action_result() const {
    if (failures.empty()) return {};
    std::string text = "paste failed: ";
    // Each failure reads "path: reason", and failures are separated by "; ".
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i > 0) text += "; ";
        text += lossy_utf8(failures[i].first) + ": " + failures[i].second;
    }
    return std::unexpected(text);
}

std::string FileClipboard::copy(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    cut_ = false;
    return count_message("files-copied", paths_.size());
}

std::string FileClipboard::cut(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    cut_ = true;
    return count_message("files-cut", paths_.size());
}

std::optional<PasteReport> FileClipboard::paste_into(const std::string& destination) {
    // Pasting an empty clipboard gives no report at all, not an empty one.
    if (paths_.empty()) return std::nullopt;
    // The transfers work on a copy, so the clipboard only changes at the end.
    const std::vector<std::string> items = paths_;
    const TransferMode mode = cut_ ? TransferMode::move : TransferMode::copy;
    PasteReport report;
    report.total = items.size();
    std::vector<std::string> still_cut;
    for (const std::string& item : items) {
        auto placed = transfer_entry(item, destination, mode);
        if (placed) continue;
        // The log names the folder that refused the item: the source is the
        // user's own choice, the destination is what went wrong.
        spdlog::warn("file_explorer::fileops: could not paste into {}: {}", lossy_utf8(destination), placed.error());
        report.failures.emplace_back(item, placed.error());
        still_cut.push_back(item);
    }
    // After a cut, only the items that failed stay on the clipboard, so pasting again retries just
    // those. A copy keeps every path, so it can be pasted again.
    if (cut_) paths_ = std::move(still_cut);
    return report;
}

}  // namespace file_explorer::fileops
