// The root's glue to version history: the history area (conflict
// resolutions, merge reviews) and the toolkit's history mode, which shows
// the selected file's versions over the window and restores one of them.
#include <algorithm>

#include "collab/history_texts.h"
#include "files_app/explorer_widget.h"
#include "files_app/launch_support.h"
#include "i18n/i18n.h"

namespace file_explorer::files_app {

namespace {

namespace ct = collab_types;
namespace hm = vesk_ui::history_mode;

// Every version node id in the timeline starts with this prefix: `history_labels` passes it to the
// toolkit as `node_prefix`, and `history_semantic_action` strips it again to parse the version's
// UUID, so both sides must use this one constant.
constexpr std::string_view kVersionNodePrefix = "files-history-version:";

std::string time_text(std::uint64_t ms) { return i18n::format_timestamp_ms(ms); }

std::string version_label(const ct::FileHistoryEntryV1& v) {
    // The provenance is dumped to text and turned into a message id by collab, so each kind of
    // provenance gets its own translated label.
    return i18n::tr(collab::version_label_id(v.provenance.dump()));
}

// Names come from the identity directory once it is there; until then the
// person's short key stands for them.
std::string person_text(const ct::FileHistoryEntryV1& v) { return collab::device_text(v.actor.person); }

// The returned pointers are string literals, so they stay valid after the visit returns.
// NotVisible and ReadOnly share one message, and any outcome alternative not named here falls
// through to the "unavailable" message.
const char* outcome_message(const ct::CheckedHistoryOutcomeV1& outcome) {
    return std::visit(
        [](const auto& o) -> const char* {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, ct::outcome::Applied>) return "files-version-restored";
            else if constexpr (std::is_same_v<T, ct::outcome::Unchanged>) return "files-history-restore-unchanged";
            else if constexpr (std::is_same_v<T, ct::outcome::RecoveryPending>) return "files-history-restore-recovering";
            else if constexpr (std::is_same_v<T, ct::outcome::ReviewRequired>) return "files-history-restore-review";
            else if constexpr (std::is_same_v<T, ct::outcome::NotVisible> || std::is_same_v<T, ct::outcome::ReadOnly>)
                return "files-history-restore-read-only";
            else if constexpr (std::is_same_v<T, ct::outcome::PendingWrites>) return "files-history-restore-pending-writes";
            else return "files-history-restore-unavailable";
        },
        outcome);
}

// The callbacks translate each time the toolkit calls them, with the version or file they get. The
// plain fields are translated once, here, when the source is built by `make_history_source`.
hm::HistoryLabels history_labels() {
    hm::HistoryLabels l;
    l.title = [](std::string_view name) {
        return i18n::tr_args("files-history-title", i18n::Args().text("name", std::string(name)));
    };
    l.version_label = version_label;
    l.version_detail = [](const ct::FileHistoryEntryV1& v) {
        return i18n::tr_args("files-history-timeline-detail",
                             i18n::Args().text("person", person_text(v)).text("time", time_text(v.timestamp_ms)));
    };
    l.preview = [](const ct::Uuid& version, const hm::ContentRead& content) {
        collab::HistoryPreview p = collab::preview_version(version, content);
        return hm::Preview{std::move(p.title), std::move(p.body)};
    };
    l.activity = [](const ct::FileHistoryEntryV1& v, std::string_view file_name) {
        hm::ActivityCard card;
        // An empty file name is shown as "File". The label reads, for example, "<version label> ·
        // notes.txt".
        card.label = version_label(v) + " · " + (file_name.empty() ? std::string("File") : std::string(file_name));
        card.author = person_text(v);
        card.device = collab::device_text(v.actor.device);
        // The hue is picked from the device text computed on the line above, not from the raw
        // device key.
        card.hue = collab::device_hue(card.device);
        card.time = time_text(v.timestamp_ms);
        return card;
    };
    l.outcome = [](const ct::CheckedHistoryOutcomeV1& o) { return i18n::tr(outcome_message(o)); };
    l.read_error = [](ct::FileHistoryReadErrorV1 e) {
        return i18n::tr_args("files-history-read-failed", i18n::Args().text("error", std::string(ct::error_name(e))));
    };
    l.loading = i18n::tr("files-history-loading");
    l.empty = i18n::tr("files-history-empty");
    l.current_label = i18n::tr("files-history-current-version-label");
    l.current_badge = i18n::tr("files-history-current-badge");
    l.restore = i18n::tr("files-history-restore-selected");
    l.reviewing = i18n::tr("files-history-reviewing");
    l.confirm_question = i18n::tr("files-history-restore-confirm");
    l.confirm = i18n::tr("files-history-restore-confirm-button");
    l.cancel = i18n::tr("files-history-cancel");
    l.restoring = i18n::tr("files-history-restoring");
    l.keys = i18n::tr("files-history-keys");
    l.timeline_label = i18n::tr("files-history-timeline-a11y");
    l.close = i18n::tr("files-history-close");
    l.node_prefix = std::string(kVersionNodePrefix);
    return l;
}

// The history mode calls the program's transport through the toolkit's
// interface; collab stays free of the toolkit.
class ToolkitTransport final : public hm::HistoryTransport {
public:
    // Each override forwards its call unchanged to the wrapped collab transport. The shared
    // pointer keeps that transport alive for as long as the toolkit holds this adapter.
    explicit ToolkitTransport(std::shared_ptr<collab::HistoryTransport> t) : t_(std::move(t)) {}
    std::expected<ct::FileHistoryReadResponseV1, ct::FileHistoryReadErrorV1> read_page(
        const ct::FileHistoryReadQueryV1& query) override {
        return t_->read_page(query);
    }
    std::expected<std::string, ct::FileHistoryReadErrorV1> read_content(const ct::VersionRefV1& version) override {
        return t_->read_content(version);
    }
    ct::CheckedHistoryReviewResponseV1 review() override { return t_->review(); }
    ct::CheckedHistoryOutcomeV1 restore(const ct::FileRestoreIntentV1& request) override {
        return t_->restore(request);
    }
    ct::CheckedHistoryOutcomeV1 fetch_result(const ct::Uuid& intent) override { return t_->fetch_result(intent); }

private:
    std::shared_ptr<collab::HistoryTransport> t_;
};

}  // namespace

// Wraps a collab transport so the toolkit's history mode can call it through its own interface.
std::shared_ptr<hm::HistoryTransport> toolkit_transport(std::shared_ptr<collab::HistoryTransport> transport) {
    return std::make_shared<ToolkitTransport>(std::move(transport));
}

namespace {

// An empty collab target stays empty. Otherwise id, path and record are carried over, and the
// transport is wrapped by `toolkit_transport`.
std::optional<hm::HistoryTarget> toolkit_target(const std::optional<collab::HistoryTarget>& t) {
    if (!t) return std::nullopt;
    return hm::HistoryTarget{t->id, t->path, t->record, toolkit_transport(t->transport)};
}

}  // namespace

std::shared_ptr<hm::FileHistorySource> FileExplorerWidget::make_history_source() {
    return std::make_shared<hm::FileHistorySource>(history_labels());
}

// Runs at every sync: only the selection and the entries, no system call
// unless the target changes.
void FileExplorerWidget::follow_history_selection() {
    command::Scope s;
    const auto& selected = selection_.selected();
    // The one selected entry is all the target depends on; a scan of a large
    // folder at every sync would cost more than the rest of it.
    if (selected.size() == 1 && selected.front() < entries_.size()) {
        s.selected = {entries_[selected.front()].path};
        s.entries = std::span(&entries_[selected.front()], 1);
    } else {
        // Only the count of placeholder strings matters here: zero for no selection, and two
        // (capped) for several. For example, five selected items give two empty strings. A single
        // selected index past the end of `entries_` gives one empty string.
        s.selected.assign(std::min<std::size_t>(selected.size(), 2), std::string());  // none, or more than one
    }
    // The target is pushed to the history source only when `follow_selection` reports a change.
    // This keeps the rebuild and its transport out of the syncs where nothing changed.
    if (history_.follow_selection(s)) history_source_->set_target(toolkit_target(history_.target()));
}

// The history mode replaces whatever sheet or menu was open.
bool FileExplorerWidget::open_history(std::optional<ct::Uuid> at) {
    // The target is brought up to date first, so the mode opens on the file selected now and not
    // on the one seen at the last sync.
    follow_history_selection();
    if (!history_source_->target()) {
        set_status(i18n::tr("files-select-file-with-history"));
        // Returns true even without a target: the request was handled by showing the hint.
        // `run_history` checks `is_open()` afterwards to tell the two cases apart.
        return true;
    }
    // Closes the sheet and menus before opening, because the history mode takes their place over
    // the window.
    if (sheet_) close_sheet();
    close_menus();
    history_source_->open(at);
    redraw_ = true;
    return true;
}

// Selects the listed file whose history has `version` (of `record`, when
// given), so that the history mode opens on it.
bool FileExplorerWidget::select_history_version(const std::optional<ct::Uuid>& record, const ct::Uuid& version) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& history = entries_[i].collab->history;
        // An entry with no history is skipped. When a record is given, an entry whose record id
        // differs or does not parse is skipped too. The first listed entry holding the version
        // wins.
        if (!history || (record && ct::parse_uuid(history->record_id) != *record)) continue;
        for (const auto& v : history->versions)
            if (ct::parse_uuid(v.id) == version) {
                selection_.select_only(i);
                return true;
            }
    }
    return false;
}

std::optional<FileExplorerWidget::Ran> FileExplorerWidget::run_history(const command::Command& c) {
    const auto opened = [&](std::optional<ct::Uuid> at) -> Ran {
        // The comma operator runs `open_history` and then reads `is_open()`. `open_history` always
        // returns true, so only `is_open()` shows whether a target was found.
        const bool had_target = (open_history(at), history_source_->is_open());
        if (had_target) return {true, std::nullopt};
        return {true, i18n::tr("files-select-file-with-history")};
    };
    if (c.is<command::OpenHistory>() || c.is<command::OpenHistoryAlt>()) return opened(std::nullopt);
    std::optional<std::string> version;
    if (const auto* v = c.get<command::OpenHistoryVersion>()) version = v->version;
    if (const auto* v = c.get<command::RestorePreviousVersion>()) version = v->version;
    if (version) {
        const auto id = ct::parse_uuid(*version);
        // A version string that is not a UUID leaves the command unhandled with a default `Ran`.
        if (!id) return Ran{};
        return opened(id);
    }
    if (const auto* a = c.get<command::ShowInActivity>()) {
        // "record:version" or the version alone.
        const auto colon = a->version.find(':');
        const auto record = colon == std::string::npos ? std::nullopt : ct::parse_uuid(a->version.substr(0, colon));
        const auto id = ct::parse_uuid(colon == std::string::npos ? a->version : a->version.substr(colon + 1));
        // For example, "R:V" must parse both R and V, and "V" alone parses only V. The command
        // fails if a required part does not parse, or if no listed file holds that version.
        if (!id || (colon != std::string::npos && !record) || !select_history_version(record, *id)) return Ran{};
        return opened(id);
    }
    // Any other history command goes to the history area. Its outcome is settled like other
    // commands.
    if (auto outcome = history_.run(c, scope())) return settle(*outcome);
    return std::nullopt;
}

bool FileExplorerWidget::poll_history() {
    collab::HistoryArea::Pickup pickup = history_.poll(sheet_, entries_);
    if (pickup.status) {
        // A status from the pickup means the area changed files, so the cached view entries are
        // dropped and the structure is rebuilt before the status is shown.
        view_entries_.reset();
        structure_dirty_ = true;
        set_status(*pickup.status);
    }
    const bool panel = history_source_->poll();
    if (pickup.redraw || panel) redraw_ = true;
    // True when either the area or the panel needs a redraw.
    return pickup.redraw || panel;
}

bool FileExplorerWidget::history_pending() const {
    return history_.change_pending() || history_.review_pending() || history_source_->busy();
}

bool FileExplorerWidget::handle_history_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx) {
    // Every event goes to the history source. Returning true keeps it away from menus, children
    // and shortcuts while the mode is open.
    history_source_->handle_event(event, ctx, bounds_);
    if (ctx.redraw) redraw_ = true;
    return true;
}

bool FileExplorerWidget::history_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action) {
    // Only activating actions on version nodes are taken. Anything else returns false, so other
    // handlers still see it.
    if (!node_id.starts_with(kVersionNodePrefix) || !vesk_ui::is_activating(action)) return false;
    const auto version = ct::parse_uuid(node_id.substr(kVersionNodePrefix.size()));
    if (!version) return false;
    // The parsed UUID is formatted again, so the command gets the canonical text whatever spelling
    // the node id used.
    return run(command::OpenHistoryVersion{ct::format_uuid(*version)}).changed;
}

std::expected<hm::registration::HistoryRegistration, std::string> FileExplorerWidget::history_registration() {
    return hm::registration::HistoryRegistration::create(app_manifest(), "selected-file", history_source_);
}

}  // namespace file_explorer::files_app
