/*
 * Links the remote accounts to the program's actions, runs DAV requests on a background thread and
 * folds their results back into the area's state. accounts() caches the summaries and their
 * resources, rebuilding both when the config root or the stat stamps of its two JSON files change.
 * start checks an invocation and calls launch, which sets pending_ and hands the request to spawn_
 * with slot_ and runner_. poll takes the finished result from slot_ and passes it to apply. After
 * a successful change, apply relaunches a browse so listings_, which item operations are checked
 * against, is read again.
 */
#include "remote/remote_area.h"

#include <algorithm>
#include <thread>

#include <accounts/account_store.h>
#include <accounts/config_root.h>
#include <accounts/secret_vault.h>
#include <accounts/sync_status.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace file_explorer::remote {

namespace {

using vesk_actions::Operation;
using vesk_actions::OperationClass;
using vesk_actions::Resource;

constexpr std::size_t kPanelLines = 512;

// The texts become the operation's payload as a JSON array.
Operation remote_op(std::string name, std::string title, std::string action, nlohmann::json texts,
                    OperationClass cls) {
    Operation op;
    op.name = std::move(name);
    op.title = std::move(title);
    op.action = std::move(action);
    op.payload_json = texts.dump();
    op.operation_class = cls;
    return op;
}

// The remote-file operations of a disabled account stay listed, unavailable.
void mark_disabled(Operation& op, const RemoteAccountSummary& account) {
    if (account.status == RemoteAccountStatus::Disabled)
        op.unavailable = {"account_disabled", std::string(remote_status_description(RemoteAccountStatus::Disabled))};
}

// The two view operations are never marked, just as check_remote_account_invocation ignores
// status, so a disabled account's details can still be opened.
Resource account_resource(const RemoteAccountSummary& account) {
    Resource r;
    r.id = remote_account_control_id(account.id);
    r.kind = "files.remote-account";
    r.label = account.label;
    r.operations.push_back(remote_op("open-remote-account", "Show connection details", "files.remote-account",
                                     {"details", account.id}, OperationClass::View));
    Operation create = remote_op("create-folder", "Create remote folder", "files.remote-dav",
                                 {"create-folder", account.id}, OperationClass::Effect);
    create.text_argument = vesk_actions::TextArgument{"value", "Folder name", "New Folder"};
    mark_disabled(create, account);
    r.operations.push_back(std::move(create));
    Operation browse =
        remote_op("browse", "Browse remote files", "files.remote-dav", {"browse", account.id}, OperationClass::Effect);
    mark_disabled(browse, account);
    r.operations.push_back(std::move(browse));
    r.operations.push_back(remote_op("reauthenticate", "How to sign in again", "files.remote-account",
                                     {"reauthenticate", account.id}, OperationClass::View));
    return r;
}

// The id combines the account and the entry URL, so the same URL listed by two accounts gives two
// ids. Rename is prefilled with the current name.
Resource entry_resource(const RemoteAccountSummary& account, const DavEntry& entry) {
    Resource r;
    r.id = remote_entry_control_id(account.id, entry.url);
    r.kind = "files.remote-entry";
    r.label = entry.name;
    const auto op = [&](std::string name, std::string title, const char* operation) {
        Operation o = remote_op(std::move(name), std::move(title), "files.remote-dav",
                                {operation, account.id, entry.url}, OperationClass::Effect);
        mark_disabled(o, account);
        return o;
    };
    r.operations.push_back(op("download", "Download to this folder", "download"));
    Operation rename = op("rename", "Rename", "rename");
    rename.text_argument = vesk_actions::TextArgument{"value", "New name", entry.name};
    r.operations.push_back(std::move(rename));
    r.operations.push_back(op("delete", "Delete remote file", "delete"));
    return r;
}

// Converts whichever alternative the variant holds.
nlohmann::json setting_json(const accounts::SettingValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// The account's status in Settings follows each request; a report that
// cannot be written leaves the request's own outcome standing.
DavReporter status_reporter(const accounts::AccountId& id) {
    // The reporter is held by value inside the callback. Each DavReport calls the reporter method
    // of the same name.
    return [reporter = accounts::AccountSyncReporter(accounts::config_root(), id)](DavReport what) {
        switch (what) {
        case DavReport::succeeded: (void)reporter.succeeded(); break;
        case DavReport::offline: (void)reporter.offline(); break;
        case DavReport::needs_authentication: (void)reporter.needs_authentication(); break;
        case DavReport::failed: (void)reporter.failed(); break;
        }
    };
}

// An unparsable id or an account missing from a freshly loaded store gives unavailable. With no
// vault or no stored secret, the client is opened without one.
std::expected<DavClient, DavError> open_client(const std::string& account_text) {
    const auto id = accounts::AccountId::from_text(account_text);
    if (!id) return std::unexpected(DavError::unavailable);
    const accounts::AccountStore store = accounts::AccountStore::load();
    const accounts::Account* account = store.get(*id);
    if (!account) return std::unexpected(DavError::unavailable);
    std::optional<std::string> secret;
    if (auto vault = accounts::SecretVault::open())
        if (auto stored = vault->get(*id)) secret = std::string(stored->reveal());
    // The local copy of the secret is zero-filled only after the client has been opened with it.
    auto client = open_dav_client(dav_account_of(*account), secret, status_reporter(*id));
    // The copy handed to the client is the only one left.
    if (secret) std::fill(secret->begin(), secret->end(), '\0');
    return client;
}

// Each operation must have exactly its expected number of texts. Any other combination gives
// needs_attention.
std::expected<RemoteResult, DavError> run_on(DavClient& client, const RemoteOperation& request,
                                             const std::string& folder) {
    const auto& t = request.texts;
    const std::string_view operation = t[0];
    if (operation == "browse" && t.size() == 2) {
        auto entries = dav_list(client, "");
        if (!entries) return std::unexpected(entries.error());
        return RemoteListing{std::move(*entries)};
    }
    if (operation == "create-folder" && t.size() == 3) {
        if (auto made = dav_make_folder(client, t[2]); !made) return std::unexpected(made.error());
        return RemoteDone{"Created remote folder"};
    }
    if (operation == "download" && t.size() == 3) {
        auto path = dav_download(client, t[2], folder);
        if (!path) return std::unexpected(path.error());
        return RemoteDownloaded{std::move(*path)};
    }
    if (operation == "rename" && t.size() == 4) {
        if (auto renamed = dav_rename(client, t[2], t[3]); !renamed) return std::unexpected(renamed.error());
        return RemoteDone{"Renamed remote file"};
    }
    if (operation == "delete" && t.size() == 3) {
        if (auto deleted = dav_delete(client, t[2]); !deleted) return std::unexpected(deleted.error());
        return RemoteDone{"Deleted remote file"};
    }
    return std::unexpected(DavError::needs_attention);
}

}  // namespace

// Settings are copied key by key into a JSON object; an account without settings gives an empty
// object.
DavAccount dav_account_of(const accounts::Account& account) {
    DavAccount out;
    out.id = account.id.text();
    out.kind = account.kind;
    out.enabled = account.enabled;
    out.settings = nlohmann::json::object();
    for (const auto& [key, value] : account.settings) out.settings[key] = setting_json(value);
    return out;
}

// Fewer than two texts fail before any store is read. Otherwise each request opens its own client
// from freshly loaded data.
RemoteResult run_remote_operation(const RemoteOperation& request, const std::string& folder) {
    if (request.texts.size() < 2) return DavError::needs_attention;
    auto client = open_client(request.texts[1]);
    if (!client) return client.error();
    auto result = run_on(*client, request, folder);
    if (!result) return result.error();
    return std::move(*result);
}

// At most 512 lines are shown, even if more entries are listed. The reserve of at least one covers
// the single line added for an empty listing.
command::Sheet remote_listing_panel(const std::optional<RemoteAccountSummary>& account,
                                    const std::vector<DavEntry>& entries) {
    command::Sheet panel;
    panel.title = account ? account->label + " files" : "Remote files";
    panel.summary = "Remote folder";
    const std::size_t shown = std::min(entries.size(), kPanelLines);
    panel.lines.reserve(std::max<std::size_t>(shown, 1));
    for (std::size_t i = 0; i < shown; ++i)
        panel.lines.push_back(std::string(entries[i].folder ? "Folder" : "File") + " · " + entries[i].name);
    if (entries.empty()) panel.lines.emplace_back("This remote folder is empty.");
    return panel;
}

command::Sheet remote_account_sheet(const RemoteAccountSummary& account, bool reauthenticate) {
    auto details = remote_account_details(account, reauthenticate);
    return command::Sheet{kRemoteAccountDetailsTitle, std::move(details.summary), std::move(details.lines), {}};
}

// Builds a fixed summary without reading any store.
RemoteAccountSummary remote_scene_account() {
    return {"shot-remote-account", "Personal cloud", "cloud.example.net", RemoteAccountKind::Nextcloud,
            RemoteAccountStatus::Ready};
}

// Nothing joins a detached thread, so the job must own what it touches; launch therefore captures
// copies instead of this.
void RemoteArea::spawn_thread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

// A stamp is the device, inode, size and modification time. A missing file gives the default
// stamp, so the file appearing later still changes the key. Replacing a file by rename changes its
// inode even when its size and time match.
const std::vector<RemoteAccountSummary>& RemoteArea::accounts() {
    const auto root = accounts::config_root();
    const auto stamp_of = [](const std::filesystem::path& path) {
        Stamp s;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) s = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return s;
    };
    // The root is part of the key: the environment may point elsewhere.
    const std::pair<Stamp, Stamp> stamp{stamp_of(root / "accounts.json"), stamp_of(root / "status.json")};
    // Resources are rebuilt together with the summaries, so account_resources_[i] always belongs
    // to accounts_[i], which append_resources depends on.
    if (accounts_stamp_ != stamp || accounts_root_ != root) {
        accounts_ = list_remote_accounts(accounts::AccountStore::load(root), accounts::AccountSyncStatusStore::load(root));
        account_resources_.clear();
        for (const RemoteAccountSummary& account : accounts_) account_resources_.push_back(account_resource(account));
        accounts_stamp_ = stamp;
        accounts_root_ = root;
    }
    return accounts_;
}

// Each account's resource is followed by one resource per entry of its last listing, if it has
// one.
void RemoteArea::append_resources(std::vector<Resource>& out) {
    const auto& summaries = accounts();
    out.reserve(out.size() + summaries.size());
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const RemoteAccountSummary& account = summaries[i];
        out.push_back(account_resources_[i]);
        if (const auto* entries = listing(account.id))
            for (const DavEntry& entry : *entries) out.push_back(entry_resource(account, entry));
    }
}

// Reads the stores fresh instead of using the cached accounts().
RemoteArea::ViewAnswer RemoteArea::view(std::span<const std::string> texts) {
    auto checked = check_remote_account_invocation(texts, list_remote_accounts());
    if (auto* failure = std::get_if<std::string>(&checked)) return std::move(*failure);
    if (std::holds_alternative<RemoteAccountNotHandled>(checked)) return RemoteAccountNotHandled{};
    const auto& request = std::get<RemoteAccountViewRequest>(checked);
    return remote_account_sheet(request.account, request.view == RemoteAccountView::Reauthenticate);
}

// urls stays empty when the account was never browsed, so check_remote_operation refuses item
// operations. pending_ serves as the remote_operation_running flag.
std::optional<std::string> RemoteArea::start(std::span<const std::string> texts, bool effect_action,
                                             bool other_operation_running, const Place& place) {
    RemoteListingUrls urls;
    if (texts.size() >= 2)
        if (const auto* entries = listing(texts[1])) {
            urls.emplace();
            for (const DavEntry& entry : *entries) urls->push_back(entry.url);
        }
    const RemoteStartState state{other_operation_running, pending_, effect_action};
    if (auto refused = check_remote_operation(texts, state, list_remote_accounts(), urls)) return refused;
    // A download lands in the shown folder; an archive or the Trash is none.
    if (texts[0] == "download" && !place.writable) return place.not_writable_text;
    running_account_ = texts[1];
    launch(RemoteOperation{{texts.begin(), texts.end()}}, place.folder);
    return std::nullopt;
}

// pending_ is set before the thread starts, so a start arriving while the job runs is refused.
void RemoteArea::launch(RemoteOperation request, std::string folder) {
    pending_ = true;
    spawn_([slot = slot_, runner = runner_, request = std::move(request), folder = std::move(folder)] {
        slot->put(runner(request, folder));
    });
}

// refreshing_ is read and cleared before apply, because apply sets it again for its follow-up
// browse. For example, after a rename the first pickup has refresh false; the browse's pickup then
// has refresh true.
std::optional<RemoteArea::Pickup> RemoteArea::poll() {
    auto result = slot_->take();
    if (!result) return std::nullopt;
    pending_ = false;
    const std::string account = running_account_.value_or(std::string());
    running_account_.reset();
    const bool refresh = refreshing_;
    refreshing_ = false;
    Pickup pickup = apply(std::move(*result), account);
    pickup.refresh = refresh;
    return pickup;
}

// The code is the DavError's numeric value as text. A failure leaves the account's earlier listing
// in place.
RemoteArea::Pickup RemoteArea::apply(RemoteResult result, const std::string& account) {
    Pickup pickup;
    if (const auto* error = std::get_if<DavError>(&result)) {
        pickup.status = std::string(dav_error_message(*error));
        pickup.failed = true;
        pickup.code = std::to_string(static_cast<unsigned>(*error));
        spdlog::warn("{}: {}", kRemoteFailedTarget, pickup.status);
        return pickup;
    }
    if (auto* listed = std::get_if<RemoteListing>(&result)) {
        pickup.status = "Loaded " + std::to_string(listed->entries.size()) + " remote item(s)";
        // The panel is built before the entries are moved into listings_, and the new listing
        // replaces the old one.
        pickup.panel = remote_listing_panel(find_remote_account(accounts(), account), listed->entries);
        listings_[account] = std::move(listed->entries);
        return pickup;
    }
    if (const auto* done = std::get_if<RemoteDone>(&result)) {
        pickup.status = done->message;
        // The listing is what later operations are checked against: read it again.
        running_account_ = account;
        refreshing_ = true;
        launch(RemoteOperation{{"browse", account}}, std::string());
        return pickup;
    }
    pickup.status = "Downloaded to " + std::get<RemoteDownloaded>(result).path;
    // The download landed in the shown folder, so that folder needs reloading.
    pickup.reload_folder = true;
    return pickup;
}

// The pointer stays valid only until listings_ is changed again.
const std::vector<DavEntry>* RemoteArea::listing(const std::string& account) const {
    auto it = listings_.find(account);
    return it == listings_.end() ? nullptr : &it->second;
}

}  // namespace file_explorer::remote
