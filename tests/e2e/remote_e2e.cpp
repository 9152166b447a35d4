// Remote accounts end to end: the real program, a real Apache WebDAV server
// (tests/support/dav_servers.h) and accounts in a throwaway store, driven
// through the automation door's start, wait_idle and completion.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <accounts/account_store.h>
#include <accounts/secret_vault.h>
#include <accounts/sync_status.h>
#include <gtest/gtest.h>

#include "program_harness.h"
#include "support/dav_servers.h"

namespace {

using e2e::AutomatedProgram;
using e2e::find_node;
using e2e::TempFolder;
using nlohmann::json;

// Encodes each byte as two lowercase hex digits, high nibble first, so "good" becomes "676f6f64"
// and an empty id gives an empty string; resource ids built from it therefore hold only 0-9 and
// a-f, whatever characters the account id has.
std::string hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// Each test gets its own running servers and sandbox; SetUp makes the e2e tree on the server and
// adds two accounts at the same URL that differ only in id and secret.
class RemoteE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // start() returns an empty string on success, so a failure shows its message in the
        // assertion output.
        ASSERT_EQ(servers_.start(), "");
        const std::string root = servers_.apache_root() + "/e2e";
        std::filesystem::create_directories(root + "/Photos");
        // The empty suffix makes the loop cover the e2e root itself as well as Photos.
        for (const char* d : {"", "/Photos"}) ::chmod((root + d).c_str(), 0777);
        // The temporary stream is destroyed at the end of this statement, so the 5 bytes are
        // written and the file closed before the chmod below.
        std::ofstream(root + "/notes.txt") << "notes";
        ::chmod((root + "/notes.txt").c_str(), 0666);
        // Both accounts point at servers_.good under /dav/e2e/, so the secret is the only thing
        // that makes "wrong" fail.
        add("good", files_test::kDavPassword);
        add("wrong", "not-the-password");
    }

    // Writes the account record into the sandbox store, then opens the vault for writing and
    // stores the secret under the same id. A failed ASSERT here returns only from add, not from
    // SetUp.
    void add(const std::string& id, const std::string& secret) {
        const std::string store = sandbox_.path + "/accounts";
        // The dereference needs from_text to accept the id; "good" and "wrong" are the only ids
        // passed.
        accounts::Account account{*accounts::AccountId::from_text(id), "webdav", "Cloud " + id,
                                  {{"server_url", servers_.url(servers_.good, "/dav/e2e/")},
                                   {"username", std::string(files_test::kDavUser)}},
                                  true};
        ASSERT_TRUE(accounts::add_account(store, account));
        auto vault = accounts::SecretVault::open_for_writing(store);
        ASSERT_TRUE(vault);
        ASSERT_TRUE(vault->set(account.id, secret));
    }

    // Points home, config, data and the accounts folder into the sandbox, so the program reads the
    // store add() wrote. SSL_CERT_FILE names the servers' CA file, and emptying LC_ALL and
    // LANGUAGE leaves LANG alone to pick the English texts the tests compare.
    std::map<std::string, std::string> env() const {
        return {{"HOME", sandbox_.path},
                {"VESK_UI_HOME", sandbox_.path},
                {"XDG_CONFIG_HOME", sandbox_.path + "/.config"},
                {"XDG_DATA_HOME", sandbox_.path + "/.data"},
                {"VESK_ACCOUNTS_DIR", sandbox_.path + "/accounts"},
                {"SSL_CERT_FILE", servers_.ca_file()},
                {"LANG", "en_US.UTF-8"},
                {"LC_ALL", ""},
                {"LANGUAGE", ""}};
    }

    // The resource id is the fixed prefix plus hex(account), and the payload carries the operation
    // and the account. The reply's result holds the outcome and, once started, the operation id
    // that completion takes later.
    static json start(AutomatedProgram& program, const std::string& account, const std::string& operation) {
        return program.request({{"op", "start"},
                                {"action", "files.remote-dav"},
                                {"class", 1},
                                {"resource", "files.remote-account:" + hex(account)},
                                {"payload", {operation, account}}});
    }

    files_test::DavServers servers_;
    TempFolder sandbox_;
};

TEST_F(RemoteE2e, BrowseListsTheServersRootAndWaitIdleWaitsForIt) {
    AutomatedProgram program({sandbox_.path}, env());
    ASSERT_TRUE(program.connected());
    const json started = start(program, "good", "browse");
    ASSERT_TRUE(started["ok"].get<bool>()) << started.dump();
    ASSERT_EQ(started["result"]["outcome"], "started") << started.dump();
    // This id ties the start to the completion query below.
    const std::string id = started["result"]["id"];

    // Nothing asks for the result: the program picks it up by itself while
    // wait_idle holds the reply back.
    ASSERT_EQ(program.request({{"op", "wait_idle"}, {"timeout_ms", 20000}})["result"], "idle");
    const json tree = program.request({{"op", "accessibility"}})["result"];
    const json* dialog = find_node(tree, [](const json& n) { return n.value("role", "") == "dialog"; });
    ASSERT_NE(dialog, nullptr) << tree.dump();
    EXPECT_EQ((*dialog)["label"], "Cloud good files");
    EXPECT_NE((*dialog)["value"].get<std::string>().find("File · notes.txt"), std::string::npos);
    EXPECT_NE((*dialog)["value"].get<std::string>().find("Folder · Photos"), std::string::npos);

    const json done = program.request({{"op", "completion"}, {"operation", id}})["result"];
    EXPECT_EQ(done["operation"], id);
    EXPECT_TRUE(done["success"].get<bool>()) << done.dump();
    // The two items are notes.txt and the Photos folder made in SetUp.
    EXPECT_EQ(done["text"], "Loaded 2 remote item(s)");
    // Given once.
    EXPECT_TRUE(program.request({{"op", "completion"}, {"operation", id}})["result"].is_null());

    // The comparison yields a bool that adds 0 or 1, so this counts remote-entry resources, one
    // for each listed item.
    int entries = 0;
    const json resources = program.request({{"op", "resources"}})["result"];
    for (const json& r : resources) entries += r["kind"] == "files.remote-entry";
    EXPECT_EQ(entries, 2);
}

TEST_F(RemoteE2e, RefusedCredentialsEndInTheSignInText) {
    AutomatedProgram program({sandbox_.path}, env());
    ASSERT_TRUE(program.connected());
    const json started = start(program, "wrong", "browse");
    ASSERT_EQ(started["result"]["outcome"], "started") << started.dump();
    json done;
    // Polls up to 400 times with a 100 ms wait_idle each (about 40 s at most) and stops at the
    // first result that is neither null nor an empty object.
    for (int i = 0; i < 400 && (done.is_null() || done.empty()); ++i) {
        program.request({{"op", "wait_idle"}, {"timeout_ms", 100}});
        done = program.request({{"op", "completion"}, {"operation", started["result"]["id"]}})["result"];
    }
    EXPECT_FALSE(done["success"].get<bool>()) << done.dump();
    EXPECT_EQ(done["text"], "Sign in again in Settings before opening remote files");
    // Settings learns it too.
    const auto statuses = accounts::AccountSyncStatusStore::load(sandbox_.path + "/accounts");
    EXPECT_EQ(statuses.get(*accounts::AccountId::from_text("wrong")), accounts::AccountSyncStatus::needs_authentication);
}

TEST_F(RemoteE2e, SearchFindsAnAccountAndItsResultOpensTheConnectionDetails) {
    AutomatedProgram program({sandbox_.path}, env());
    ASSERT_TRUE(program.connected());
    const json found = program.request({{"op", "search"}, {"query", "cloud good"}})["result"];
    const json* hit = nullptr;
    // A later match overwrites hit, so the last matching result is the one checked.
    for (const json& r : found)
        if (r["provider"] == "files.remote-accounts" && r["title"] == "Cloud good") hit = &r;
    ASSERT_NE(hit, nullptr) << found.dump();
    // The search result carries the same resource id that start() builds.
    EXPECT_EQ((*hit)["id"], "files.remote-account:" + hex("good"));
    EXPECT_TRUE((*hit)["detail"].get<std::string>().starts_with("WebDAV")) << hit->dump();

    const json answer =
        program.request({{"op", "search_activate"}, {"id", (*hit)["id"]}, {"operation", "open-remote-account"}});
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    const json tree = program.request({{"op", "accessibility"}})["result"];
    const json* dialog = find_node(tree, [](const json& n) { return n.value("role", "") == "dialog"; });
    ASSERT_NE(dialog, nullptr) << tree.dump();
    EXPECT_NE(dialog->dump().find("Cloud good"), std::string::npos) << dialog->dump();
}

}  // namespace
