// The root widget's side of the chrome: what the chrome area shows of the
// root's state, drops onto places and onto the parent folder (which change
// the root's folder and status), and the controls the action door invokes.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "command/local_key.h"
#include "files_app/explorer_widget.h"
#include "fileops/move_into.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "fileops/trash_commands.h"
#include "i18n/i18n.h"
#include "views/file_view/file_view.h"
#include "views/places_sidebar/places_sidebar.h"
#include "views/toolbar/toolbar.h"
#include "vesk_ui/widgets/empty_state.h"
#include "vesk_ui/widgets/nav_shell.h"
#include "vesk_ui/widgets/scrollable.h"

namespace file_explorer::files_app {

namespace {

using vesk_actions::InvokeOutcome;
using vesk_actions::Operation;
using vesk_actions::OperationClass;
using vesk_actions::Resource;

// How long completion may work between two frames.
constexpr auto kCompletionSlice = std::chrono::milliseconds(4);

// A JSON text member of `payload`, or "" when it is absent or no text.
std::string text_member(const nlohmann::json& payload, const char* name) {
    if (!payload.is_object()) return {};
    auto it = payload.find(name);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void FileExplorerWidget::build_chrome() {
    views::ChromeSetup setup;
    setup.toolbar.can_go_back = !back_stack_.empty();
    setup.toolbar.can_go_forward = !forward_stack_.empty();
    setup.toolbar.can_go_up = fileops::parent_path(location_).has_value();
    setup.toolbar.grid_mode = view_mode_ == model::ViewMode::Grid;
    setup.toolbar.in_archive = is_archive_location();
    setup.location = location_;
    setup.home = config_.home;
    setup.workspace_roots = sidebar_roots_;
    setup.favourites = places_.favourites().places();
    setup.system = views::system_places(sidebar_roots_, trash_files_folder());
    setup.scale = env_.scale;
    setup.body = scroller_ ? static_cast<vesk_ui::Widget*>(scroller_.get()) : state_view_.get();
    chrome_.build(std::move(setup), file_view_);
}

bool FileExplorerWidget::location_editing() const { return chrome_.location_editing(); }

void FileExplorerWidget::begin_location_edit() {
    chrome_.begin_location_edit(file_view_);
    structure_dirty_ = redraw_ = true;
}

void FileExplorerWidget::focus_at(vesk_ui::Point p) {
    bool focus_changed = false;
    if (chrome_.focus_at(p, file_view_, focus_changed)) structure_dirty_ = redraw_ = true;
    if (focus_changed) redraw_ = true;
}

bool FileExplorerWidget::cycle_focus(bool backwards) {
    chrome_.cycle_focus(backwards, file_view_);
    redraw_ = true;
    return true;
}

std::optional<std::string> FileExplorerWidget::drop_destination(vesk_ui::Point p) const {
    if (!active_drag_) return std::nullopt;
    return chrome_.drop_destination(p, active_drag_->paths, location_);
}

void FileExplorerWidget::drop_dragged_items(vesk_ui::Point p) {
    const auto destination = drop_destination(p);
    if (!destination) return;
    // Items moved into the Trash folder by a plain move would lie there
    // without their ".trashinfo" records; onto the Trash place they are
    // moved to the Trash as Delete does.
    if (!in_trash_folder() && fileops::is_trash_files_folder(*destination)) {
        if (auto outcome = trash_.trash_paths(active_drag_->paths)) apply(*outcome);
        return;
    }
    const fileops::MoveSummary summary = fileops::move_items_into(active_drag_->paths, *destination);
    // A failed move may still have changed the folder (a source rebuilt
    // from its staged copy), so only a drop that touched nothing keeps it.
    if (summary.moved + summary.failed > 0) refresh();
    set_status(summary.status());
}

void FileExplorerWidget::show_drop_target() {
    const vesk_ui::Point at{float(last_pointer_x_), float(last_pointer_y_)};
    const bool over_target = active_drag_ && !active_drag_->client_drag && drop_destination(at);
    chrome_.show_drop_target(over_target ? std::optional(at) : std::nullopt);
}

bool FileExplorerWidget::pump_completion() {
    return chrome_.pump_completion(vesk_ui::Clock::now() + kCompletionSlice);
}

bool FileExplorerWidget::needs_idle_sync() const { return chrome_.completion_busy() || records_.busy(); }

// --- resources and invocations ----------------------------------------------

std::optional<InvokeOutcome> FileExplorerWidget::invoke_chrome(const vesk_actions::Invocation& inv,
                                                               const nlohmann::json& payload) {
    if (inv.action == "vesk.ui.control.invoke") {
        // The control is named by its action identifier, alone or as
        // {"control": …, "value": …}.
        std::string control = payload.is_string() ? payload.get<std::string>() : text_member(payload, "control");
        if (load_error_ && (control == "files.retry" || control == "files-retry-folder")) {
            refresh();
            redraw_ = true;
            return InvokeOutcome::success();
        }
        if (!chrome_.invoke_control(control, text_member(payload, "value"))) return std::nullopt;
        drain_commands();
        structure_dirty_ = redraw_ = true;
        return InvokeOutcome::success();
    }
    if (inv.action != "files.folder-command" || !payload.is_string()) return std::nullopt;
    auto invoked = places_.invoke(inv, payload.get<std::string>(), scope());
    if (!invoked) return std::nullopt;
    apply(invoked->first);
    redraw_ = true;
    return invoked->second;
}

// --- screenshot scenes --------------------------------------------------------

void FileExplorerWidget::show_sidebar_for_scene() { chrome_.show_sidebar_for_scene(); }

std::optional<vesk_ui::Rect> FileExplorerWidget::sidebar_favourite_row(const std::string& path) const {
    return chrome_.favourite_row(path);
}

vesk_ui::Point FileExplorerWidget::sidebar_row_centre(std::size_t i) const {
    return views::ChromeArea::sidebar_row_centre(i, env_.scale, places_.favourites().places().size(),
                                                 views::system_places(sidebar_roots_, trash_files_folder()).size());
}

void FileExplorerWidget::set_favourite_drag_for_scene(std::size_t from, std::size_t to) {
    chrome_.set_favourite_drag_for_scene(from, to, env_.scale, places_.favourites().places().size(),
                                         views::system_places(sidebar_roots_, trash_files_folder()).size());
    structure_dirty_ = redraw_ = true;
}

void FileExplorerWidget::set_drag_for_scene(std::vector<std::string> paths, vesk_ui::Point pointer) {
    active_drag_ = ActiveDrag{std::move(paths), false};
    last_pointer_x_ = pointer.x;
    last_pointer_y_ = pointer.y;
    redraw_ = true;
}

}  // namespace file_explorer::files_app
