// The account status store: what the last use of each account found, as
// Settings shows it. Stored as the file "status.json" in the configuration
// root, {"schema_version": 1, "statuses": {"<account id>": 0-5, ...}}.
// A value outside 0–5 reads as no status; a missing, oversized or damaged
// file reads as no status for any account.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "accounts/account_id.h"

namespace accounts {

inline constexpr std::size_t kMaxStatusBytes = 1 << 20;

enum class AccountSyncStatus : std::uint8_t {
    unchecked = 0,
    connecting = 1,
    ready = 2,
    offline = 3,
    needs_authentication = 4,
    failed = 5,
};

std::optional<AccountSyncStatus> sync_status_from_number(std::uint64_t value);

class AccountSyncStatusStore {
public:
    static AccountSyncStatusStore load();
    static AccountSyncStatusStore load(const std::filesystem::path& root);
    // The statuses of a file's text, by the same rules.
    static AccountSyncStatusStore parse(std::string_view text);

    std::optional<AccountSyncStatus> get(const AccountId& id) const;

private:
    std::map<AccountId, AccountSyncStatus> statuses_;
};

// Sets (none: clears) the status of one account. Concurrent writers, also
// from other processes, are serialised by the root's lock; the file is
// replaced by rename, so no update is lost and no reader sees a torn file.
std::expected<void, std::string> set_sync_status(const std::filesystem::path& root, const AccountId& id,
                                                 std::optional<AccountSyncStatus> status);

// What a client reports after each request to the account's server.
class AccountSyncReporter {
public:
    AccountSyncReporter(std::filesystem::path root, AccountId id) : root_(std::move(root)), id_(std::move(id)) {}

    // A failed report changes nothing else: the request's own outcome stands.
    std::expected<void, std::string> succeeded() const;
    std::expected<void, std::string> offline() const;
    std::expected<void, std::string> needs_authentication() const;
    std::expected<void, std::string> failed() const;

private:
    std::expected<void, std::string> report(AccountSyncStatus status) const;

    std::filesystem::path root_;
    AccountId id_;
};

}  // namespace accounts
