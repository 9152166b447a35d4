/*
 * Carries out availability commands on the selected items by writing control attributes, and
 * returns an Outcome with status, reload, kept selection and possibly a sheet. `request` filters
 * the selected paths through `eligible` and writes one control per path. Free Local Space goes
 * instead to `free_local_space`, which turns EBUSY answers into a destructive-eviction
 * confirmation and stores each such item's stamp in `confirming_`. The later `EvictDestructively`
 * command takes those stamps, compares them with fresh ones and writes the destructive value only
 * where they match.
 */
#include "collab/availability_area.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "collab/availability_control.h"
#include "fileops/errno_text.h"
#include "fileops/text.h"
#include "i18n/i18n.h"

namespace file_explorer::collab {

namespace {

using command::Outcome;

// Catalog ids for one action's statuses: nothing eligible, started, and failed.
struct Messages {
    const char* nothing;
    const char* progress;
    const char* failure;
};

Messages messages(AvailabilityAction action) {
    switch (action) {
        case AvailabilityAction::KeepOffline:
            return {"files-no-pin-needed", "files-keeping-offline", "files-offline-policy-failed"};
        case AvailabilityAction::UseAutomaticStorage:
            return {"files-no-direct-pin", "files-using-automatic", "files-offline-policy-failed"};
        case AvailabilityAction::FreeLocalSpace:
            return {"files-no-local-space-releasable", "files-freeing-local-space", "files-free-local-space-failed"};
        case AvailabilityAction::RetryDownload:
            return {"files-no-retryable-transfer", "files-retrying-transfers", "files-retry-failed"};
    }
    // Fallback for a value outside the enumerators.
    return {"files-no-retryable-transfer", "files-retrying-transfers", "files-retry-failed"};
}

// The count is passed as the number argument "count" so the catalog can choose its plural form.
std::string counted(const char* id, std::size_t count) {
    return i18n::tr_args(id, i18n::Args().number("count", static_cast<double>(count)));
}

// The path is converted to lossy UTF-8 so that a path that is not UTF-8 still displays.
std::string error_line(const std::string& path, const std::string& reason) {
    return fileops::lossy_utf8(path) + ": " + reason;
}

// For example, {"a: x", "b: y"} becomes "a: x; b: y"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& errors) {
    std::string out;
    for (const auto& e : errors) {
        if (!out.empty()) out += "; ";
        out += e;
    }
    return out;
}

// The status after a pass, and the reload that shows the new projections;
// the selection stays, so the next action can follow on the same items.
Outcome finished(const char* failure, const std::vector<std::string>& errors, std::string progress) {
    // Reload is always requested so that the service's new projections appear.
    Outcome o;
    o.reload = true;
    o.keep_selection = true;
    o.failed = !errors.empty();
    // Any error replaces the progress text with the failure message, even though the writes for
    // the other paths went through.
    o.status = errors.empty() ? std::move(progress) : i18n::tr_args(failure, i18n::Args().text("errors", joined(errors)));
    return o;
}

// A selected path with no listed entry is dropped. The first entry with a matching path decides.
// Selection order and duplicate paths are kept.
std::vector<std::string> eligible_paths(AvailabilityAction action, const command::Scope& scope) {
    std::vector<std::string> out;
    for (const auto& path : scope.selected) {
        auto it = std::find_if(scope.entries.begin(), scope.entries.end(),
                               [&](const model::FileEntry& e) { return e.path == path; });
        if (it != scope.entries.end() && eligible(action, *it)) out.push_back(path);
    }
    return out;
}

}  // namespace

std::optional<ItemStamp> stamp_item(const std::string& path) {
    struct stat st {};
    // `lstat` examines a link itself. On failure `errno` is left as `lstat` set it, and callers
    // read it right after receiving `nullopt`.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return ItemStamp{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::optional<Outcome> AvailabilityArea::run(const command::Command& c, const command::Scope& scope) {
    // `nullopt` tells the caller that the command does not belong to this area.
    if (auto action = availability_action(c)) return request(*action, scope);
    if (const auto* evict = c.get<command::EvictDestructively>()) return evict_destructively(evict->paths);
    return std::nullopt;
}

Outcome AvailabilityArea::request(AvailabilityAction action, const command::Scope& scope) {
    const Messages m = messages(action);
    const std::vector<std::string> paths = eligible_paths(action, scope);
    // When nothing is eligible, only a status is returned, with no reload.
    if (paths.empty()) return Outcome::with_status(i18n::tr(m.nothing));
    if (action == AvailabilityAction::FreeLocalSpace) return free_local_space(paths);
    std::vector<std::string> errors;
    // A failed write does not stop the loop; each eligible path is written exactly once.
    for (const auto& path : paths)
        if (int err = write_control(path, control_write(action))) errors.push_back(error_line(path, fileops::errno_text(err)));
    // The count covers every eligible path, including failed ones, but any failure replaces this
    // text anyway.
    return finished(m.failure, errors, counted(m.progress, paths.size()));
}

// The service answers EBUSY when it cannot prove another durable copy: those
// items wait for the user's confirmation instead of counting as failures.
Outcome AvailabilityArea::free_local_space(const std::vector<std::string>& paths) {
    std::vector<std::string> errors;
    std::vector<std::string> unverified;
    std::vector<ItemStamp> stamps;
    for (const auto& path : paths) {
        const int err = write_control(path, control_write(AvailabilityAction::FreeLocalSpace));
        // The service accepted the eviction, so nothing is recorded for this path.
        if (err == 0) continue;
        if (err != EBUSY) {
            errors.push_back(error_line(path, fileops::errno_text(err)));
            continue;
        }
        // The stamp is taken after the EBUSY answer, so any change to the item after this point
        // voids the confirmation.
        auto stamp = stamp_item(path);
        if (!stamp) {
            errors.push_back(error_line(path, fileops::errno_text(errno)));
            continue;
        }
        unverified.push_back(path);
        stamps.push_back(std::move(*stamp));
    }
    // When items wait for confirmation, the status asks for it instead of showing a count; an
    // error still replaces either text.
    const std::string progress = unverified.empty() ? counted("files-freeing-local-space", paths.size())
                                                    : i18n::tr("files-eviction-needs-confirmation");
    Outcome o = finished("files-free-local-space-failed", errors, progress);
    if (!unverified.empty()) {
        // Overwrites the stamps of any earlier confirmation that was never confirmed. When nothing
        // is unverified, `confirming_` is left as it was.
        confirming_ = std::move(stamps);
        o.sheet = destructive_eviction_sheet(std::move(unverified));
    }
    return o;
}

// No eligibility test and no EBUSY case: the user has confirmed these items.
// An item that is no longer the one confirmed (replaced, rewritten, turned
// into a link) is skipped: the confirmation was not given for it.
Outcome AvailabilityArea::evict_destructively(const std::vector<std::string>& paths) {
    // Emptied before anything else, so a set of stamps serves at most one eviction. A repeated
    // command finds no stamps and reports each path as changed.
    std::vector<ItemStamp> confirmed = std::exchange(confirming_, {});
    std::vector<std::string> errors;
    for (const auto& path : paths) {
        auto known = std::find_if(confirmed.begin(), confirmed.end(), [&](const ItemStamp& s) { return s.path == path; });
        const std::optional<ItemStamp> now = stamp_item(path);
        if (!now) {
            errors.push_back(error_line(path, fileops::errno_text(errno)));
            continue;
        }
        // Device, inode, size and both mtime parts must all match. A file replaced at the same
        // path gets a new inode and is skipped.
        if (known == confirmed.end() || *known != *now) {
            errors.push_back(error_line(path, i18n::tr("files-eviction-item-changed")));
            continue;
        }
        // Sends the destructive value through the same control attribute that the normal eviction
        // uses.
        if (int err = write_control(path, {kAvailabilityControlAttribute, kEvictDestructive}))
            errors.push_back(error_line(path, fileops::errno_text(err)));
    }
    // The count covers every path given, including skipped and failed ones.
    return finished("files-free-local-space-failed", errors, counted("files-destructive-eviction-started", paths.size()));
}

command::Sheet destructive_eviction_sheet(std::vector<std::string> paths) {
    command::Sheet sheet;
    sheet.title = i18n::tr("files-destructive-eviction-title");
    sheet.summary = counted("files-destructive-eviction-summary", paths.size());
    sheet.lines = {i18n::tr("files-destructive-eviction-no-replica"), i18n::tr("files-destructive-eviction-loss"),
                   i18n::tr("files-destructive-eviction-protected")};
    // The sheet action carries the paths of the items awaiting confirmation.
    sheet.action =
        command::SheetAction{command::SheetActionKind::DestructiveEviction, std::move(paths), {}, {}, {}};
    return sheet;
}

}  // namespace file_explorer::collab
