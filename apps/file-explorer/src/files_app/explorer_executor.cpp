// The one executor: every request of a child, a shortcut, a menu or the
// action door ends here. The root carries out the commands on its own state
// (navigation, selection, view settings, rename, drags, menus and sheets);
// every other command goes to the area that owns it.
#include <functional>
#include <unordered_map>

#include "files_app/explorer_widget.h"
#include "files_app/terminal.h"
#include "fileops/item_area.h"
#include "fileops/paths.h"
#include "fileops/trash_ops.h"
#include "i18n/i18n.h"
#include "vesk_ui/services.h"

#include <spdlog/spdlog.h>

namespace file_explorer::files_app {

namespace {

using namespace command;

template <class... Ts>
bool is_one_of(const Command& c) {
    return (c.is<Ts>() || ...);
}

// Requests that would write into the browsed archive.
bool writes_to_location(const Command& c) {
    return is_one_of<OpenTerminal, NewFolder, StartRename, CommitRename, MoveToTrash, Copy, Cut, Paste, ExtractHere,
                     Compress, NewFromTemplate, ItemPressed, StartDrag>(c);
}

// Requests that would add, rename or take out items by other means than
// Restore and permanent delete: inside the Trash they would leave data
// without its record or a record without its data.
bool breaks_trash_pairing(const Command& c) {
    return is_one_of<NewFolder, StartRename, CommitRename, Cut, Paste, ExtractHere, ExtractArchive, Compress,
                     NewFromTemplate, StartDrag>(c);
}

std::optional<model::SortKey> column_key(int column) {
    switch (column) {
        case 1: return model::SortKey::Name;
        case 2: return model::SortKey::Size;
        case 3: return model::SortKey::Modified;
        default: return std::nullopt;
    }
}

}  // namespace

bool FileExplorerWidget::drain_commands() {
    bool changed = false;
    for (const auto& c : channel_->drain()) changed = execute(c) || changed;
    return changed;
}

bool FileExplorerWidget::execute(const Command& c) { return run(c).changed; }

FileExplorerWidget::Ran FileExplorerWidget::run(const Command& c) {
    if (is_archive_location() && writes_to_location(c)) {
        set_status(i18n::tr("files-archive-read-only"));
        return {true, i18n::tr("files-archive-read-only")};
    }
    if (breaks_trash_pairing(c) && fileops::is_inside_trash(location_)) {
        set_status(i18n::tr("files-trash-read-only"));
        return {true, std::string(kNotApplied)};
    }
    if (auto changed = execute_own(c)) return {*changed, std::nullopt};
    const Scope s = scope();
    if (auto outcome = trash_.run(c, s)) return settle(*outcome);
    if (auto outcome = clipboard_.run(c, s)) return settle(*outcome);
    if (auto outcome = fileops::run_item_command(c, s)) return settle(*outcome);
    if (auto outcome = places_.run(c, s)) return settle(*outcome);
    if (auto outcome = availability_.run(c, s)) return settle(*outcome);
    if (auto ran = run_nearby(c)) return *ran;
    if (auto ran = run_sharing(c)) return *ran;
    if (auto ran = run_history(c)) return *ran;
    // Not available in this build: nothing happens and nothing is claimed.
    return {};
}

FileExplorerWidget::Ran FileExplorerWidget::settle(const Outcome& o) {
    publish_places();
    Ran ran{apply(o), std::nullopt};
    if (o.failed) ran.failure = o.status.value_or(std::string(kNotApplied));
    return ran;
}

Scope FileExplorerWidget::scope() const {
    Scope s;
    s.location = location_;
    s.in_archive = is_archive_location();
    s.trash_files = trash_files_folder();
    s.in_trash = s.trash_files && fileops::same_path(*s.trash_files, location_);
    s.selected = selected_paths();
    s.entries = entries_;
    return s;
}

// In the order the seam promises: reload (which clears the status line),
// selection, sheet, status.
bool FileExplorerWidget::apply(const Outcome& o) {
    if (o.select_before_reload) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].path == *o.select_before_reload) selection_.select_only(i);
    }
    // The selection follows its items across the reload, as the periodic
    // refresh carries it; when they all went (trashed, moved away) the item
    // now in the first one's place takes it, so the keyboard can go on.
    if (o.reload) {
        const auto first = selection_.empty() ? std::nullopt : std::optional(selection_.selected().front());
        reload_keeping_selection();
        if (first && selection_.empty() && !entries_.empty() && !o.keep_selection)
            select_and_reveal(std::min(*first, entries_.size() - 1));
    }
    if (o.created) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!fileops::same_path(entries_[i].path, *o.created)) continue;
            selection_.select_only(i);
            start_rename();
            break;
        }
    }
    if (o.sheet) open_sheet(*o.sheet);
    if (o.status) set_status(*o.status);
    if (o.relayout) structure_dirty_ = true;
    return o.changed;
}

// The commands on the root's own state; none for the areas' commands.
std::optional<bool> FileExplorerWidget::execute_own(const Command& c) {
    const auto valid = [&](std::size_t index) { return index < entries_.size(); };
    const auto resorted = [&](const std::function<void()>& sort) {
        resort(sort);
        return true;
    };
    return std::visit(
        overloaded{
            [&](const NavigateToPath& n) -> std::optional<bool> { return navigate(n.path), true; },
            [&](const OpenPath& o) -> std::optional<bool> { return open_path(o.path), true; },
            [&](const GoUp&) -> std::optional<bool> { return go_up(), true; },
            [&](const GoBack&) -> std::optional<bool> { return go_back(), true; },
            [&](const GoForward&) -> std::optional<bool> { return go_forward(), true; },
            [&](const Refresh&) -> std::optional<bool> { return refresh(), true; },
            [&](const ItemClicked& i) -> std::optional<bool> {
                if (!valid(i.index)) return false;
                click_item(i.index, i.shift, i.primary);
                return true;
            },
            [&](const ContextMenuRequested& m) -> std::optional<bool> {
                prepare_context_selection(m.index && valid(*m.index) ? m.index : std::nullopt);
                open_item_menu(float(last_pointer_x_), float(last_pointer_y_));
                return true;
            },
            [&](const OpenItem& o) -> std::optional<bool> {
                if (!valid(o.index)) return false;
                open_entry(entries_[o.index].path);
                return true;
            },
            [&](const MoveCursor& m) -> std::optional<bool> {
                if (!valid(m.index)) return false;
                move_cursor(m.index, m.extend);
                return true;
            },
            [&](const SortByColumn& s) -> std::optional<bool> {
                auto key = column_key(s.column);
                if (!key) return false;
                return resorted([&] { model::sort_by_column(sort_, entries_, *key); });
            },
            [&](const SetViewMode& v) -> std::optional<bool> { return set_view_mode(v.mode), true; },
            [&](const SetSortKey& s) -> std::optional<bool> {
                return resorted([&] { model::set_sort_key(sort_, entries_, s.key); });
            },
            [&](const ToggleSortDirection&) -> std::optional<bool> {
                return resorted([&] { model::toggle_sort_direction(sort_, entries_); });
            },
            [&](const SetSortDirection& s) -> std::optional<bool> {
                return resorted([&] { model::set_sort_direction(sort_, entries_, s.direction); });
            },
            [&](const SelectAll&) -> std::optional<bool> { return select_all(), true; },
            [&](const StartRename&) -> std::optional<bool> { return start_rename(), true; },
            [&](const CommitRename&) -> std::optional<bool> { return commit_rename(), true; },
            [&](const CancelRename&) -> std::optional<bool> { return cancel_rename(), true; },
            [&](const ZoomIn&) -> std::optional<bool> { return set_zoom_step(zoom_step_ + 1), true; },
            [&](const ZoomOut&) -> std::optional<bool> { return set_zoom_step(zoom_step_ - 1), true; },
            [&](const ToggleHidden&) -> std::optional<bool> { return toggle_hidden(), true; },
            [&](const ItemPressed& p) -> std::optional<bool> {
                armed_drag_ = ArmedDrag{p.path, p.x, p.y, p.folder};
                return false;
            },
            [&](const StartDrag& d) -> std::optional<bool> { return start_drag(d.path, d.folder); },
            // Menus and sheets.
            [&](const ShowViewMenu&) -> std::optional<bool> { return open_view_options_menu(), true; },
            [&](const ShowSortMenu&) -> std::optional<bool> { return open_sort_menu(), true; },
            [&](const ShowTemplateMenu&) -> std::optional<bool> { return open_template_menu_beside(false), true; },
            [&](const FavouriteContextMenu& f) -> std::optional<bool> {
                pending_place_menu_ = f.path;
                return true;
            },
            [&](const ShowShortcuts&) -> std::optional<bool> { return open_sheet(shortcuts_sheet()), true; },
            [&](const ShowProperties&) -> std::optional<bool> { return show_properties(); },
            [&](const ShowAvailability&) -> std::optional<bool> { return show_availability(); },
            // A terminal that cannot start leaves no message in the window,
            // only in the log.
            [&](const OpenTerminal&) -> std::optional<bool> {
                if (auto started = start_terminal(location_); !started)
                    spdlog::warn("file_explorer::files_app: could not open terminal: {}", started.error());
                return false;
            },
            [](const auto&) -> std::optional<bool> { return std::nullopt; },
        },
        c.payload());
}

// Re-sorting moves entries; the selection follows them by path so that a
// later command acts on the items the user chose, not on whatever moved into
// their positions.
void FileExplorerWidget::resort(const std::function<void()>& sort) {
    std::vector<std::string> selected_paths;
    for (std::size_t i : selection_.selected())
        if (i < entries_.size()) selected_paths.push_back(entries_[i].path);
    std::optional<std::string> primary_path;
    if (auto p = selection_.primary(); p && *p < entries_.size()) primary_path = entries_[*p].path;
    sort();
    view_entries_.reset();
    restore_selection(selected_paths, primary_path);
    structure_dirty_ = true;
}

void FileExplorerWidget::restore_selection(const std::vector<std::string>& paths,
                                           const std::optional<std::string>& primary) {
    selection_.clear();
    selection_.set_count(entries_.size());
    if (paths.empty()) return;
    std::unordered_map<std::string_view, std::size_t> index_of;
    index_of.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_of.emplace(entries_[i].path, i);
    std::vector<std::size_t> indices;
    std::optional<std::size_t> cursor;
    for (const auto& path : paths) {
        auto it = index_of.find(path);
        if (it == index_of.end()) continue;
        indices.push_back(it->second);
        if (primary && *primary == path) cursor = it->second;
    }
    // Without the primary among them the cursor stays with the last one.
    if (!cursor && !indices.empty()) cursor = indices.back();
    selection_.assign(std::move(indices), cursor);
}

std::vector<std::string> FileExplorerWidget::selected_paths() const {
    std::vector<std::string> paths;
    for (std::size_t i : selection_.selected())
        if (i < entries_.size()) paths.push_back(entries_[i].path);
    return paths;
}

bool FileExplorerWidget::show_properties() {
    const auto primary = selection_.primary();
    if (!primary || *primary >= entries_.size()) return false;
    open_sheet(properties_sheet(entries_[*primary]));
    return true;
}

// Only for one selected item: the panel describes a single projection.
bool FileExplorerWidget::show_availability() {
    const auto primary = selection_.primary();
    if (selection_.selected().size() != 1 || !primary || *primary >= entries_.size()) return false;
    auto sheet = availability_sheet(entries_[*primary]);
    if (!sheet) return false;
    open_sheet(std::move(*sheet));
    return true;
}

bool FileExplorerWidget::start_drag(const std::string& path, bool folder) {
    (void)folder;
    armed_drag_.reset();
    std::vector<std::string> paths = pending_drag_set_.empty() ? std::vector<std::string>{path} : pending_drag_set_;
    active_drag_ = ActiveDrag{paths, false};
    // The toolkit carries the drag on outside the window; a release inside
    // still arrives here as a release at its position.
    vesk_ui::dnd::start_file_drag(paths);
    return true;
}

}  // namespace file_explorer::files_app
