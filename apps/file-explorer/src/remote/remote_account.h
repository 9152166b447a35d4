// The remote file accounts as the program sees them: the usable WebDAV and
// Nextcloud accounts of the platform's account store, each summarised with
// its host and status, and the fixed English texts that show them (search
// item, details sheet, control identifiers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <accounts/account_store.h>
#include <accounts/sync_status.h>

namespace file_explorer::remote {

inline constexpr std::size_t kMaxRemoteAccounts = 64;
inline constexpr std::size_t kMaxRemoteLabelChars = 120;
inline constexpr std::size_t kMaxRemoteHostBytes = 253;

enum class RemoteAccountKind : std::uint8_t { WebDav, Nextcloud };

// 0 disabled; otherwise 1 + the stored status (1 when none is stored).
enum class RemoteAccountStatus : std::uint8_t {
    Disabled = 0,
    NotChecked = 1,
    Connecting = 2,
    Ready = 3,
    Offline = 4,
    SignInRequired = 5,
    NeedsAttention = 6,
};

struct RemoteAccountSummary {
    std::string id;
    std::string label;
    // Lowercase (ASCII), with the port when the URL names one.
    std::string host;
    RemoteAccountKind kind = RemoteAccountKind::WebDav;
    RemoteAccountStatus status = RemoteAccountStatus::NotChecked;

    friend bool operator==(const RemoteAccountSummary&, const RemoteAccountSummary&) = default;
};

RemoteAccountStatus remote_account_status(bool enabled, std::optional<accounts::AccountSyncStatus> stored);

// "WebDAV" or "Nextcloud".
std::string_view remote_kind_word(RemoteAccountKind kind);
// "Disabled", "Not checked yet", … and "This account is disabled in Settings", ….
std::string_view remote_status_label(RemoteAccountStatus status);
std::string_view remote_status_description(RemoteAccountStatus status);

// The summary of one stored account, or none when the program cannot use
// it: another kind, a Nextcloud account with files turned off, or a
// "server_url" that is not an https URL with a clean host and no user
// information, query or fragment.
std::optional<RemoteAccountSummary> summarize_remote_account(const accounts::Account& account,
                                                             std::optional<accounts::AccountSyncStatus> stored);

// The usable accounts in store order, at most kMaxRemoteAccounts.
std::vector<RemoteAccountSummary> list_remote_accounts(const accounts::AccountStore& store,
                                                       const accounts::AccountSyncStatusStore& statuses);
// The same from the platform's stores, read anew.
std::vector<RemoteAccountSummary> list_remote_accounts();
std::optional<RemoteAccountSummary> find_remote_account(std::string_view id);
std::optional<RemoteAccountSummary> find_remote_account(const std::vector<RemoteAccountSummary>& accounts,
                                                        std::string_view id);

// "files.remote-account:" + the identifier's UTF-8 bytes in lowercase hexadecimal.
std::string remote_account_control_id(std::string_view id);
// The account's control identifier, ":", and the item's URL in lowercase hexadecimal.
std::string remote_entry_control_id(std::string_view account_id, std::string_view url);

// The search item's detail line: kind, host and short status label joined by " · ".
std::string remote_account_search_detail(const RemoteAccountSummary& account);

// The details sheet ("Remote account details"), plain or in its sign-in form.
struct RemoteAccountDetails {
    std::string summary;
    std::vector<std::string> lines;
};
inline constexpr const char* kRemoteAccountDetailsTitle = "Remote account details";
RemoteAccountDetails remote_account_details(const RemoteAccountSummary& account, bool reauthenticate);

}  // namespace file_explorer::remote
