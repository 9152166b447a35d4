/*
 * Builds and lays out the file window's toolbar. Navigation buttons sit on the left, a path bar in
 * the middle, and on the right the view-mode toggle, the sort button, and either a view menu or an
 * archive-extract button; each button pushes a command onto the shared channel. The controls
 * present depend on state_ and on compact_, which apply_layout sets from the width. wanted_ids
 * lists that set, and build either refreshes the existing controls when the set is unchanged or
 * recreates them. layout_controls fills the left group from the left edge and the right group from
 * the right edge, and gives the path bar the space between. Events, drawing, accessibility and
 * semantic actions visit the path bar and both groups.
 */
#include "views/toolbar/toolbar.h"

#include <cmath>

#include "i18n/i18n.h"
#include "vesk_ui/chrome.h"
#include "vesk_ui/painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/button.h"
#include "vesk_ui/widgets/toggle_group.h"

namespace file_explorer::views {

namespace {

using command::Command;
using vesk_ui::Icon;
using vesk_ui::Rect;
using vesk_ui::widgets::Button;
using vesk_ui::widgets::ToggleGroup;

// Spacing in layout units: the outer padding, the gap between each group and the path bar, and the
// gaps between buttons within the left and right groups.
constexpr float kPadX = 10;
constexpr float kGroupGap = 10;
constexpr float kNavGap = 2;
constexpr float kRightGap = 6;

// The view-mode toggle's id is used both as a control id and as the action name in invoke_control.
constexpr const char* kViewModeId = "files.view-mode";

// A button that shows only its icon but keeps its name for assistive
// technology.
class IconButton final : public Button {
public:
    // The name is never shown as text; it replaces the button's accessibility label.
    IconButton(std::string name, Icon icon, std::function<void()> on_click) : name_(std::move(name)) {
        set_icon(icon);
        set_on_click(std::move(on_click));
    }
    std::optional<vesk_ui::AccessNode> accessibility() const override {
        auto node = Button::accessibility();
        if (node) node->label = name_;
        return node;
    }

private:
    std::string name_;
};

// A labelled button keeps its nominal width and grows where its label in
// the current language needs more, so the label is never cut.
float labelled_width(Button& button) {
    // Measured against a width of 1000 so the label is not constrained, then rounded up to whole
    // units. The result is never narrower than wide_button_width.
    return std::max(FileToolbar::wide_button_width, std::ceil(button.measure({1000, FileToolbar::button_height}).width));
}

}  // namespace

FileToolbar::FileToolbar(command::CommandChannelRef commands)
    : commands_(commands), path_bar_(std::make_unique<PathBar>(std::move(commands))) {}

FileToolbar::~FileToolbar() = default;

void FileToolbar::push(Command c) {
    if (commands_) commands_->push(std::move(c));
}

void FileToolbar::add_button(std::vector<Control>& group, std::string id, const char* message, Icon icon, Command command,
                             bool enabled) {
    // The command is captured by copy, so every click pushes the same command. The lambda also
    // captures this, which holds because the toolbar owns the button.
    auto button = std::make_unique<IconButton>(i18n::tr(message), icon, [this, command] { push(command); });
    button->set_variant(Button::Variant::Flat).set_enabled(enabled).set_id(id);
    // Icon-only buttons in a group all take the fixed button_width.
    group.push_back({std::move(button), std::move(id), button_width});
}

// The ids must come in exactly the order build adds controls (left group, then right group),
// because build compares this list with the ids of the current controls.
std::vector<std::string> FileToolbar::wanted_ids() const {
    std::vector<std::string> ids{"files.back"};
    if (!compact_) ids.push_back("files.forward");
    ids.push_back("files.up");
    if (!compact_) ids.push_back(kViewModeId);
    if (!compact_ && state_.grid_mode) ids.push_back("files.sort_menu");
    ids.push_back(state_.in_archive ? "files.archive.extract" : "files.view_menu");
    return ids;
}

void FileToolbar::build() {
    // The same controls as before are only brought up to date, so that a
    // button keeps its hover and press across the rebuilds of every event.
    std::vector<std::string> ids;
    for (const auto* group : {&left_, &right_})
        for (const auto& c : *group) ids.push_back(c.id);
    // When the set of controls is unchanged, only the enabled flags and the view-mode selection
    // are refreshed.
    if (built_ && ids == wanted_ids()) {
        const std::pair<const char*, bool> enabled[] = {
            {"files.back", state_.can_go_back}, {"files.forward", state_.can_go_forward}, {"files.up", state_.can_go_up}};
        for (const auto& [id, on] : enabled)
            if (Control* c = find(id)) static_cast<Button*>(c->widget.get())->set_enabled(on);
        // Index 1 is grid and index 0 is list, matching the order of the toggle's options.
        if (view_mode_) view_mode_->set_selected(state_.grid_mode ? 1 : 0);
        layout_controls();
        return;
    }
    built_ = true;
    left_.clear();
    right_.clear();
    // view_mode_ points into right_, so it is cleared before the controls it refers to are
    // destroyed.
    view_mode_ = nullptr;

    add_button(left_, "files.back", "files-back", Icon::Back, command::GoBack{}, state_.can_go_back);
    if (!compact_) add_button(left_, "files.forward", "files-forward", Icon::Forward, command::GoForward{}, state_.can_go_forward);
    add_button(left_, "files.up", "files-up", Icon::Up, command::GoUp{}, state_.can_go_up);

    if (!compact_) {
        auto toggle = std::make_unique<ToggleGroup>(
            std::vector<ToggleGroup::Option>{{i18n::tr("files-view-list"), Icon::ViewList, "files.view-mode.list", false},
                                             {i18n::tr("files-view-grid"), Icon::ViewGrid, "files.view-mode.grid", false}},
            state_.grid_mode ? 1 : 0);
        toggle->set_id(kViewModeId);
        toggle->set_on_change([this](std::size_t i) {
            push(command::SetViewMode{i == 1 ? command::ViewMode::Grid : command::ViewMode::List});
        });
        view_mode_ = toggle.get();
        // The toggle's width comes from its own measure rather than a fixed button width.
        const float width = toggle->measure({1000, button_height}).width;
        right_.push_back({std::move(toggle), kViewModeId, width});
    }
    if (!compact_ && state_.grid_mode) {
        auto sort = std::make_unique<Button>(i18n::tr("files-sort-by"), [this] { push(command::ShowSortMenu{}); });
        sort->set_icon(Icon::Sort).set_variant(Button::Variant::Flat).set_id("files.sort_menu");
        const float width = labelled_width(*sort);
        right_.push_back({std::move(sort), "files.sort_menu", width});
    }
    if (state_.in_archive) {
        const std::string label = i18n::tr("files-archive-extract");
        auto on_click = [this] { push(command::ExtractArchive{}); };
        // In compact mode the extract action becomes an icon button with the fixed width.
        // Otherwise it is a labelled button sized to fit its text.
        if (compact_) {
            auto extract = std::make_unique<IconButton>(label, Icon::FileArchive, on_click);
            extract->set_variant(Button::Variant::Flat).set_id("files.archive.extract");
            right_.push_back({std::move(extract), "files.archive.extract", button_width});
        } else {
            auto extract = std::make_unique<Button>(label, on_click);
            extract->set_variant(Button::Variant::Standard).set_id("files.archive.extract");
            const float width = labelled_width(*extract);
            right_.push_back({std::move(extract), "files.archive.extract", width});
        }
    } else {
        add_button(right_, "files.view_menu", "files-view-options", Icon::More, command::ShowViewMenu{});
    }
    layout_controls();
}

void FileToolbar::apply_layout(const Rect& bounds) {
    bounds_ = bounds;
    // Crossing the compact_below width in either direction changes the wanted control set and
    // forces a rebuild.
    const bool compact = bounds.width() < compact_below;
    if (compact != compact_) {
        compact_ = compact;
        structure_dirty_ = true;
        built_ = false;
    }
    // A change of width class rebuilds at once, so no frame shows the old set.
    if (!built_) build();
    layout_controls();
}

void FileToolbar::layout_controls() {
    if (!bounds_.valid()) return;
    // Controls are centred vertically and rounded to a whole unit.
    const float top = bounds_.top + std::round((bounds_.height() - button_height) / 2);
    float x = bounds_.left + kPadX;
    for (auto& c : left_) {
        c.widget->apply_layout(Rect::from_xywh(x, top, c.width, button_height));
        x += c.width + kNavGap;
    }
    // After the loop, x includes one trailing nav gap, which is swapped for the group gap. With
    // three 32-wide buttons, x ends at left + 112, so the path bar starts at left + 120.
    const float path_left = x - kNavGap + kGroupGap;
    float right = bounds_.right - kPadX;
    for (auto it = right_.rbegin(); it != right_.rend(); ++it) {
        it->widget->apply_layout(Rect::from_xywh(right - it->width, top, it->width, button_height));
        right -= it->width + kRightGap;
    }
    // Likewise, the last right gap is replaced by the group gap on the path bar's right side.
    const float path_right = right + kRightGap - kGroupGap;
    // If the two groups overlap, the path bar collapses to zero width rather than going negative.
    path_bar_->apply_layout(Rect{path_left, top, std::max(path_left, path_right), top + button_height});
}

void FileToolbar::draw(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx) {
    if (!bounds_.valid()) return;
    painter.fill_rect(bounds_, ctx.theme.surface);
    vesk_ui::chrome::draw_hairline(painter, {bounds_.left, bounds_.bottom - 0.5f}, {bounds_.right, bounds_.bottom - 0.5f},
                                   ctx.theme.divider, ctx.scale);
    for (auto& c : left_) c.widget->draw(painter, ctx);
    for (auto& c : right_) c.widget->draw(painter, ctx);
    // Last, so that its suggestions lie over everything else of the toolbar.
    path_bar_->draw(painter, ctx);
}

bool FileToolbar::handle_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx) {
    // The path bar sees each event first, and the first control that uses an event stops the
    // search.
    if (path_bar_->handle_event(event, ctx)) return true;
    for (auto* group : {&left_, &right_})
        for (auto& c : *group)
            if (c.widget->handle_event(event, ctx)) return true;
    return false;
}

// The order follows the visual left-to-right order: left group, path bar, right group.
std::vector<vesk_ui::Widget*> FileToolbar::children() {
    std::vector<vesk_ui::Widget*> out;
    for (auto& c : left_) out.push_back(c.widget.get());
    out.push_back(path_bar_.get());
    for (auto& c : right_) out.push_back(c.widget.get());
    return out;
}

std::optional<vesk_ui::AccessNode> FileToolbar::accessibility() const {
    vesk_ui::AccessNode node;
    node.role = vesk_ui::Role::Toolbar;
    node.rect = bounds_;
    auto add = [&](const vesk_ui::Widget& w) {
        if (auto child = w.accessibility()) node.children.push_back(std::move(*child));
    };
    for (const auto& c : left_) add(*c.widget);
    add(*path_bar_);
    for (const auto& c : right_) add(*c.widget);
    return node;
}

bool FileToolbar::perform_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action) {
    for (auto* w : children())
        if (w->perform_semantic_action(node_id, action)) return true;
    return false;
}

FileToolbar::Control* FileToolbar::find(std::string_view id) {
    for (auto* group : {&left_, &right_})
        for (auto& c : *group)
            if (c.id == id) return &c;
    return nullptr;
}

const FileToolbar::Control* FileToolbar::find(std::string_view id) const {
    return const_cast<FileToolbar*>(this)->find(id);
}

std::optional<Rect> FileToolbar::view_options_rect() const {
    if (const Control* c = find("files.view_menu")) return c->widget->bounds();
    return std::nullopt;
}

std::optional<Rect> FileToolbar::sort_control_rect() const {
    if (right_.empty()) return std::nullopt;
    // Takes the second right-hand control when there are at least two, otherwise the first. In a
    // wide grid layout that second control is the sort button.
    return (right_.size() >= 2 ? right_[1] : right_[0]).widget->bounds();
}

std::vector<std::string> FileToolbar::control_ids() const {
    std::vector<std::string> out;
    for (const auto& c : left_) out.push_back(c.id);
    // The path bar has no Control entry, so its id is inserted between the two groups by hand.
    out.push_back("files.path_bar");
    for (const auto& c : right_) out.push_back(c.id);
    return out;
}

bool FileToolbar::invoke_control(std::string_view action, std::string_view value) {
    if (action == kViewModeId) {
        if (!view_mode_) return false;
        // Without a recognised value the toggle flips; "list" and "grid" select a mode explicitly.
        std::size_t index = view_mode_->selected() == 1 ? 0 : 1;
        if (value == "list") index = 0;
        else if (value == "grid") index = 1;
        view_mode_->choose(index);
        return true;
    }
    Control* c = find(action);
    if (!c) return false;
    // Every control other than the view-mode toggle is a Button, and the toggle's id has already
    // been handled above, so this cast holds.
    return static_cast<Button*>(c->widget.get())->activate();
}

}  // namespace file_explorer::views
