// The account store: every configured account with its kind, label, settings
// and enabled flag, in the order Settings added them. It never holds a
// secret; those live in the secret vault.
//
// The store is the file "accounts.json" in the configuration root, a JSON
// object {"schema_version": 1, "accounts": [...]}. Reading never fails: a
// missing, oversized (over kMaxStoreBytes), damaged or invalid file reads as
// no accounts at all, never as some of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "accounts/account_id.h"

namespace accounts {

inline constexpr std::size_t kMaxStoreBytes = 1 << 20;
inline constexpr std::size_t kMaxAccounts = 1024;

using SettingValue = std::variant<bool, std::uint64_t, std::string>;
using Settings = std::map<std::string, SettingValue, std::less<>>;

struct Account {
    AccountId id;
    // "webdav", "nextcloud", or another kind the program does not use.
    std::string kind;
    // The display name; may be empty.
    std::string label;
    Settings settings;
    bool enabled = true;

    // The setting when it is text / a boolean; none when missing or of another type.
    const std::string* text_setting(std::string_view key) const;
    std::optional<bool> bool_setting(std::string_view key) const;

    friend bool operator==(const Account&, const Account&) = default;
};

class AccountStore {
public:
    // The store under config_root() / under `root`.
    static AccountStore load();
    static AccountStore load(const std::filesystem::path& root);
    // The store of a file's text, by the same rules.
    static AccountStore parse(std::string_view text);

    const Account* get(const AccountId& id) const;
    const std::vector<Account>& accounts() const { return accounts_; }

private:
    std::vector<Account> accounts_;
};

// The text of a store file holding `accounts`.
std::string format_account_store(const std::vector<Account>& accounts);

// Settings' side. Each change holds the root's lock and replaces the whole
// file by rename, so readers see the old or the new store, never a mix.
// A damaged store is replaced by one holding only the change.
std::expected<void, std::string> add_account(const std::filesystem::path& root, const Account& account);
std::expected<void, std::string> set_account_enabled(const std::filesystem::path& root, const AccountId& id,
                                                     bool enabled);
// Removes the account, its stored status and its secret; false when there was no such account.
std::expected<bool, std::string> remove_account(const std::filesystem::path& root, const AccountId& id);

}  // namespace accounts
