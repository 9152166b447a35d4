// The Sharing sheet of the primary entry.
#include "files_app/explorer_widget.h"
#include "sharing/share_sheet.h"

namespace file_explorer::files_app {

bool FileExplorerWidget::show_sharing() {
    const auto primary = selection_.primary();
    // Returns false and opens nothing when there is no primary selection, its index lies past
    // entries_, or sharing_sheet gives no sheet.
    if (!primary || *primary >= entries_.size()) return false;
    auto sheet = sharing::sharing_sheet(entries_[*primary], identities_.directory());
    if (!sheet) return false;
    open_sheet(std::move(*sheet));
    return true;
}

}  // namespace file_explorer::files_app
