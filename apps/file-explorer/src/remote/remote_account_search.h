// The remote accounts as entries of the remote-accounts catalog of the
// platform's search.
#pragma once

#include <cstdint>
#include <vector>

#include "remote/remote_account.h"
#include "vesk_ui/search_catalog.h"

namespace file_explorer::remote {

// Identifier the account's control identifier, title its label, detail
// kind, host and status; activating it shows the connection details.
vesk_ui::SearchResult remote_account_search_entry(const RemoteAccountSummary& account);
// What a search matches: the label, the kind word and the host.
std::string remote_account_search_text(const RemoteAccountSummary& account);

// Inserts or updates every account stamped with `generation`, then removes
// the entries of older generations.
void publish_remote_accounts(vesk_ui::SearchCatalog& catalog, std::uint64_t generation,
                             const std::vector<RemoteAccountSummary>& accounts);

}  // namespace file_explorer::remote
