/*
 * Decides which availability actions apply to a listed entry, using the entry's availability
 * projection: storage policy, whether that policy is inherited, residency and transfer phase.
 * `eligible` is the single test. `eligible_entries`, `availability_menu` and
 * `availability_operations` all build on it, so the selection filter, the item menu and an entry's
 * operations agree. The remaining functions translate each action into its command, its operation
 * descriptor and its menu entry, and translate a command back into its action. Menus and operation
 * lists follow the order of `kAvailabilityActions`.
 */
#include "collab/availability.h"

#include <algorithm>

#include "i18n/i18n.h"

namespace file_explorer::collab {

namespace {

using model::StoragePolicy;
using model::TransferPhase;

// Null when the entry has no collab data or that data has no availability projection, and every
// caller treats null as "not eligible". The pointer refers into `entry`, so it is only valid while
// the entry lives.
const model::AvailabilityProjection* projection(const model::FileEntry& entry) {
    if (!entry.collab.has_value() || !entry.collab->availability) return nullptr;
    return &*entry.collab->availability;
}

// `resident` and `not_resident` are tested separately, so a residency holding neither alternative
// passes both `!resident` and `!not_resident`.
bool resident(const model::AvailabilityProjection& a) { return std::holds_alternative<model::Resident>(a.residency); }
bool not_resident(const model::AvailabilityProjection& a) {
    return std::holds_alternative<model::NotResident>(a.residency);
}
bool idle(const model::AvailabilityProjection& a) { return a.transfer.phase == TransferPhase::Idle; }

}  // namespace

bool eligible(AvailabilityAction action, const model::FileEntry& entry) {
    const model::AvailabilityProjection* a = projection(entry);
    if (!a) return false;
    switch (action) {
        // Offered whenever the policy is Automatic, whether inherited or set on the item itself.
        case AvailabilityAction::KeepOffline: return a->policy == StoragePolicy::Automatic;
        // Only a pin set on the item itself can be lifted; an inherited pin is left to
        // `pinned_by_parent`.
        case AvailabilityAction::UseAutomaticStorage: return a->policy == StoragePolicy::Pinned && !a->policy_inherited;
        case AvailabilityAction::FreeLocalSpace:
            // Only a file, never a folder, with its own Automatic policy, no transfer in progress,
            // and a residency not known to be absent.
            return !entry.is_dir && a->policy == StoragePolicy::Automatic && !a->policy_inherited && idle(*a) &&
                   !not_resident(*a);
        // Retry needs data that is not fully resident and no transfer already running.
        case AvailabilityAction::RetryDownload: return !resident(*a) && idle(*a);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool pinned_by_parent(const model::FileEntry& entry) {
    const model::AvailabilityProjection* a = projection(entry);
    return a && a->policy == StoragePolicy::Pinned && a->policy_inherited;
}

std::vector<const model::FileEntry*> eligible_entries(AvailabilityAction action,
                                                      std::span<const model::FileEntry> entries,
                                                      std::span<const std::size_t> selected) {
    std::vector<const model::FileEntry*> out;
    // An index at or past `entries.size()` is skipped. A duplicated index yields the same pointer
    // twice. The pointers refer into the storage behind `entries`.
    for (std::size_t i : selected)
        if (i < entries.size() && eligible(action, entries[i])) out.push_back(&entries[i]);
    return out;
}

// This is the inverse of `availability_command` for all four actions. `RetryTransfer` is the
// command that maps to `RetryDownload`.
std::optional<AvailabilityAction> availability_action(const command::Command& c) {
    if (c.is<command::KeepOffline>()) return AvailabilityAction::KeepOffline;
    if (c.is<command::UseAutomaticStorage>()) return AvailabilityAction::UseAutomaticStorage;
    if (c.is<command::FreeLocalSpace>()) return AvailabilityAction::FreeLocalSpace;
    if (c.is<command::RetryTransfer>()) return AvailabilityAction::RetryDownload;
    return std::nullopt;
}

command::Command availability_command(AvailabilityAction action) {
    switch (action) {
        case AvailabilityAction::KeepOffline: return command::KeepOffline{};
        case AvailabilityAction::UseAutomaticStorage: return command::UseAutomaticStorage{};
        case AvailabilityAction::FreeLocalSpace: return command::FreeLocalSpace{};
        case AvailabilityAction::RetryDownload: return command::RetryTransfer{};
    }
    // Fallback for a value outside the enumerators.
    return command::KeepOffline{};
}

AvailabilityOperation availability_operation(AvailabilityAction action) {
    switch (action) {
        case AvailabilityAction::KeepOffline: return {"keep-offline", "files-keep-offline", "keep-offline"};
        case AvailabilityAction::UseAutomaticStorage:
            return {"automatic-storage", "files-use-automatic-storage", "automatic-storage"};
        case AvailabilityAction::FreeLocalSpace:
            return {"free-local-space", "files-free-local-space", "free-local-space"};
        // The payload here is `retry-transfer`, while the name is `retry-download`.
        case AvailabilityAction::RetryDownload: return {"retry-download", "files-retry-download", "retry-transfer"};
    }
    return {"keep-offline", "files-keep-offline", "keep-offline"};
}

std::vector<command::MenuEntry> availability_menu(std::span<const model::FileEntry> entries,
                                                  std::span<const std::size_t> selected) {
    // True when some in-range selected index passes `test`. An empty selection therefore yields an
    // empty menu.
    const auto any = [&](auto&& test) {
        return std::any_of(selected.begin(), selected.end(),
                           [&](std::size_t i) { return i < entries.size() && test(entries[i]); });
    };
    const auto any_eligible = [&](AvailabilityAction action) {
        return any([&](const model::FileEntry& e) { return eligible(action, e); });
    };
    std::vector<command::MenuEntry> out;
    const auto add = [&](AvailabilityAction action) {
        out.push_back({i18n::tr(availability_operation(action).title), availability_command(action)});
    };
    if (any_eligible(AvailabilityAction::KeepOffline)) add(AvailabilityAction::KeepOffline);
    // The disabled "pinned by parent" line appears only when no selected item can drop its own
    // pin. For example, one directly pinned item plus one item pinned by its parent yields just
    // "Use Automatic Storage".
    if (any_eligible(AvailabilityAction::UseAutomaticStorage))
        add(AvailabilityAction::UseAutomaticStorage);
    else if (any(pinned_by_parent))
        out.push_back({i18n::tr("files-pinned-by-parent"), std::nullopt});
    if (any_eligible(AvailabilityAction::FreeLocalSpace)) add(AvailabilityAction::FreeLocalSpace);
    if (any_eligible(AvailabilityAction::RetryDownload)) add(AvailabilityAction::RetryDownload);
    return out;
}

// Single-entry form of the menu, in the order of `kAvailabilityActions`, without the disabled
// pinned-by-parent line.
std::vector<AvailabilityOperation> availability_operations(const model::FileEntry& entry) {
    std::vector<AvailabilityOperation> out;
    for (AvailabilityAction action : kAvailabilityActions)
        if (eligible(action, entry)) out.push_back(availability_operation(action));
    return out;
}

}  // namespace file_explorer::collab
