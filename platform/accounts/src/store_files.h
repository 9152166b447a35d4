// The two JSON files of the configuration root, read and written whole.
// Writers hold the root's lock (RootLock) around read, change and write.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <collab_types/strict_json.h>

#include "accounts/account_store.h"
#include "accounts/sync_status.h"

namespace accounts::detail {

inline constexpr const char* kStoreFile = "accounts.json";
inline constexpr const char* kStatusFile = "status.json";

// The accounts of the store file: empty when the file is missing, none when it
// is unreadable, oversized or invalid.
std::optional<std::vector<Account>> decode_store(std::string_view text);
std::optional<std::vector<Account>> read_accounts(const std::filesystem::path& root);
std::expected<void, std::string> write_accounts(const std::filesystem::path& root,
                                                const std::vector<Account>& accounts);

// The valid statuses of the status file; a damaged file gives none at all.
std::map<AccountId, AccountSyncStatus> decode_statuses(std::string_view text);
std::map<AccountId, AccountSyncStatus> read_statuses(const std::filesystem::path& root);
std::expected<void, std::string> write_statuses(const std::filesystem::path& root,
                                                const std::map<AccountId, AccountSyncStatus>& statuses);

// The same checks for what is read and what is written.
bool valid_account(const Account& account);
collab_types::Json encode_account(const Account& account);

}  // namespace accounts::detail
