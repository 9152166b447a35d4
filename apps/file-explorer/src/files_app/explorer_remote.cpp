// The remote accounts in the window: their invocations, the start of a
// remote operation and the pickup of its result.
#include <nlohmann/json.hpp>

#include "fileops/trash_ops.h"
#include "files_app/explorer_widget.h"
#include "i18n/i18n.h"

namespace file_explorer::files_app {

namespace {

using vesk_actions::InvokeOutcome;

// The payload's texts, then the text argument's value when one was given.
std::vector<std::string> remote_texts(const vesk_actions::Invocation& inv) {
    std::vector<std::string> texts;
    const nlohmann::json payload = nlohmann::json::parse(inv.payload_json, nullptr, false);
    if (payload.is_array())
        for (const auto& text : payload) {
            if (!text.is_string()) break;
            texts.push_back(text.get<std::string>());
        }
    if (auto value = inv.text_args.find("value"); value != inv.text_args.end()) texts.push_back(value->second);
    return texts;
}

}  // namespace

std::optional<InvokeOutcome> FileExplorerWidget::invoke_remote(const vesk_actions::Invocation& inv) {
    if (inv.action == "files.remote-dav") return start_remote(inv);
    if (inv.action != "files.remote-account") return std::nullopt;
    auto answer = remote_.view(remote_texts(inv));
    if (auto* failure = std::get_if<std::string>(&answer)) return InvokeOutcome::fail(*failure);
    auto* sheet = std::get_if<Sheet>(&answer);
    if (!sheet) return InvokeOutcome::not_handled();
    open_sheet(std::move(*sheet));
    return InvokeOutcome::success();
}

InvokeOutcome FileExplorerWidget::start_remote(const vesk_actions::Invocation& inv) {
    remote::RemoteArea::Place place{location_, true, {}};
    // A download writes into the shown folder, as the folder's own writing
    // operations do, and is refused where they are.
    if (is_archive_location()) place = {location_, false, i18n::tr("files-archive-read-only")};
    else if (fileops::is_inside_trash(location_)) place = {location_, false, kNotApplied};
    const bool effect = inv.operation_class == vesk_actions::OperationClass::Effect;
    if (auto refused = remote_.start(remote_texts(inv), effect, operation_running_, place))
        return InvokeOutcome::fail(*refused);
    set_status(remote::kRemoteRunningStatus);
    redraw_ = true;
    return InvokeOutcome::started();
}

bool FileExplorerWidget::poll_remote() {
    auto pickup = remote_.poll();
    if (!pickup) return false;
    if (pickup->reload_folder) reload_keeping_selection();
    if (pickup->panel) open_sheet(std::move(*pickup->panel));
    set_status(pickup->status);
    // The area's own re-reading after a change ends nothing the toolkit started.
    if (!pickup->refresh) finish_started_operation(!pickup->failed, pickup->code, pickup->status);
    redraw_ = true;
    return true;
}

}  // namespace file_explorer::files_app
