/*
 * Maps each SheetActionKind to the confirm button's label, the spoken detail for assistive
 * technology, the Command it runs and whether it is drawn as a danger button. Each method switches
 * on `kind` alone and reads only the fields that kind uses, so a SheetAction can be compared,
 * stored and turned into a command later without any other state.
 */
#include "command/sheet.h"

#include "i18n/i18n.h"

namespace file_explorer::command {

std::string SheetAction::label() const {
    switch (kind) {
        case SheetActionKind::DestructiveEviction: return i18n::tr("files-destructive-eviction-confirm");
        case SheetActionKind::PermanentDelete: return i18n::tr("files-permanent-delete-confirm");
        case SheetActionKind::EmptyTrash: return i18n::tr("files-empty-trash-confirm");
        case SheetActionKind::ApplySafeMerge: return i18n::tr("files-merge-apply-safe");
        case SheetActionKind::ChooseNearbyDestination: return i18n::tr("files-nearby-choose-destination");
        case SheetActionKind::RetryNearbyTransfer: return i18n::tr("files-nearby-retry");
    }
    // Reached only when `kind` holds a value outside the listed enumerators, since every
    // enumerator returns inside the switch; the label is then empty.
    return {};
}

std::string SheetAction::detail() const {
    switch (kind) {
        case SheetActionKind::DestructiveEviction: return i18n::tr("files-destructive-eviction-loss");
        // PermanentDelete and EmptyTrash share one loss text, because both erase data for good.
        case SheetActionKind::PermanentDelete:
        case SheetActionKind::EmptyTrash: return i18n::tr("files-permanent-delete-loss");
        case SheetActionKind::ApplySafeMerge: return i18n::tr("files-merge-apply-safe-detail");
        case SheetActionKind::ChooseNearbyDestination: return i18n::tr("files-nearby-consent-detail");
        case SheetActionKind::RetryNearbyTransfer: return i18n::tr("files-nearby-retry-detail");
    }
    return {};
}

Command SheetAction::command() const {
    switch (kind) {
        case SheetActionKind::DestructiveEviction: return EvictDestructively{paths};
        case SheetActionKind::PermanentDelete: return DeletePermanently{paths};
        case SheetActionKind::EmptyTrash: return EmptyTrash{};
        case SheetActionKind::ApplySafeMerge:
            // A merge always resolves with the fixed strategy "Merge" and the stored version; the
            // file is the first path, and an empty `paths` gives an empty string instead of
            // calling front() on an empty vector.
            return ResolveConflict{conflict, "Merge", version, paths.empty() ? std::string() : paths.front()};
        case SheetActionKind::ChooseNearbyDestination: return ShowNearbyDestinations{transfer};
        case SheetActionKind::RetryNearbyTransfer: return RetryNearby{transfer};
    }
    // Fallback for an out-of-range `kind`: a harmless Refresh instead of a data-changing command.
    return Refresh{};
}

// True for exactly the three kinds that erase or give up data; the merge and nearby-transfer kinds
// are never drawn as danger buttons.
bool SheetAction::destructive() const {
    return kind == SheetActionKind::DestructiveEviction || kind == SheetActionKind::PermanentDelete ||
           kind == SheetActionKind::EmptyTrash;
}

}  // namespace file_explorer::command
