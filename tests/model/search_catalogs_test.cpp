/*
 * Checks that a record with a non-ASCII file name becomes a search entry whose id, detail and icon
 * are built from its identifier, path and name. The test also checks that the records catalog
 * finds that entry by an accent-free spelling of the name and by a folder in its path, and that it
 * resolves only the reveal action. Finally it checks that the catalogs list their three providers
 * in a fixed order, with records first.
 */
#include <gtest/gtest.h>

#include "model/search_catalogs.h"

namespace file_explorer::model {
namespace {

constexpr const char* kUuid = "3f2c1e9a-7b4d-4c8e-9a1f-0d2e3c4b5a69";

TEST(RecordSearchEntry, FoundByNameAndPathAndResolvedToReveal) {
    SearchCatalogs catalogs;
    const SearchEntry e = record_search_entry(kUuid, "/work/team/Résumé Straße.pdf", "Résumé Straße.pdf", false);
    EXPECT_EQ(e.result.id, std::string("files.record:") + kUuid);
    EXPECT_EQ(e.result.detail, std::string("/work/team/Résumé Straße.pdf · record ") + kUuid);
    EXPECT_EQ(e.result.icon, vesk_ui::Icon::FilePdf);
    ASSERT_TRUE(catalogs.records->upsert(e.result, e.text, 1));

    // The query "resume strasse" must match "Résumé Straße.pdf", so the catalog's matching treats
    // é as e and ß as ss.
    EXPECT_EQ(catalogs.records->search_limited("resume strasse").size(), 1u);
    const auto by_path = catalogs.records->search_limited("team");
    ASSERT_EQ(by_path.size(), 1u);
    // "team" occurs only in the folder part of the path, so the single hit carries the Path rank.
    EXPECT_EQ(by_path[0].rank, vesk_ui::SearchRank::Path);

    const auto inv = catalogs.records->resolve(e.result.id, "reveal");
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->action, "files.reveal-record");
    // The payload is the record identifier written as a JSON string, with its quotes.
    EXPECT_EQ(inv->payload_json, std::string("\"") + kUuid + "\"");
    // Records offer no open action, so resolve returns nothing for it.
    EXPECT_FALSE(catalogs.records->resolve(e.result.id, "open").has_value());
}

TEST(SearchCatalogs, ProvidersInTheirShownOrder) {
    SearchCatalogs catalogs;
    const auto providers = catalogs.providers();
    ASSERT_EQ(providers.size(), 3u);
    EXPECT_EQ(providers[0].id, records_provider_id);
    EXPECT_EQ(providers[1].id, places_provider_id);
    EXPECT_EQ(providers[2].title, "Remote file accounts");
    EXPECT_EQ(providers[0].catalog, catalogs.records);
    // Fields are joined with the 0x1f unit separator between them and none at either end.
    EXPECT_EQ(join_search_fields({"a", "b", "c"}), "a\x1f" "b\x1f" "c");
}

}  // namespace
}  // namespace file_explorer::model
