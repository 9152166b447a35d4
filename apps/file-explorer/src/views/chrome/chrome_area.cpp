/*
 * Lays out the window chrome: a toolbar with its path bar, a places sidebar and a content column,
 * where the sidebar and column are owned by a NavShell. One focus_ value says which of four areas
 * has the keyboard, with toolbar_control_ naming the control when it is the toolbar. Every focus
 * change goes through apply_focus, which pushes the choice to each part and falls back to the
 * content when the chosen place is gone. build() must run with fresh state before layout; it ends
 * in apply_focus so that focus matches the rebuilt controls. The reorder state is shared with the
 * sidebar, so scene setup can stage a favourite drag that the sidebar then draws.
 */
#include "views/chrome/chrome_area.h"

#include <algorithm>
#include <cmath>

#include "fileops/paths.h"
#include "views/chrome/content_column.h"
#include "views/places_sidebar/places.h"
#include "views/places_sidebar/places_sidebar.h"
#include "views/toolbar/toolbar.h"
#include "vesk_ui/widgets/nav_shell.h"

namespace file_explorer::views {

namespace {

// A scale that is not finite becomes 1; any other is clamped, so 6 becomes 4 and 0.2 becomes 0.5.
float environment_scale(float s) { return std::isfinite(s) ? std::clamp(s, 0.5f, 4.0f) : 1.0f; }

}  // namespace

ChromeArea::ChromeArea(command::CommandChannelRef commands)
    : commands_(std::move(commands)), reorder_(std::make_shared<ReorderState>()) {
    toolbar_ = std::make_unique<FileToolbar>(commands_);
    auto sidebar = std::make_unique<PlacesSidebar>();
    // Raw pointers are taken before ownership moves into the shell. They stay valid while shell_
    // lives.
    sidebar_ = sidebar.get();
    auto column = std::make_unique<ContentColumn>(*toolbar_);
    content_ = column.get();
    shell_ = std::make_unique<vesk_ui::widgets::NavShell>(std::move(sidebar), std::move(column));
    shell_->set_sidebar_width(sidebar_width).sidebar_over_content();
    toolbar_->set_sidebar_toggle(
        [this]() -> std::optional<bool> {
            // Outside overlay mode there is no toggle state to report, so nullopt is returned.
            if (!shell_->overlay()) return std::nullopt;
            return shell_->sidebar_shown();
        },
        [this] {
            // Opened from the keyboard, the keyboard goes along to the places.
            const bool opening = !shell_->sidebar_shown();
            if (opening) shell_->snap_open();
            else shell_->snap_closed();
            if (opening) focus_ = Focus::Sidebar;
        });
}

ChromeArea::~ChromeArea() = default;

void ChromeArea::build(ChromeSetup setup, vesk_ui::Widget* content_focus) {
    toolbar_->set_state(setup.toolbar);
    // The path bar reads setup.location here, before it is moved into the sidebar below.
    toolbar_->path_bar().update(setup.location, setup.home, setup.workspace_roots);
    toolbar_->build();

    // The sidebar gets the shared reorder state on every build, so a drag in progress survives the
    // rebuild.
    SidebarSetup sidebar;
    sidebar.favourites = std::move(setup.favourites);
    sidebar.system = std::move(setup.system);
    sidebar.current = std::move(setup.location);
    sidebar.scale = setup.scale;
    sidebar.reorder = reorder_;
    sidebar.commands = commands_;
    sidebar_->update(std::move(sidebar));

    content_->set_body(setup.body);
    // Focus is applied last, because a control named by toolbar_control_ may have just appeared or
    // gone.
    apply_focus(content_focus);
}

const vesk_ui::Rect& ChromeArea::body_rect() const { return content_->body_rect(); }

// --- keyboard focus ----------------------------------------------------------

bool ChromeArea::location_editing() const { return toolbar_->path_bar().editing(); }

void ChromeArea::apply_focus(vesk_ui::Widget* content_focus) {
    const bool editing = location_editing();
    // A floating sidebar that closed (Escape, F9, a press beside it) hands
    // the keyboard back to the files instead of keeping it out of sight.
    if (focus_ == Focus::Sidebar && !shell_->sidebar_wanted()) focus_ = Focus::Content;
    // A control that went (disabled, or gone with a narrower toolbar) hands
    // the keyboard back to the files.
    const bool on_control = !editing && focus_ == Focus::Toolbar;
    // If the remembered control can't take focus, the keyboard moves to the content.
    if (!toolbar_->focus_control(on_control ? std::optional<std::string_view>(toolbar_control_) : std::nullopt) &&
        on_control)
        focus_ = Focus::Content;
    // During a location edit no part but the path bar holds focus.
    if (content_focus) content_focus->set_focus(!editing && focus_ == Focus::Content);
    sidebar_->set_focus(!editing && focus_ == Focus::Sidebar);
    // The path bar's focus is left alone while editing, so the edit keeps its focus.
    if (!editing) toolbar_->path_bar().set_focus(focus_ == Focus::Breadcrumbs);
}

void ChromeArea::begin_location_edit(vesk_ui::Widget* content_focus) {
    if (!location_editing()) toolbar_->path_bar().begin_edit();
    apply_focus(content_focus);
}

bool ChromeArea::focus_at(vesk_ui::Point p, vesk_ui::Widget* content_focus, bool& focus_changed) {
    // A press anywhere else ends the location edit, also where another part
    // (the sidebar) takes the press before the path bar could see it.
    bool ended = false;
    auto& bar = toolbar_->path_bar();
    if (bar.editing() && !bar.bounds().contains(p) && !bar.field().popup_rect().contains(p)) {
        bar.end_edit();
        ended = true;
    }
    // A press on the toolbar or the path bar leaves the focus area as it was.
    Focus area = focus_;
    if (shell_->sidebar_shown() && shell_->sidebar_rect().contains(p)) area = Focus::Sidebar;
    // The toolbar does its work at once; the keyboard goes back to the files.
    else if (content_->bounds().contains(p)) area = Focus::Content;
    focus_changed = area != focus_;
    if (focus_changed) {
        focus_ = area;
        apply_focus(content_focus);
    }
    // The return value tells the caller whether a location edit was ended. focus_changed reports
    // the area separately.
    return ended;
}

void ChromeArea::cycle_focus(bool backwards, vesk_ui::Widget* content_focus) {
    struct Stop {
        Focus focus;
        std::string control;
    };
    // The tab order is: the sidebar when shown, one group of toolbar stops, the breadcrumbs, the
    // other group of toolbar stops, then the content.
    std::vector<Stop> order;
    if (shell_->sidebar_shown()) order.push_back({Focus::Sidebar, {}});
    for (auto& id : toolbar_->focus_stops(true)) order.push_back({Focus::Toolbar, std::move(id)});
    order.push_back({Focus::Breadcrumbs, {}});
    for (auto& id : toolbar_->focus_stops(false)) order.push_back({Focus::Toolbar, std::move(id)});
    order.push_back({Focus::Content, {}});
    const Stop now{focus_, focus_ == Focus::Toolbar ? toolbar_control_ : std::string()};
    auto at = std::find_if(order.begin(), order.end(),
                           [&](const Stop& s) { return s.focus == now.focus && s.control == now.control; });
    // An unknown current stop counts as the last one, so Tab goes to the first. With 5 stops,
    // forward from index 4 gives 0 and backward from 0 gives 4.
    std::size_t i = at == order.end() ? order.size() - 1 : std::size_t(at - order.begin());
    i = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
    focus_ = order[i].focus;
    toolbar_control_ = order[i].control;
    apply_focus(content_focus);
}

// --- drops ------------------------------------------------------------------

std::optional<std::string> ChromeArea::drop_destination(vesk_ui::Point p, std::span<const std::string> dragged,
                                                        const std::string& location) const {
    if (shell_->sidebar_shown() && shell_->sidebar_rect().contains(p)) {
        auto i = sidebar_->place_at(p);
        if (!i) return std::nullopt;
        const std::string& path = sidebar_->place(*i).path;
        // Dropping onto a place is refused when that place is one of the dragged items.
        if (std::any_of(dragged.begin(), dragged.end(), [&](const auto& d) { return fileops::same_path(d, path); }))
            return std::nullopt;
        return path;
    }
    // Outside the sidebar, only the parent crumb's box accepts a drop, and it moves items into the
    // location's parent.
    if (auto target = toolbar_->path_bar().parent_target_rect(); target && target->contains(p))
        return fileops::parent_path(location);
    return std::nullopt;
}

void ChromeArea::show_drop_target(std::optional<vesk_ui::Point> p) {
    std::optional<std::size_t> place;
    bool parent = false;
    if (p) {
        // Any point outside the sidebar rectangle turns on the parent highlight; the path bar
        // draws it only when a parent target exists.
        if (shell_->sidebar_rect().contains(*p)) place = sidebar_->place_at(*p);
        else parent = true;
    }
    sidebar_->set_drop_target(place);
    toolbar_->path_bar().set_drop_highlight(parent);
}

bool ChromeArea::completion_busy() const { return toolbar_->path_bar().busy(); }

bool ChromeArea::pump_completion(vesk_ui::Clock::time_point deadline) {
    auto& bar = toolbar_->path_bar();
    if (!bar.busy()) return false;
    return bar.pump(deadline);
}

std::optional<vesk_ui::Rect> ChromeArea::favourite_row(const std::string& path) const {
    if (!shell_->sidebar_shown()) return std::nullopt;
    const auto& favourites = sidebar_->favourites();
    std::optional<std::size_t> row;
    // When several favourites share a path, the row under the cursor wins; otherwise the first
    // match is used.
    if (auto c = sidebar_->cursor(); c && sidebar_->is_favourite(*c) && favourites[*c].path == path) row = c;
    for (std::size_t i = 0; !row && i < favourites.size(); ++i)
        if (favourites[i].path == path) row = i;
    if (!row) return std::nullopt;
    return sidebar_->geometry().row(*row);
}

bool ChromeArea::invoke_control(std::string_view control, std::string_view value) {
    // An empty control name is never passed on to the toolbar.
    return !control.empty() && toolbar_->invoke_control(control, value);
}

void ChromeArea::append_access(vesk_ui::AccessNode& root) const {
    if (shell_->sidebar_shown())
        if (auto places = sidebar_->accessibility()) root.children.push_back(std::move(*places));
    if (auto bar = toolbar_->accessibility()) root.children.push_back(std::move(*bar));
}

// --- screenshot scenes --------------------------------------------------------

void ChromeArea::show_sidebar_for_scene() { shell_->snap_open(false); }

vesk_ui::Point ChromeArea::sidebar_row_centre(std::size_t i, float scale, std::size_t favourites,
                                              std::size_t system) {
    // The very tall rectangle lets any row index get a position.
    const SidebarGeometry g{vesk_ui::Rect{0, 0, sidebar_width, 100000}, environment_scale(scale), favourites, system};
    return g.row(i).center();
}

void ChromeArea::set_favourite_drag_for_scene(std::size_t from, std::size_t to, float scale, std::size_t favourites,
                                              std::size_t system) {
    // A drag needs two distinct rows, so fewer than two favourites stage nothing.
    if (favourites < 2) return;
    from = std::min(from, favourites - 1);
    to = std::min(to, favourites - 1);
    // Both ends are clamped to the list. A drag onto its own row is moved to a neighbour: 0 goes
    // to 1, and 3 goes to 2.
    if (from == to) to = from == 0 ? 1 : from - 1;
    const vesk_ui::Point grabbed = sidebar_row_centre(from, scale, favourites, system);
    const vesk_ui::Point target = sidebar_row_centre(to, scale, favourites, system);
    ReorderState& drag = *reorder_;
    // The state is reset first so nothing from an earlier drag remains.
    drag = ReorderState{};
    drag.pressed = from;
    drag.press = grabbed;
    drag.grab_offset = SidebarGeometry::row_height * environment_scale(scale) / 2;  // grabbed mid-row
    drag.dragging = true;
    drag.target = to;
    // Held a little off the slot's centre, as a hand would.
    drag.pointer = {target.x + 14, target.y + 5};
}

}  // namespace file_explorer::views
