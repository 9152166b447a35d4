/*
 * Decides whether a remote account view or DAV operation may start, from the payload texts, the
 * current account summaries and the account's last listing. Each function returns at the first
 * failing test, so the order of the tests decides which text the user sees when several apply. A
 * view needs only a known account; an operation must also pass the state, status, listing and
 * argument-count checks.
 */
#include "remote/remote_account_checks.h"

#include <algorithm>
#include <string_view>

namespace file_explorer::remote {

namespace {

// These operations carry an item URL as their third text, and that URL must come from the last
// listing.
bool names_a_listed_item(std::string_view operation) {
    return operation == "download" || operation == "delete" || operation == "rename";
}

// The number of payload texts an operation takes, 0 for an unknown one.
std::size_t expected_texts(std::string_view operation) {
    if (operation == "browse") return 2;
    if (operation == "create-folder" || operation == "download" || operation == "delete") return 3;
    if (operation == "rename") return 4;
    return 0;
}

}  // namespace

RemoteAccountInvocation check_remote_account_invocation(std::span<const std::string> texts,
                                                        const std::vector<RemoteAccountSummary>& accounts) {
    // The account is looked up before the operation is read, so an unknown account is reported
    // even for an operation this does not handle.
    if (texts.empty()) return std::string("missing remote account operation");
    if (texts.size() < 2) return std::string("missing remote account id");
    auto account = find_remote_account(accounts, texts[1]);
    if (!account) return std::string("remote account is no longer available");
    if (texts[0] == "details") return RemoteAccountViewRequest{RemoteAccountView::Details, std::move(*account)};
    if (texts[0] == "reauthenticate")
        return RemoteAccountViewRequest{RemoteAccountView::Reauthenticate, std::move(*account)};
    return RemoteAccountNotHandled{};
}

std::optional<std::string> check_remote_operation(std::span<const std::string> texts, const RemoteStartState& state,
                                                  const std::vector<RemoteAccountSummary>& accounts,
                                                  const RemoteListingUrls& listing) {
    if (state.other_operation_running) return "another file operation is still running";
    if (!state.effect_action) return "remote file operations must be effect actions";
    if (texts.empty()) return "missing remote DAV operation";
    if (texts.size() < 2) return "missing remote account id";
    const auto account = find_remote_account(accounts, texts[1]);
    if (!account) return "remote account is no longer available";
    if (account->status == RemoteAccountStatus::Disabled) return "remote account is disabled";
    if (state.remote_operation_running) return "a remote operation is already running";
    const std::string_view operation = texts[0];
    // This runs before the count check. So {"download", id} with no URL, or any item operation on
    // a never-browsed account, reports "remote file is no longer available".
    if (names_a_listed_item(operation)) {
        const bool listed = texts.size() >= 3 && listing && std::ranges::find(*listing, texts[2]) != listing->end();
        if (!listed) return "remote file is no longer available";
    }
    // An unknown operation expects 0 texts, and at least 2 are present here, so it always fails
    // this test.
    if (texts.size() != expected_texts(operation)) return "invalid remote file operation";
    return std::nullopt;
}

}  // namespace file_explorer::remote
