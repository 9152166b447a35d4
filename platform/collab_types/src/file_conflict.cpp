/*
 * Checks a FileConflictV1 against the invariants its header lists, stopping at the first one
 * broken with a fixed message; the checks run in the header's order.
 */
#include "collab_types/file_conflict.h"

#include <algorithm>

namespace collab_types {
namespace {

std::expected<void, std::string> fail(const char* reason) { return std::unexpected(std::string(reason)); }

bool has_repeated_version(const std::vector<VersionRefV1>& versions) {
    for (std::size_t i = 0; i < versions.size(); ++i)
        for (std::size_t j = i + 1; j < versions.size(); ++j)
            if (versions[i].version_id == versions[j].version_id) return true;
    return false;
}

}  // namespace

std::expected<void, std::string> FileConflictV1::validate() const {
    if (is_nil(id)) return fail("conflict id is nil");
    if (is_nil(record_id)) return fail("record id is nil");
    // The count is bounded before the pairwise scan, so has_repeated_version sees at most 8
    // entries, which is 28 comparisons.
    if (versions.size() < 2) return fail("a conflict needs at least two versions");
    if (versions.size() > kMaxConflictVersions) return fail("too many conflicting versions");
    for (const VersionRefV1& version : versions) {
        if (version.record_id != record_id) return fail("a version belongs to another record");
        if (is_nil(version.version_id)) return fail("a version id is nil");
    }
    // Only version ids are compared, because by this point every record id already equals the
    // conflict's.
    if (has_repeated_version(versions)) return fail("a version is listed twice");
    // Resolved needs a resolution and Open forbids one; either mismatch fails here.
    if ((status == ConflictStatus::Resolved) != resolution.has_value())
        return fail("status and resolution disagree");
    if (resolution && is_nil(resolution->result)) return fail("resolution result is nil");
    return {};
}

}  // namespace collab_types
