/*
 * Converts stored platform accounts into remote account summaries and checks the result. It
 * decides which accounts qualify and how host, label and status are derived. Listing reads an
 * account store chosen through VESK_ACCOUNTS_DIR, keeps stored order and applies a cap. The texts
 * checked last are those shown in search results, on the details sheet and in control ids.
 */
#include "remote/remote_account.h"

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace {

using accounts::Account;
using accounts::AccountSyncStatus;
using file_explorer::remote::RemoteAccountKind;
using file_explorer::remote::RemoteAccountStatus;
using file_explorer::remote::RemoteAccountSummary;
namespace remote = file_explorer::remote;

// Builds an enabled account with the fixed id "acct" whose only setting is server_url. The last
// field is the enabled flag: passing false makes the listing test's acct-1 come out Disabled.
Account account(const std::string& kind, const std::string& url, const std::string& label = "Cloud") {
    return Account{*accounts::AccountId::from_text("acct"), kind, label, {{"server_url", url}}, true};
}

TEST(RemoteAccount, KeepsOnlyUsableAccountsWithTheirHost) {
    struct Case {
        const char* what;
        Account account;
        std::optional<std::string> host;  // none: left out
    };
    Account files_off = account("nextcloud", "https://cloud.example.org/");
    files_off.settings["use_files"] = false;
    Account files_on = account("nextcloud", "https://cloud.example.org/");
    files_on.settings["use_files"] = true;
    Account files_text = account("nextcloud", "https://cloud.example.org/");
    files_text.settings["use_files"] = std::string("false");
    // A server_url stored as a number rather than text.
    Account url_not_text = account("webdav", "");
    url_not_text.settings["server_url"] = std::uint64_t{443};
    Account no_url = account("webdav", "");
    no_url.settings.clear();
    const Case cases[] = {
        {"webdav", account("webdav", "https://dav.example.org/files/"), "dav.example.org"},
        {"port and case", account("webdav", "https://DAV.Example.ORG:8443/x"), "dav.example.org:8443"},
        {"no path", account("webdav", "https://dav.example.org"), "dav.example.org"},
        {"nextcloud without use_files", account("nextcloud", "https://cloud.example.org/"), "cloud.example.org"},
        {"nextcloud with files", files_on, "cloud.example.org"},
        {"use_files as text is not false", files_text, "cloud.example.org"},
        {"nextcloud with files off", files_off, std::nullopt},
        {"other kind", account("mail", "https://mail.example.org/"), std::nullopt},
        {"http", account("webdav", "http://dav.example.org/"), std::nullopt},
        {"upper-case scheme", account("webdav", "HTTPS://dav.example.org/"), std::nullopt},
        {"user information", account("webdav", "https://anna@dav.example.org/"), std::nullopt},
        {"query", account("webdav", "https://dav.example.org/?x=1"), std::nullopt},
        {"fragment", account("webdav", "https://dav.example.org/#top"), std::nullopt},
        {"backslash", account("webdav", "https://dav.example.org\\evil/"), std::nullopt},
        {"nothing after the scheme", account("webdav", "https://"), std::nullopt},
        {"empty host", account("webdav", "https:///files/"), std::nullopt},
        {"space in host", account("webdav", "https://dav example.org/"), std::nullopt},
        {"no-break space in host", account("webdav", "https://dav\xC2\xA0" "example.org/"), std::nullopt},
        {"ideographic space in host", account("webdav", "https://dav\xE3\x80\x80" "example.org/"), std::nullopt},
        {"control in host", account("webdav", "https://dav\x01.org/"), std::nullopt},
        {"C1 control in host", account("webdav", "https://dav\xC2\x85.org/"), std::nullopt},
        {"host of 253 bytes", account("webdav", "https://" + std::string(253, 'h') + "/"), std::string(253, 'h')},
        {"host of 254 bytes", account("webdav", "https://" + std::string(254, 'h') + "/"), std::nullopt},
        {"url not text", url_not_text, std::nullopt},
        {"no url", no_url, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto summary = remote::summarize_remote_account(c.account, std::nullopt);
        ASSERT_EQ(summary.has_value(), c.host.has_value());
        if (summary) {
            EXPECT_EQ(summary->host, *c.host);
        }
    }
}

// Surrounding ASCII whitespace and the ideographic space are trimmed. A label left blank falls
// back to the kind's display name. Cutting keeps whole characters: 119 'a' followed by "äö"
// becomes 119 'a' and "ä", never half of ö's two bytes.
TEST(RemoteAccount, LabelIsTrimmedDefaultedAndCut) {
    struct Case {
        std::string kind;
        std::string label;
        std::string shown;
    };
    const std::string long_label = std::string(119, 'a') + "äö";
    const Case cases[] = {
        {"webdav", "  Büro \t", "Büro"},
        {"webdav", "\xE3\x80\x80", "WebDAV"},
        {"nextcloud", "", "Nextcloud"},
        {"webdav", long_label, std::string(119, 'a') + "ä"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(remote::summarize_remote_account(account(c.kind, "https://h/", c.label), std::nullopt)->label,
                  c.shown);
    }
}

TEST(RemoteAccount, StatusIsOnePlusTheStoredOneUnlessDisabled) {
    // A disabled account shows Disabled whatever status is stored. An enabled account with no
    // stored status shows NotChecked.
    EXPECT_EQ(remote::remote_account_status(false, AccountSyncStatus::ready), RemoteAccountStatus::Disabled);
    EXPECT_EQ(remote::remote_account_status(true, std::nullopt), RemoteAccountStatus::NotChecked);
    const std::pair<AccountSyncStatus, const char*> table[] = {
        {AccountSyncStatus::unchecked, "Not checked yet"},  {AccountSyncStatus::connecting, "Connecting"},
        {AccountSyncStatus::ready, "Ready to mount"},        {AccountSyncStatus::offline, "Offline"},
        {AccountSyncStatus::needs_authentication, "Sign-in required"},
        {AccountSyncStatus::failed, "Needs attention"},
    };
    for (const auto& [stored, label] : table)
        EXPECT_EQ(remote::remote_status_label(remote::remote_account_status(true, stored)), label);
}

// acct-0, 3, 6 … 69 use http, which is 24 of the 70 accounts, leaving 46. listed[0] is acct-1,
// disabled and with an empty label, so it shows as "WebDAV" on host "h1". acct-2 carries the
// stored sign-in status. acct-3 is skipped, so acct-4 comes third and a lookup of acct-3 finds
// nothing. The order is stored order, not text order, or acct-10 would follow acct-1.
TEST(RemoteAccount, ListsFromThePlatformStoresInOrderUpTo64) {
    files_test::TempDir tmp;
    files_test::ScopedEnv root("VESK_ACCOUNTS_DIR", tmp.path());
    for (int i = 0; i < 70; ++i) {
        const std::string id = "acct-" + std::to_string(i);
        // Every third account is not usable and does not count.
        const std::string url = i % 3 == 0 ? "http://h" + std::to_string(i) : "https://h" + std::to_string(i) + "/";
        ASSERT_TRUE(accounts::add_account(tmp.path(), Account{*accounts::AccountId::from_text(id), "webdav", "",
                                                              {{"server_url", url}}, i != 1}));
    }
    ASSERT_TRUE(accounts::set_sync_status(tmp.path(), *accounts::AccountId::from_text("acct-2"),
                                          AccountSyncStatus::needs_authentication));
    const auto listed = remote::list_remote_accounts();
    ASSERT_EQ(listed.size(), 46u);  // 70 minus the 24 with http
    EXPECT_EQ(listed[0], (RemoteAccountSummary{"acct-1", "WebDAV", "h1", RemoteAccountKind::WebDav,
                                               RemoteAccountStatus::Disabled}));
    EXPECT_EQ(listed[1].status, RemoteAccountStatus::SignInRequired);
    EXPECT_EQ(listed[2].id, "acct-4");
    EXPECT_EQ(remote::find_remote_account("acct-2")->host, "h2");
    EXPECT_EQ(remote::find_remote_account("acct-3"), std::nullopt);

    // Thirty more usable accounts make 76. The cap keeps the first 64: the 46 earlier ones plus
    // more-70 to more-87.
    for (int i = 70; i < 100; ++i)
        ASSERT_TRUE(accounts::add_account(tmp.path(), Account{*accounts::AccountId::from_text("more-" + std::to_string(i)),
                                                              "webdav", "", {{"server_url", std::string("https://m/")}}, true}));
    const auto capped = remote::list_remote_accounts();
    ASSERT_EQ(capped.size(), 64u);
    EXPECT_EQ(capped.back().id, "more-87");
}

TEST(RemoteAccount, TextsForSearchSheetAndControls) {
    const RemoteAccountSummary summary{"anna/ü", "Personal cloud", "cloud.example.org", RemoteAccountKind::Nextcloud,
                                       RemoteAccountStatus::SignInRequired};
    // Neither the id nor the URL appears raw in a control id. Each is written in an encoded form
    // after the "files.remote-account:" prefix, and the entry id adds the encoded URL after one
    // more colon, so a '/' or ' ' in them never shows up in the id.
    EXPECT_EQ(remote::remote_account_control_id(summary.id), "files.remote-account:616e6e612fc3bc");
    EXPECT_EQ(remote::remote_entry_control_id(summary.id, "https://h/a b"),
              "files.remote-account:616e6e612fc3bc:68747470733a2f2f682f612062");
    EXPECT_EQ(remote::remote_account_search_detail(summary), "Nextcloud · cloud.example.org · Sign-in required");

    // The plain details view for an account that needs sign-in adds a hint line. The true variant
    // switches to the sign-in wording and a fourth line pointing to Settings.
    const auto details = remote::remote_account_details(summary, false);
    EXPECT_EQ(details.summary, "Personal cloud files");
    EXPECT_EQ(details.lines, (std::vector<std::string>{"Nextcloud · cloud.example.org", "Status: Sign-in required",
                                                       "Sign in again in Settings before opening files"}));
    const auto sign_in = remote::remote_account_details(summary, true);
    EXPECT_EQ(sign_in.summary, "Sign in again: Personal cloud");
    ASSERT_EQ(sign_in.lines.size(), 4u);
    EXPECT_EQ(sign_in.lines[3],
              "Open Settings → External Accounts and choose Sign in again. Credentials stay in the system vault and "
              "are never shown to Files.");
}

}  // namespace
