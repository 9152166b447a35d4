// The checks that decide whether a remote account invocation may go ahead,
// in the order the user is told about them: each failure is the one text
// the invocation answers with, and a refused operation starts nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "remote/remote_account.h"

namespace file_explorer::remote {

// What the "files.remote-account" action asks for.
enum class RemoteAccountView : std::uint8_t { Details, Reauthenticate };
struct RemoteAccountViewRequest {
    RemoteAccountView view = RemoteAccountView::Details;
    RemoteAccountSummary account;
};
struct RemoteAccountNotHandled {};
using RemoteAccountInvocation = std::variant<RemoteAccountViewRequest, RemoteAccountNotHandled, std::string>;

// Payload texts (operation, account identifier): the sheet to open, not
// handled for another operation, or a failure text. A disabled account's
// sheet is shown all the same.
RemoteAccountInvocation check_remote_account_invocation(std::span<const std::string> texts,
                                                        const std::vector<RemoteAccountSummary>& accounts);

// What the root knows when a "files.remote-dav" invocation arrives.
struct RemoteStartState {
    // A background operation of another area (sharing, history) runs.
    bool other_operation_running = false;
    // A remote operation runs.
    bool remote_operation_running = false;
    bool effect_action = false;
};

// The URLs of the account's last listing; none when it was never browsed.
using RemoteListingUrls = std::optional<std::vector<std::string>>;

// Payload texts (operation, account identifier, arguments): none when the
// operation may start, else its failure text.
std::optional<std::string> check_remote_operation(std::span<const std::string> texts, const RemoteStartState& state,
                                                  const std::vector<RemoteAccountSummary>& accounts,
                                                  const RemoteListingUrls& listing);

}  // namespace file_explorer::remote
