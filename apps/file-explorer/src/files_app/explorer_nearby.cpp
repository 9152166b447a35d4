// Nearby Send in the root widget: the toolkit's nearby channel, the
// commands that open menus or look at the open sheet, and the actions.
#include "files_app/explorer_widget.h"
#include "vesk_ui/widgets/context_menu.h"

namespace file_explorer::files_app {

std::vector<vesk_ui::nearby::Request> FileExplorerWidget::take_nearby_requests() {
    return nearby_.take_requests(vesk_ui::Clock::now());
}

void FileExplorerWidget::deliver_nearby_message(vesk_ui::nearby::Message message) {
    auto fx = nearby_.deliver(message, nearby_.is_offer_sheet(sheet_));
    // Its button would ask the runtime for what it now refuses.
    if (!fx.sheet && nearby_.outlived(sheet_)) close_sheet();
    if (fx.picker) open_menu_at_pointer(*fx.picker);
    if (fx.sheet) open_sheet(std::move(*fx.sheet));
    if (fx.status) set_status(std::move(*fx.status));
    if (fx.operation)
        finish_started_operation(fx.operation->success, fx.operation->success ? "" : "files.nearby_send_failed",
                                 fx.operation->text);
    redraw_ = true;
}

std::optional<FileExplorerWidget::Ran> FileExplorerWidget::run_nearby(const command::Command& c) {
    if (const auto* show = c.get<command::ShowNearbyDestinations>()) {
        auto menu = nearby_.destination_menu(show->transfer);
        if (menu.menu) open_menu_at_pointer(*menu.menu);
        set_status(std::move(menu.status));
        return Ran{true, std::nullopt};
    }
    if (c.is<command::DeclineNearbyOffer>()) {
        nearby_.decline_offer(sheet_);
        close_sheet();
        return Ran{true, std::nullopt};
    }
    if (auto outcome = nearby_.run(c, scope())) return settle(*outcome);
    return std::nullopt;
}

std::optional<vesk_actions::InvokeOutcome> FileExplorerWidget::invoke_nearby(const vesk_actions::Invocation& inv) {
    auto answer = nearby_.invoke(inv.action, inv.payload_json, scope());
    if (!answer) return std::nullopt;
    redraw_ = true;
    if (answer->failure) return vesk_actions::InvokeOutcome::fail(*answer->failure);
    set_status(answer->status);
    // Started by the toolkit as a long operation: it ends with the
    // runtime's reply to this send.
    if (answer->send_request && !inv.operation_id.empty()) {
        nearby_.await_operation(*answer->send_request);
        return vesk_actions::InvokeOutcome::started();
    }
    return vesk_actions::InvokeOutcome::success();
}

// The menu's own placement keeps it inside the window: it opens leftwards
// or upwards from the pointer where it would reach past an edge. Chosen from
// the keyboard with the pointer outside the window (or never in it), it
// opens in the middle, where the sheet that asked for it was, not in a
// corner the user is not looking at.
void FileExplorerWidget::open_menu_at_pointer(const std::vector<MenuEntry>& entries) {
    if (!pointer_in_window_) {
        const vesk_ui::Point middle = bounds().center();
        install_main_menu(entries, middle.x, middle.y);
        return;
    }
    install_main_menu(entries, float(last_pointer_x_), float(last_pointer_y_));
}

}  // namespace file_explorer::files_app
