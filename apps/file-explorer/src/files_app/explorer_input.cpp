// Input: the order in which an event reaches the rename field, the children
// and the root's shortcuts, and how a press on an item becomes a drag.
#include <algorithm>
#include <cmath>

#include "files_app/explorer_widget.h"
#include "files_app/type_ahead.h"
#include "views/file_view/file_view.h"
#include "vesk_ui/widgets/empty_state.h"
#include "vesk_ui/widgets/scrollable.h"
#include "vesk_ui/widgets/text_input.h"

namespace file_explorer::files_app {

namespace {

using command::Command;
namespace mods = vesk_ui::mods;

constexpr double kDragThreshold = 6.0;

bool is_char(const vesk_ui::KeyEvent& key, char lower) {
    return key.key.empty() && key.text.size() == 1 &&
           (key.text[0] == lower || key.text[0] == static_cast<char>(std::toupper(static_cast<unsigned char>(lower))));
}

}  // namespace

bool FileExplorerWidget::handle_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx) {
    poll_results();
    if (auto taken = handle_search_event(event, ctx)) return *taken;
    bool changed = false;

    // Pointer moves update the last position and may turn an armed press into a drag.
    if (const auto* p = event.pointer(); p && p->kind == vesk_ui::PointerKind::Move) {
        const auto pos = p->logical();
        last_pointer_x_ = pos.x;
        last_pointer_y_ = pos.y;
        pointer_in_window_ = true;
        if (armed_drag_ && !active_drag_ &&
            std::hypot(pos.x - armed_drag_->x, pos.y - armed_drag_->y) > kDragThreshold) {
            auto armed = *armed_drag_;
            armed_drag_.reset();
            changed = execute(command::StartDrag{armed.path, armed.folder}) || changed;
        }
        // The drag card follows the pointer.
        if (active_drag_ && !active_drag_->client_drag) redraw_ = ctx.redraw = true;
        hold_bubble(event_time());
    }
    // A press tells where the pointer is, also without a move before it (a
    // touch, or a window that opened under a resting pointer): the menus it
    // opens are placed there.
    if (const auto* p = event.pointer(); p && p->kind == vesk_ui::PointerKind::Down) {
        const auto pos = p->logical();
        last_pointer_x_ = pos.x;
        last_pointer_y_ = pos.y;
        pointer_in_window_ = true;
    }
    // A pointer that leaves the window, also from over the bubble, holds
    // nothing: the last position stays, but it is no longer where the pointer is.
    if (const auto* p = event.pointer(); p && p->kind == vesk_ui::PointerKind::Leave) {
        pointer_in_window_ = false;
        hold_bubble(event_time());
    }

    // While the error view is shown, Enter or Space is Try Again, unless a
    // field, menu, sheet or the sidebar has the keyboard: what the user types
    // into the location field must reach it.
    const bool keys_to_content = !location_editing() && !rename_target_ && !menu_open() && !sheet_ &&
                                 chrome_.focus() == views::ChromeArea::Focus::Content;
    if (const auto* key = event.key(); key && key->pressed && load_error_ && key->modifiers == 0 &&
                                       keys_to_content && (key->named("Enter") || key->text == " ")) {
        refresh();
        ctx.redraw = ctx.handled = true;
        return true;
    }

    // An open sheet takes every event; nothing reaches the menus or children.
    if (history_source_->is_open()) return handle_history_event(event, ctx);
    if (sheet_) return handle_sheet_event(event, ctx);

    // A primary press decides which part of the window takes the keyboard.
    if (const auto* p = event.pointer(); p && p->kind == vesk_ui::PointerKind::Down &&
                                         p->button == vesk_ui::Button::Primary && !menu_open())
        focus_at(p->logical());

    if (const auto* p = event.pointer(); p && p->kind == vesk_ui::PointerKind::Up &&
                                         p->button == vesk_ui::Button::Primary) {
        armed_drag_.reset();
        if (active_drag_) {
            if (!active_drag_->client_drag) drop_dragged_items(p->logical());
            active_drag_.reset();
            pending_drag_set_.clear();
            changed = true;
        }
    }

    // A primary press outside the rename field commits the rename. When that
    // reloaded the folder the press is used up: the rows under the pointer
    // are those of the old listing, and an index into it would click
    // whichever item now sits at that place.
    bool press_used = false;
    if (const auto* p = event.pointer(); p && rename_target_ && p->kind == vesk_ui::PointerKind::Down &&
                                         p->button == vesk_ui::Button::Primary && !in_rename_field(p->logical())) {
        const auto generation = load_generation_;
        commit_rename();
        press_used = load_generation_ != generation;
        changed = true;
    }

    // Primary + wheel zooms and never scrolls.
    if (const auto* w = event.wheel(); w && (w->modifiers & mods::primary)) {
        if (w->dy > 0) changed = execute(command::ZoomIn{}) || changed;
        else if (w->dy < 0) changed = execute(command::ZoomOut{}) || changed;
        ctx.redraw = ctx.redraw || changed;
        ctx.handled = true;
        return true;
    }

    bool consumed = false;
    // An open menu takes keys and primary presses first.
    if (press_used) {
        consumed = true;
    } else if (auto used = handle_menu_event(event)) {
        consumed = *used;
        changed = true;
    } else if (rename_target_ && (event.key() || event.text_input())) {
        if (const auto* key = event.key(); key && key->pressed && key->named("Enter")) {
            commit_rename();
            consumed = changed = true;
        } else if (key && key->pressed && key->named("Escape")) {
            cancel_rename();
            consumed = changed = true;
        } else {
            vesk_ui::EventContext inner;
            consumed = rename_input_->handle_event(event, inner);
            changed = changed || inner.redraw;
        }
    } else {
        // The field lies over its row: presses in it place the caret and
        // select words and text instead of clicking, opening or dragging the item.
        if (rename_target_ && takes_rename_pointer(event)) {
            vesk_ui::EventContext inner;
            consumed = rename_input_->handle_event(event, inner);
            changed = changed || inner.redraw;
        }
        for (vesk_ui::Widget* child : children()) {
            if (consumed) break;
            vesk_ui::EventContext inner;
            consumed = child->handle_event(event, inner);
            changed = changed || inner.redraw;
        }
    }

    if (!consumed && !rename_target_ && !location_editing()) {
        if (const auto* key = event.key(); key && key->pressed && !event.no_reprocess) {
            consumed = handle_shortcut(*key);
            changed = changed || consumed;
        }
    }

    const bool commands_ran = drain_commands();
    // Typing in the location field changes the field alone: the file view,
    // which may hold a very large folder, is not rebuilt for it.
    const bool field_only = !commands_ran && consumed && location_editing() && (event.key() || event.text_input());
    changed = commands_ran || changed;
    // A secondary press opens the place or item menu once the children have
    // reported it (and set the selection for it).
    if (const auto* p = event.pointer(); p && p->kind == vesk_ui::PointerKind::Down &&
                                         p->button == vesk_ui::Button::Secondary) {
        open_pointer_menu();
        consumed = changed = true;
    }
    if (open_requested_place_menu()) consumed = changed = true;
    if (changed) {
        if (!field_only) structure_dirty_ = true;
        redraw_ = true;
    }
    ctx.redraw = ctx.redraw || changed;
    ctx.handled = ctx.handled || consumed;
    return consumed;
}

// The toolkit does not advance the widget's clock before an event; the
// later of its last time and the steady clock is the event's time.
vesk_ui::Clock::time_point FileExplorerWidget::event_time() const { return std::max(now_, vesk_ui::Clock::now()); }

// Inside the field and inside the visible part of the list: a field scrolled
// out of view lies under the toolbar or beyond the window.
bool FileExplorerWidget::in_rename_field(vesk_ui::Point p) const {
    if (!rename_input_->bounds().contains(p)) return false;
    return !scroller_ || scroller_->viewport().contains(p);
}

// Primary presses inside the field, and every other pointer event: the field
// takes the moves and the release of a selection begun in it and leaves
// the rest to the children.
bool FileExplorerWidget::takes_rename_pointer(const vesk_ui::Event& event) const {
    const auto* p = event.pointer();
    if (!p) return false;
    if (p->kind == vesk_ui::PointerKind::Down) return p->button == vesk_ui::Button::Primary && in_rename_field(p->logical());
    return true;
}

// Alt with the arrows and Home, and the pointer's back and forward buttons
// (which the toolkit reports as the browser keys): the history and the
// folder tree, as in every file manager.
bool FileExplorerWidget::handle_navigation_key(const vesk_ui::KeyEvent& key) {
    if (key.named("BrowserBack")) return channel_->push(command::GoBack{}), true;
    if (key.named("BrowserForward")) return channel_->push(command::GoForward{}), true;
    if (key.modifiers != mods::alt) return false;
    if (key.named("ArrowLeft")) return channel_->push(command::GoBack{}), true;
    if (key.named("ArrowRight")) return channel_->push(command::GoForward{}), true;
    if (key.named("ArrowUp")) return channel_->push(command::GoUp{}), true;
    if (key.named("Home") && config_.home && !config_.home->empty())
        return channel_->push(command::NavigateToPath{*config_.home}), true;
    return false;
}

// Printable text typed while the files have the keyboard selects the first
// name that starts with what was typed in quick succession. "?" and a space
// keep their own meaning unless a name is being typed.
bool FileExplorerWidget::handle_type_ahead(const vesk_ui::KeyEvent& key) {
    if (!key.key.empty() || !types_text(key.text, key.modifiers) || entries_.empty()) return false;
    if (chrome_.focus() != views::ChromeArea::Focus::Content || !file_view_) return false;
    const auto now = event_time();
    if (!type_ahead_.typing(now) && (key.text == "?" || key.text == " ")) return false;
    if (auto match = type_ahead_.type(key.text, now, entries_)) channel_->push(command::MoveCursor{*match, false});
    return true;
}

bool FileExplorerWidget::handle_shortcut(const vesk_ui::KeyEvent& key) {
    const bool primary = key.has(mods::primary);
    const bool shift = key.has(mods::shift);
    const std::size_t count = entries_.size();
    auto cursor_to = [&](std::size_t index) {
        if (count == 0) return false;
        channel_->push(command::MoveCursor{index, shift});
        return true;
    };
    const auto primary_index = selection_.primary();
    if (handle_navigation_key(key) || handle_type_ahead(key)) return true;
    if (key.has(mods::alt)) return false;
    // A page of the view, from the cursor (from the top without one).
    const std::size_t page = file_view_ ? file_view_->page_items() : 1;
    const std::size_t from = primary_index.value_or(0);

    if (!primary) {
        if (key.named("Enter")) {
            if (primary_index && selection_.is_selected(*primary_index) && *primary_index < count) {
                channel_->push(command::OpenItem{*primary_index});
                return true;
            }
            return false;
        }
        if (key.named("ArrowDown")) {
            if (selection_.empty() || !primary_index) return cursor_to(0);
            return cursor_to(std::min(*primary_index + 1, count - 1));
        }
        if (key.named("ArrowUp")) {
            if (selection_.empty() || !primary_index) return cursor_to(0);
            return cursor_to(*primary_index == 0 ? 0 : *primary_index - 1);
        }
        if (key.named("PageDown")) return cursor_to(std::min(from + page, count == 0 ? 0 : count - 1));
        if (key.named("PageUp")) return cursor_to(from > page ? from - page : 0);
        if (key.named("End")) return cursor_to(count - 1);
        if (key.named("Home")) return cursor_to(0);
        if (key.named("Backspace")) return channel_->push(command::GoUp{}), true;
        if (key.named("Delete")) return channel_->push(command::MoveToTrash{}), true;
        if (key.named("Escape")) {
            selection_.clear();
            last_click_.reset();
            return true;
        }
        if (key.named("F1") || key.text == "?") return channel_->push(command::ShowShortcuts{}), true;
        if (key.named("F2")) return channel_->push(command::StartRename{}), true;
        if (key.named("F5")) return channel_->push(command::Refresh{}), true;
        if (key.named("ContextMenu") || (shift && key.named("F10"))) return open_keyboard_menu();
        if (key.named("Tab")) return cycle_focus(shift);
        return false;
    }

    if (shift && is_char(key, 'n')) return channel_->push(command::NewFolder{}), true;
    // The zoom keys are matched by what they type, with or without Shift:
    // "+", "=" and "0" need Shift on some keyboard layouts and not on others.
    if (key.text == "+" || key.text == "=") return channel_->push(command::ZoomIn{}), true;
    if (key.text == "-" || key.text == "_") return channel_->push(command::ZoomOut{}), true;
    if (key.text == "0") {
        set_zoom_step(0);
        return true;
    }
    if (shift) return false;
    if (is_char(key, 'l')) {
        begin_location_edit();
        return true;
    }
    if (is_char(key, 'a')) return channel_->push(command::SelectAll{}), true;
    if (is_char(key, 'c')) return channel_->push(command::Copy{}), true;
    if (is_char(key, 'x')) return channel_->push(command::Cut{}), true;
    if (is_char(key, 'v')) return channel_->push(command::Paste{}), true;
    if (is_char(key, 'z')) return channel_->push(command::UndoTrash{}), true;
    if (is_char(key, 'h')) return channel_->push(command::ToggleHidden{}), true;
    return false;
}

}  // namespace file_explorer::files_app
