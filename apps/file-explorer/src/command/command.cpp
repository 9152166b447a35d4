/*
 * Gives each command its kebab-case name by its index in Payload.
 */
#include "command/command.h"

#include <array>

namespace file_explorer::command {

std::string_view name_at(std::size_t index) {
    // Indexed by the Payload alternative, so the names must stay in declaration order. The array
    // is sized by kCommandCount, so extra names fail to compile, while missing trailing ones
    // become empty views.
    static constexpr std::array<std::string_view, kCommandCount> kNames = {
        "navigate-to-path", "open-path", "go-up", "go-back", "go-forward", "refresh", "item-clicked",
        "context-menu-requested", "open-item", "move-cursor", "sort-by-column", "set-view-mode",
        "show-sort-menu", "show-view-menu", "set-sort-key", "toggle-sort-direction", "show-shortcuts",
        "set-sort-direction", "select-all", "open-terminal", "new-folder", "start-rename",
        "commit-rename", "cancel-rename", "move-to-trash", "undo-trash", "copy", "cut", "paste",
        "extract-here", "extract-archive", "compress", "send-nearby", "send-nearby-to",
        "show-nearby-destinations", "accept-nearby", "retry-nearby", "cancel-nearby",
        "show-template-menu", "new-from-template", "favourite-context-menu", "item-pressed",
        "start-drag", "add-favourite", "remove-favourite", "reorder-favourites", "zoom-in",
        "zoom-out", "toggle-hidden", "restore", "request-empty-trash", "delete-permanently",
        "empty-trash", "keep-offline", "use-automatic-storage", "free-local-space",
        "evict-destructively", "retry-transfer", "show-properties", "show-availability",
        "show-sharing", "create-share-link", "share-with", "compose-share", "revoke-share",
        "open-history", "open-history-version", "open-history-alt", "show-in-activity",
        "restore-previous-version", "resolve-conflict", "review-merge", "decline-nearby-offer",
    };
    // An index past the table yields an empty name rather than an out-of-range access.
    return index < kNames.size() ? kNames[index] : std::string_view();
}

// payload_.index() is the position of the held alternative in Payload, for example 0 for
// NavigateToPath.
std::string_view Command::name() const { return name_at(payload_.index()); }

}  // namespace file_explorer::command
