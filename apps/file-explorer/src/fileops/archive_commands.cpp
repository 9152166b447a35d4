/*
 * Runs the archive commands on paths and reports each result as an ArchiveCommandOutcome.
 * Extraction sends each archive to the folder that extraction_destination picks from it and
 * `current`. Compression packs the selection into the free name that zip_target_path chooses. The
 * outcome's `reload` and `failed` flags are set here for each case.
 */
#include "fileops/archive_commands.h"

#include <cstdint>

#include "fileops/archive_compress.h"
#include "fileops/archive_extract.h"
#include "fileops/archive_location.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "i18n/i18n.h"

namespace file_explorer::fileops {
namespace {

// The count is handed to the translation as a number named "count", so the text can agree with it.
std::string extracted_text(std::uint64_t count) {
    return i18n::tr_args("files-archive-extracted", i18n::Args().number("count", static_cast<double>(count)));
}

}  // namespace

ArchiveCommandOutcome extract_selected_archives(const std::vector<std::string>& selected, const std::string& current) {
    std::uint64_t total = 0;
    std::string failures;
    bool any = false;
    for (const std::string& path : selected) {
        // Paths without an archive name are skipped silently; they count neither as extracted nor
        // as failures.
        if (!is_archive_name(path)) continue;
        any = true;
        auto count = extract_archive(path, extraction_destination(path, current));
        if (count) {
            // Saturating sum: with total at UINT64_MAX - 5 and a count of 10, 10 > 5, so total
            // stays at UINT64_MAX instead of wrapping.
            total = *count > UINT64_MAX - total ? UINT64_MAX : total + *count;
            continue;
        }
        // Failures are joined as "path: error; path: error", with each path shown in lossy_utf8
        // form.
        if (!failures.empty()) failures += "; ";
        failures += lossy_utf8(path) + ": " + count.error();
    }
    // Nothing in the selection looked like an archive, so nothing changed: no reload, and the
    // outcome is marked failed.
    if (!any) return {i18n::tr("files-archive-select"), false, true};
    // Every archive extracted: reload so the written files appear.
    if (failures.empty()) return {extracted_text(total), true};
    // At least one archive failed: both reload and failed are set, whether the other archives
    // succeeded or not.
    return {i18n::tr_args("files-archive-extracted-partial", i18n::Args()
                                                                 .number("count", static_cast<double>(total))
                                                                 .text("failures", failures)),
            true, true};
}

ArchiveCommandOutcome extract_browsed_archive(const std::string& archive, const std::string& current) {
    // Only one archive, so any error is returned as the extract-failed text and nothing is summed.
    auto count = extract_archive(archive, extraction_destination(archive, current));
    if (!count) return {i18n::tr_args("files-archive-extract-failed", i18n::Args().text("error", count.error())), false, true};
    // The success text gives the files written; this outcome asks for no reload.
    return {extracted_text(*count), false};
}

ArchiveCommandOutcome compress_selection(const std::vector<std::string>& selected, const std::string& current) {
    // An empty selection gives its status text without the failed flag, unlike the extract case.
    if (selected.empty()) return {i18n::tr("files-archive-select-compress"), false};
    std::string target = zip_target_path(current, selected);
    auto created = create_zip(selected, target);
    if (!created) return {i18n::tr_args("files-archive-create-failed", i18n::Args().text("error", created.error())), false, true};
    // Only the new ZIP's file name is shown; reload makes it appear in the listing.
    return {i18n::tr_args("files-archive-created", i18n::Args().text("name", lossy_utf8(file_name(target)))), true};
}

}  // namespace file_explorer::fileops
