// What the root widget tells assistive technology and automation: its
// accessibility node, semantic actions, the snapshot, resources and
// invocations of their operations.
#include <sys/stat.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "command/local_key.h"
#include "files_app/explorer_widget.h"
#include "collab/availability.h"
#include "files_app/terminal.h"
#include "fileops/archive_listing.h"
#include "fileops/archive_location.h"
#include "fileops/clipboard.h"
#include "fileops/naming.h"
#include "fileops/new_items.h"
#include "fileops/templates.h"
#include "fileops/trash_commands.h"
#include "fileops/trash_ops.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "i18n/i18n.h"
#include "native_observer/snapshot.h"
#include "thumbnail/service.h"
#include "views/file_view/file_view.h"
#include "vesk_ui/widgets/empty_state.h"
#include "vesk_ui/widgets/nav_shell.h"
#include "vesk_ui/widgets/scrollable.h"
#include "vesk_ui/widgets/text_input.h"

namespace file_explorer::files_app {

namespace {

using vesk_actions::InvokeOutcome;
using vesk_actions::Operation;
using vesk_actions::OperationClass;
using vesk_actions::Resource;

// Copies the rectangle's edges in left, top, right, bottom order.
native_observer::Rect4 rect4(const vesk_ui::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Every folder operation goes through the single files.folder-command action. The payload is the
// command name as a JSON string, so "up" becomes "\"up\"", and invoke_resource_operation_v2 looks
// it up in its folder table.
Operation folder_op(std::string name, std::string title, std::string payload, OperationClass cls) {
    Operation op;
    op.name = std::move(name);
    op.title = std::move(title);
    op.action = "files.folder-command";
    op.payload_json = nlohmann::json(payload).dump();
    op.operation_class = cls;
    return op;
}

// Works like folder_op, except the title is looked up as a translation id and the payload is
// already JSON text, passed on unchanged.
Operation entry_op(std::string name, const char* title_id, std::string action, std::string payload_json,
                   OperationClass cls) {
    Operation op;
    op.name = std::move(name);
    op.title = i18n::tr(title_id);
    op.action = std::move(action);
    op.payload_json = std::move(payload_json);
    op.operation_class = cls;
    return op;
}

// stat follows links, so a link to a folder counts as a folder. Any stat failure counts as not a
// folder.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat is used, so a dangling link still counts as existing. This tells whether a listed item is
// still on disk.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// These failure texts are shared by the folder and entry paths, so callers get one message per
// case.
constexpr const char* kLocationGone = "file location is no longer available";
constexpr const char* kEntryGone = "file entry is no longer visible";

// The Try Again button of the error page, as a control the door can press.
Resource retry_control() {
    // It is offered only while a load error is set. Its single operation sends its own id to the
    // generic control action, which invoke_resource_operation_v2 returns as not handled once
    // queued commands have run.
    Resource r;
    r.id = "files.retry";
    r.kind = "vesk.ui.control";
    r.label = i18n::tr("files-try-again");
    Operation press;
    press.name = "invoke";
    press.title = r.label;
    press.action = "vesk.ui.control.invoke";
    press.payload_json = nlohmann::json("files.retry").dump();
    press.operation_class = OperationClass::Effect;
    r.operations.push_back(std::move(press));
    return r;
}

// Actions that act on the current folder and so name it as their resource.
bool is_folder_action(std::string_view action) {
    // These actions must name the current folder's id before anything runs.
    return action == "files.refresh" || action == "files.folder-command" || action == "files.new-folder" ||
           action == "files.paste";
}

}  // namespace

// Searches linearly, comparing each listed entry's id built from its path. The pointer points into
// entries_ and stays valid only until that vector changes.
const model::FileEntry* FileExplorerWidget::entry_for_resource(std::string_view id) const {
    for (const auto& entry : entries_)
        if (id == command::entry_resource_id(entry.path)) return &entry;
    return nullptr;
}

// Operations on one entry, named by the payload. Those that open a sheet or a
// picker are views; the rest are effects.
InvokeOutcome FileExplorerWidget::invoke_entry_command(const vesk_actions::Invocation& inv,
                                                       const nlohmann::json& payload) {
    // The checks run in this order: resource kind, still listed, still on disk, known command,
    // matching class, archive refusal, applicability, then the Trash check for purge. Each check
    // returns its own failure.
    if (!inv.resource_id.starts_with("files.entry:")) return InvokeOutcome::fail("missing file resource");
    const model::FileEntry* entry = entry_for_resource(inv.resource_id);
    if (!entry) return InvokeOutcome::fail(kEntryGone);
    // The listing may be older than the item: one deleted since is no longer
    // there to copy, trash or show. Archive members live in the archive's index.
    if (!is_archive_location() && !exists(entry->path)) return InvokeOutcome::fail(kEntryGone);
    // A payload that is not a string gives an empty name. That matches no row, so the call fails
    // as a missing command.
    const std::string name = payload.is_string() ? payload.get<std::string>() : std::string();
    struct Row {
        const char* payload;
        command::Command command;
        OperationClass cls;
    };
    // Each row's class must equal the class the invocation claims; for example, "properties" sent
    // as an Effect is refused.
    const Row kRows[] = {
        {"properties", command::ShowProperties{}, OperationClass::View},
        {"sharing", command::ShowSharing{}, OperationClass::View},
        {"history", command::OpenHistory{}, OperationClass::View},
        {"availability", command::ShowAvailability{}, OperationClass::View},
        {"send-nearby", command::SendNearby{}, OperationClass::View},
        {"restore", command::Restore{}, OperationClass::Effect},
        {"purge", command::DeletePermanently{}, OperationClass::Effect},
        {"copy", command::Copy{}, OperationClass::Effect},
        {"cut", command::Cut{}, OperationClass::Effect},
        {"trash", command::MoveToTrash{}, OperationClass::Effect},
        {"compress", command::Compress{}, OperationClass::Effect},
        {"extract", command::ExtractHere{}, OperationClass::Effect},
        {"keep-offline", command::KeepOffline{}, OperationClass::Effect},
        {"automatic-storage", command::UseAutomaticStorage{}, OperationClass::Effect},
        {"free-local-space", command::FreeLocalSpace{}, OperationClass::Effect},
        {"retry-transfer", command::RetryTransfer{}, OperationClass::Effect},
    };
    const Row* row = nullptr;
    // The payloads are all distinct, so at most one row matches.
    for (const auto& r : kRows)
        if (name == r.payload) row = &r;
    if (!row) return InvokeOutcome::fail("missing file command");
    // A mismatched class is refused before any archive or applicability check.
    if (inv.operation_class != row->cls) return InvokeOutcome::fail("file command has an invalid operation kind");
    // Inside an archive the effects would write; the executor would only set
    // the refusal as the status, which is no success.
    if (is_archive_location() && row->cls == OperationClass::Effect)
        return InvokeOutcome::fail(i18n::tr("files-archive-read-only"));
    // Decided as the menu and the resources decide: an item the action does
    // not apply to would get nothing written.
    if (auto action = collab::availability_action(row->command); action && !collab::eligible(*action, *entry))
        return InvokeOutcome::fail(kNotApplied);
    // Permanent delete carries the path itself. The other rows act on the selection set just
    // below.
    const bool purge = row->command.is<command::DeletePermanently>();
    // A non-empty result from trash_entry_paths sends the caller to the separately confirmed
    // action instead.
    if (purge && !fileops::trash_entry_paths({entry->path}).empty())
        return InvokeOutcome::fail("Use the separately confirmed permanent-delete action for items already in Trash");
    // Because entry points into entries_, its offset is its index. Selecting only it makes
    // selection-based commands act on this item alone.
    const std::size_t index = static_cast<std::size_t>(entry - entries_.data());
    selection_.select_only(index);
    const command::Command c = purge ? command::Command(command::DeletePermanently{{entry->path}}) : row->command;
    // A run that neither fails nor changes anything is reported as a failure, not as success.
    const Ran ran = run(c);
    redraw_ = true;
    if (ran.failure) return InvokeOutcome::fail(*ran.failure);
    if (!ran.changed) return InvokeOutcome::fail(kNotApplied);
    return InvokeOutcome::success();
}

// Gathers the state an automation client compares between steps: location, count, an order hash of
// the listing, loading and error flags, selection, scroll offsets, pointer, geometry, view mode
// and sort.
std::string FileExplorerWidget::automation_snapshot() const {
    native_observer::SnapshotInput in;
    in.directory = location_;
    in.entry_count = entries_.size();
    in.order_hash = model::order_hash(entries_);
    in.is_loading = loading_;
    in.has_error = load_error_.has_value();
    if (thumbnails_) in.thumbnail_pending = thumbnails_->pending();
    // Every selected index is reported, but names only for indices inside the listing, so a stale
    // index appears without a name.
    for (std::size_t i : selection_.selected()) {
        in.selected_indices.push_back(i);
        if (i < entries_.size()) in.selected_names.push_back(entries_[i].name);
    }
    // The primary index is given only when that item is also selected.
    if (auto p = selection_.primary(); p && selection_.is_selected(*p)) in.primary_index = *p;
    in.offset_x = offset_x_;
    in.offset_y = offset_y_;
    in.last_cursor_x = last_pointer_x_;
    in.last_cursor_y = last_pointer_y_;
    in.root_rect = rect4(bounds_);
    // Without a scroller, the viewport and content rectangles keep their default values.
    if (scroller_) {
        in.viewport_rect = rect4(scroller_->viewport());
        in.content_rect = rect4(scroller_->content_rect());
    }
    in.view_mode = std::string(model::view_mode_name(view_mode_));
    in.sort_by = std::string(model::sort_key_name(sort_.key));
    in.sort_order = std::string(model::sort_direction_name(sort_.direction));
    return native_observer::automation_snapshot_json(in);
}

std::optional<vesk_ui::AccessNode> FileExplorerWidget::accessibility() const {
    // While a sheet is open, the dialog stands for the whole window.
    if (history_source_->is_open()) return history_source_->accessibility(bounds_);
    // A sheet, when no history dialog is open, likewise replaces the whole tree, keeping its own
    // focus state.
    if (sheet_) return sheet_access_node(*sheet_, bounds_, sheet_focused_);
    vesk_ui::AccessNode root;
    root.role = vesk_ui::Role::Pane;
    root.label = i18n::tr("files-a11y-activity");
    root.description = i18n::tr_args("files-a11y-current-folder", i18n::Args().text("path", location_));
    root.rect = bounds_;
    // Loading outranks an error, and an error outranks a status message or listing. A folder still
    // loading after a failure therefore reads as busy.
    if (loading_) {
        root.value = i18n::tr_args("files-loading-folder", i18n::Args().text("path", location_));
        root.flags |= vesk_ui::access_flags::busy;
    } else if (load_error_) {
        root.value = i18n::tr_args("files-a11y-load-error", i18n::Args().text("error", *load_error_));
        root.flags |= vesk_ui::access_flags::error;
    } else if (!entries_.empty() || status_message_) {
        // A message (a finished send, a refused drop) matters more than the
        // empty folder the view already shows.
        root.value = status_text();
    } else {
        // An empty listing reads as the empty Trash only when the location is the Trash files
        // folder itself.
        const auto trash = trash_files_folder();
        root.value = i18n::tr(trash && fileops::same_path(*trash, location_) ? "files-empty-trash" : "files-empty-folder");
    }
    chrome_.append_access(root);
    // The state panel appears only while loading or after a failure, and it copies the root's busy
    // or error flag.
    if ((loading_ || load_error_) && state_view_) {
        vesk_ui::AccessNode state;
        state.role = vesk_ui::Role::Group;
        state.label = state_view_->title();
        state.description = state_view_->detail();
        state.flags = root.flags;
        state.rect = state_view_->bounds();
        if (load_error_) {
            vesk_ui::AccessNode button;
            button.role = vesk_ui::Role::Button;
            button.label = i18n::tr("files-try-again");
            // perform_semantic_action answers this id with a refresh.
            button.id = "files-retry-folder";
            button.flags = vesk_ui::access_flags::focusable;
            // Without an action widget, the button keeps a default rectangle.
            if (auto* action = state_view_->action()) button.rect = action->bounds();
            state.children.push_back(std::move(button));
        }
        root.children.push_back(std::move(state));
    }
    if (file_view_) {
        if (auto list = file_view_->accessibility()) {
            // The inline rename field belongs to the item it renames, with
            // its text and caret.
            if (rename_target_ && *rename_target_ < list->children.size())
                if (auto field = rename_input_->accessibility())
                    list->children[*rename_target_].children.push_back(std::move(*field));
            // The list is appended only when the file view offers a node.
            root.children.push_back(std::move(*list));
        }
    }
    // Overlays and search come after the list, so they are the root's last children.
    append_overlay_access(root);
    append_search_access(root);
    return root;
}

// Handlers are tried in order: search, the retry button, the history dialog, then the navigation
// shell. The first one that takes the action wins; false means none did.
bool FileExplorerWidget::perform_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action) {
    if (search_semantic_action(node_id, action)) return true;
    if (node_id == "files-retry-folder" && action == vesk_ui::SemanticAction::Default) {
        refresh();
        redraw_ = true;
        return true;
    }
    // The assignment yields true, so a handled history action also marks a redraw.
    if (history_semantic_action(node_id, action)) return redraw_ = true;
    // The sidebar, the toolbar and the path bar act through commands.
    if (nav_shell()->perform_semantic_action(node_id, action)) {
        // Shell actions queue commands, so these are drained first. Any place menu they asked for
        // is then opened, and the structure is marked for rebuilding.
        drain_commands();
        open_requested_place_menu();
        structure_dirty_ = redraw_ = true;
        return true;
    }
    return false;
}

// Resources come in a fixed order: the current folder, the retry control during a load error,
// nearby, templates outside the Trash, places, remote, then one per listed entry.
std::vector<Resource> FileExplorerWidget::resources() {
    std::vector<Resource> out;
    if (auto folder = resource(command::folder_resource_id(location_))) out.push_back(std::move(*folder));
    if (load_error_) out.push_back(retry_control());
    nearby_.append_resources(out);
    if (!fileops::is_trash_files_folder(location_)) {
        // Checked once for all templates. If the location is not a folder, each create is still
        // listed but marked unavailable.
        const bool folder_exists = is_directory(location_);
        for (const auto& item : fileops::template_items()) {
            Resource t;
            t.id = item.resource_id;
            t.kind = "files.template";
            t.label = item.label;
            Operation create;
            create.name = "create";
            create.title = item.label;
            create.action = "files.new-from-template";
            create.payload_json = nlohmann::json(fileops::lossy_utf8(item.path)).dump();
            create.operation_class = OperationClass::Effect;
            if (!folder_exists)
                create.unavailable = {"location_unavailable", "The current location cannot contain a new file"};
            t.operations.push_back(std::move(create));
            out.push_back(std::move(t));
        }
    }
    places_.append_resources(out, sidebar_roots_, trash_files_folder());
    remote_.append_resources(out);
    // Reserves room for the entry resources appended last.
    out.reserve(out.size() + entries_.size());
    for (const auto& entry : entries_) out.push_back(entry_resource(entry, command::entry_resource_id(entry.path)));
    return out;
}

// Place and record ids go to their owners, and the current folder's id builds the folder resource.
// Any other id is tried as an entry; an id that is none of these gives none.
std::optional<Resource> FileExplorerWidget::resource(std::string_view id) {
    if (id.starts_with("files.place:")) return places_.resource(id, sidebar_roots_, trash_files_folder());
    if (id.starts_with("files.record:")) return record_resource(id);
    // Only the current folder's id matches here. The id of another folder falls through to the
    // entry lookup and gives none.
    if (id == command::folder_resource_id(location_)) {
        const bool folder_exists = is_directory(location_);
        Resource r;
        r.id = std::string(id);
        r.kind = "files.folder";
        r.label = std::string(fileops::file_name(location_));
        if (r.label.empty()) r.label = location_;
        Operation refresh_op;
        refresh_op.name = "refresh";
        refresh_op.title = "Refresh folder";
        refresh_op.action = "files.refresh";
        refresh_op.operation_class = OperationClass::Effect;
        // An archive is no folder on disk, yet it can be read again.
        if (!folder_exists && !is_archive_location())
            refresh_op.unavailable = {"location_missing", "The current folder no longer exists"};
        r.operations.push_back(std::move(refresh_op));
        // View operations change only what is shown; Effect operations change files or start
        // programs.
        const OperationClass view = OperationClass::View;
        r.operations.push_back(folder_op("back", "Back", "back", view));
        r.operations.push_back(folder_op("forward", "Forward", "forward", view));
        r.operations.push_back(folder_op("up", "Parent folder", "up", view));
        r.operations.push_back(folder_op("open-terminal", "Open terminal here", "terminal", OperationClass::Effect));
        r.operations.push_back(folder_op("toggle-hidden", "Toggle hidden files", "hidden", view));
        r.operations.push_back(folder_op("list", "Use list view", "list", view));
        r.operations.push_back(folder_op("grid", "Use grid view", "grid", view));
        r.operations.push_back(folder_op("sort-name", "Sort by name", "sort-name", view));
        r.operations.push_back(folder_op("sort-size", "Sort by size", "sort-size", view));
        r.operations.push_back(folder_op("sort-type", "Sort by type", "sort-type", view));
        r.operations.push_back(folder_op("sort-modified", "Sort by modified date", "sort-modified", view));
        r.operations.push_back(folder_op("sort-ascending", "Sort ascending", "sort-ascending", view));
        r.operations.push_back(folder_op("sort-descending", "Sort descending", "sort-descending", view));
        r.operations.push_back(folder_op("zoom-in", "Increase item size", "zoom-in", view));
        r.operations.push_back(folder_op("zoom-out", "Decrease item size", "zoom-out", view));
        r.operations.push_back(folder_op("keyboard-shortcuts", "Keyboard shortcuts", "shortcuts", view));
        Operation new_folder;
        new_folder.name = "new-folder";
        new_folder.title = "New folder";
        new_folder.action = "files.new-folder";
        new_folder.operation_class = OperationClass::Effect;
        // The offered default is "New Folder"; the invocation's "value" replaces it.
        new_folder.text_argument = vesk_actions::TextArgument{"value", "Folder name", "New Folder"};
        const bool in_trash = fileops::is_inside_trash(location_);
        // Where the folder is gone, or inside the Trash, new folder stays listed but unavailable.
        if (!folder_exists || in_trash)
            new_folder.unavailable = {"location_unavailable", "The current location cannot contain a new folder"};
        r.operations.push_back(std::move(new_folder));
        Operation paste;
        paste.name = "paste";
        paste.title = "Paste";
        paste.action = "files.paste";
        paste.operation_class = OperationClass::Effect;
        if (clipboard_.empty()) paste.unavailable = {fileops::kPasteUnavailableCode, fileops::kPasteUnavailableText};
        // The Trash reason is set last, so it replaces an empty-clipboard reason when both apply.
        if (in_trash) paste.unavailable = {"location_unavailable", "Items cannot be pasted into Trash"};
        r.operations.push_back(std::move(paste));
        r.operations.push_back(places_.favourite_operation(scope()));
        Operation undo = folder_op("undo-trash", i18n::tr("files-undo-move-trash"), "undo-trash", OperationClass::Effect);
        // Undo is always listed and marked unavailable when no Move to Trash is recorded.
        if (!trash_.has_undo()) undo.unavailable = {"nothing_to_undo", "There is no Move to Trash to undo"};
        r.operations.push_back(std::move(undo));
        r.operations.push_back(folder_op("empty-trash", i18n::tr("files-menu-empty-trash"), "empty-trash",
                                         OperationClass::Effect));
        return r;
    }
    if (const model::FileEntry* entry = entry_for_resource(id)) return entry_resource(*entry, std::string(id));
    return std::nullopt;
}

// One entry's resource; what it offers follows the item menu: nothing more
// than open inside an archive, restore and permanent delete inside the Trash.
Resource FileExplorerWidget::entry_resource(const model::FileEntry& entry, std::string id) const {
    // Open comes first and is the only operation inside an archive. The Trash adds only restore
    // and purge. Elsewhere come rename, properties, copy, cut, trash, nearby, compress, then the
    // conditional ones and sharing.
    Resource r;
    r.id = std::move(id);
    r.kind = "files.entry";
    r.label = entry.name;
    // The payload is the lossy UTF-8 path. For a name that is not UTF-8 it differs from the real
    // path, which files.open recovers through the resource id.
    const std::string open_payload = nlohmann::json(fileops::lossy_utf8(entry.path)).dump();
    r.operations.push_back(entry_op("open", "files-menu-open", "files.open", open_payload, OperationClass::View));
    if (is_archive_location()) return r;
    if (fileops::is_trash_files_folder(location_)) {
        r.operations.push_back(entry_op("restore", "files-menu-restore", "files.entry-command", "\"restore\"",
                                        OperationClass::Effect));
        r.operations.push_back(entry_op("delete-permanently", "files-menu-delete-permanently",
                                        "files.entry-command", "\"purge\"", OperationClass::Effect));
        return r;
    }
    // Rename carries a JSON null payload. The new name arrives as the text argument "value",
    // prefilled with the shown name.
    Operation rename = entry_op("rename", "files-menu-rename", "files.rename", "null", OperationClass::Effect);
    rename.text_argument = vesk_actions::TextArgument{"value", i18n::tr("files-action-rename-prompt"), entry.name};
    r.operations.push_back(std::move(rename));
    r.operations.push_back(entry_op("properties", "files-menu-properties", "files.entry-command",
                                    "\"properties\"", OperationClass::View));
    r.operations.push_back(entry_op("copy", "files-menu-copy", "files.entry-command", "\"copy\"",
                                    OperationClass::Effect));
    r.operations.push_back(entry_op("cut", "files-menu-cut", "files.entry-command", "\"cut\"",
                                    OperationClass::Effect));
    r.operations.push_back(entry_op("trash", "files-menu-move-trash", "files.entry-command", "\"trash\"",
                                    OperationClass::Effect));
    nearby_.append_entry_operations(entry, r.operations);
    r.operations.push_back(entry_op("compress", "files-archive-compress", "files.entry-command", "\"compress\"",
                                    OperationClass::Effect));
    // Extract is offered only when the entry's name looks like an archive.
    if (fileops::is_archive_name(entry.path))
        r.operations.push_back(entry_op("extract", "files-archive-extract-here", "files.entry-command",
                                        "\"extract\"", OperationClass::Effect));
    if (entry.collab->availability)
        r.operations.push_back(entry_op("availability", "files-availability-title-short", "files.entry-command",
                                        "\"availability\"", OperationClass::View));
    if (entry.collab->history)
        r.operations.push_back(entry_op("history", "files-version-history", "files.entry-command", "\"history\"",
                                        OperationClass::View));
    // Each availability operation becomes an entry-command whose payload selects its row in
    // invoke_entry_command's table.
    for (const auto& op : collab::availability_operations(entry))
        r.operations.push_back(entry_op(op.name, op.title, "files.entry-command",
                                        nlohmann::json(op.payload).dump(), OperationClass::Effect));
    append_sharing_operations(entry, r.operations);
    return r;
}

// Folder actions are first checked against the current folder. Then come refresh, the chrome and
// sharing handlers, folder and entry commands, records, nearby and remote. Writes are then refused
// inside archives and the Trash before paste, new folder, template and rename run, and open is
// handled last.
InvokeOutcome FileExplorerWidget::invoke_resource_operation_v2(const vesk_actions::Invocation& inv) {
    // An identifier of another folder (or one made up) names nothing shown.
    if (is_folder_action(inv.action) && inv.resource_id != command::folder_resource_id(location_))
        return InvokeOutcome::fail(kLocationGone);
    // A refresh needs no payload, so it is answered before parsing.
    if (inv.operation_class == OperationClass::Effect && inv.action == "files.refresh") {
        refresh();
        return InvokeOutcome::success();
    }
    // Parsing without exceptions: malformed JSON gives a discarded value, which fails every
    // is_string check below.
    nlohmann::json payload = nlohmann::json::parse(inv.payload_json, nullptr, false);
    if (auto outcome = invoke_chrome(inv, payload)) return *outcome;
    if (auto outcome = invoke_sharing(inv, payload)) return *outcome;
    // Control presses, such as the retry button, come back as not handled, but only after queued
    // commands have run.
    if (inv.action == "vesk.ui.control.invoke") {
        drain_commands();
        return InvokeOutcome::not_handled();
    }
    if (inv.action == "files.folder-command") {
        if (!payload.is_string()) return InvokeOutcome::fail("file command has an invalid operation kind");
        const std::string name = payload.get<std::string>();
        struct FolderCommand {
            const char* payload;
            OperationClass cls;
            command::Command command;
        };
        using command::Command;
        const FolderCommand table[] = {
            {"up", OperationClass::View, command::GoUp{}},
            {"back", OperationClass::View, command::GoBack{}},
            {"forward", OperationClass::View, command::GoForward{}},
            {"list", OperationClass::View, command::SetViewMode{command::ViewMode::List}},
            {"grid", OperationClass::View, command::SetViewMode{command::ViewMode::Grid}},
            {"sort-name", OperationClass::View, command::SetSortKey{model::SortKey::Name}},
            {"sort-size", OperationClass::View, command::SetSortKey{model::SortKey::Size}},
            {"sort-modified", OperationClass::View, command::SetSortKey{model::SortKey::Modified}},
            {"sort-type", OperationClass::View, command::SetSortKey{model::SortKey::Type}},
            {"sort-ascending", OperationClass::View, command::SetSortDirection{model::SortDirection::Ascending}},
            {"sort-descending", OperationClass::View, command::SetSortDirection{model::SortDirection::Descending}},
            {"zoom-in", OperationClass::View, command::ZoomIn{}},
            {"zoom-out", OperationClass::View, command::ZoomOut{}},
            {"hidden", OperationClass::View, command::ToggleHidden{}},
            {"shortcuts", OperationClass::View, command::ShowShortcuts{}},
            {"undo-trash", OperationClass::Effect, command::UndoTrash{}},
            {"empty-trash", OperationClass::Effect, command::RequestEmptyTrash{}},
        };
        // The terminal is handled outside the table because it starts a program and must be
        // refused inside an archive.
        if (name == "terminal") {
            if (inv.operation_class != OperationClass::Effect)
                return InvokeOutcome::fail("file command has an invalid operation kind");
            if (is_archive_location()) return InvokeOutcome::fail(i18n::tr("files-archive-read-only"));
            if (auto started = start_terminal(location_); !started)
                return InvokeOutcome::fail("could not open terminal: " + started.error());
            return InvokeOutcome::success();
        }
        // A name in the table with the wrong class fails, and a name in no row is not handled.
        for (const auto& row : table) {
            if (name != row.payload) continue;
            if (inv.operation_class != row.cls) return InvokeOutcome::fail("file command has an invalid operation kind");
            const Ran ran = run(row.command);
            redraw_ = true;
            return ran.failure ? InvokeOutcome::fail(*ran.failure) : InvokeOutcome::success();
        }
        return InvokeOutcome::not_handled();
    }
    if (inv.action == "files.entry-command") return invoke_entry_command(inv, payload);
    if (inv.action == "files.reveal-record") return reveal_record(inv, payload);
    if (auto outcome = invoke_nearby(inv)) return *outcome;
    if (auto remote = invoke_remote(inv)) return *remote;
    // The operations below write into the current folder or rename an entry
    // of it, which inside an archive is refused as the commands are.
    const bool writes = inv.action == "files.paste" || inv.action == "files.new-folder" ||
                        inv.action == "files.new-from-template" || inv.action == "files.rename";
    if (writes && is_archive_location()) return InvokeOutcome::fail(i18n::tr("files-archive-read-only"));
    // Inside the Trash only Restore and permanent delete take items out and
    // nothing new comes in, so the records stay paired with their data.
    if (writes && fileops::is_inside_trash(location_)) return InvokeOutcome::fail(kNotApplied);
    if (inv.action == "files.paste") {
        // Paste yields both the change to apply to the widget and the answer for the caller.
        auto [outcome, answer] = clipboard_.paste_invocation(scope());
        apply(outcome);
        return answer;
    }
    if (inv.action == "files.new-folder") {
        auto value = inv.text_args.find("value");
        // Without a value, the translated default folder name is used.
        const std::string name = value != inv.text_args.end() ? value->second : i18n::tr("files-new-folder-default-name");
        auto made = fileops::create_folder(location_, name);
        if (!made) return InvokeOutcome::fail(made.error());
        // Refreshing makes the new folder appear in the listing.
        refresh();
        return InvokeOutcome::success();
    }
    if (inv.action == "files.new-from-template") {
        auto made = fileops::new_from_template_resource(inv.resource_id, location_);
        if (!made) return InvokeOutcome::fail(made.error());
        refresh();
        return InvokeOutcome::success();
    }
    if (inv.action == "files.rename") {
        const model::FileEntry* entry = entry_for_resource(inv.resource_id);
        // An entry identifier that names nothing listed any more gets the same
        // answer as every other entry operation.
        if (!entry && inv.resource_id.starts_with("files.entry:")) return InvokeOutcome::fail(kEntryGone);
        if (!entry) return InvokeOutcome::fail("missing file resource");
        // A listed entry removed from disk since the listing was read is refused here, as in
        // invoke_entry_command.
        if (!is_archive_location() && !exists(entry->path)) return InvokeOutcome::fail(kEntryGone);
        auto value = inv.text_args.find("value");
        if (value == inv.text_args.end()) return InvokeOutcome::fail("missing new file name");
        // The offered default is the shown name; for a name that is not UTF-8
        // it differs from the real one and must not rename the item to itself.
        if (fileops::trim_white_space(value->second) == entry->name && entry->name != fileops::file_name(entry->path))
            return InvokeOutcome::success();
        // For example, if the value trims to the shown lossy name, the call succeeds without
        // renaming. Any other value reaches rename_entry untrimmed.
        auto renamed = fileops::rename_entry(entry->path, value->second);
        if (!renamed) return InvokeOutcome::fail(renamed.error());
        refresh();
        // The status is set after the refresh so the message accompanies the new listing.
        set_status(i18n::tr("files-renamed"));
        return InvokeOutcome::success();
    }
    if (inv.action == "files.open") {
        if (!payload.is_string()) return InvokeOutcome::fail(kLocationGone);
        // The payload carries the lossy UTF-8 path published by entry_resource.
        std::string path = payload.get<std::string>();
        // A name that is not UTF-8 reaches the payload in its lossy form; the
        // resource it was published with still names the real item.
        if (!exists(path))
            if (auto raw = raw_path_of(inv.resource_id)) path = *raw;
        // A path with a member part inside an archive opens through the archive's index, not the
        // disk.
        if (auto archive = fileops::find_archive_location(path); archive && !archive->inner.empty())
            return open_archive_member(path, *archive);
        // The Trash folder is made on first use, as a click on its place does.
        if (!exists(path) && !fileops::is_trash_files_folder(path)) return InvokeOutcome::fail(kLocationGone);
        // Everything else that exists, or the Trash folder, opens as a click would.
        open_path(path);
        redraw_ = true;
        return InvokeOutcome::success();
    }
    return InvokeOutcome::not_handled();
}

// Entries are searched first, then places. The result is the stored path, not its lossy form.
std::optional<std::string> FileExplorerWidget::raw_path_of(std::string_view id) const {
    if (const model::FileEntry* entry = entry_for_resource(id)) return entry->path;
    return places_.path_of(id, sidebar_roots_, trash_files_folder());
}

// Items inside an archive exist only in its index: the listing, else the
// archive's own folder listing, tells whether one is there; folders open as
// at start-up, files ask to be extracted first.
InvokeOutcome FileExplorerWidget::open_archive_member(const std::string& path, const fileops::ArchiveLocation& at) {
    // A member in the current listing opens exactly as a listed item does.
    const bool listed = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.path == path; });
    if (listed) {
        open_entry(path);
        redraw_ = true;
        return InvokeOutcome::success();
    }
    const auto slash = at.inner.rfind('/');
    // The member's parent inside the archive: "docs/a.txt" gives "docs", and a top-level "a.txt"
    // gives the empty string, the archive's root.
    const std::string parent = slash == std::string::npos ? std::string() : at.inner.substr(0, slash);
    auto members = fileops::list_archive_folder(at.archive, parent);
    if (!members) return InvokeOutcome::fail(kLocationGone);
    auto member = std::find_if(members->begin(), members->end(), [&](const auto& m) { return m.path == at.inner; });
    if (member == members->end()) return InvokeOutcome::fail(kLocationGone);
    // Folders are navigated into. A file only gets a status asking for extraction, yet the call
    // still counts as success.
    if (member->is_dir) navigate(path);
    else set_status(i18n::tr("files-archive-open-after-extract"));
    redraw_ = true;
    return InvokeOutcome::success();
}

}  // namespace file_explorer::files_app
