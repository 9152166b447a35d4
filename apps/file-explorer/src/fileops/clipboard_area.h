// The clipboard area of the root widget: copy, cut and paste through the
// window's file clipboard.
#pragma once

#include <optional>

#include "command/area.h"
#include "fileops/clipboard.h"
#include "vesk_actions/resource.h"

namespace file_explorer::fileops {

class ClipboardArea {
public:
    std::optional<command::Outcome> run(const command::Command& command, const command::Scope& scope);
    // "files.paste" through the action door: the outcome and the answer.
    std::pair<command::Outcome, vesk_actions::InvokeOutcome> paste_invocation(const command::Scope& scope);

    bool empty() const { return clipboard_.empty(); }
    const FileClipboard& clipboard() const { return clipboard_; }

private:
    FileClipboard clipboard_;
};

}  // namespace file_explorer::fileops
