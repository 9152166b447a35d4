// The chrome area of the root widget: the navigation shell with the places
// sidebar, the toolbar with the path bar, and which of them has the
// keyboard. The widgets live as long as the window; each rebuild hands them
// what they show of the root's state (`ChromeSetup`), and the root asks the
// area where a drop lands, which control an invocation names and what the
// chrome publishes to assistive technology.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/command.h"
#include "views/favorites/place.h"
#include "views/toolbar/toolbar_state.h"
#include "vesk_ui/widget.h"

namespace vesk_ui::widgets {
class NavShell;
}

namespace file_explorer::views {

class ContentColumn;
class FileToolbar;
class PlacesSidebar;
struct ReorderState;

// What the chrome shows of the root's state on one rebuild.
struct ChromeSetup {
    ToolbarState toolbar;
    std::string location;
    std::optional<std::string> home;
    std::vector<std::string> workspace_roots;
    std::vector<Place> favourites;
    std::vector<Place> system;
    float scale = 1.0f;
    // What the content column shows below the toolbar (owned by the root).
    vesk_ui::Widget* body = nullptr;
};

class ChromeArea {
public:
    enum class Focus : std::uint8_t { Content, Sidebar, Breadcrumbs, Toolbar };
    static constexpr float sidebar_width = 232;

    explicit ChromeArea(command::CommandChannelRef commands);
    ~ChromeArea();
    ChromeArea(const ChromeArea&) = delete;
    ChromeArea& operator=(const ChromeArea&) = delete;

    // The file view (or none) takes the keyboard when the content has focus.
    void build(ChromeSetup setup, vesk_ui::Widget* content_focus);

    FileToolbar& toolbar() const { return *toolbar_; }
    PlacesSidebar& sidebar() const { return *sidebar_; }
    vesk_ui::widgets::NavShell& shell() const { return *shell_; }
    // Where the body is laid out.
    const vesk_ui::Rect& body_rect() const;

    // --- keyboard focus --------------------------------------------------
    Focus focus() const { return focus_; }
    bool location_editing() const;
    void begin_location_edit(vesk_ui::Widget* content_focus);
    void apply_focus(vesk_ui::Widget* content_focus);
    // A press at `p` ends a location edit elsewhere and moves the focus to
    // the part it lands on. True when the structure must be rebuilt (the edit
    // ended); `focus_changed` tells whether a redraw is due.
    bool focus_at(vesk_ui::Point p, vesk_ui::Widget* content_focus, bool& focus_changed);
    // Tab and Shift + Tab: sidebar, the toolbar's buttons left of the path
    // bar, breadcrumbs, the buttons right of it, files, round again.
    void cycle_focus(bool backwards, vesk_ui::Widget* content_focus);
    // The toolbar control with the keyboard while the focus is the toolbar's.
    const std::string& toolbar_control() const { return toolbar_control_; }

    // --- drops -----------------------------------------------------------
    // The folder a drag of `dragged` dropped at `p` goes to: a place in the
    // sidebar (not one of the dragged items) or the path bar's parent target.
    std::optional<std::string> drop_destination(vesk_ui::Point p, std::span<const std::string> dragged,
                                                const std::string& location) const;
    // Highlights the place or the parent target under `p`; none clears both.
    void show_drop_target(std::optional<vesk_ui::Point> p);

    // --- path completion ------------------------------------------------
    bool completion_busy() const;
    // Lets completion work until `deadline`; true when it showed something.
    bool pump_completion(vesk_ui::Clock::time_point deadline);

    // The shown row of the favourite `path`: the sidebar's cursor when it is
    // on it (a path may be listed twice), else its first row; none while the
    // sidebar is hidden.
    std::optional<vesk_ui::Rect> favourite_row(const std::string& path) const;

    // A toolbar control named by its action identifier; false when none.
    bool invoke_control(std::string_view control, std::string_view value);
    void append_access(vesk_ui::AccessNode& root) const;

    // --- screenshot scenes ------------------------------------------------
    void show_sidebar_for_scene();
    // The centre of sidebar row `i` (favourites first) of a window laid out
    // from its top-left corner.
    static vesk_ui::Point sidebar_row_centre(std::size_t i, float scale, std::size_t favourites, std::size_t system);
    // A favourite held mid-drag from row `from` over row `to`.
    void set_favourite_drag_for_scene(std::size_t from, std::size_t to, float scale, std::size_t favourites,
                                      std::size_t system);

private:
    command::CommandChannelRef commands_;
    std::shared_ptr<ReorderState> reorder_;
    std::unique_ptr<FileToolbar> toolbar_;
    // Declared after the toolbar, so the column that refers to it goes first.
    std::unique_ptr<vesk_ui::widgets::NavShell> shell_;
    PlacesSidebar* sidebar_ = nullptr;  // owned by shell_
    ContentColumn* content_ = nullptr;  // owned by shell_
    Focus focus_ = Focus::Content;
    std::string toolbar_control_;
};

}  // namespace file_explorer::views
