// FileExplorerWidget: the root widget. It owns every piece of application
// state; its children are rebuilt from that state on each layout and report
// intent back as commands through the shared channel.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "collab/availability_area.h"
#include "collab/history_area.h"
#include "command/area.h"
#include "command/command.h"
#include "fileops/archive_location.h"
#include "fileops/clipboard_area.h"
#include "fileops/trash_area.h"
#include "files_app/explorer_search.h"
#include "files_app/menus.h"
#include "files_app/sheets.h"
#include "files_app/type_ahead.h"
#include "model/file_entry.h"
#include "model/ordering.h"
#include "model/record_area.h"
#include "nearby_send/nearby_area.h"
#include "remote/remote_area.h"
#include "sharing/identity_source.h"
#include "sharing/sharing_area.h"
#include "views/chrome/chrome_area.h"
#include "views/favorites/places_area.h"
#include "vesk_ui/selection.h"
#include "vesk_ui/widgets/status_bubble.h"
#include "vesk_ui/sysdirs.h"
#include "vesk_ui/history_mode.h"
#include "vesk_ui/widget.h"

#include "thumbnail/service.h"
namespace vesk_ui::widgets {
class TextInput;
class Scrollable;
class EmptyState;
class ContextMenu;
class Button;
class NavShell;
}  // namespace vesk_ui::widgets

namespace file_explorer::views {
class FileView;
}

namespace file_explorer::files_app {

// What the constructor needs from the outside world; `defaults()` reads it
// from the environment, tests and the screenshot mode fill it themselves.
struct ExplorerConfig {
    std::optional<std::string> config_dir;  // …/vesk-files
    std::optional<std::string> home;
    vesk_ui::sysdirs::UserDirs user_dirs;
    // Demonstration mode only: a fixed list of workspace roots used instead of
    // resolving them for every load.
    std::optional<std::vector<std::string>> fixed_workspace_roots;
    // The roots whose record index is read; unset: from the environment, or none in the demonstration mode.
    std::optional<std::vector<std::string>> record_index_roots;
    // The picture codecs for thumbnails; without them there are none.
    std::optional<thumbnail::Decoders> thumbnail_decoders;

    static ExplorerConfig defaults();
};

// The program's history transport behind the toolkit's interface.
std::shared_ptr<vesk_ui::history_mode::HistoryTransport> toolkit_transport(
    std::shared_ptr<collab::HistoryTransport> transport);

class FileExplorerWidget : public vesk_ui::Widget, public vesk_ui::history_mode::registration::HistoryProvider {
public:
    // Loads `start` when given, else the default start location.
    explicit FileExplorerWidget(ExplorerConfig config, std::optional<std::string> start = std::nullopt);
    ~FileExplorerWidget() override;

    // --- navigation -------------------------------------------------------
    // Paths are taken by value: callers often pass an entry's path, and a
    // load replaces the entries.
    void navigate(std::string path);
    void go_back();
    void go_forward();
    void go_up();
    void refresh();
    // A load that keeps the selection (and cursor) on the same items.
    void reload_keeping_selection();
    void open_entry(std::string path);
    void open_path(std::string path);
    void load(std::string path);

    // --- view settings ----------------------------------------------------
    void set_view_mode(model::ViewMode mode);
    void toggle_hidden();
    void set_zoom_step(int step);

    // --- selection --------------------------------------------------------
    void click_item(std::size_t index, bool extend, bool toggle);
    void prepare_context_selection(std::optional<std::size_t> index);
    void move_cursor(std::size_t index, bool extend);
    void select_all();
    void activate_item(std::optional<std::size_t> index);

    // --- rename -----------------------------------------------------------
    void start_rename();
    void commit_rename();
    void cancel_rename();

    // --- status -----------------------------------------------------------
    void set_status(std::string text);
    std::string status_text() const;

    // Reads the folder again and merges it when anything differs, keeping
    // the selection and cursor on the same items. True when it changed.
    bool silent_refresh();

    // Runs one command; true when the visible state may have changed.
    bool execute(const command::Command& command);
    // What running one command came to: whether the visible state may have
    // changed, and the failure its status tells of, if any.
    struct Ran {
        bool changed = false;
        std::optional<std::string> failure;
    };
    // The door's answer for a command that was refused or changed nothing.
    static constexpr const char* kNotApplied = "file operation could not be applied";
    Ran run(const command::Command& command);
    // Runs every queued command; true when any changed something.
    bool drain_commands();

    // --- read access (automation, tests, screenshot scenes) ---------------
    const std::string& location() const { return location_; }
    const std::vector<model::FileEntry>& entries() const { return entries_; }
    const vesk_ui::SelectionModel& selection() const { return selection_; }
    vesk_ui::SelectionModel& selection() { return selection_; }
    const std::optional<std::string>& load_error() const { return load_error_; }
    const std::optional<std::string>& status_message() const { return status_message_; }
    const std::vector<std::string>& back_stack() const { return back_stack_; }
    const std::vector<std::string>& forward_stack() const { return forward_stack_; }
    model::ViewMode view_mode() const { return view_mode_; }
    model::SortState sort() const { return sort_; }
    bool show_hidden() const { return show_hidden_; }
    int zoom_step() const { return zoom_step_; }
    bool loading() const { return loading_; }
    std::optional<std::size_t> rename_target() const { return rename_target_; }
    const vesk_ui::widgets::TextInput& rename_field() const { return *rename_input_; }
    std::uint64_t load_generation() const { return load_generation_; }
    const command::CommandChannelRef& channel() const { return channel_; }
    // The paths of the drag in progress; empty when none.
    std::vector<std::string> dragged_paths() const { return active_drag_ ? active_drag_->paths : std::vector<std::string>{}; }
    // Scene setters for the screenshot mode.
    void set_loading_for_scene(bool loading) { loading_ = loading; structure_dirty_ = true; }
    void set_load_error_for_scene(std::string error);
    void show_status_bubble(vesk_ui::Clock::time_point now);
    void set_static_rendering(bool on) { static_rendering_ = on; }
    thumbnail::ThumbnailService* thumbnails() const { return thumbnails_.get(); }
    const model::RecordArea& records() const { return records_; }

    // --- menus (menus_widget.cpp) -------------------------------------------
    // At most one of the item, view options, sort and place menus is open;
    // the New File submenu shows beside it.
    MenuContext menu_context() const;
    void open_item_menu(float x, float y);
    void open_view_options_menu();
    void open_sort_menu();
    void open_anchored_menu(const std::vector<MenuEntry>& entries, float anchor_x, float below_y, float above_y);
    void open_place_menu(const std::string& path);
    void open_place_menu_at(const std::string& path, float x, float y);
    void open_template_menu(float x, float y);
    // The New File submenu beside the open menu, where the pointer or the
    // keyboard chose it.
    void open_template_menu_beside(bool by_pointer);
    void close_menus();
    bool menu_open() const;
    const vesk_ui::widgets::ContextMenu* open_main_menu() const;
    const vesk_ui::widgets::ContextMenu* open_template_submenu() const;
    const std::vector<std::optional<command::Command>>& main_menu_commands() const { return main_menu_commands_; }

    // --- sheets (sheets_widget.cpp) ----------------------------------------
    void open_sheet(Sheet sheet);
    void close_sheet();
    const std::optional<Sheet>& sheet() const { return sheet_; }
    bool sheet_focused() const { return sheet_focused_; }
    const std::optional<fileops::TrashUndoRecord>& trash_undo() const { return trash_.undo(); }
    void set_trash_undo_for_scene(fileops::TrashUndoRecord record) { trash_.set_undo_for_scene(std::move(record)); }
    const fileops::FileClipboard& clipboard() const { return clipboard_.clipboard(); }
    const sharing::IdentityDirectory& identity_directory() const { return identities_.directory(); }
    bool share_pending() const { return sharing_.pending(); }

    // --- chrome (explorer_chrome.cpp) ---------------------------------------
    // The places sidebar in the navigation shell, the toolbar with the path
    // bar, and the favourites they show.
    const views::FavoritesStore& favourites() const { return places_.favourites(); }
    views::FileToolbar* toolbar() const { return &chrome_.toolbar(); }
    views::PlacesSidebar* sidebar() const { return &chrome_.sidebar(); }
    vesk_ui::widgets::NavShell* nav_shell() const { return &chrome_.shell(); }
    // Primary + L: the path bar becomes a text field with completion.
    void begin_location_edit();
    bool location_editing() const;
    // Scene setters for the screenshot mode.
    void show_sidebar_for_scene();
    void set_favourite_drag_for_scene(std::size_t from, std::size_t to);
    void set_drag_for_scene(std::vector<std::string> paths, vesk_ui::Point pointer);
    // The centre of sidebar row `i` (favourites first) of a window laid out
    // from its top-left corner.
    vesk_ui::Point sidebar_row_centre(std::size_t i) const;

    // --- widget interface -------------------------------------------------
    void set_interaction_environment(const vesk_ui::InteractionEnvironment& env) override;
    void sync() override;
    void update(vesk_ui::Clock::time_point now) override;
    void build_layout() override;
    vesk_ui::Size measure(vesk_ui::Size available) override;
    void apply_layout(const vesk_ui::Rect& bounds) override;
    void draw(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx) override;
    bool handle_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx) override;
    std::vector<vesk_ui::Widget*> children() override;
    std::optional<vesk_ui::AccessNode> accessibility() const override;
    bool perform_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action) override;
    std::string automation_snapshot() const override;
    // The shown folder's name, then the program's: "Documents — Files".
    std::string window_title() const override;
    // How far the list reserves room below its last row for the status pill.
    float status_room() const;
    std::vector<vesk_actions::Resource> resources() override;
    std::optional<vesk_actions::Resource> resource(std::string_view id) override;
    vesk_actions::InvokeOutcome invoke_resource_operation_v2(const vesk_actions::Invocation& inv) override;
    // Long operations: answered synchronously unless a background area
    // takes them; one at a time.
    vesk_actions::InvokeOutcome start_resource_operation_with_document(const vesk_actions::Invocation& inv,
                                                                       const std::string& document) override;
    std::optional<vesk_actions::CompletedOperation> take_completed_operation(const std::string& id) override;
    bool needs_animation_frame() const override;
    bool needs_idle_sync() const override;
    std::optional<vesk_ui::Clock::time_point> next_wake_deadline() const override;
    bool take_structure_dirty() override;
    bool needs_redraw() const override { return redraw_; }
    // Focusable exactly while a sheet is open.
    bool is_focusable() const override { return sheet_.has_value(); }
    void set_focus(bool focused) override;
    void mark_drawn() override { redraw_ = false; }
    std::vector<vesk_ui::SearchProvider> search_providers() const override;

    // --- search (explorer_search.cpp) ----------------------------------------
    // Primary + K: the search surface over the window.
    void open_search();
    bool search_open() const;
    const vesk_ui::widgets::SearchSurface* search_surface() const;
    const model::SearchCatalogs& search_catalogs() const { return search_.catalogs; }
    // The nearby channel (explorer_nearby.cpp).
    std::vector<vesk_ui::nearby::Request> take_nearby_requests() override;
    void deliver_nearby_message(vesk_ui::nearby::Message message) override;
    const nearby_send::NearbyArea& nearby() const { return nearby_; }
    nearby_send::NearbyArea& nearby() { return nearby_; }
    std::expected<vesk_ui::history_mode::registration::HistoryRegistration, std::string> history_registration()
        override;
    // The toolkit's history mode over the window (explorer_history.cpp).
    const vesk_ui::history_mode::FileHistorySource& history_source() const { return *history_source_; }
    bool open_history(std::optional<collab_types::Uuid> at = std::nullopt);
    // Takes the history area's and the history mode's finished work.
    bool poll_history();

private:
    struct ArmedDrag {
        std::string path;
        double x = 0, y = 0;
        bool folder = false;
    };
    struct ActiveDrag {
        std::vector<std::string> paths;
        bool client_drag = false;
    };
    struct LastClick {
        std::size_t index = 0;
        vesk_ui::Clock::time_point at;
    };

    std::vector<std::string> roots_for_load() const;
    // The root's view of its own state for an area, and what an area asked for.
    command::Scope scope() const;
    bool apply(const command::Outcome& outcome);
    Ran settle(const command::Outcome& outcome);
    std::optional<bool> execute_own(const command::Command& c);
    // Nearby Send's commands and actions (explorer_nearby.cpp).
    std::optional<Ran> run_nearby(const command::Command& c);
    std::optional<vesk_actions::InvokeOutcome> invoke_nearby(const vesk_actions::Invocation& inv);
    // Opens a menu at the last pointer, kept inside the window.
    void open_menu_at_pointer(const std::vector<MenuEntry>& entries);
    const model::FileEntry* entry_for_resource(std::string_view id) const;
    // The raw path of the entry or place an identifier names.
    std::optional<std::string> raw_path_of(std::string_view id) const;
    vesk_actions::InvokeOutcome open_archive_member(const std::string& path, const fileops::ArchiveLocation& at);
    vesk_actions::Resource entry_resource(const model::FileEntry& entry, std::string id) const;
    vesk_actions::InvokeOutcome invoke_entry_command(const vesk_actions::Invocation& inv,
                                                     const nlohmann::json& payload);
    void resort(const std::function<void()>& sort);
    void restore_selection(const std::vector<std::string>& paths, const std::optional<std::string>& primary);
    std::optional<std::string> trash_files_folder() const;
    bool is_archive_location() const { return location_is_archive_; }
    bool handle_shortcut(const vesk_ui::KeyEvent& key);
    bool handle_navigation_key(const vesk_ui::KeyEvent& key);
    bool handle_type_ahead(const vesk_ui::KeyEvent& key);
    // Selects `index` alone and has the next layout scroll it into view.
    void select_and_reveal(std::size_t index);
    // After going up or back: the item on the way to the folder left, if
    // it is listed here.
    void select_towards(const std::string& left);
    vesk_ui::Clock::time_point event_time() const;
    bool in_rename_field(vesk_ui::Point p) const;
    bool takes_rename_pointer(const vesk_ui::Event& event) const;
    bool handle_pointer(const vesk_ui::PointerEvent& pointer, vesk_ui::EventContext& ctx);
    bool start_drag(const std::string& path, bool folder);
    void open_with_desktop(const std::string& path);
    std::string loading_detail() const;
    std::string error_detail() const;
    vesk_ui::Rect content_rect() const;
    void reveal_cursor();
    void draw_status_bubble(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx);
    // Holds the bubble while the pointer is near it or an archive is browsed.
    void hold_bubble(vesk_ui::Clock::time_point now);
    // Search (explorer_search.cpp).
    void publish_places();
    void publish_remote_accounts();
    std::optional<bool> handle_search_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx);
    void run_search_activation();
    bool poll_search();
    bool search_pending() const;
    void draw_search(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx);
    void append_search_access(vesk_ui::AccessNode& root) const;
    bool search_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action);

    // Menus and sheets (menus_widget.cpp, menus_commands.cpp, sheets_widget.cpp).
    struct MenuAnchor {
        float x = 0, below_y = 0, above_y = 0;
    };
    bool toolbar_compact() const;
    vesk_ui::Rect toolbar_rect() const;
    std::optional<vesk_ui::Rect> view_options_button_rect() const;
    std::optional<vesk_ui::Rect> sort_control_rect() const;
    bool in_trash_folder() const;
    MenuAnchor anchor_at(const std::optional<vesk_ui::Rect>& control) const;
    void install_main_menu(const std::vector<MenuEntry>& entries, float x, float y);
    bool open_keyboard_menu();
    void open_pointer_menu();
    bool open_requested_place_menu();
    std::optional<vesk_ui::Rect> sidebar_favourite_row(const std::string& path) const;
    void run_menu_choice(bool from_submenu, std::size_t index, bool by_pointer);
    // Some(consumed) when an open menu took the event, none when it goes on.
    std::optional<bool> handle_menu_event(const vesk_ui::Event& event);
    bool handle_sheet_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx);
    void draw_overlay(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx);
    void append_overlay_access(vesk_ui::AccessNode& root) const;
    std::vector<std::string> selected_paths() const;
    bool show_properties();
    bool show_availability();
    vesk_ui::Rect bubble_box_;

    // Version history (explorer_history.cpp).
    static std::shared_ptr<vesk_ui::history_mode::FileHistorySource> make_history_source();
    void follow_history_selection();
    bool select_history_version(const std::optional<collab_types::Uuid>& record, const collab_types::Uuid& version);
    std::optional<Ran> run_history(const command::Command& c);
    bool history_pending() const;
    bool handle_history_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx);
    bool history_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action);

    // Chrome (explorer_chrome.cpp): what the chrome area shows, and drops.
    void build_body();
    void build_chrome();
    void apply_focus();
    void focus_at(vesk_ui::Point p);
    bool cycle_focus(bool backwards);
    std::optional<std::string> drop_destination(vesk_ui::Point p) const;
    void drop_dragged_items(vesk_ui::Point p);
    void show_drop_target();
    bool pump_completion();
    // The record index (explorer_records.cpp).
    static std::vector<std::string> record_roots(const ExplorerConfig& config);
    void step_records();
    vesk_actions::InvokeOutcome reveal_record(const vesk_actions::Invocation& inv, const nlohmann::json& payload);
    std::optional<vesk_actions::Resource> record_resource(std::string_view id) const;
    std::optional<vesk_actions::InvokeOutcome> invoke_chrome(const vesk_actions::Invocation& inv,
                                                             const nlohmann::json& payload);
    // Remote accounts (explorer_remote.cpp).
    std::optional<vesk_actions::InvokeOutcome> invoke_remote(const vesk_actions::Invocation& inv);
    vesk_actions::InvokeOutcome start_remote(const vesk_actions::Invocation& inv);
    bool poll_remote();

    // Sharing (explorer_sharing.cpp, menus_sharing.cpp, sheets_sharing.cpp).
    std::optional<Ran> run_sharing(const command::Command& c);
    void poll_sharing();
    bool reload_identities();
    sharing::SharingContext sharing_context(const std::vector<std::string>& roots) const;
    bool share_channel(const model::FileEntry& entry) const;
    void add_sharing_menu(MenuContext& context) const;
    bool show_sharing();
    std::optional<vesk_actions::InvokeOutcome> invoke_sharing(const vesk_actions::Invocation& inv,
                                                              const nlohmann::json& payload);
    void append_sharing_operations(const model::FileEntry& entry, std::vector<vesk_actions::Operation>& ops) const;

    // Navigation and listing.
    ExplorerConfig config_;
    std::string location_;
    bool location_is_archive_ = false;
    std::vector<std::string> back_stack_;
    std::vector<std::string> forward_stack_;
    std::vector<model::FileEntry> entries_;
    // A read-only copy of `entries_` for the views, made once per change of
    // the entries; every change of `entries_` resets it.
    std::shared_ptr<const std::vector<model::FileEntry>> view_entries_;
    std::optional<std::string> load_error_;
    bool loading_ = false;
    std::uint64_t load_generation_ = 0;
    std::vector<std::string> sidebar_roots_;
    // The roots the last load resolved; the views use them rather than
    // asking the file system again on every rebuild.
    std::vector<std::string> loaded_roots_;

    // View settings.
    model::ViewMode view_mode_ = model::ViewMode::List;
    model::SortState sort_;
    bool show_hidden_ = false;
    int zoom_step_ = 0;

    // Selection and pointer.
    vesk_ui::SelectionModel selection_;
    // The next layout scrolls the cursor into view.
    bool reveal_cursor_ = false;
    TypeAhead type_ahead_;
    std::optional<LastClick> last_click_;
    double last_pointer_x_ = 0, last_pointer_y_ = 0;
    bool pointer_in_window_ = false;  // from a move until the pointer leaves
    std::optional<ArmedDrag> armed_drag_;
    std::vector<std::string> pending_drag_set_;
    std::optional<ActiveDrag> active_drag_;

    // Rename.
    std::unique_ptr<vesk_ui::widgets::TextInput> rename_input_;
    std::optional<std::size_t> rename_target_;

    // Background work (explorer_background.cpp). Takes every finished
    // result from the areas' slots and applies it: at each event, at each
    // sync and from the completion query.
    void poll_results();
    // Whether any area waits for a worker; the wake deadline then stays
    // close so that its result is noticed.
    bool background_pending() const;
    // An area ends the operation the toolkit started, if one is running.
    void finish_started_operation(bool success, std::string code, std::string text);

    // A resource operation the toolkit started and is waiting for.
    bool operation_running_ = false;
    std::string started_operation_;
    std::optional<vesk_actions::CompletedOperation> completed_operation_;

    // Status.
    std::optional<std::string> status_message_;
    vesk_ui::StatusBubble bubble_;
    std::string bubble_text_;
    bool static_rendering_ = false;

    // Scroll offset of the file view, kept across rebuilds.
    float offset_x_ = 0, offset_y_ = 0;

    // Services and shared parts.
    command::CommandChannelRef channel_;
    std::unique_ptr<thumbnail::ThumbnailService> thumbnails_;
    vesk_ui::InteractionEnvironment env_;
    vesk_ui::Clock::time_point refresh_deadline_;
    vesk_ui::Clock::time_point now_;
    // The room below the list's last row at the last layout (status_room).
    float list_room_ = 0;

    // Children, rebuilt by build_layout.
    std::unique_ptr<vesk_ui::widgets::Scrollable> scroller_;
    views::FileView* file_view_ = nullptr;  // owned by scroller_
    std::unique_ptr<vesk_ui::widgets::EmptyState> state_view_;
    bool structure_dirty_ = true;
    bool redraw_ = true;

    // Menus and sheets.
    std::unique_ptr<vesk_ui::widgets::ContextMenu> main_menu_;
    std::vector<std::optional<command::Command>> main_menu_commands_;
    std::unique_ptr<vesk_ui::widgets::ContextMenu> template_menu_;
    std::vector<std::optional<command::Command>> template_menu_commands_;
    bool template_menu_open_ = false;
    std::optional<std::string> pending_place_menu_;
    std::optional<Sheet> sheet_;
    bool sheet_focused_ = false;
    bool sheet_pressed_ = false;  // the primary button went down while the sheet was open
    bool sheet_close_hovered_ = false;
    std::unique_ptr<vesk_ui::widgets::Button> sheet_button_;

    // The areas: each keeps one subsystem's state in its own module.
    fileops::TrashArea trash_;
    fileops::ClipboardArea clipboard_;
    views::PlacesArea places_;
    collab::AvailabilityArea availability_;
    nearby_send::NearbyArea nearby_;
    remote::RemoteArea remote_;
    sharing::SharingArea sharing_;
    bool share_job_started_by_door_ = false;  // its pickup ends the door's operation
    // The trusted people, loaded at start and again at every periodic poll.
    sharing::IdentitySource identities_;
    collab::HistoryArea history_;
    std::shared_ptr<vesk_ui::history_mode::FileHistorySource> history_source_ = make_history_source();
    // The toolbar, path bar and sidebar, placed around the body above.
    views::ChromeArea chrome_{channel_};
    SearchArea search_;
    model::RecordArea records_{record_roots(config_)};
};

}  // namespace file_explorer::files_app
