// The client's checks that end before any request: account settings, built
// URLs, hrefs and new names. The client points at a port with no server, so
// a request that slipped through would show as offline.
#include "remote/dav_client.h"

#include <gtest/gtest.h>

#include "remote/dav_test_support.h"

using namespace file_explorer::remote;
using files_test::fail_code;

namespace {

// Designated initializers leave every DavAccount field that is not named at its default. Only the
// disabled-account row passes false for enabled.
DavAccount account(const char* kind, nlohmann::json settings, bool enabled = true) {
    return {.id = "acct-1", .kind = kind, .enabled = enabled, .settings = std::move(settings)};
}

// The default secret "pw" means a row spells out the secret only when it tests a missing or empty
// one. The result holds either a client or the DavError that stopped the open.
std::expected<DavClient, DavError> open_account(const DavAccount& a, std::optional<std::string> secret = "pw") {
    return open_dav_client(a, secret);
}

TEST(DavClientOpen, AccountsAndSettingsTable) {
    using J = nlohmann::json;
    const struct {
        DavAccount account;
        std::optional<std::string> secret;
        std::optional<DavError> error;
        // Null in rows that expect an error, and read only when error is empty.
        const char* root;
    } cases[] = {
        {account("webdav", {{"server_url", "https://dav.example/files"}}), "pw", {}, "https://dav.example/files/"},
        {account("webdav", {{"server_url", "https://dav.example:8443/"}, {"username", "u"}}), "pw", {},
         "https://dav.example:8443/"},
        {account("nextcloud", {{"server_url", "https://nc.example/"}, {"username", "anna"}}), "pw", {},
         "https://nc.example/remote.php/dav/files/anna/"},
        {account("nextcloud", {{"server_url", "https://nc.example/cloud"}, {"username", "me@example.org"}}), "pw", {},
         "https://nc.example/cloud/remote.php/dav/files/me@example.org/"},
        {account("nextcloud", {{"server_url", "https://nc.example/"}, {"username", "anna"}, {"use_files", true}}), "pw",
         {}, "https://nc.example/remote.php/dav/files/anna/"},
        {account("nextcloud", {{"server_url", "https://nc.example/"}, {"username", "anna"}, {"use_files", false}}),
         "pw", DavError::unavailable, nullptr},
        {account("ftp", {{"server_url", "https://dav.example/"}}), "pw", DavError::unavailable, nullptr},
        {account("webdav", {{"server_url", "https://dav.example/"}}, false), "pw", DavError::unavailable, nullptr},
        {account("webdav", {{"server_url", "http://dav.example/"}}), "pw", DavError::needs_attention, nullptr},
        {account("webdav", {{"server_url", "https://u:p@dav.example/"}}), "pw", DavError::needs_attention, nullptr},
        {account("webdav", {{"server_url", "https://u@dav.example/"}}), "pw", DavError::needs_attention, nullptr},
        {account("webdav", {{"server_url", "https://dav.example/?a=1"}}), "pw", DavError::needs_attention, nullptr},
        {account("webdav", {{"server_url", "https://dav.example/#x"}}), "pw", DavError::needs_attention, nullptr},
        {account("webdav", {{"server_url", 42}}), "pw", DavError::needs_attention, nullptr},
        {account("webdav", J::object()), "pw", DavError::needs_attention, nullptr},
        {account("nextcloud", {{"server_url", "https://nc.example/"}}), "pw", DavError::needs_attention, nullptr},
        {account("nextcloud", {{"server_url", "https://nc.example/"}, {"username", ".."}}), "pw",
         DavError::needs_attention, nullptr},
        {account("nextcloud", {{"server_url", "https://nc.example/"}, {"username", std::string(257, 'u')}}), "pw",
         DavError::needs_attention, nullptr},
        {account("webdav", {{"server_url", "https://dav.example/"}}), std::nullopt, DavError::sign_in, nullptr},
        {account("webdav", {{"server_url", "https://dav.example/"}}), "", DavError::sign_in, nullptr},
    };
    for (const auto& c : cases) {
        const auto client = open_account(c.account, c.secret);
        // The rows have no names, so the trace labels a failing check with the row's kind and its
        // settings JSON.
        SCOPED_TRACE(c.account.kind + " " + c.account.settings.dump());
        if (c.error) {
            EXPECT_EQ(fail_code(client), *c.error);
        } else {
            // ASSERT ends the test here, so root_url is never called on an expected that holds an
            // error.
            ASSERT_TRUE(client);
            EXPECT_EQ(client->root_url(), c.root);
        }
    }
}

// Each test gets a fresh client on loopback. The dereference relies on this account opening
// without error.
class DavClientChecks : public ::testing::Test {
protected:
    // Port 9 on loopback: nothing listens, so a request would be offline.
    DavClient client = *open_account(account("webdav", {{"server_url", "https://127.0.0.1:9/dav/"}}));
};

// Paths are taken relative to the root and percent-encoded one segment at a time, while ":" stays
// as it is: "a:b/x?y/#1" becomes a:b/x%3Fy/%231 under /dav/. An absolute path, an empty segment, a
// trailing slash, "." or "..", a backslash or a control character yields no URL.
TEST_F(DavClientChecks, BuiltUrlsStayUnderTheRoot) {
    const struct {
        const char* path;
        std::optional<std::string> url;
    } cases[] = {
        {"", "https://127.0.0.1:9/dav/"},
        {"a/b c", "https://127.0.0.1:9/dav/a/b%20c"},
        {"a:b/x?y/#1", "https://127.0.0.1:9/dav/a:b/x%3Fy/%231"},
        {"/abs", std::nullopt},
        {"a//b", std::nullopt},
        {"a/", std::nullopt},
        {".", std::nullopt},
        {"a/../b", std::nullopt},
        {"a\\b", std::nullopt},
        {"bad\nname", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = dav_url_for(client, c.path);
        // Mapping the result to an optional of its text lets one comparison cover both the
        // accepted rows and the refused ones.
        EXPECT_EQ(url ? std::optional(url->text()) : std::nullopt, c.url) << c.path;
        if (!url) {
            // A refused path must fail as needs_attention and not with any other code.
            EXPECT_EQ(fail_code(url), DavError::needs_attention);
        }
    }
}

// An href is accepted only when its scheme, userinfo, host, port and path prefix match the root
// and it has no query, dot segment or encoded slash. The root without its trailing slash and a
// bare path are refused too. An accepted href comes back with its path decoded, so %40 becomes
// "@".
TEST_F(DavClientChecks, HrefsOutsideTheRootAreRefused) {
    for (const char* href : {"http://127.0.0.1:9/dav/a", "https://u@127.0.0.1:9/dav/a", "https://127.0.0.1:9/dav/a?x",
                             "https://127.0.0.1:10/dav/a", "https://127.0.0.1:9/other/a", "https://127.0.0.1:9/dav",
                             "https://127.0.0.1:9/dav/../etc", "https://127.0.0.1:9/dav/a%2Fb", "/dav/a"})
        EXPECT_EQ(fail_code(dav_check_href(client, href)), DavError::needs_attention) << href;
    EXPECT_EQ(dav_check_href(client, "https://127.0.0.1:9/dav/sub/a%40b")->path, "/dav/sub/a@b");
}

// Each call here must be stopped before any request. One that reached the network would fail as
// offline, as the valid rename at the end shows.
TEST_F(DavClientChecks, BadNamesAndUrlsFailWithoutARequest) {
    const std::string item = "https://127.0.0.1:9/dav/a.txt";
    // Empty names, dot names, and names with a slash, a backslash or a control character are
    // refused.
    for (const char* name : {"", "a/b", "..", ".", "a\\b", "tab\there"})
        EXPECT_EQ(fail_code(dav_rename(client, item, name)), DavError::needs_attention) << name;
    // A name of 256 bytes is too long.
    EXPECT_EQ(fail_code(dav_rename(client, item, std::string(256, 'n'))), DavError::needs_attention);
    // The root itself cannot be renamed.
    EXPECT_EQ(fail_code(dav_rename(client, "https://127.0.0.1:9/dav/", "x")), DavError::needs_attention);
    // The fourth argument, which elsewhere carries an entity tag, is refused when it contains CR
    // LF.
    EXPECT_EQ(fail_code(dav_rename(client, item, "ok", "bad\r\nX-Injected: 1")), DavError::needs_attention);
    // Deleting the root, or a URL outside it, is refused.
    EXPECT_EQ(fail_code(dav_delete(client, "https://127.0.0.1:9/dav/")), DavError::needs_attention);
    EXPECT_EQ(fail_code(dav_delete(client, "https://127.0.0.1:9/elsewhere/a")), DavError::needs_attention);
    for (const char* path : {"", "a/", "..", "x/../y", "bad\x01"})
        EXPECT_EQ(fail_code(dav_make_folder(client, path)), DavError::needs_attention) << path;
    // These download refusals report invalid_response rather than needs_attention: a folder URL,
    // an encoded newline, and a name with a leading space.
    EXPECT_EQ(fail_code(dav_download(client, "https://127.0.0.1:9/dav/dir/", "/tmp")), DavError::invalid_response);
    EXPECT_EQ(fail_code(dav_download(client, "https://127.0.0.1:9/dav/bad%0Aname", "/tmp")), DavError::invalid_response);
    EXPECT_EQ(fail_code(dav_download(client, "https://127.0.0.1:9/dav/%20lead", "/tmp")), DavError::invalid_response);
    // The same checks passed, the request itself finds nobody.
    EXPECT_EQ(fail_code(dav_rename(client, item, "fine")), DavError::offline);
}

}  // namespace
