/*
 * Publishes account summaries to the platform's search catalog. Each account becomes one entry,
 * matched on its label, kind word and host. Activating an entry runs the "details" view.
 */
#include "remote/remote_account_search.h"

#include <nlohmann/json.hpp>

namespace file_explorer::remote {

vesk_ui::SearchResult remote_account_search_entry(const RemoteAccountSummary& account) {
    vesk_ui::SearchResult r;
    r.id = remote_account_control_id(account.id);
    r.title = account.label;
    r.detail = remote_account_search_detail(account);
    r.icon = vesk_ui::Icon::PlaceRemote;
    r.action = "files.remote-account";
    r.operation = "open-remote-account";
    r.action_label = "Show connection details";
    r.action_address = r.id;
    // The payload ("details", id) is the text pair that check_remote_account_invocation reads as a
    // details request.
    r.payload_json = nlohmann::json::array({"details", account.id}).dump();
    r.operation_class = vesk_actions::OperationClass::View;
    return r;
}

std::string remote_account_search_text(const RemoteAccountSummary& account) {
    const char sep = vesk_ui::search_field_separator;
    return account.label + sep + std::string(remote_kind_word(account.kind)) + sep + account.host;
}

void publish_remote_accounts(vesk_ui::SearchCatalog& catalog, std::uint64_t generation,
                             const std::vector<RemoteAccountSummary>& accounts) {
    // Upserting with the current generation marks each listed account as current, so the sweep
    // that follows removes only accounts that are gone.
    for (const auto& account : accounts)
        (void)catalog.upsert(remote_account_search_entry(account), remote_account_search_text(account), generation);
    // At most kMaxRemoteAccounts: one sweep takes every older entry.
    while (!catalog.sweep_older_than(generation, 256).done) {
    }
}

}  // namespace file_explorer::remote
