/*
 * Publishes remote account summaries into a search catalog and searches it. Each account is found
 * by its label, its kind word or its host, and its detail starts with kind and host. Resolving a
 * found entry yields the invocation that opens that account's details sheet, and publishing again
 * replaces the earlier set of entries.
 */
#include <gtest/gtest.h>

#include "remote/remote_account_search.h"

namespace file_explorer::remote {
namespace {

// Every summary built here is Ready, so the status never affects which entries are found.
RemoteAccountSummary account(std::string id, std::string label, std::string host, RemoteAccountKind kind) {
    return RemoteAccountSummary{std::move(id), std::move(label), std::move(host), kind, RemoteAccountStatus::Ready};
}

TEST(RemoteAccountSearch, FoundByLabelKindWordAndHostAndResolvedToTheDetails) {
    vesk_ui::SearchCatalog catalog;
    const auto team = account("acct-1", "Team Cloud", "cloud.example.org", RemoteAccountKind::Nextcloud);
    const auto dav = account("acct-2", "Archive", "dav.example.net:8443", RemoteAccountKind::WebDav);
    publish_remote_accounts(catalog, 1, {team, dav});

    for (const char* query : {"team", "nextcloud", "cloud.example"}) {
        const auto found = catalog.search_limited(query);
        ASSERT_EQ(found.size(), 1u) << query;
        EXPECT_EQ(found[0].title, "Team Cloud");
        EXPECT_TRUE(found[0].detail.starts_with("Nextcloud · cloud.example.org"));
    }
    EXPECT_EQ(catalog.search_limited("webdav").at(0).title, "Archive");
    // The status is shown, not searched.
    EXPECT_TRUE(catalog.search_limited("ready").empty());

    // The payload is the same ["details", id] texts that check_remote_account_invocation accepts.
    const auto inv = catalog.resolve(remote_account_control_id("acct-1"), "open-remote-account");
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->action, "files.remote-account");
    EXPECT_EQ(inv->payload_json, R"(["details","acct-1"])");
    EXPECT_EQ(inv->resource_id, remote_account_control_id("acct-1"));
}

TEST(RemoteAccountSearch, ARepublicationDropsAccountsNoLongerListed) {
    vesk_ui::SearchCatalog catalog;
    const auto team = account("acct-1", "Team Cloud", "cloud.example.org", RemoteAccountKind::Nextcloud);
    const auto dav = account("acct-2", "Archive", "dav.example.net", RemoteAccountKind::WebDav);
    publish_remote_accounts(catalog, 1, {team, dav});
    // Each publication replaces the entries of the one before, so acct-1 disappears. An empty list
    // then leaves the catalog empty.
    publish_remote_accounts(catalog, 2, {dav});
    EXPECT_EQ(catalog.size(), 1u);
    EXPECT_TRUE(catalog.search_limited("team").empty());
    publish_remote_accounts(catalog, 3, {});
    EXPECT_EQ(catalog.size(), 0u);
}

}  // namespace
}  // namespace file_explorer::remote
