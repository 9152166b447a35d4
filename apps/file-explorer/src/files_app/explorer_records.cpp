// The root's part of the record index: a step per sync and per load, the
// status when a scan could not read everything, and revealing a record's
// item for "files.reveal-record".
#include <nlohmann/json.hpp>

#include "collab_types/uuid.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "files_app/explorer_widget.h"
#include "i18n/i18n.h"

namespace file_explorer::files_app {

using vesk_actions::InvokeOutcome;

namespace {

// Each record's resource id is this prefix followed by the formatted uuid; record_resource builds
// such ids, and reveal_record and record_resource cut the prefix off by its length.
constexpr std::string_view kRecordPrefix = "files.record:";

// Returns the first entry matching the target either by collaborative record id or by path, so an
// entry without collaborative data is still found at the record's path.
std::optional<std::size_t> find_record_entry(const std::vector<model::FileEntry>& entries,
                                             const model::RecordTarget& target) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const model::FileEntry& e = entries[i];
        const bool same_record = e.collab.has_value() && e.collab->record_id == target.id;
        if (same_record || e.path == target.path) return i;
    }
    return std::nullopt;
}

}  // namespace

// Roots given in the config win; a config with fixed workspace roots indexes nothing; otherwise
// the model's default roots are used.
std::vector<std::string> FileExplorerWidget::record_roots(const ExplorerConfig& config) {
    if (config.record_index_roots) return *config.record_index_roots;
    if (config.fixed_workspace_roots) return {};
    return model::record_index_roots();
}

void FileExplorerWidget::step_records() {
    if (records_.step()) set_status(model::kRecordsNeedRefresh);
}

// The id comes from a string payload first, else from a prefixed resource id; with neither, it
// stays empty and locate decides the failure.
InvokeOutcome FileExplorerWidget::reveal_record(const vesk_actions::Invocation& inv, const nlohmann::json& payload) {
    std::string id;
    if (payload.is_string()) id = payload.get<std::string>();
    else if (inv.resource_id.starts_with(kRecordPrefix)) id = inv.resource_id.substr(kRecordPrefix.size());
    auto target = records_.locate(id);
    if (!target) return InvokeOutcome::fail(target.error());
    const auto parent = fileops::parent_path(target->path);
    if (!parent) return InvokeOutcome::fail(model::kRecordGone);
    // Navigation happens only when the record lies outside the shown folder, so a reveal inside it
    // keeps the current listing.
    if (!fileops::same_path(*parent, location_)) navigate(*parent);
    auto index = find_record_entry(entries_, *target);
    // A hidden item is shown rather than answered with nothing selected.
    if (!index && !show_hidden_ && fileops::file_name(target->path).starts_with('.')) {
        // After hidden items are turned on, the search runs again over the entries as they stand
        // after the toggle.
        toggle_hidden();
        index = find_record_entry(entries_, *target);
    }
    if (!index) return InvokeOutcome::fail(model::kRecordGone);
    select_and_reveal(*index);
    redraw_ = true;
    return InvokeOutcome::success();
}

std::optional<vesk_actions::Resource> FileExplorerWidget::record_resource(std::string_view id) const {
    // The prefix is cut by length, not checked; an id whose rest does not parse as a uuid gives no
    // resource.
    const auto uuid = collab_types::parse_uuid(id.substr(kRecordPrefix.size()));
    if (!uuid) return std::nullopt;
    const auto published = records_.published().find(*uuid);
    if (!published) return std::nullopt;
    vesk_actions::Resource r;
    // The id is rebuilt from the parsed uuid, so every spelling that parses to one uuid gives one
    // id.
    r.id = std::string(kRecordPrefix) + collab_types::format_uuid(*uuid);
    r.kind = "files.record";
    r.label = fileops::lossy_utf8(fileops::file_name(published->path));
    vesk_actions::Operation reveal;
    reveal.name = "reveal";
    reveal.title = i18n::tr("files-action-reveal");
    reveal.action = "files.reveal-record";
    // The uuid travels as a JSON string, the first form reveal_record reads.
    reveal.payload_json = nlohmann::json(collab_types::format_uuid(*uuid)).dump();
    reveal.operation_class = vesk_actions::OperationClass::View;
    r.operations.push_back(std::move(reveal));
    return r;
}

}  // namespace file_explorer::files_app
