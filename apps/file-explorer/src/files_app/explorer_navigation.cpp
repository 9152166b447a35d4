// Navigation, loading, selection and rename of the root widget.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "files_app/detached_process.h"
#include "files_app/explorer_widget.h"
#include "files_app/launch_support.h"
#include "files_app/zoom_file.h"
#include "fileops/archive_location.h"
#include "fileops/free_name.h"
#include "fileops/naming.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "i18n/i18n.h"
#include "model/load.h"
#include "model/workspace.h"
#include "vesk_ui/services.h"
#include "vesk_ui/widgets/text_input.h"

namespace file_explorer::files_app {

namespace {

// Because `stat` follows symlinks, a link to a folder counts as a folder. Any stat failure reads
// as "not a folder".
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the first 512 characters (code points) of a status text.
std::string cut_status(std::string text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so `count` counts code points by their
        // lead bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
        // The cut falls before the lead byte of code point 513, so a multi-byte character is never
        // split. For example, 600 ASCII characters are cut to 512 bytes.
        if (count++ == 512) {
            text.resize(i);
            break;
        }
    }
    return text;
}

std::optional<std::string> xdg_dir(const char* variable, const char* fallback_under_home) {
    // The variable is used only when it holds an absolute path. An unset, empty or relative value
    // falls back to the folder under home.
    if (auto value = env_utf8(variable); value && !value->empty() && value->front() == '/') return value;
    std::string home = vesk_ui::sysdirs::home_dir();
    // Without a home folder there is no fallback, and the caller gets nothing.
    if (home.empty()) return std::nullopt;
    return fileops::join_path(home, fallback_under_home);
}

}  // namespace

ExplorerConfig ExplorerConfig::defaults() {
    ExplorerConfig config;
    if (auto base = xdg_dir("XDG_CONFIG_HOME", ".config")) config.config_dir = fileops::join_path(*base, "vesk-files");
    std::string home = vesk_ui::sysdirs::home_dir();
    if (!home.empty()) config.home = home;
    config.user_dirs = vesk_ui::sysdirs::UserDirs::from_system();
    return config;
}

std::vector<std::string> FileExplorerWidget::roots_for_load() const {
    // Fixed workspace roots, when configured, replace those derived from home.
    if (config_.fixed_workspace_roots) return *config_.fixed_workspace_roots;
    return model::workspace_roots(config_.home);
}

std::optional<std::string> FileExplorerWidget::trash_files_folder() const {
    auto data = xdg_dir("XDG_DATA_HOME", ".local/share");
    if (!data) return std::nullopt;
    // For example, a data folder of "/h/.local/share" gives "/h/.local/share/Trash/files".
    return fileops::join_path(fileops::join_path(*data, "Trash"), "files");
}

void FileExplorerWidget::load(std::string path) {
    loading_ = true;
    selection_.clear();
    load_error_.reset();
    status_message_.reset();
    offset_x_ = offset_y_ = 0;
    // The rename is cancelled before `entries_` is replaced, because `rename_target_` is an index
    // into the old listing.
    cancel_rename();
    armed_drag_.reset();
    pending_drag_set_.clear();

    model::LoadOptions options;
    options.show_hidden = show_hidden_;
    options.sort = sort_;
    options.workspace_roots = roots_for_load();
    loaded_roots_ = options.workspace_roots;
    options.trash_files_folder = trash_files_folder();
    model::LoadOutcome outcome = model::load_location(path, options);

    entries_ = std::move(outcome.entries);
    view_entries_.reset();
    // The selection is resized to the new entry count, so no index from the old listing survives.
    selection_.set_count(entries_.size());
    load_error_ = std::move(outcome.error);
    location_ = path;
    location_is_archive_ = outcome.is_archive;
    // The loader's status message is shown only when there is no load error, and it is trimmed to
    // 512 code points.
    if (!load_error_ && outcome.status_message) status_message_ = cut_status(*outcome.status_message);
    loading_ = false;
    step_records();
    // `handle_event` compares this counter before and after `commit_rename` to learn whether the
    // folder was reloaded.
    ++load_generation_;
    publish_remote_accounts();
    structure_dirty_ = true;
    redraw_ = true;
}

void FileExplorerWidget::navigate(std::string path) {
    // Loading the same path again, as `refresh` does, neither grows the back stack nor clears the
    // forward stack.
    if (!fileops::same_path(path, location_)) {
        back_stack_.push_back(location_);
        forward_stack_.clear();
    }
    load(path);
}

void FileExplorerWidget::go_back() {
    if (back_stack_.empty()) return;
    std::string target = std::move(back_stack_.back());
    back_stack_.pop_back();
    forward_stack_.push_back(location_);
    // The folder being left is copied before `load` replaces `location_`, so `select_towards` can
    // select the entry leading back to it.
    const std::string left = location_;
    load(target);
    select_towards(left);
}

void FileExplorerWidget::go_forward() {
    if (forward_stack_.empty()) return;
    std::string target = std::move(forward_stack_.back());
    forward_stack_.pop_back();
    back_stack_.push_back(location_);
    // Unlike `go_back`, going forward selects nothing.
    load(target);
}

void FileExplorerWidget::go_up() {
    auto parent = fileops::parent_path(location_);
    // At the top of the tree there is no parent, and nothing happens.
    if (!parent || parent->empty()) return;
    const std::string left = location_;
    navigate(*parent);
    select_towards(left);
}

void FileExplorerWidget::select_towards(const std::string& left) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& path = entries_[i].path;
        const bool on_the_way = fileops::same_path(path, left) ||
                                (left.starts_with(path) && left.size() > path.size() && left[path.size()] == '/');
        if (on_the_way) return select_and_reveal(i);
    }
}

void FileExplorerWidget::select_and_reveal(std::size_t index) {
    if (index >= entries_.size()) return;
    selection_.select_only(index);
    reveal_cursor_ = true;
}

void FileExplorerWidget::refresh() {
    records_.refresh();
    std::string path = location_;
    load(path);
}

void FileExplorerWidget::open_entry(std::string path) {
    // A path inside an archive can only be entered when it is a listed folder. Any file there gets
    // the extract hint instead.
    if (auto archive = fileops::find_archive_location(path); archive && !archive->inner.empty()) {
        // Only folders inside an archive can be shown; files need extracting.
        for (const auto& entry : entries_) {
            if (entry.path == path && entry.is_dir) {
                navigate(path);
                return;
            }
        }
        set_status(i18n::tr("files-archive-open-after-extract"));
        return;
    }
    // Folders and archive files themselves are opened as locations. Everything else goes to the
    // desktop.
    if (is_directory(path) || fileops::find_archive_location(path)) {
        navigate(path);
        return;
    }
    open_with_desktop(path);
}

void FileExplorerWidget::open_path(std::string path) {
    struct stat st {};
    // Only a regular, non-archive file is opened as a file. A missing path, a stat failure, a
    // folder or an archive is navigated to.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !fileops::is_archive_name(path)) {
        open_entry(path);
        return;
    }
    navigate(path);
}

// Hands the file to the desktop's default application without waiting; an
// opener that cannot start is dropped silently, and the next one is tried.
// The opener's exit is collected by spawn_detached, so none stays a zombie.
void FileExplorerWidget::open_with_desktop(const std::string& path) {
    // `xdg-open` is tried first, and `gio open` only when `xdg-open` cannot start.
    const std::vector<std::vector<std::string>> openers = {{"xdg-open", path}, {"gio", "open", path}};
    for (const auto& opener : openers)
        if (spawn_detached(opener)) return;
}

void FileExplorerWidget::set_view_mode(model::ViewMode mode) {
    view_mode_ = mode;
    structure_dirty_ = true;
}

void FileExplorerWidget::toggle_hidden() {
    show_hidden_ = !show_hidden_;
    reload_keeping_selection();
    reveal_cursor_ = true;
}

void FileExplorerWidget::set_zoom_step(int step) {
    // Out-of-range steps are clamped. A step equal to the current one is not written to the zoom
    // file again.
    step = std::clamp(step, kMinZoomStep, kMaxZoomStep);
    if (step == zoom_step_) return;
    zoom_step_ = step;
    write_zoom_step(config_.config_dir, step);
    structure_dirty_ = true;
}

void FileExplorerWidget::activate_item(std::optional<std::size_t> index) {
    if (!index) {
        selection_.clear();
        last_click_.reset();
        return;
    }
    const auto now = vesk_ui::Clock::now();
    // A second click on the same index within the multi-click interval opens it. Resetting
    // `last_click_` makes a third click start a new pair.
    if (last_click_ && last_click_->index == *index && now - last_click_->at < env_.multi_click_interval) {
        last_click_.reset();
        if (*index < entries_.size()) open_entry(entries_[*index].path);
        return;
    }
    selection_.select_only(*index);
    last_click_ = LastClick{*index, now};
}

void FileExplorerWidget::click_item(std::size_t index, bool extend, bool toggle) {
    if (index >= entries_.size()) return;
    if (extend || toggle) {
        selection_.apply_click(index, toggle, extend);
        last_click_.reset();
        return;
    }
    pending_drag_set_.clear();
    // A plain press on an item that is already in a multi-selection records every selected path
    // first, because `activate_item` below collapses the selection to this one item. A drag
    // started from the press can then still carry them all.
    if (selection_.selected().size() >= 2 && selection_.is_selected(index)) {
        for (std::size_t i : selection_.selected())
            if (i < entries_.size()) pending_drag_set_.push_back(entries_[i].path);
    }
    activate_item(index);
}

void FileExplorerWidget::prepare_context_selection(std::optional<std::size_t> index) {
    if (index && *index < entries_.size()) {
        // A secondary press on an item already selected keeps the whole selection, so the menu
        // acts on all of it.
        if (!selection_.is_selected(*index)) selection_.select_only(*index);
    } else {
        selection_.clear();
    }
    last_click_.reset();
}

void FileExplorerWidget::move_cursor(std::size_t index, bool extend) {
    if (index >= entries_.size()) return;
    selection_.move_to(index, extend);
    reveal_cursor_ = true;
}

void FileExplorerWidget::select_all() { selection_.select_all(entries_.size()); }

void FileExplorerWidget::start_rename() {
    const auto selected = selection_.selected();
    // Rename needs exactly one selected, valid item.
    if (selected.size() != 1 || selected.front() >= entries_.size()) return;
    rename_target_ = selected.front();
    const model::FileEntry& entry = entries_[selected.front()];
    rename_input_->set_text(entry.name);
    // A file's stem is what is usually renamed; its extension stays.
    const fileops::NameParts parts = fileops::name_parts(entry.name);
    // For "report.txt" only "report" is selected. Folders, names without an extension and names
    // with an empty stem get everything selected.
    if (!entry.is_dir && parts.has_extension && !parts.stem.empty())
        rename_input_->select_range(0, parts.stem.size());
    else
        rename_input_->select_all();
    reveal_cursor_ = true;
    rename_input_->set_focus(true);
    status_message_.reset();
    structure_dirty_ = true;
}

void FileExplorerWidget::commit_rename() {
    if (!rename_target_ || *rename_target_ >= entries_.size()) return;
    const model::FileEntry& entry = entries_[*rename_target_];
    const std::string typed = rename_input_->text();
    const std::string trimmed(fileops::trim_white_space(typed));
    // The editor starts with the shown name, in which bytes that are not
    // UTF-8 became U+FFFD: an untouched name must not rename the item to that.
    if (trimmed.empty() || trimmed == entry.name || trimmed == fileops::file_name(entry.path)) {
        cancel_rename();
        return;
    }
    auto renamed = fileops::rename_entry(entry.path, trimmed);
    if (!renamed) {
        set_status(i18n::tr_args("files-rename-failed", i18n::Args().text("error", renamed.error())));
        return;
    }
    cancel_rename();
    // The reload reorders the entries, so the renamed item is found again by its new path.
    reload_keeping_selection();
    // The item keeps the selection under its new name, wherever the order puts it.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (fileops::same_path(entries_[i].path, *renamed)) select_and_reveal(i);
    set_status(i18n::tr("files-renamed"));
}

void FileExplorerWidget::cancel_rename() {
    if (!rename_target_) return;
    rename_target_.reset();
    rename_input_->set_text("");
    rename_input_->set_focus(false);
    structure_dirty_ = true;
}

void FileExplorerWidget::set_status(std::string text) {
    status_message_ = cut_status(std::move(text));
    // Shown again also when it repeats the text already there: a second
    // identical failure is news too.
    bubble_text_.clear();
    structure_dirty_ = true;
    redraw_ = true;
}

std::string FileExplorerWidget::status_text() const {
    return model::status_text(status_message_, entries_.size(), selection_.selected().size());
}

std::string FileExplorerWidget::window_title() const {
    const std::filesystem::path folder(location_);
    const std::string name = folder.has_filename() ? fileops::lossy_utf8(folder.filename().native())
                                                   : fileops::lossy_utf8(location_);
    // The title uses the folder's last path component, falling back to the whole location when
    // there is none (as for "/"), made into valid UTF-8.
    return name + " \u2014 Files";
}

// Shows a read failure with an empty listing: entries, cached view and selection count are all
// cleared together.
void FileExplorerWidget::set_load_error_for_scene(std::string error) {
    entries_.clear();
    view_entries_.reset();
    selection_.set_count(0);
    load_error_ = i18n::tr_args("files-directory-read-failed", i18n::Args().text("error", std::move(error)));
    structure_dirty_ = true;
}

}  // namespace file_explorer::files_app
