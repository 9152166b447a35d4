// The remote area with a real account store and a real Apache server
// (tests/support/dav_servers.h): what it publishes, what it refuses before
// any request, and what each finished operation leaves behind.
#include "remote/remote_area.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <accounts/account_store.h>
#include <accounts/secret_vault.h>
#include <accounts/sync_status.h>
#include <gtest/gtest.h>

#include "support/dav_servers.h"
#include "support/scratch.h"

using namespace file_explorer::remote;
namespace fs = std::filesystem;

namespace {

// Fixture. The DAV servers are shared by the whole suite. The account store and local folder are
// per-test members, and the two ScopedEnv members point account lookups at store_ and TLS at the
// servers' CA file.
class RemoteAreaTest : public ::testing::Test {
protected:
    // The servers start once for the suite. A failure is kept as text rather than stopping here,
    // so each test's SetUp reports it and stops.
    static void SetUpTestSuite() {
        servers_ = std::make_unique<files_test::DavServers>();
        start_error_ = servers_->start();
    }
    // Releases the shared servers after the last test of the suite.
    static void TearDownTestSuite() { servers_.reset(); }

    void SetUp() override {
        // An empty start_error_ means the servers came up. Otherwise every test stops here, before
        // it touches the server tree.
        ASSERT_EQ(start_error_, "");
        // The area folder sits in the suite-wide server tree. It is created if needed and opened
        // to all permissions, then emptied of whatever an earlier test left in it.
        fs::create_directories(servers_->apache_root() + "/area");
        fs::permissions(servers_->apache_root() + "/area", fs::perms::all);
        for (const auto& e : fs::directory_iterator(servers_->apache_root() + "/area")) fs::remove_all(e.path());
        // Store order is good, wrong, off, and the tests rely on it: resources[3] and [4] are
        // wrong and off, and accounts()[1] is wrong.
        add("good", servers_->url(servers_->good, "/dav/area/"), files_test::kDavPassword);
        add("wrong", servers_->url(servers_->good, "/dav/area/"), "not-the-password");
        add("off", servers_->url(servers_->good, "/dav/area/"), files_test::kDavPassword, false);
    }

    // Writes the account into the store at store_.path(), then its secret into the vault. A failed
    // ASSERT in this void helper returns only from add, but the test is still marked failed.
    void add(const char* id, const std::string& url, const std::string& secret, bool enabled = true) {
        // The display name is "Cloud " plus the id. That is where the panel title "Cloud good
        // files" comes from.
        accounts::Account account{*accounts::AccountId::from_text(id), "webdav", std::string("Cloud ") + id,
                                  {{"server_url", url}, {"username", std::string(files_test::kDavUser)}}, enabled};
        ASSERT_TRUE(accounts::add_account(store_.path(), account));
        auto vault = accounts::SecretVault::open_for_writing(store_.path());
        ASSERT_TRUE(vault);
        ASSERT_TRUE(vault->set(account.id, secret));
    }
    // Drops a file straight into the server's area folder. The temporary ofstream is flushed and
    // closed at the end of its statement, before chmod runs.
    void put(const std::string& name, const std::string& bytes) {
        const std::string path = servers_->apache_root() + "/area/" + name;
        std::ofstream(path) << bytes;
        ::chmod(path.c_str(), 0666);
    }

    // Runs each worker in place, at once, so that its result waits in the slot.
    RemoteArea area_{[](std::function<void()> job) { job(); }};
    // The local folder as a writable target. RefusalsStartNothing passes false with a reason
    // instead, and start returns that reason as its refusal.
    RemoteArea::Place here() const { return {local_.path(), true, {}}; }
    // Passes true then false, the only combination the refusal test shows start accepting. false
    // first yields "must be effect actions", and true second yields "another file operation is
    // still running".
    std::optional<std::string> start(std::vector<std::string> texts) {
        return area_.start(texts, true, false, here());
    }

    files_test::TempDir store_;
    files_test::TempDir local_;
    // Members are built in declaration order, so store_ exists before this points
    // VESK_ACCOUNTS_DIR at it. The area then reads the same store that add writes to.
    files_test::ScopedEnv env_{"VESK_ACCOUNTS_DIR", store_.path().c_str()};
    // SetUpTestSuite runs before any fixture is built, so servers_ is normally set here. The
    // nullptr branch covers only a missing servers object.
    files_test::ScopedEnv ca_{"SSL_CERT_FILE", servers_ ? servers_->ca_file().c_str() : nullptr};
    static inline std::unique_ptr<files_test::DavServers> servers_;
    static inline std::string start_error_;
};

TEST_F(RemoteAreaTest, BrowseListsTheRootCachesItAndPublishesItsEntries) {
    // One file and one folder give exactly the two items the status line counts.
    put("report.pdf", "pdf");
    fs::create_directory(servers_->apache_root() + "/area/Photos");
    fs::permissions(servers_->apache_root() + "/area/Photos", fs::perms::all);
    // nullopt means the browse was accepted. The worker ran inline, so it has already finished,
    // yet pending() stays true until poll() claims the result.
    EXPECT_EQ(start({"browse", "good"}), std::nullopt);
    EXPECT_TRUE(area_.pending());
    EXPECT_EQ(area_.running_account(), "good");
    // poll hands the finished result over once. Afterwards pending() and running_account() are
    // both cleared.
    auto pickup = area_.poll();
    ASSERT_TRUE(pickup);
    EXPECT_FALSE(area_.pending());
    EXPECT_FALSE(area_.running_account());
    EXPECT_EQ(pickup->status, "Loaded 2 remote item(s)");
    EXPECT_FALSE(pickup->failed);
    ASSERT_TRUE(pickup->panel);
    EXPECT_EQ(pickup->panel->title, "Cloud good files");
    EXPECT_EQ(pickup->panel->summary, "Remote folder");
    auto lines = pickup->panel->lines;
    // Sorted so the check does not depend on the order in which the server lists entries.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"File · report.pdf", "Folder · Photos"}));

    std::vector<vesk_actions::Resource> resources;
    // Appends one control per account in store order. Each entry of good's cached listing follows
    // right after good's control.
    area_.append_resources(resources);
    // good (with its two entries), wrong, off — in store order.
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_EQ(resources[0].id, remote_account_control_id("good"));
    EXPECT_EQ(resources[1].kind, "files.remote-entry");
    // listing order decides which entry is resources[1]: the first cached entry.
    const std::string url = area_.listing("good")->at(0).url;
    // Entry id: the account control id, a colon, then the hex of the entry URL.
    EXPECT_EQ(resources[1].id, remote_account_control_id("good") + ":" + accounts::hex_bytes(url));
    std::vector<std::string> names;
    // Each operation's payload is the JSON array of action name, account id and entry URL.
    for (const auto& op : resources[1].operations) names.push_back(op.name + "/" + op.payload_json);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "download/" + nlohmann::json({"download", "good", url}).dump(),
                         "rename/" + nlohmann::json({"rename", "good", url}).dump(),
                         "delete/" + nlohmann::json({"delete", "good", url}).dump()}));
    EXPECT_EQ(resources[3].id, remote_account_control_id("wrong"));
    EXPECT_EQ(resources[4].id, remote_account_control_id("off"));
}

TEST_F(RemoteAreaTest, DisabledAccountKeepsItsViewsAndLosesItsFileOperations) {
    // No browse has run, so only the three account controls are present.
    std::vector<vesk_actions::Resource> resources;
    area_.append_resources(resources);
    ASSERT_EQ(resources.size(), 3u);
    const auto& off = resources[2];
    // Operations whose action is files.remote-dav carry the account_disabled reason. The others,
    // the views, carry no reason and stay usable.
    ASSERT_EQ(off.operations.size(), 4u);
    for (const auto& op : off.operations) {
        const bool dav = op.action == "files.remote-dav";
        EXPECT_EQ(op.unavailable.has_value(), dav) << op.name;
        if (dav) {
            EXPECT_EQ(op.unavailable->code, "account_disabled");
        }
    }
    // The second operation takes a text argument whose default is "New Folder".
    EXPECT_EQ(off.operations[1].text_argument->default_value, "New Folder");
    auto sheet = area_.view(std::vector<std::string>{"details", "off"});
    ASSERT_TRUE(std::holds_alternative<file_explorer::command::Sheet>(sheet));
    EXPECT_EQ(std::get<file_explorer::command::Sheet>(sheet).lines[1], "Status: Disabled");
    // The refusal comes from the account flag, before any request is sent.
    EXPECT_EQ(start({"browse", "off"}), "remote account is disabled");
}

TEST_F(RemoteAreaTest, RefusalsStartNothing) {
    // Nothing listed yet: an item operation names nothing the area knows.
    EXPECT_EQ(start({"delete", "good", servers_->url(servers_->good, "/dav/area/x")}),
              "remote file is no longer available");
    // The third argument true means another file operation is running, and the fourth false means
    // start is not an effect action. Neither refusal leaves anything pending.
    EXPECT_EQ(area_.start(std::vector<std::string>{"browse", "good"}, true, true, here()),
              "another file operation is still running");
    EXPECT_EQ(area_.start(std::vector<std::string>{"browse", "good"}, false, false, here()),
              "remote file operations must be effect actions");
    EXPECT_FALSE(area_.pending());

    put("a.txt", "a");
    ASSERT_EQ(start({"browse", "good"}), std::nullopt);
    // The browse has finished but is not picked up: the area is still busy.
    EXPECT_EQ(start({"browse", "good"}), "a remote operation is already running");
    // Claiming the result frees the area and fills good's cached listing.
    ASSERT_TRUE(area_.poll());
    const std::string url = area_.listing("good")->at(0).url;
    // The target place is marked not writable. Its reason text comes back verbatim, and the empty
    // folder shows nothing was downloaded.
    EXPECT_EQ(area_.start(std::vector<std::string>{"download", "good", url}, true, false,
                          {local_.path(), false, "Archives are read-only until extracted"}),
              "Archives are read-only until extracted");
    EXPECT_FALSE(area_.pending());
    EXPECT_TRUE(fs::is_empty(local_.path()));
}

TEST_F(RemoteAreaTest, ChangesBrowseAgainAndDownloadsLandInTheFolder) {
    put("old.txt", "old");
    ASSERT_EQ(start({"browse", "good"}), std::nullopt);
    ASSERT_TRUE(area_.poll());
    // The only file, so at(0) is old.txt.
    const std::string url = area_.listing("good")->at(0).url;

    // The download lands under local_ with the remote name, and reload_folder asks the caller to
    // reread that folder.
    ASSERT_EQ(start({"download", "good", url}), std::nullopt);
    auto downloaded = area_.poll();
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->status, "Downloaded to " + local_.path() + "/old.txt");
    EXPECT_TRUE(downloaded->reload_folder);
    // A second download meets the file the first one wrote.
    ASSERT_EQ(start({"download", "good", url}), std::nullopt);
    auto again = area_.poll();
    ASSERT_TRUE(again);
    // The file already present is reported with this status and code "7". It is not overwritten or
    // given a new name.
    EXPECT_EQ(again->status, "The remote file changed before this operation completed");
    EXPECT_EQ(again->code, "7");

    // The fourth text is the new name.
    ASSERT_EQ(start({"rename", "good", url, "new.txt"}), std::nullopt);
    auto renamed = area_.poll();
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, "Renamed remote file");
    // The rename's own result does not ask for a refresh. The browse that the area starts
    // afterwards carries refresh instead.
    EXPECT_FALSE(renamed->refresh);
    // The area read the folder again by itself; its result is its own.
    EXPECT_TRUE(area_.pending());
    auto refreshed = area_.poll();
    ASSERT_TRUE(refreshed);
    EXPECT_TRUE(refreshed->refresh);
    // The refreshed listing replaced the cached one.
    ASSERT_EQ(area_.listing("good")->size(), 1u);
    EXPECT_EQ(area_.listing("good")->at(0).name, "new.txt");
    EXPECT_TRUE(fs::exists(servers_->apache_root() + "/area/new.txt"));
    // The old URL is no longer listed.
    EXPECT_EQ(start({"delete", "good", url}), "remote file is no longer available");
}

TEST_F(RemoteAreaTest, RefusedCredentialsSendTheUserToSettings) {
    // Accepted. The failure appears only in the polled result.
    ASSERT_EQ(start({"browse", "wrong"}), std::nullopt);
    auto pickup = area_.poll();
    ASSERT_TRUE(pickup);
    // Failed with code "1", no panel, and no listing cached for the account.
    EXPECT_TRUE(pickup->failed);
    EXPECT_EQ(pickup->status, "Sign in again in Settings before opening remote files");
    EXPECT_EQ(pickup->code, "1");
    EXPECT_FALSE(pickup->panel);
    EXPECT_EQ(area_.listing("wrong"), nullptr);
    // The area records needs_authentication in the sync status store beside the accounts.
    const auto status = accounts::AccountSyncStatusStore::load(store_.path());
    EXPECT_EQ(status.get(*accounts::AccountId::from_text("wrong")), accounts::AccountSyncStatus::needs_authentication);
    // The account list follows the status store: Settings now says sign in.
    EXPECT_EQ(area_.accounts()[1].status, RemoteAccountStatus::SignInRequired);
}

TEST(RemoteListingPanel, EmptyAndLongListings) {
    // With no account given, the title is generic, and an empty listing still yields one
    // explanatory line.
    const auto empty = remote_listing_panel(std::nullopt, {});
    EXPECT_EQ(empty.title, "Remote files");
    EXPECT_EQ(empty.lines, std::vector<std::string>{"This remote folder is empty."});
    DavEntry entry;
    entry.url = "u";
    entry.name = "n";
    std::vector<DavEntry> many(600, entry);
    // 600 entries produce exactly 512 lines, so the panel caps its line count.
    EXPECT_EQ(remote_listing_panel(std::nullopt, many).lines.size(), 512u);
}

}  // namespace
