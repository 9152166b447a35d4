// The primary entry's sharing entries of the item menu.
#include "files_app/explorer_widget.h"
#include "sharing/share_menu.h"

namespace file_explorer::files_app {

void FileExplorerWidget::add_sharing_menu(MenuContext& c) const {
    // Both lists are filled only for one selected primary that still lies inside entries_;
    // otherwise they stay as they were, empty in a fresh context. Both use the same channel flag.
    if (c.selected.size() != 1 || !c.primary || *c.primary >= entries_.size()) return;
    const model::FileEntry& entry = entries_[*c.primary];
    const bool channel = share_channel(entry);
    c.share_entries = sharing::share_menu_entries(entry, identities_.directory(), channel);
    c.revoke_entries = sharing::revoke_menu_entries(entry, identities_.directory(), channel);
}

}  // namespace file_explorer::files_app
