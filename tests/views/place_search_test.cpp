/*
 * Checks how publish_places keeps a SearchCatalog in step with the places it is given. Each call
 * replaces the published set, plain ASCII queries match accented names, and a hit resolves to a
 * files.open invocation. A name that is not valid UTF-8 is shown repaired, while its id keeps the
 * raw bytes.
 */
#include <gtest/gtest.h>

#include "command/local_key.h"
#include "views/favorites/place_search.h"

namespace file_explorer::views {
namespace {

TEST(PlaceSearch, AFavouriteIsFoundOnceAddedAndGoneOnceRemoved) {
    vesk_ui::SearchCatalog catalog;
    const Place home{"Home", "/home/u", vesk_ui::Icon::PlaceHome, true};
    const Place cv{"Résumé Straße", "/home/u/Résumé Straße", vesk_ui::Icon::Folder, false};
    publish_places(catalog, 1, {home});
    EXPECT_TRUE(catalog.search_limited("resume").empty());

    publish_places(catalog, 2, {home, cv});
    // A plain ASCII query finds "Résumé Straße", so accents and ß are folded before matching.
    const auto found = catalog.search_limited("resume strasse");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, command::place_resource_id(cv.path));
    EXPECT_EQ(found[0].detail, cv.path);
    const auto inv = catalog.resolve(found[0].id, "open");
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->action, "files.open");
    EXPECT_EQ(inv->payload_json, "\"/home/u/Résumé Straße\"");

    // The third call leaves out cv, and the catalog drops it rather than keeping earlier entries.
    publish_places(catalog, 3, {home});
    EXPECT_TRUE(catalog.search_limited("resume").empty());
    EXPECT_EQ(catalog.size(), 1u);
}

TEST(PlaceSearch, ANameThatIsNotUtf8IsShownLossily) {
    vesk_ui::SearchCatalog catalog;
    publish_places(catalog, 1, {Place{"caf\xe9", "/tmp/caf\xe9", vesk_ui::Icon::Folder, false}});
    const auto found = catalog.search_limited("caf");
    ASSERT_EQ(found.size(), 1u);
    // Only the shown detail is repaired; the id on the next line is still built from the raw path
    // bytes.
    EXPECT_EQ(found[0].detail, "/tmp/caf\xef\xbf\xbd");
    EXPECT_EQ(found[0].id, command::place_resource_id("/tmp/caf\xe9"));
}

}  // namespace
}  // namespace file_explorer::views
