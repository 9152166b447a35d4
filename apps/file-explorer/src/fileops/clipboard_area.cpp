/*
 * Routes the Copy, Cut and Paste commands to the clipboard, using the scope's selection and
 * location, and gives no outcome for any other command. paste_invocation pastes through the action
 * door and pairs the command outcome with an action answer.
 */
#include "fileops/clipboard_area.h"

namespace file_explorer::fileops {

using command::Outcome;

std::optional<Outcome> ClipboardArea::run(const command::Command& c, const command::Scope& scope) {
    using namespace command;
    return std::visit(overloaded{
                          [&](const Copy&) -> std::optional<Outcome> {
                              return Outcome::with_status(clipboard_.copy(scope.selected));
                          },
                          [&](const Cut&) -> std::optional<Outcome> {
                              return Outcome::with_status(clipboard_.cut(scope.selected));
                          },
                          [&](const Paste&) -> std::optional<Outcome> {
                              auto report = clipboard_.paste_into(scope.location);
                              // An empty clipboard leaves the view unchanged.
                              if (!report) return Outcome::unchanged();
                              return Outcome::with_status(report->status(), true, !report->failures.empty());
                          },
                          [](const auto&) -> std::optional<Outcome> { return std::nullopt; },
                      },
                      c.payload());
}

std::pair<Outcome, vesk_actions::InvokeOutcome> ClipboardArea::paste_invocation(const command::Scope& scope) {
    using vesk_actions::InvokeOutcome;
    // An empty clipboard fails with kClipboardEmpty, and nothing is reloaded.
    if (clipboard_.empty()) return {Outcome::unchanged(), InvokeOutcome::fail(kClipboardEmpty)};
    auto report = clipboard_.paste_into(scope.location);
    Outcome outcome;
    // Reload is set before the report is read, because a partial paste has still changed the
    // folder.
    outcome.reload = true;
    if (!report) return {outcome, InvokeOutcome::fail(kClipboardEmpty)};
    outcome.status = report->status();
    auto result = report->action_result();
    // The failures joined by action_result become the action's failure text.
    return {outcome, result ? InvokeOutcome::success() : InvokeOutcome::fail(result.error())};
}

}  // namespace file_explorer::fileops
