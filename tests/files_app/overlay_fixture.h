// A root widget over a scratch folder with its own XDG data folder (so
// Trash operations stay inside it) and templates folder, plus event helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files_app/explorer_widget.h"
#include "i18n/i18n.h"
#include "support/scratch.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"

namespace overlay_test {

using files_test::ScopedEnv;

namespace fs = std::filesystem;
using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;

// Builds a key event from a key name, optional typed text and a modifier mask that defaults to
// zero, so tests can send a named key with no text.
inline vesk_ui::Event key(std::string named, std::string text = {}, std::uint32_t modifiers = 0) {
    return vesk_ui::Event{vesk_ui::KeyEvent{std::move(named), std::move(text), modifiers}};
}

inline vesk_ui::Event pointer(vesk_ui::PointerKind kind, vesk_ui::Point at,
                              vesk_ui::Button button = vesk_ui::Button::Primary) {
    vesk_ui::PointerEvent p;
    p.kind = kind;
    p.physical = at;
    // Move events always carry Button::None whatever button is passed, so only Down and Up events
    // name a button.
    p.button = kind == vesk_ui::PointerKind::Move ? vesk_ui::Button::None : button;
    return vesk_ui::Event{p};
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the current test's name, so parallel test
        // processes and the tests within one process each get their own folder; remove_all clears
        // whatever an earlier run left under that name.
        root_ = fs::temp_directory_path() / ("overlay-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char* d : {"work", "config", "data", "Templates"}) fs::create_directories(root_ / d);
        // XDG_DATA_HOME points at root/data, so the widget's Trash operations land in the folder
        // that trash_files() names; the templates variable likewise points at the scratch
        // Templates folder.
        data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (root_ / "data").string());
        templates_ = std::make_unique<ScopedEnv>("XDG_TEMPLATES_DIR", (root_ / "Templates").string());
    }
    void TearDown() override {
        // The widget is destroyed before its folders are removed, so it never outlives the files
        // it was showing.
        widget_.reset();
        fs::remove_all(root_);
    }

    void write(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }
    // An empty name gives the work folder itself; any other name gives a path inside it.
    std::string work(const std::string& name = {}) const {
        return name.empty() ? (root_ / "work").string() : (root_ / "work" / name).string();
    }
    std::string trash_files() const { return (root_ / "data" / "Trash" / "files").string(); }

    // The widget laid out in a window of `width` × `height`.
    FileExplorerWidget& open(const std::string& start, float width = 1000, float height = 700) {
        ExplorerConfig config;
        config.config_dir = (root_ / "config").string();
        config.home = root_.string();
        // The workspace root list is given as empty rather than left unset, so every test opened
        // here starts with the same workspace roots.
        config.fixed_workspace_roots = std::vector<std::string>{};
        widget_ = std::make_unique<FileExplorerWidget>(std::move(config), start);
        // The widget is laid out at once, so its rows already have rects when row() and click()
        // are used on it.
        layout(width, height);
        return *widget_;
    }
    void layout(float width, float height) {
        widget_->build_layout();
        // apply_layout must follow build_layout; the window is placed at the origin, so event
        // points are in window coordinates.
        widget_->apply_layout(vesk_ui::Rect::from_xywh(0, 0, width, height));
    }
    bool send(const vesk_ui::Event& e) {
        // Each event gets a fresh context, so nothing recorded in one send carries over to the
        // next.
        vesk_ui::EventContext ctx;
        return widget_->handle_event(e, ctx);
    }
    void click(vesk_ui::Point at, vesk_ui::Button button = vesk_ui::Button::Primary) {
        // A Move is sent first so the widget sees the pointer over the point before the press and
        // release, the way a real click arrives.
        send(pointer(vesk_ui::PointerKind::Move, at));
        send(pointer(vesk_ui::PointerKind::Down, at, button));
        send(pointer(vesk_ui::PointerKind::Up, at, button));
    }
    // Linear search of the widget's entries by exact name; returns nullopt when no entry has that
    // name.
    std::optional<std::size_t> index_of(const std::string& name) const {
        const auto& entries = widget_->entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return i;
        return std::nullopt;
    }
    // The file view's row of `name`, from the accessibility tree.
    vesk_ui::Rect row(const std::string& name) const {
        // Only the root's children and their direct children are searched, and only list items
        // whose label equals the name match; on a miss the failure is recorded without stopping
        // the test, and an empty Rect is returned.
        auto root = widget_->accessibility();
        if (root)
            for (const auto& child : root->children)
                for (const auto& item : child.children)
                    if (item.role == vesk_ui::Role::ListItem && item.label == name) return item.rect;
        ADD_FAILURE() << "no row for " << name;
        return {};
    }
    // One frame of the widget at `now`, recorded.
    vesk_ui::RecordingPainter draw_at(vesk_ui::Clock::time_point now) {
        vesk_ui::RecordingPainter p;
        // Draws with the dark theme at scale 1.0, using the time point given, so frames at
        // different times can be compared.
        widget_->draw(p, {vesk_ui::Theme::dark(), now, 1.0f});
        return p;
    }
    void select(std::initializer_list<const char*> names) {
        widget_->selection().clear();
        // Each name must already be in the entries, because index_of's result is dereferenced
        // unchecked; the selection is cleared first so only the listed names end up selected.
        for (const char* name : names) widget_->selection().toggle(*index_of(name));
    }

    fs::path root_;
    std::unique_ptr<ScopedEnv> data_, templates_;
    std::unique_ptr<FileExplorerWidget> widget_;
};

}  // namespace overlay_test
