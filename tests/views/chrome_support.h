// Helpers for the tests of the toolbar, path bar, sidebar and favourites.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "command/command.h"
#include "vesk_ui/widget.h"
#include "support/scratch.h"

namespace command = file_explorer::command;

namespace chrome_test {

using files_test::TempDir;

// Writes the bytes verbatim in binary mode and truncates any existing file, so a test can plant
// content with NUL bytes, CR LF line ends or bytes that are not UTF-8 exactly as given.
inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file in binary mode through the stream buffer; a path that cannot be opened
// gives an empty string rather than an error, so callers compare content and do not check for
// failure.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Builds a pointer event at a physical point; a Move carries Button::None whatever button is
// passed, so the Primary default only reaches presses and releases.
inline vesk_ui::Event pointer(vesk_ui::PointerKind kind, vesk_ui::Point at,
                              vesk_ui::Button button = vesk_ui::Button::Primary) {
    vesk_ui::PointerEvent p;
    p.kind = kind;
    p.physical = at;
    p.button = kind == vesk_ui::PointerKind::Move ? vesk_ui::Button::None : button;
    return vesk_ui::Event{p};
}

inline vesk_ui::Event key(const std::string& name, std::uint32_t mods = 0) {
    vesk_ui::KeyEvent k;
    k.key = name;
    k.modifiers = mods;
    return vesk_ui::Event{k};
}

// A key event with text and no key name, for typed characters as opposed to named keys such as
// arrows.
inline vesk_ui::Event typed(const std::string& text) {
    vesk_ui::KeyEvent k;
    k.text = text;
    return vesk_ui::Event{k};
}

// Sends one event; true when it was consumed.
template <class W>
bool send(W& widget, const vesk_ui::Event& e) {
    // Each event gets a fresh context, so a redraw request from one call cannot show up in the
    // next.
    vesk_ui::EventContext ctx;
    return widget.handle_event(e, ctx);
}

// A press and a release at the same point; whether the widget consumed either one is not reported.
template <class W>
void click(W& widget, vesk_ui::Point at, vesk_ui::Button button = vesk_ui::Button::Primary) {
    send(widget, pointer(vesk_ui::PointerKind::Down, at, button));
    send(widget, pointer(vesk_ui::PointerKind::Up, at, button));
}

// Every queued command, oldest first.
inline std::vector<file_explorer::command::Command> drain(const file_explorer::command::CommandChannelRef& channel) {
    return channel->drain();
}

// English messages whatever the machine's locale.
inline void use_english() { ::setenv("LC_ALL", "en_US.UTF-8", 1); }

}  // namespace chrome_test
