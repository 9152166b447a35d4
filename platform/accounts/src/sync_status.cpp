/*
 * Keeps a sync status number for each account in the root's status file and lets sync code report
 * it. The file is decoded leniently: an entry with a bad id or an out-of-range number is dropped
 * alone, and an unreadable or unparsable file gives an empty map. set_sync_status takes the root
 * lock, rereads the map, changes one entry and writes the whole file back. AccountSyncReporter
 * does the same for its own root and account.
 */
#include "accounts/sync_status.h"

#include <fcntl.h>

#include <collab_types/strict_json.h>

#include "accounts/config_root.h"
#include "file_io.h"
#include "store_files.h"

namespace accounts {

namespace detail {

namespace {

using collab_types::Json;

// The root object and the status map.
constexpr std::size_t kStatusDepth = 2;

}  // namespace

std::map<AccountId, AccountSyncStatus> read_statuses(const std::filesystem::path& root) {
    // A missing, unreadable, irregular or oversize file all give the same empty map.
    auto text = read_file_bounded(AT_FDCWD, (root / kStatusFile).string(), kMaxStatusBytes);
    if (!text) return {};
    return decode_statuses(*text);
}

std::map<AccountId, AccountSyncStatus> decode_statuses(std::string_view text) {
    std::map<AccountId, AccountSyncStatus> statuses;
    // Oversize text is dropped before it is parsed.
    if (text.size() > kMaxStatusBytes) return statuses;
    auto json = collab_types::parse_strict_json(text, kStatusDepth);
    if (!json) return statuses;
    std::uint64_t schema = 0;
    Json map;
    collab_types::Fields fields(*json);
    fields.required("schema_version", schema).required("statuses", map);
    if (!fields.closed() || schema != 1 || !map.is_object()) return statuses;
    for (const auto& [key, value] : map.items()) {
        auto id = AccountId::from_text(key);
        // Bad entries are skipped one at a time, and the rest are kept.
        if (!id || !value.is_number_unsigned()) continue;
        if (auto status = sync_status_from_number(value.get<std::uint64_t>())) statuses.emplace(*id, *status);
    }
    return statuses;
}

std::expected<void, std::string> write_statuses(const std::filesystem::path& root,
                                                const std::map<AccountId, AccountSyncStatus>& statuses) {
    Json map = Json::object();
    // Stores the enumerator's number, the same value sync_status_from_number accepts when reading.
    for (const auto& [id, status] : statuses) map[id.text()] = static_cast<unsigned>(status);
    const Json file{{"schema_version", 1}, {"statuses", std::move(map)}};
    const std::string text = file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // Checked after formatting, since the size depends on the ids.
    if (text.size() > kMaxStatusBytes) return std::unexpected(std::string("the status store would be too large"));
    auto folder = open_folder(root);
    if (!folder) return std::unexpected(folder.error());
    return replace_file(folder->get(), kStatusFile, text, 0600);
}

}  // namespace detail

std::optional<AccountSyncStatus> sync_status_from_number(std::uint64_t value) {
    // Accepts 0 up to the value of failed, which this test treats as the highest status. Anything
    // larger gives none.
    if (value > static_cast<std::uint64_t>(AccountSyncStatus::failed)) return std::nullopt;
    return static_cast<AccountSyncStatus>(value);
}

AccountSyncStatusStore AccountSyncStatusStore::load() { return load(config_root()); }

AccountSyncStatusStore AccountSyncStatusStore::parse(std::string_view text) {
    AccountSyncStatusStore store;
    store.statuses_ = detail::decode_statuses(text);
    return store;
}

AccountSyncStatusStore AccountSyncStatusStore::load(const std::filesystem::path& root) {
    AccountSyncStatusStore store;
    store.statuses_ = detail::read_statuses(root);
    return store;
}

// Gives none for an account with no status.
std::optional<AccountSyncStatus> AccountSyncStatusStore::get(const AccountId& id) const {
    const auto it = statuses_.find(id);
    if (it == statuses_.end()) return std::nullopt;
    return it->second;
}

std::expected<void, std::string> set_sync_status(const std::filesystem::path& root, const AccountId& id,
                                                 std::optional<AccountSyncStatus> status) {
    auto lock = detail::RootLock::acquire(root);
    if (!lock) return std::unexpected(lock.error());
    // Statuses are only hints for Settings: a damaged file is simply replaced.
    auto statuses = detail::read_statuses(root);
    // An empty status clears the entry. Clearing an entry that is not there writes nothing.
    if (status)
        statuses.insert_or_assign(id, *status);
    else if (statuses.erase(id) == 0)
        return {};
    // A damaged file is replaced by the valid entries that were read, plus this change.
    return detail::write_statuses(root, statuses);
}

std::expected<void, std::string> AccountSyncReporter::report(AccountSyncStatus status) const {
    // Each report takes the root lock and rewrites the file. Whether the account exists is not
    // checked.
    return set_sync_status(root_, id_, status);
}

std::expected<void, std::string> AccountSyncReporter::succeeded() const { return report(AccountSyncStatus::ready); }
std::expected<void, std::string> AccountSyncReporter::offline() const { return report(AccountSyncStatus::offline); }
std::expected<void, std::string> AccountSyncReporter::needs_authentication() const {
    return report(AccountSyncStatus::needs_authentication);
}
std::expected<void, std::string> AccountSyncReporter::failed() const { return report(AccountSyncStatus::failed); }

}  // namespace accounts
