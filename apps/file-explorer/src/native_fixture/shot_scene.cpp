/*
 * Renders one offscreen screenshot of the file explorer for a named scene. render_shot prepares
 * any fixture folder and makes it both the only workspace root and the start path. It then builds
 * the widget with static rendering, applies the scene's state and opens menus at the shot's size.
 * Where the scene needs it, it waits for thumbnails or history reads, and last it writes the PNG.
 * The order matters: menus need the layout, and thumbnails are requested only by a first render.
 */
#include "native_fixture/shot_scene.h"

#include <cstdlib>
#include <thread>

#include "files_app/explorer_widget.h"
#include "fileops/paths.h"
#include "native_fixture/decoders.h"
#include "native_fixture/fixtures.h"
#include "native_fixture/history_fixture.h"
#include "vesk_ui/backend.h"
#include "vesk_ui/offscreen.h"
#include "vesk_ui/shot.h"
#include "vesk_ui/theme.h"

namespace file_explorer::native_fixture {

namespace {

using files_app::FileExplorerWidget;

// Puts the widget into the state a scene shows.
void apply_scene_state(FileExplorerWidget& root, const std::string& scene) {
    const auto now = vesk_ui::Clock::now();
    if (scene == "grid" || scene == "thumbnails" || scene == "thumbnails-fs") {
        root.set_view_mode(model::ViewMode::Grid);
    } else if (scene == "select") {
        // Indexes past the end are skipped, so a short folder shows fewer selected items.
        for (std::size_t i : {std::size_t{7}, std::size_t{8}})
            if (i < root.entries().size()) root.selection().toggle(i);
        root.show_status_bubble(now);
    } else if (scene == "status") {
        root.show_status_bubble(now);
    } else if (scene == "rename") {
        // Selecting item 3 needs at least four entries; otherwise no rename starts.
        if (root.entries().size() > 3) {
            root.selection().select_only(3);
            root.start_rename();
        }
    } else if (scene == "places") {
        root.show_sidebar_for_scene();
    } else if (scene == "reorder") {
        root.set_favourite_drag_for_scene(4, 1);
    } else if (scene == "pindrag") {
        root.set_drag_for_scene({fileops::join_path(root.location(), "Development")}, {150, 300});
    } else if (scene == "dropmove") {
        // Drags the first non-folder entry onto the first sidebar row; a folder holding only
        // folders shows no drag.
        for (const auto& entry : root.entries()) {
            if (entry.is_dir) continue;
            root.set_drag_for_scene({entry.path}, root.sidebar_row_centre(0));
            break;
        }
    } else if (scene == "loading") {
        root.set_loading_for_scene(true);
    } else if (scene == "error") {
        root.set_load_error_for_scene("Permission denied");
    } else if (scene == "remote-account") {
        root.open_sheet(remote::remote_account_sheet(remote::remote_scene_account(), false));
    }
}

// Scenes with a menu open. The widget is laid out at the shot's size first,
// so that the menus are placed inside the window.
void open_scene_menus(FileExplorerWidget& root, const std::string& scene, vesk_ui::Size size) {
    // Every other scene returns here, before any layout is built.
    if (scene != "menu" && scene != "archive-menu" && scene != "undo-trash" && scene != "context-menu") return;
    root.build_layout();
    root.apply_layout(vesk_ui::Rect::from_xywh(0, 0, size.width, size.height));
    // undo-trash then opens the view-options menu as well, once the undo record is set.
    if (scene == "undo-trash") root.set_trash_undo_for_scene(fileops::TrashUndoRecord{});
    if (scene != "context-menu") {
        root.open_view_options_menu();
        return;
    }
    // The item menu opens at 45% across and 34% down: at 1000 by 800 that is (450, 272).
    root.open_item_menu(0.45f * size.width, 0.34f * size.height);
    root.open_template_menu_beside(false);
}

// The history mode on the fixture's file at its first version, once the
// panel has read what it shows (the reads run on workers).
void open_scene_history(FileExplorerWidget& root) {
    // When several entries match, the last one stays selected.
    for (std::size_t i = 0; i < root.entries().size(); ++i)
        if (root.entries()[i].name == "Launch brief.md") root.selection().select_only(i);
    if (!root.open_history(collab_types::parse_uuid(kHistoryFirstVersion))) return;
    // Polls every 5 ms until the history source is no longer busy or 10 seconds pass; after a
    // timeout the shot shows whatever was read.
    const auto until = vesk_ui::Clock::now() + std::chrono::seconds(10);
    while (vesk_ui::Clock::now() < until) {
        root.poll_history();
        if (!root.history_source().busy()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::expected<void, std::string> render_shot(const vesk_ui::launch::ShotRequest& request) {
    // Without an output path there is nothing to render, and the call succeeds.
    if (!request.output) return {};
    const vesk_ui::Size size = vesk_ui::shot::parse_size(request.args.value("--size"), request.default_size);
    vesk_ui::install_qt_backend(vesk_ui::GuiMode::Offscreen);

    files_app::ExplorerConfig config = files_app::ExplorerConfig::defaults();
    config.thumbnail_decoders = image_decoders();
    // --path stays the start only when the scene has no fixture.
    std::optional<std::string> start = request.args.value("--path");
    if (auto fixture = prepare_fixture(request.scene)) {
        // The fixture is the demonstration's only workspace root.
        ::setenv("VESK_WORKSPACE_ROOTS", fixture->c_str(), 1);
        config.fixed_workspace_roots = std::vector<std::string>{*fixture};
        start = *fixture;
    }
    FileExplorerWidget root(std::move(config), start);
    root.set_static_rendering(true);
    apply_scene_state(root, request.scene);
    open_scene_menus(root, request.scene, size);
    // When thumbnails() is empty the shot renders without waiting.
    if ((request.scene == "thumbnails" || request.scene == "thumbnails-fs") && root.thumbnails()) {
        // A first frame asks for the visible pictures; the shot waits for them.
        if (auto first = vesk_ui::offscreen::OffscreenRenderer::new_(int(size.width), int(size.height))) {
            (void)first->render_resilient(root, vesk_ui::launch::shot_theme());
            // Waits up to 10 seconds; the final shot is rendered either way.
            root.thumbnails()->wait_idle(std::chrono::seconds(10));
        }
    }
    if (request.scene == "history") open_scene_history(root);
    return vesk_ui::shot::render_png_to(root, size, *request.output);
}

}  // namespace file_explorer::native_fixture
