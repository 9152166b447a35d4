/*
 * Tests for SearchSurface, driven only by synthetic key events. The fixture fills two shared
 * SearchCatalog providers, lays the surface out and opens it. Each typed query is waited for
 * through settle before anything is checked. The tests check that results are grouped by provider
 * in the order passed to open, and that arrows move one selection across groups. They also check
 * that Enter hands out a single activation and closes the surface, that a result removed from its
 * catalog after the search runs nothing, and that the open surface consumes events it has no use
 * for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/search_surface.h"

namespace vesk_ui::widgets {
namespace {

using namespace std::chrono_literals;

// action_address is set to the id, so the activation's resource_id can be checked against the
// row's id.
SearchResult place(const std::string& id, const std::string& title) {
    SearchResult r;
    r.id = id;
    r.title = title;
    r.detail = "/home/u/" + title;
    r.action = "files.open";
    r.operation = "open";
    r.action_label = "Open";
    r.action_address = id;
    r.payload_json = "\"/home/u/" + title + "\"";
    return r;
}

struct Surface : ::testing::Test {
    std::shared_ptr<SearchCatalog> records = std::make_shared<SearchCatalog>();
    std::shared_ptr<SearchCatalog> places = std::make_shared<SearchCatalog>();
    SearchSurface surface{{"Search", "Search files", "No matches"}};

    void SetUp() override {
        // Both favourites begin with "Project", so the query "proj" matches both; with the one
        // record this gives three results in two groups.
        for (const auto& [id, title] : {std::pair{"p:1", "Projects"}, std::pair{"p:2", "Project notes"}})
            ASSERT_TRUE(places->upsert(place(id, title), title, 1));
        ASSERT_TRUE(records->upsert(place("r:1", "project plan.odt"), "project plan.odt", 1));
        surface.apply_layout(Rect::from_xywh(0, 0, 900, 600));
        // The order of providers here sets the order of groups: "records" comes first, so
        // groups()[0] is "Collaborative files".
        surface.open({{"records", "Collaborative files", records}, {"places", "Favourites", places}});
    }

    bool key(const std::string& name) {
        EventContext ctx;
        // A named key carries empty text; the return value says whether the surface took the
        // event.
        return surface.handle_event(Event{KeyEvent{name, "", 0}}, ctx);
    }
    void type(const std::string& text) {
        for (char c : text) {
            EventContext ctx;
            // Characters arrive as text with an empty key name, one event each.
            surface.handle_event(Event{KeyEvent{"", std::string(1, c), 0}}, ctx);
        }
        // Waits up to five seconds for the search of the typed text to finish.
        ASSERT_TRUE(surface.settle(5s));
    }
};

TEST_F(Surface, TypedTextIsSearchedAndGroupedByProvider) {
    type("proj");
    EXPECT_EQ(surface.query(), "proj");
    ASSERT_EQ(surface.groups().size(), 2u);
    EXPECT_EQ(surface.groups()[0].title, "Collaborative files");
    EXPECT_EQ(surface.groups()[1].results.size(), 2u);
    EXPECT_EQ(surface.selected(), 0u);

    const auto node = surface.accessibility();
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->role, Role::Dialog);
    ASSERT_EQ(node->children.size(), 2u);  // the field, the results
    // Dialog, then the results node's second group ("Favourites"), then its first row, which is
    // "Project notes" by the title order noted below.
    EXPECT_EQ(node->children[1].children[1].children[0].label, "Project notes");

    RecordingPainter painter;
    surface.draw(painter, DrawContext{Theme::dark(), Clock::now()});
    const auto texts = painter.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Favourites"), texts.end());
}

TEST_F(Surface, ArrowsCrossGroupsAndEnterRunsTheResolvedOperation) {
    type("proj");
    // Selection starts at 0; two presses reach index 2, the last of the three results, and the
    // third press leaves it there.
    EXPECT_TRUE(key("ArrowDown"));
    EXPECT_TRUE(key("ArrowDown"));
    EXPECT_TRUE(key("ArrowDown"));  // stops at the last result
    ASSERT_NE(surface.selected_result(), nullptr);
    // Both favourites begin with the query, so they follow their titles:
    // "Project notes" before "Projects".
    EXPECT_EQ(surface.selected_result()->id, "p:1");
    key("ArrowUp");
    EXPECT_EQ(surface.selected_result()->id, "p:2");
    key("Enter");
    const auto inv = surface.take_activation();
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->action, "files.open");
    EXPECT_EQ(inv->resource_id, "p:2");
    EXPECT_FALSE(surface.is_open());
    EXPECT_FALSE(surface.take_activation().has_value());
}

TEST_F(Surface, AResultGoneFromItsCatalogRunsNothing) {
    type("projects");
    ASSERT_EQ(surface.selected_result()->id, "p:1");
    // The row is removed after it was found, so Enter meets a stale result: nothing is activated
    // and the surface stays open.
    places->remove("p:1");
    key("Enter");
    EXPECT_FALSE(surface.take_activation().has_value());
    EXPECT_TRUE(surface.is_open());
    // Searching again finds nothing, so the groups are empty and the results node's value becomes
    // the "No matches" text.
    ASSERT_TRUE(surface.settle(5s));
    EXPECT_TRUE(surface.groups().empty());
    EXPECT_EQ(surface.accessibility()->children[1].value, "No matches");
}

TEST_F(Surface, EscapeClosesAndEverythingIsTakenWhileOpen) {
    EventContext ctx;
    // A wheel event is consumed while the surface is open.
    EXPECT_TRUE(surface.handle_event(Event{WheelEvent{}}, ctx));
    EXPECT_TRUE(key("Escape"));
    EXPECT_FALSE(surface.is_open());
    EXPECT_FALSE(surface.accessibility().has_value());
    // Once closed, the surface no longer takes keys.
    EXPECT_FALSE(key("ArrowDown"));
}

}  // namespace
}  // namespace vesk_ui::widgets
