// The remote area of the root widget: the usable accounts, the listing of
// each account's last browse, and one remote operation at a time on a
// worker. The worker opens the account's client itself (store, vault and
// reporter read anew there), so no secret ever reaches the UI thread; its
// one result comes back through the area's slot and is applied at the
// root's next poll.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "collab/latest_slot.h"
#include "command/sheet.h"
#include "remote/dav_client.h"
#include "remote/dav_entry.h"
#include "remote/dav_error.h"
#include "remote/remote_account.h"
#include "remote/remote_account_checks.h"
#include "vesk_actions/resource.h"

namespace accounts {
struct Account;
}

namespace file_explorer::remote {

// The operation name, the account identifier, then the operation's arguments.
struct RemoteOperation {
    std::vector<std::string> texts;
};

struct RemoteListing {
    std::vector<DavEntry> entries;
};
struct RemoteDone {
    std::string message;  // "Created remote folder", …
};
struct RemoteDownloaded {
    std::string path;
};
using RemoteResult = std::variant<RemoteListing, RemoteDone, RemoteDownloaded, DavError>;

inline constexpr const char* kRemoteRunningStatus = "Running remote file operation…";
inline constexpr const char* kRemoteFailedTarget = "files.remote_dav_failed";

// What the client needs of a stored account.
DavAccount dav_account_of(const accounts::Account& account);

// The worker's whole job: open the client for the account (store and
// vault of the platform, read now), run the one request, report to the
// account's status. `folder` is where a download lands.
RemoteResult run_remote_operation(const RemoteOperation& request, const std::string& folder);

// The panel a browse presents: the label + " files" (or "Remote files"),
// "Remote folder", and one line per entry (the first 512).
command::Sheet remote_listing_panel(const std::optional<RemoteAccountSummary>& account,
                                    const std::vector<DavEntry>& entries);

// The "Remote account details" sheet, plain or in its sign-in form.
command::Sheet remote_account_sheet(const RemoteAccountSummary& account, bool reauthenticate);

// The account the "remote-account" screenshot shows, made in memory.
RemoteAccountSummary remote_scene_account();

class RemoteArea {
public:
    using Spawn = std::function<void(std::function<void()>)>;
    using Runner = std::function<RemoteResult(const RemoteOperation&, const std::string& folder)>;
    static void spawn_thread(std::function<void()> job);

    explicit RemoteArea(Spawn spawn = spawn_thread, Runner runner = run_remote_operation)
        : spawn_(std::move(spawn)), runner_(std::move(runner)) {}

    // The usable accounts; the stores are read again only when one of their
    // files changed, so that the resources stay cheap to list.
    const std::vector<RemoteAccountSummary>& accounts();

    // The account resources, each followed by the entries of its listing.
    void append_resources(std::vector<vesk_actions::Resource>& out);

    // "files.remote-account": the sheet to open, not handled (none), or the
    // failure text.
    using ViewAnswer = std::variant<command::Sheet, RemoteAccountNotHandled, std::string>;
    ViewAnswer view(std::span<const std::string> texts);

    // Where the root is when an operation starts.
    struct Place {
        std::string folder;
        bool writable = true;            // a folder a download may land in
        std::string not_writable_text;   // what the refusal says otherwise
    };
    // "files.remote-dav": none when the worker started, else the failure.
    std::optional<std::string> start(std::span<const std::string> texts, bool effect_action,
                                     bool other_operation_running, const Place& place);

    bool pending() const { return pending_; }
    const std::optional<std::string>& running_account() const { return running_account_; }

    // What a finished operation asks of the root.
    struct Pickup {
        std::string status;
        bool failed = false;
        // The code and text of the finished operation, for the door.
        std::string code;
        std::optional<command::Sheet> panel;
        bool reload_folder = false;
        // The result of the area's own re-reading after a change, which no
        // caller waits for.
        bool refresh = false;
    };
    // Takes the worker's result, if any, and applies it to the area: a
    // listing replaces the account's cache; a finished change browses the
    // account again.
    std::optional<Pickup> poll();

    // The account's last listing; none when it was never browsed.
    const std::vector<DavEntry>* listing(const std::string& account) const;

private:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        struct timespec mtime {};
        bool operator==(const Stamp& o) const {
            return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
                   mtime.tv_nsec == o.mtime.tv_nsec;
        }
    };
    void launch(RemoteOperation request, std::string folder);
    Pickup apply(RemoteResult result, const std::string& account);

    Spawn spawn_;
    Runner runner_;
    std::shared_ptr<collab::LatestSlot<RemoteResult>> slot_ = std::make_shared<collab::LatestSlot<RemoteResult>>();
    bool pending_ = false;
    std::optional<std::string> running_account_;
    std::map<std::string, std::vector<DavEntry>> listings_;
    std::vector<RemoteAccountSummary> accounts_;
    // Built with the summaries: the door lists them at every `resources`.
    std::vector<vesk_actions::Resource> account_resources_;
    std::optional<std::pair<Stamp, Stamp>> accounts_stamp_;
    std::filesystem::path accounts_root_;
    bool refreshing_ = false;
};

}  // namespace file_explorer::remote
