/*
 * Runs conflict resolutions and merge reviews for the single selected file that has a history. The
 * slow work runs in jobs passed to `spawn_`, and results come back through shared `LatestSlot`
 * objects that `poll` drains. `pending_path_` admits one resolution at a time and is cleared when
 * its result is taken. `review_opening_`, `sheet_opened` and `sheet_closed` decide whether an
 * arriving merge result still belongs to the sheet on screen. `follow_selection` rebuilds the
 * history target when the selected file or its record changes.
 */
#include "collab/history_area.h"

#include <spdlog/spdlog.h>
#include <sys/xattr.h>

#include <algorithm>
#include <thread>

#include "collab/history_texts.h"
#include "fileops/errno_text.h"
#include "fileops/random_uuid.h"
#include "i18n/i18n.h"

namespace file_explorer::collab {

namespace ct = collab_types;

namespace {

using command::Outcome;

// Fallback for a value outside the enumerators.
const char* progress_message(ct::ResolutionStrategy strategy) {
    switch (strategy) {
        case ct::ResolutionStrategy::KeepCurrent: return "files-keeping-current";
        case ct::ResolutionStrategy::UseOther: return "files-applying-other";
        case ct::ResolutionStrategy::KeepBoth: return "files-strategy-keep-both";
        case ct::ResolutionStrategy::Merge: return "files-merging-versions";
    }
    return "files-merging-versions";
}

// The single selected entry, when it has a history projection.
const model::FileEntry* single_with_history(const command::Scope& scope) {
    // Exactly one item must be selected; when several are selected, nothing qualifies.
    if (scope.selected.size() != 1) return nullptr;
    auto it = std::find_if(scope.entries.begin(), scope.entries.end(),
                           [&](const model::FileEntry& e) { return e.path == scope.selected.front(); });
    if (it == scope.entries.end() || !it->collab->history) return nullptr;
    return &*it;
}

// If any of the conflict id, version id or strategy name fails to parse, the result is none.
std::optional<ct::ResolveConflictV1> request_of(const command::ResolveConflict& c) {
    auto conflict = ct::parse_uuid(c.conflict);
    auto version = ct::parse_uuid(c.version);
    auto strategy = ct::strategy_from(c.strategy);
    if (!conflict || !version || !strategy) return std::nullopt;
    return ct::ResolveConflictV1{*conflict, *strategy, *version};
}

}  // namespace

int write_history_control(const std::string& path, std::string_view name, std::string_view value) {
    // `lsetxattr` writes on a link itself. The name is copied into a `std::string` so that it is
    // NUL-terminated.
    return ::lsetxattr(path.c_str(), std::string(name).c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

HistoryChangeResult write_resolution(const std::string& path, const ct::ResolveConflictV1& request,
                                     const ControlWriter& write) {
    // The request is wrapped in the V1 control envelope before serializing. An encoding over
    // `kHistoryRequestBound` is never written.
    const std::string wire = ct::serialize(ct::HistoryControlRequestV1{1, request});
    if (wire.size() > ct::kHistoryRequestBound) return {HistoryChangeResult::Kind::TooLarge, 0};
    if (int error = write(path, ct::kHistoryControlAttribute, wire))
        return {HistoryChangeResult::Kind::WriteFailed, error};
    // The default result is Written with error 0.
    return {};
}

// The detached job owns copies of everything it captures, including the shared slot, so it may
// outlive the area.
void HistoryArea::spawn_thread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

std::optional<Outcome> HistoryArea::run(const command::Command& c, const command::Scope& scope) {
    if (const auto* resolve_conflict = c.get<command::ResolveConflict>()) return resolve(*resolve_conflict, scope);
    if (const auto* review_merge = c.get<command::ReviewMerge>()) return review(*review_merge, scope);
    return std::nullopt;
}

Outcome HistoryArea::resolve(const command::ResolveConflict& c, const command::Scope& scope) {
    // While a change is pending, a second resolution is refused with a status only.
    if (pending_path_) return Outcome::with_status(i18n::tr("files-history-change-pending"));
    const model::FileEntry* entry = single_with_history(scope);
    // An empty `c.path` matches any selection. A non-empty path must equal the selected file, so
    // an entry built for another file cannot act on this one.
    if (!entry || (!c.path.empty() && entry->path != c.path))
        return Outcome::with_status(i18n::tr("files-select-file-with-history"));
    const auto request = request_of(c);
    if (!request) return Outcome::with_status(i18n::tr("files-conflict-encode-failed"), false, true);
    // Marked pending before spawning. Even when a test runs the job in place, the result waits in
    // the slot until the next `poll` clears the pending flag.
    pending_path_ = entry->path;
    pending_message_ = "files-conflict-resolved-signed";
    // The job captures only values and the shared slot, never `this`.
    spawn_([path = entry->path, request = *request, write = write_, slot = change_slot_] {
        slot->put(write_resolution(path, request, write));
    });
    // The status names the requested strategy; the real outcome arrives through `poll`.
    return Outcome::with_status(i18n::tr(progress_message(request->strategy)));
}

// Reviews neither check `c.path` nor block one another, and a later review replaces the key that
// the earlier one expected.
Outcome HistoryArea::review(const command::ReviewMerge& c, const command::Scope& scope) {
    const model::FileEntry* entry = single_with_history(scope);
    if (!entry) return Outcome::with_status(i18n::tr("files-select-file-with-history"));
    auto conflict = ct::parse_uuid(c.conflict);
    auto version = ct::parse_uuid(c.version);
    auto device = key_from_hex(c.device);
    // The device key is only needed for the sheet's text, but a bad key still refuses the review.
    if (!conflict || !version || !device) return Outcome::with_status(i18n::tr("files-select-file-with-history"));
    // Staged here; `sheet_opened` promotes it once the root shows the sheet this call returns.
    review_opening_ = MergeKey{*conflict, *version};
    review_path_ = entry->path;
    spawn_([path = entry->path, conflict = *conflict, version = *version, slot = merge_slot_] {
        slot->put(check_merge(path, conflict, version));
    });
    return Outcome::with_sheet(merge_checking_sheet(entry->name, device_text(*device)));
}

void HistoryArea::sheet_opened() {
    // A sheet opened by anything other than a review clears the awaited review, so its result is
    // dropped. `review_key_` keeps its old value but is only compared while a review is pending.
    review_pending_ = review_opening_.has_value();
    if (review_opening_) review_key_ = *review_opening_;
    review_opening_.reset();
}

void HistoryArea::sheet_closed() {
    review_pending_ = false;
    review_opening_.reset();
}

HistoryArea::Pickup HistoryArea::poll(std::optional<command::Sheet>& open_sheet, std::span<model::FileEntry> entries) {
    Pickup pickup;
    // The merge result is taken first, then the change result; either can request a redraw, and
    // only the change result sets a status.
    take_merge_result(open_sheet, pickup);
    take_change_result(entries, pickup);
    return pickup;
}

void HistoryArea::take_merge_result(std::optional<command::Sheet>& open_sheet, Pickup& pickup) {
    auto result = merge_slot_->take();
    // A result is ignored when no review is awaited or when its conflict and version differ from
    // the awaited key.
    if (!result || !review_pending_ || MergeKey{result->conflict, result->version} != review_key_) return;
    review_pending_ = false;
    // With no sheet on screen, the result ends the wait without being shown.
    if (!open_sheet) return;
    show_merge_verdict(*open_sheet, *result, review_path_);
    pickup.redraw = true;
}

void HistoryArea::take_change_result(std::span<model::FileEntry> entries, Pickup& pickup) {
    auto result = change_slot_->take();
    if (!result) return;
    // Clearing the pending path here lets the next resolution start.
    const std::string path = std::exchange(pending_path_, std::nullopt).value_or("");
    pickup.redraw = true;
    switch (result->kind) {
        case HistoryChangeResult::Kind::TooLarge:
            pickup.status = i18n::tr("files-conflict-request-too-large");
            break;
        case HistoryChangeResult::Kind::WriteFailed:
            pickup.status = i18n::tr_args("files-conflict-resolve-failed",
                                          i18n::Args().text("error", fileops::errno_text(result->error)));
            break;
        case HistoryChangeResult::Kind::Written: {
            // `pending_message_` is set by `resolve` and kept afterwards, so it is empty only if
            // no resolution has ever set it.
            pickup.status = i18n::tr(pending_message_.empty() ? "files-history-change-saved" : pending_message_.c_str());
            // The history is read again from the file and copied into every listed entry with that
            // path.
            auto history = model::read_history(path);
            for (model::FileEntry& e : entries)
                if (e.path == path) e.collab.edit().history = history;
            // Success returns before the failure flag and the warning.
            return;
        }
    }
    // Reached only for TooLarge and WriteFailed.
    pickup.failed = true;
    spdlog::warn("files.history_failed: {}", *pickup.status);
}

bool HistoryArea::follow_selection(const command::Scope& scope) {
    const model::FileEntry* entry = single_with_history(scope);
    const auto record = entry ? ct::parse_uuid(entry->collab->history->record_id) : std::nullopt;
    // The same file with the same record keeps the current target and its id, and reports no
    // change.
    if (record && target_ && target_->path == entry->path && target_->record == *record) return false;
    std::optional<HistoryTarget> next;
    // A new id is made on every rebuild. If id generation or opening the transport fails, the
    // target becomes none.
    auto id = fileops::random_uuid_v4();
    if (record && id) {
        std::shared_ptr<HistoryTransport> transport = HistoryTransport::open(entry->path);
        if (transport) next = HistoryTarget{*ct::parse_uuid(*id), entry->path, *record, std::move(transport)};
    }
    // True whenever an old or a new target exists. For example, moving from a file with history to
    // a folder clears the target and returns true, while two selections without a target return
    // false.
    const bool changed = next.has_value() || target_.has_value();
    target_ = std::move(next);
    return changed;
}

}  // namespace file_explorer::collab
