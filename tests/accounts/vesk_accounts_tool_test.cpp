// Drives the vesk-accounts tool as Settings would be driven.
#include <algorithm>

#include <gtest/gtest.h>

#include "accounts/account_store.h"
#include "accounts/secret_vault.h"
#include "accounts/sync_status.h"
#include "accounts_test_support.h"
#include "support/scratch.h"

namespace {

using accounts_test::run_tool;
using accounts_test::ToolResult;
namespace fs = std::filesystem;

// A distinctive marker, so any leak of the secret into files or output shows up in a plain
// substring search.
const std::string kSecret = "Tr0ub4dor&3-unique-marker";

class VeskAccountsTool : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(tmp_.path()) / "accounts"; }

    // Puts --root before the command's own arguments. Stdout and stderr of every run are appended
    // to outputs_, so later checks can search everything the tool printed.
    ToolResult tool(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--root", root().string()});
        ToolResult result = run_tool(tmp_.path(), args, input);
        outputs_ += result.out + result.err;
        return result;
    }

    // Adds an enabled account with two text settings and one boolean flag. The ASSERT ends only
    // this helper, not the caller.
    void add_anna() {
        const ToolResult added = tool({"add", "anna", "nextcloud", "--label", "Anna's cloud", "--set",
                                       "server_url=https://cloud.example.org/", "--set", "username=anna",
                                       "--flag", "use_files=true"});
        ASSERT_EQ(added.status, 0) << added.err;
    }

    // No file under the root but the account's vault file, and no output of
    // any run, holds the secret.
    void expect_secret_only_in_vault() {
        // The one file allowed to hold the secret is the vault file named by the id's hex.
        const auto anna = *accounts::AccountId::from_text("anna");
        for (const auto& [path, bytes] : accounts_test::all_files(root())) {
            if (path == root() / "vault" / anna.hex()) continue;
            EXPECT_EQ(bytes.find(kSecret), std::string::npos) << path;
        }
        EXPECT_EQ(outputs_.find(kSecret), std::string::npos);
    }

    files_test::TempDir tmp_;
    std::string outputs_;
};

TEST_F(VeskAccountsTool, AddsListsAndStoresTheSecretFromStandardInput) {
    add_anna();
    ASSERT_EQ(tool({"add", "bob", "webdav", "--disabled"}).status, 0);
    // The secret comes on standard input with a final line break, which is stripped before
    // storing.
    const ToolResult stored = tool({"set-secret", "anna"}, kSecret + "\n");
    ASSERT_EQ(stored.status, 0) << stored.err;
    // Status 4 is read back below as needs_authentication and listed as status=4.
    ASSERT_EQ(tool({"set-status", "anna", "4"}).status, 0);

    const ToolResult listed = tool({"list"});
    ASSERT_EQ(listed.status, 0);
    // Tab-separated fields: id, kind, label, enabled state, status, whether a secret exists, then
    // each setting as key=value sorted by name. Accounts appear in the order they were added, with
    // an empty label as an empty field.
    EXPECT_EQ(listed.out,
              "anna\tnextcloud\tAnna's cloud\tenabled\tstatus=4\tsecret\tserver_url=https://cloud.example.org/"
              "\tuse_files=true\tusername=anna\n"
              "bob\twebdav\t\tdisabled\tstatus=none\tno-secret\n");

    // What the program reads is what Settings wrote; the final line break is not part of the secret.
    const auto anna = *accounts::AccountId::from_text("anna");
    const auto store = accounts::AccountStore::load(root());
    const accounts::Account* account = store.get(anna);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->bool_setting("use_files"), true);
    EXPECT_EQ(accounts::AccountSyncStatusStore::load(root()).get(anna),
              accounts::AccountSyncStatus::needs_authentication);
    auto vault = accounts::SecretVault::open(root());
    ASSERT_TRUE(vault);
    EXPECT_EQ(vault->get(anna)->reveal(), kSecret);
    expect_secret_only_in_vault();

    // Disabling the account and clearing its status leave the secret in place, as the listing
    // shows.
    ASSERT_EQ(tool({"disable", "anna"}).status, 0);
    ASSERT_EQ(tool({"set-status", "anna", "none"}).status, 0);
    EXPECT_TRUE(tool({"list"}).out.starts_with("anna\tnextcloud\tAnna's cloud\tdisabled\tstatus=none\tsecret\t"));

    ASSERT_EQ(tool({"remove", "anna"}).status, 0);
    EXPECT_EQ(tool({"list"}).out, "bob\twebdav\t\tdisabled\tstatus=none\tno-secret\n");
    EXPECT_FALSE(fs::exists(root() / "vault" / anna.hex()));
    // Removing an unknown id exits 1, the code for a refused action; misused arguments exit 2, as
    // the later tables show.
    EXPECT_EQ(tool({"remove", "anna"}).status, 1);
}

TEST_F(VeskAccountsTool, TakesTheSecretFromStandardInputOnly) {
    add_anna();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* stored;  // the vault's secret afterwards, null: none
    };
    // A secret given as an argument is refused with 2 and stored nowhere. Input that is empty once
    // a final line break is stripped is refused. A final CRLF or LF is removed, and inner line
    // breaks are kept.
    const Case cases[] = {
        {"secret in argv", {"set-secret", "anna", kSecret}, "", 2, nullptr},
        {"empty input", {"set-secret", "anna"}, "", 1, nullptr},
        {"only a line break", {"set-secret", "anna"}, "\r\n", 1, nullptr},
        {"unknown account", {"set-secret", "carl"}, kSecret, 1, nullptr},
        {"over the bound", {"set-secret", "anna"}, std::string(accounts::kMaxSecretBytes + 1, 's'), 1, nullptr},
        {"CR LF ending", {"set-secret", "anna"}, kSecret + "\r\n", 0, kSecret.c_str()},
        {"no line break, inner line breaks kept", {"set-secret", "anna"}, "a\nb", 0, "a\nb"},
    };
    const auto anna = *accounts::AccountId::from_text("anna");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with no vault folder, so a stored secret can only come from that row's
        // run.
        fs::remove_all(root() / "vault");
        const ToolResult result = tool(c.args, c.input);
        EXPECT_EQ(result.status, c.status) << result.err;
        auto vault = accounts::SecretVault::open(root());
        if (!c.stored) {
            // Passes if the vault cannot be opened or holds no secret for the account.
            EXPECT_TRUE(!vault || !vault->get(anna));
        } else {
            ASSERT_TRUE(vault);
            EXPECT_EQ(vault->get(anna)->reveal(), c.stored);
        }
    }
    // The argv row handed the secret to the tool, yet no message may contain it.
    EXPECT_EQ(outputs_.find(kSecret), std::string::npos);
}

TEST_F(VeskAccountsTool, RefusesBadAccountsAndSecretsInSettings) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    };
    // Ids must be non-empty valid UTF-8 without control characters, and password or token settings
    // are refused. Values that are refused exit 1, and a malformed command line exits 2.
    const Case cases[] = {
        {"control character in id", {"add", "a\tb", "webdav"}, 1},
        {"non-UTF-8 id", {"add", "a\xff", "webdav"}, 1},
        {"empty id", {"add", "", "webdav"}, 1},
        {"password setting", {"add", "x", "webdav", "--set", "password=" + kSecret}, 1},
        {"token setting", {"add", "x", "webdav", "--set", "app_token=abc"}, 1},
        {"non-UTF-8 setting", {"add", "x", "webdav", "--set", "username=\xff"}, 1},
        {"bad flag", {"add", "x", "webdav", "--flag", "use_files=maybe"}, 2},
        {"no kind", {"add", "x"}, 2},
        {"status out of range", {"set-status", "x", "6"}, 2},
        {"unknown command", {"frobnicate"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tool(c.args).status, c.status);
    }
    // None of the refused adds wrote an account.
    EXPECT_TRUE(accounts::AccountStore::load(root()).accounts().empty());
    add_anna();
    // A duplicate id is refused even when the kind differs.
    EXPECT_EQ(tool({"add", "anna", "webdav"}).status, 1);
    EXPECT_EQ(outputs_.find(kSecret), std::string::npos);
}

TEST_F(VeskAccountsTool, ClimbingAccountIdsStayInsideTheRoot) {
    // Each path-shaped id goes through add, set-secret and set-status, and every one of these must
    // keep its files inside the root.
    for (const std::string text : {"../../outside", "a/b", ".."}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(tool({"add", text, "webdav"}).status, 0);
        ASSERT_EQ(tool({"set-secret", text}, "pw").status, 0);
        ASSERT_EQ(tool({"set-status", text, "2"}).status, 0);
        const auto id = *accounts::AccountId::from_text(text);
        EXPECT_EQ(accounts::SecretVault::open(root())->get(id)->reveal(), "pw");
    }
    std::vector<std::string> names;
    // Walks the whole temporary folder, so a file created next to or above the root would show up.
    // run_tool deletes its input and output files after each run, so they are not listed.
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.path()))
        names.push_back(fs::relative(entry.path(), tmp_.path()).string());
    std::ranges::sort(names);
    // Three ids give three vault files; besides these the root holds only the store, the lock, the
    // status file and the vault folder.
    EXPECT_EQ(names, (std::vector<std::string>{"accounts", "accounts/accounts.json", "accounts/lock",
                                               "accounts/status.json", "accounts/vault", "accounts/vault/2e2e",
                                               "accounts/vault/2e2e2f2e2e2f6f757473696465",
                                               "accounts/vault/612f62"}));
}

}  // namespace
