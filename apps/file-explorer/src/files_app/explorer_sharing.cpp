// The sharing area in the root: its commands with the people and roots they
// need, the pickup of a finished share job, the trusted people reloaded at
// each poll, and the one-time link as a long operation of the action door.
#include <utility>

#include <nlohmann/json.hpp>

#include "fileops/text.h"
#include "files_app/explorer_widget.h"
#include "i18n/i18n.h"
#include "sharing/share_control.h"
#include "vesk_ui/services.h"

namespace file_explorer::files_app {

namespace {

// This name is both offered by append_sharing_operations and matched by invoke_sharing.
constexpr const char* kShareLinkAction = "files.share-link";
constexpr const char* kSharingUnavailable = "sharing is unavailable for this file";

}  // namespace

sharing::SharingContext FileExplorerWidget::sharing_context(const std::vector<std::string>& roots) const {
    return sharing::SharingContext{identities_.directory(), roots, sharing::now_ms()};
}

// An entry can be shared only when a share socket path resolves for it under the load roots.
bool FileExplorerWidget::share_channel(const model::FileEntry& entry) const {
    return sharing::share_socket_path(entry.path, roots_for_load()).has_value();
}

// ShowSharing is answered here; other commands go to the sharing area with the people, roots and
// current time, and nullopt lets other areas try the command.
std::optional<FileExplorerWidget::Ran> FileExplorerWidget::run_sharing(const command::Command& c) {
    if (c.is<command::ShowSharing>()) return Ran{show_sharing(), std::nullopt};
    const auto roots = roots_for_load();
    if (auto outcome = sharing_.run(c, scope(), sharing_context(roots))) return settle(*outcome);
    return std::nullopt;
}

// A finished job may carry a link, copied to the clipboard, and a re-read share projection; the
// listing is rebuilt only when storing that projection changed it.
void FileExplorerWidget::poll_sharing() {
    auto finished = sharing_.poll(identities_.directory());
    if (!finished) return;
    if (finished->link) vesk_ui::text_selection::clipboard_copy(*finished->link);
    if (finished->reread && sharing::store_share_projection(entries_, *finished->reread)) {
        view_entries_.reset();
        structure_dirty_ = true;
    }
    set_status(finished->status);
    redraw_ = true;
    // The flag is cleared as it is read, so each door-started job is finished once, and jobs
    // started elsewhere finish nothing.
    if (std::exchange(share_job_started_by_door_, false))
        finish_started_operation(!finished->failed, finished->failed ? "files.share_failed" : "", finished->status);
}

// The demonstration keeps the people it was given.
bool FileExplorerWidget::reload_identities() {
    // Returning false leaves the listing's structure untouched.
    if (config_.fixed_workspace_roots) return false;
    return identities_.refresh();
}

// A started link job is a long operation of the door; the pickup finishes it.
std::optional<vesk_actions::InvokeOutcome> FileExplorerWidget::invoke_sharing(const vesk_actions::Invocation& inv,
                                                                             const nlohmann::json& payload) {
    using vesk_actions::InvokeOutcome;
    // The entry is found by resource id, else by the path the link operation sends as payload;
    // with several equal paths, the last match is kept.
    if (inv.action != kShareLinkAction) return std::nullopt;
    const model::FileEntry* entry = entry_for_resource(inv.resource_id);
    if (!entry && payload.is_string())
        for (const auto& e : entries_)
            if (e.path == payload.get<std::string>()) entry = &e;
    if (!entry || entry->is_dir || !entry->collab->record_id || !share_channel(*entry))
        return InvokeOutcome::fail(kSharingUnavailable);
    // CreateShareLink acts on the selection, so the entry is selected alone before the command
    // runs.
    selection_.select_only(static_cast<std::size_t>(entry - entries_.data()));
    const Ran ran = run(command::CreateShareLink{});
    redraw_ = true;
    if (ran.failure) return InvokeOutcome::fail(*ran.failure);
    // Set only after the command started, so poll_sharing finishes the door's operation with the
    // job's result.
    share_job_started_by_door_ = true;
    return InvokeOutcome::started();
}

void FileExplorerWidget::append_sharing_operations(const model::FileEntry& entry,
                                                   std::vector<vesk_actions::Operation>& ops) const {
    const auto op = [](const char* name, std::string title, const char* action, std::string payload,
                       vesk_actions::OperationClass cls) {
        vesk_actions::Operation o;
        o.name = name;
        o.title = std::move(title);
        o.action = action;
        o.payload_json = std::move(payload);
        o.operation_class = cls;
        return o;
    };
    if (entry.collab->share)
        ops.push_back(op("sharing", i18n::tr("files-sharing-access"), "files.entry-command", "\"sharing\"",
                         vesk_actions::OperationClass::View));
    // The link is offered under the same conditions invoke_sharing checks, with the path as a JSON
    // string payload.
    if (!entry.is_dir && entry.collab->record_id && share_channel(entry))
        ops.push_back(op("share-link", "Create one-time share link", kShareLinkAction,
                         nlohmann::json(fileops::lossy_utf8(entry.path)).dump(), vesk_actions::OperationClass::Effect));
}

}  // namespace file_explorer::files_app
