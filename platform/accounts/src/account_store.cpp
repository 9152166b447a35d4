/*
 * Keeps the account list in one JSON file under the configuration root and changes it under the
 * root's lock. Reading goes read_accounts, then decode_store, then decode_account for each entry.
 * A bad entry, a duplicate id, a wrong schema or oversize text rejects the whole file, while a
 * missing file reads as no accounts. add_account, set_account_enabled and remove_account take
 * RootLock, reread through accounts_for_change, edit the vector and write it back whole with
 * write_accounts. AccountStore is a read-only snapshot that shows an unreadable file as empty.
 */
#include "accounts/account_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <collab_types/strict_json.h>

#include "accounts/config_root.h"
#include "accounts/secret_vault.h"
#include "file_io.h"
#include "store_files.h"

namespace accounts {

namespace detail {

namespace {

using collab_types::Json;

// Byte limits that valid_account applies both to decoded accounts and to accounts about to be
// added.
constexpr std::size_t kMaxKindBytes = 64;
constexpr std::size_t kMaxLabelBytes = 1024;
constexpr std::size_t kMaxSettingKeyBytes = 128;
constexpr std::size_t kMaxSettingTextBytes = 4096;
// The root object, the account list, an account, its settings.
constexpr std::size_t kStoreDepth = 4;

// Sizes are in bytes, not code points. A min_bytes of 0 lets an empty label or an empty text
// setting through.
bool clean_text(const std::string& text, std::size_t min_bytes, std::size_t max_bytes) {
    return text.size() >= min_bytes && text.size() <= max_bytes && is_clean_utf8(text);
}

// Only string values have content to check. Booleans and unsigned numbers pass once the key has 1
// to 128 clean bytes.
bool valid_setting(const std::string& key, const SettingValue& value) {
    if (!clean_text(key, 1, kMaxSettingKeyBytes)) return false;
    const auto* text = std::get_if<std::string>(&value);
    return !text || clean_text(*text, 0, kMaxSettingTextBytes);
}

// Only booleans, unsigned integers and strings become settings. A negative or fractional number,
// null, an array or an object makes decode_account refuse the whole account.
std::optional<SettingValue> decode_setting(const Json& value) {
    if (value.is_boolean()) return SettingValue(value.get<bool>());
    if (value.is_number_unsigned()) return SettingValue(value.get<std::uint64_t>());
    if (value.is_string()) return SettingValue(value.get<std::string>());
    return std::nullopt;
}

std::optional<Account> decode_account(const Json& value) {
    std::string id_text;
    std::string kind;
    std::string label;
    bool enabled = true;
    Json settings_json;
    // All five fields are required, and the result is discarded unless closed() then reports
    // success.
    collab_types::Fields fields(value);
    fields.required("id", id_text).required("kind", kind).required("label", label);
    fields.required("enabled", enabled).required("settings", settings_json);
    // settings must be a JSON object even when it is empty.
    if (!fields.closed() || !settings_json.is_object()) return std::nullopt;
    auto id = AccountId::from_text(id_text);
    if (!id) return std::nullopt;
    // Settings start empty and are filled below. kind and label are only checked afterwards, by
    // valid_account.
    Account account{*id, std::move(kind), std::move(label), {}, enabled};
    for (const auto& [key, setting] : settings_json.items()) {
        auto decoded = decode_setting(setting);
        if (!decoded) return std::nullopt;
        account.settings.emplace(key, std::move(*decoded));
    }
    // Runs the same size and UTF-8 checks that guard add_account, so a file with an overlong label
    // reads as damaged.
    if (!valid_account(account)) return std::nullopt;
    return account;
}

}  // namespace

// The visitor assigns whichever bool, uint64 or string the variant holds. Each setting keeps its
// JSON type, which decode_setting maps back to the same alternative.
Json encode_account(const Account& account) {
    Json settings = Json::object();
    for (const auto& [key, value] : account.settings)
        std::visit([&](const auto& v) { settings[key] = v; }, value);
    return Json{{"id", account.id.text()},
                {"kind", account.kind},
                {"label", account.label},
                {"enabled", account.enabled},
                {"settings", std::move(settings)}};
}

// The id is not checked here. kind needs 1 to 64 bytes, label 0 to 1024, and every setting must
// pass valid_setting.
bool valid_account(const Account& account) {
    if (!clean_text(account.kind, 1, kMaxKindBytes) || !clean_text(account.label, 0, kMaxLabelBytes))
        return false;
    return std::ranges::all_of(account.settings,
                               [](const auto& setting) { return valid_setting(setting.first, setting.second); });
}

std::optional<std::vector<Account>> decode_store(std::string_view text) {
    if (text.size() > kMaxStoreBytes) return std::nullopt;
    // kStoreDepth is passed as the nesting bound, matching the four levels a valid store uses.
    auto json = collab_types::parse_strict_json(text, kStoreDepth);
    if (!json) return std::nullopt;
    std::uint64_t schema = 0;
    Json list;
    collab_types::Fields fields(*json);
    fields.required("schema_version", schema).required("accounts", list);
    // Only schema_version 1 is accepted. A list longer than kMaxAccounts is refused before any
    // entry is decoded.
    if (!fields.closed() || schema != 1 || !list.is_array() || list.size() > kMaxAccounts) return std::nullopt;
    std::vector<Account> accounts;
    std::set<AccountId> seen;
    for (const Json& item : list) {
        auto account = decode_account(item);
        // seen.insert returns false for the second copy of an id, so a duplicate rejects the whole
        // file rather than keeping the first copy.
        if (!account || !seen.insert(account->id).second) return std::nullopt;
        accounts.push_back(std::move(*account));
    }
    return accounts;
}

std::optional<std::vector<Account>> read_accounts(const std::filesystem::path& root) {
    const std::filesystem::path path = root / kStoreFile;
    struct stat st {};
    // Only ENOENT means an empty store. lstat does not follow a final link, so a dangling link is
    // not taken for a missing file; the O_NOFOLLOW read then refuses it. Any other lstat failure
    // falls through to the read, which decides.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::vector<Account>{};
    // AT_FDCWD makes the full path resolve as given.
    auto text = read_file_bounded(AT_FDCWD, path.string(), kMaxStoreBytes);
    if (!text) return std::nullopt;
    return decode_store(*text);
}

std::expected<void, std::string> write_accounts(const std::filesystem::path& root,
                                                const std::vector<Account>& accounts) {
    // Applies the same count and size limits the reader enforces, so nothing is written that
    // decode_store would refuse on the next load.
    if (accounts.size() > kMaxAccounts) return std::unexpected(std::string("too many accounts"));
    const std::string text = format_account_store(accounts);
    if (text.size() > kMaxStoreBytes) return std::unexpected(std::string("the account store would be too large"));
    auto folder = open_folder(root);
    if (!folder) return std::unexpected(folder.error());
    // replace_file sets mode 0600 with fchmod, whatever the umask.
    return replace_file(folder->get(), kStoreFile, text, 0600);
}

}  // namespace detail

// Dumps with two-space indentation and a final newline. error_handler_t::replace makes dump
// substitute invalid UTF-8 instead of throwing.
std::string format_account_store(const std::vector<Account>& accounts) {
    collab_types::Json list = collab_types::Json::array();
    for (const Account& account : accounts) list.push_back(detail::encode_account(account));
    const collab_types::Json store{{"schema_version", 1}, {"accounts", std::move(list)}};
    return store.dump(2, ' ', false, collab_types::Json::error_handler_t::replace) + "\n";
}

// Gives nullptr both when the key is absent and when it holds a bool or a number.
const std::string* Account::text_setting(std::string_view key) const {
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : std::get_if<std::string>(&it->second);
}

// Likewise gives none both when the key is absent and when it holds no boolean, so callers cannot
// tell the two apart.
std::optional<bool> Account::bool_setting(std::string_view key) const {
    const auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    const bool* value = std::get_if<bool>(&it->second);
    return value ? std::optional<bool>(*value) : std::nullopt;
}

AccountStore AccountStore::load() { return load(config_root()); }

// Invalid text gives an empty store and reports no error.
AccountStore AccountStore::parse(std::string_view text) {
    AccountStore store;
    if (auto accounts = detail::decode_store(text)) store.accounts_ = std::move(*accounts);
    return store;
}

// A damaged or unreadable file also gives an empty store. Changes go through accounts_for_change
// instead, which stops with an error.
AccountStore AccountStore::load(const std::filesystem::path& root) {
    AccountStore store;
    if (auto accounts = detail::read_accounts(root)) store.accounts_ = std::move(*accounts);
    return store;
}

const Account* AccountStore::get(const AccountId& id) const {
    // A linear search on the id member. Ids in a decoded store are unique, so the first match is
    // the only one.
    const auto it = std::ranges::find(accounts_, id, &Account::id);
    return it == accounts_.end() ? nullptr : &*it;
}

namespace {

// Reads the store for a change; a damaged store is left for a person to
// look at rather than overwritten.
std::expected<std::vector<Account>, std::string> accounts_for_change(const std::filesystem::path& root) {
    auto accounts = detail::read_accounts(root);
    // An empty result here would let the change write a short list over the damaged file, so
    // damage is an error rather than no accounts.
    if (!accounts)
        return std::unexpected("the account store is damaged; move it aside: " + (root / detail::kStoreFile).string());
    return std::move(*accounts);
}

}  // namespace

std::expected<void, std::string> add_account(const std::filesystem::path& root, const Account& account) {
    // Checked before the lock, so an invalid account never touches the files.
    if (!detail::valid_account(account)) return std::unexpected(std::string("invalid account"));
    // The lock is held until return, across the read, the duplicate check and the write, so two
    // concurrent adds cannot both miss each other's id.
    auto lock = detail::RootLock::acquire(root);
    if (!lock) return std::unexpected(lock.error());
    auto accounts = accounts_for_change(root);
    if (!accounts) return std::unexpected(accounts.error());
    // Compared against the list reread under the lock, not an earlier snapshot.
    if (std::ranges::find(*accounts, account.id, &Account::id) != accounts->end())
        return std::unexpected(std::string("the account already exists"));
    accounts->push_back(account);
    return detail::write_accounts(root, *accounts);
}

std::expected<void, std::string> set_account_enabled(const std::filesystem::path& root, const AccountId& id,
                                                     bool enabled) {
    auto lock = detail::RootLock::acquire(root);
    if (!lock) return std::unexpected(lock.error());
    auto accounts = accounts_for_change(root);
    if (!accounts) return std::unexpected(accounts.error());
    const auto it = std::ranges::find(*accounts, id, &Account::id);
    if (it == accounts->end()) return std::unexpected(std::string("no such account"));
    it->enabled = enabled;
    return detail::write_accounts(root, *accounts);
}

std::expected<bool, std::string> remove_account(const std::filesystem::path& root, const AccountId& id) {
    auto lock = detail::RootLock::acquire(root);
    if (!lock) return std::unexpected(lock.error());
    auto accounts = accounts_for_change(root);
    if (!accounts) return std::unexpected(accounts.error());
    // erase_if returns how many accounts were removed. Ids are unique, so this is 0 or 1.
    const auto removed = std::erase_if(*accounts, [&](const Account& a) { return a.id == id; });
    // An unknown id gives false, not an error, and nothing is written.
    if (removed == 0) return false;
    // The secret goes first: an account must never outlive its removal as a
    // credential nobody can see in Settings any more.
    if (auto vault = SecretVault::open(root)) {
        // Reached only when the vault opened, so a vault that is missing or not private is passed
        // over. A secret that is already absent gives false, which is not an error.
        auto gone = vault->remove(id);
        if (!gone) return std::unexpected(gone.error());
    }
    // read_statuses gives an empty map for a damaged status file, so erase finds nothing and that
    // file is left as it is.
    auto statuses = detail::read_statuses(root);
    if (statuses.erase(id) > 0) {
        auto written = detail::write_statuses(root, statuses);
        if (!written) return std::unexpected(written.error());
    }
    // The account list is written last. If an earlier step fails, the account is still listed and
    // remove can be run again.
    auto written = detail::write_accounts(root, *accounts);
    if (!written) return std::unexpected(written.error());
    return true;
}

}  // namespace accounts
