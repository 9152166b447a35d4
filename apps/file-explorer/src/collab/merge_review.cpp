/*
 * Reads the workspace service's merge preflight from an extended attribute of the file and turns
 * it into review sheets. check_merge runs on a worker and wraps the decoded preflight, or
 * PreflightUnavailable, with its conflict and version. merge_checking_sheet is shown meanwhile,
 * and show_merge_verdict then rewrites that sheet from the result.
 */
#include "collab/merge_review.h"

#include <sys/xattr.h>

#include <array>

#include "i18n/i18n.h"

namespace file_explorer::collab {

namespace ct = collab_types;

std::optional<ct::MergePreflightProjectionV1> read_merge_preflight(const std::string& path, const ct::Uuid& conflict) {
    // One byte past the bound tells a value at the bound from a longer one.
    std::array<char, ct::kMergePreflightBound + 1> buffer;
    // lgetxattr reads the attribute of a link itself, not of its target; any failure, including a
    // value longer than the buffer (ERANGE), gives none.
    const ssize_t n =
        ::lgetxattr(path.c_str(), ct::merge_preflight_xattr_name(conflict).c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    return ct::decode_merge_preflight({buffer.data(), static_cast<std::size_t>(n)}, conflict);
}

MergeResult check_merge(const std::string& path, const ct::Uuid& conflict, const ct::Uuid& version) {
    // Starts unavailable, so every read or decode failure ends as the needs-review verdict.
    MergeResult result{conflict, version, PreflightUnavailable{}};
    if (auto preflight = read_merge_preflight(path, conflict)) result.outcome = std::move(*preflight);
    return result;
}

command::Sheet merge_checking_sheet(const std::string& file_name, const std::string& device_text) {
    command::Sheet sheet;
    sheet.title = i18n::tr_args("files-merge-review-title", i18n::Args().text("name", file_name));
    sheet.summary = i18n::tr("files-merge-review-checking");
    sheet.lines = {i18n::tr_args("files-merge-review-incoming", i18n::Args().text("device", device_text)),
                   i18n::tr("files-merge-review-checking-detail")};
    return sheet;
}

void show_merge_verdict(command::Sheet& sheet, const MergeResult& result, const std::string& path) {
    // The action is cleared first, so only a safe verdict leaves one on the sheet.
    sheet.action.reset();
    const auto* preflight = std::get_if<ct::MergePreflightProjectionV1>(&result.outcome);
    if (!preflight) {
        sheet.summary = i18n::tr("files-merge-review-needs-review");
        sheet.lines = {i18n::tr("files-merge-review-unavailable"), i18n::tr("files-merge-review-no-apply")};
        return;
    }
    sheet.summary = i18n::tr(preflight->safe ? "files-merge-review-safe" : "files-merge-review-needs-review");
    sheet.lines = {preflight->explanation, preflight->diff_summary,
                   i18n::tr(preflight->safe ? "files-merge-review-undo" : "files-merge-review-no-apply")};
    // The apply action carries the reviewed path and the conflict and version as UUID texts, so it
    // acts on the file that was checked.
    if (preflight->safe)
        sheet.action = command::SheetAction{command::SheetActionKind::ApplySafeMerge, {path},
                                            ct::format_uuid(result.conflict), ct::format_uuid(result.version), {}};
}

}  // namespace file_explorer::collab
