// Merge review: the workspace service's preflight of merging one version of
// an open conflict, read on a worker and shown in a sheet that offers
// "Apply safe merge" only for a safe verdict.
#pragma once

#include <string>
#include <variant>

#include "collab_types/merge_preflight.h"
#include "command/sheet.h"

namespace file_explorer::collab {

// The preflight of `conflict` on the file at `path` itself (a final link is
// not followed), valid for that conflict; none for anything else.
std::optional<collab_types::MergePreflightProjectionV1> read_merge_preflight(const std::string& path,
                                                                             const collab_types::Uuid& conflict);

struct PreflightUnavailable {
    bool operator==(const PreflightUnavailable&) const = default;
};
using MergeOutcome = std::variant<collab_types::MergePreflightProjectionV1, PreflightUnavailable>;

struct MergeResult {
    collab_types::Uuid conflict{};
    collab_types::Uuid version{};
    MergeOutcome outcome;
    bool operator==(const MergeResult&) const = default;
};

// What a worker does: read the preflight of the file at `path`.
MergeResult check_merge(const std::string& path, const collab_types::Uuid& conflict,
                        const collab_types::Uuid& version);

// The sheet while the check runs.
command::Sheet merge_checking_sheet(const std::string& file_name, const std::string& device_text);
// Replaces the summary, lines and action of the open review sheet by the
// verdict; the apply action names the reviewed file.
void show_merge_verdict(command::Sheet& sheet, const MergeResult& result, const std::string& path);

}  // namespace file_explorer::collab
