// Work that waits on a service or the network runs on an area's worker; the
// root notices finished results here and tells the toolkit when an operation
// it started has ended.
#include "explorer_widget.h"

namespace file_explorer::files_app {

using vesk_actions::InvokeOutcome;

void FileExplorerWidget::poll_results() {
    // One line per area with a worker, in the order sharing, history,
    // remote.
    poll_sharing();
    poll_history();
    poll_remote();
}

bool FileExplorerWidget::background_pending() const {
    return search_pending() || nearby_.awaiting_operation() || sharing_.pending() || history_pending() ||
           remote_.pending();
}

void FileExplorerWidget::finish_started_operation(bool success, std::string code, std::string text) {
    if (!operation_running_) return;
    operation_running_ = false;
    completed_operation_ = vesk_actions::CompletedOperation{std::exchange(started_operation_, {}), success,
                                                            std::move(code), std::move(text)};
    redraw_ = true;
}

std::optional<vesk_actions::CompletedOperation> FileExplorerWidget::take_completed_operation(const std::string& id) {
    poll_results();
    if (!completed_operation_ || completed_operation_->id != id) return std::nullopt;
    return std::exchange(completed_operation_, std::nullopt);
}

InvokeOutcome FileExplorerWidget::start_resource_operation_with_document(const vesk_actions::Invocation& inv,
                                                                        const std::string& document) {
    (void)document;
    if (operation_running_) return InvokeOutcome::fail("another file operation is still running");
    if (inv.action == "files.remote-dav" && inv.operation_class != vesk_actions::OperationClass::Effect)
        return InvokeOutcome::fail("remote file operations must be effect actions");
    InvokeOutcome outcome = invoke_resource_operation_v2(inv);
    // Only work an area really handed to the background keeps the toolkit
    // waiting; an action nobody took must not block every later operation.
    if (outcome.kind != InvokeOutcome::Kind::Started) return outcome;
    operation_running_ = true;
    started_operation_ = inv.operation_id;
    completed_operation_.reset();
    return outcome;
}

}  // namespace file_explorer::files_app
