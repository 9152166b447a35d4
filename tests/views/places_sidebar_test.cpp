/*
 * Tests the places sidebar from its free functions up to the PlacesSidebar control. system_places
 * labels the system rows, and active_place picks the row for the current folder. SidebarGeometry
 * and reorder_slot give the layout and drag arithmetic. The control turns pointer, key and
 * accessibility input into commands on a shared CommandChannel. SidebarFixture lays out favourites
 * A to D, then workspace, Shared, Root and Trash, so rows 0 to 7 run in that order and row 2 (/C)
 * is active.
 */
#include "views/places_sidebar/places_sidebar.h"

#include <gtest/gtest.h>

#include "chrome_support.h"
#include "command/local_key.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"

namespace file_explorer::views {
namespace {

using chrome_test::key;
using chrome_test::pointer;
using chrome_test::send;
using vesk_ui::PointerKind;

std::vector<Place> favourites_abcd() {
    std::vector<Place> out;
    // Each label is the path without its leading slash, so "/A" is shown as "A".
    for (const char* p : {"/A", "/B", "/C", "/D"}) out.push_back({std::string(p + 1), p, vesk_ui::Icon::Folder, false});
    return out;
}

struct SidebarFixture {
    explicit SidebarFixture(std::vector<Place> favourites = favourites_abcd(), std::string current = "/C") {
        chrome_test::use_english();
        SidebarSetup setup;
        setup.favourites = std::move(favourites);
        // Two workspace folders plus a Trash folder give four system rows: the two folders, Root,
        // then Trash, which lands at row 7.
        setup.system = system_places({"/var/workspace", "/home/u/Shared"}, std::string("/home/u/.local/share/Trash/files"));
        setup.current = std::move(current);
        setup.reorder = reorder;
        setup.commands = channel;
        sidebar.update(std::move(setup));
        sidebar.apply_layout(vesk_ui::Rect::from_xywh(0, 48, 232, 600));
    }
    vesk_ui::Point centre(std::size_t i) const { return sidebar.geometry().row(i).center(); }
    command::CommandChannelRef channel = std::make_shared<command::CommandChannel>();
    ReorderCell reorder = std::make_shared<ReorderState>();
    PlacesSidebar sidebar;
};

TEST(Places, SystemPlacesActivePlaceAndRows) {
    chrome_test::use_english();
    auto system = system_places({"/var/workspace", "/home/u/Shared", "/"}, std::nullopt);
    // Three workspace folders plus the appended Root entry make four; Trash is left out because
    // its folder is nullopt.
    ASSERT_EQ(system.size(), 4u);  // no Trash without a data folder
    EXPECT_EQ(system[0].label, "workspace");
    EXPECT_EQ(system[1].label, "Shared");
    EXPECT_EQ(system[2].label, "Workspace");  // a root without a name of its own
    EXPECT_EQ(system[3].label, "Root");
    EXPECT_EQ(system[3].path, "/");

    // A folder that is both a favourite and a workspace place: the favourite.
    std::vector<Place> favs{{"Home", "/home/u", vesk_ui::Icon::PlaceHome, true},
                            {"Shared", "/home/u/Shared/", vesk_ui::Icon::Folder, false}};
    // Indices count favourites first. /home/u/Shared matches favourite 1 despite its trailing
    // slash, rather than system row 3. /var/workspace is system row 0, hence 2.
    EXPECT_EQ(active_place(favs, system, "/home/u/Shared"), 1u);
    EXPECT_EQ(active_place(favs, system, "/var/workspace"), 2u);
    EXPECT_EQ(active_place(favs, system, "/elsewhere"), std::nullopt);

    // Rows, headers and hits, with and without favourites, at scale 1 and 2.
    SidebarGeometry g{vesk_ui::Rect::from_xywh(0, 100, 232, 600), 1.0f, 2, 3};
    // At scale 1 with two favourites and three system rows, rows sit 12 in from the left and from
    // the top, under a 26 high header. They are 208 wide and 34 high, so row 0 starts at 138.
    EXPECT_EQ(g.row(0), vesk_ui::Rect::from_xywh(12, 100 + 12 + 26, 208, 34));
    // System starts after the two favourite rows: 138 + 68 = 206. Its own 26 high header then
    // pushes row 2 to 232.
    EXPECT_EQ(g.system_top(), 100 + 12 + 26 + 2 * 34);
    EXPECT_EQ(g.row(2).top, g.system_top() + 26);
    EXPECT_EQ(g.hit({20, 100 + 12 + 26 + 34 + 1}), 1u);
    EXPECT_EQ(g.hit({20, 100 + 12 + 10}), std::nullopt);  // on the header
    // x 6 lies in the 12 unit left inset, outside every row.
    EXPECT_EQ(g.hit({6, 150}), std::nullopt);              // in the inset
    EXPECT_EQ(g.hit({g.row(4).left + 1, g.row(4).bottom - 1}), 4u);
    EXPECT_EQ(g.hit({20, g.row(4).bottom + 1}), std::nullopt);
    SidebarGeometry none{vesk_ui::Rect::from_xywh(0, 0, 232, 600), 2.0f, 0, 2};
    // With no favourites the Favourites header and rows vanish, so System starts right after the
    // 12 offset. At scale 2 the header is 52 high and a row 68, while that offset stays 12.
    EXPECT_EQ(none.system_top(), 12);  // the System section moves up
    EXPECT_EQ(none.row(1).top, 12 + 52 + 68);
}

TEST(Places, ReorderSlotsOpenAGapAtTheTarget) {
    // Dragging 0 to 2 in A, B, C, D: B, C, gap, D.
    EXPECT_EQ(reorder_slot(0, 0, 2), std::nullopt);
    EXPECT_EQ(reorder_slot(1, 0, 2), 0u);
    EXPECT_EQ(reorder_slot(2, 0, 2), 1u);
    EXPECT_EQ(reorder_slot(3, 0, 2), 3u);
    // Dragging 3 to 1: A, gap, B, C.
    EXPECT_EQ(reorder_slot(0, 3, 1), 0u);
    EXPECT_EQ(reorder_slot(1, 3, 1), 2u);
    EXPECT_EQ(reorder_slot(2, 3, 1), 3u);
}

TEST(PlacesSidebar, PressAndReleaseOpensDraggingReorders) {
    SidebarFixture f;
    EXPECT_EQ(f.sidebar.active(), 2u);
    // Press and release without moving: opens, on release only.
    send(f.sidebar, pointer(PointerKind::Down, f.centre(1)));
    EXPECT_TRUE(f.sidebar.wants_pointer_capture());
    EXPECT_TRUE(f.channel->empty());
    // A 2 by 1 unit move stays below the drag threshold, so the release still counts as a click.
    send(f.sidebar, pointer(PointerKind::Move, {f.centre(1).x + 2, f.centre(1).y + 1}));  // under the threshold
    send(f.sidebar, pointer(PointerKind::Up, f.centre(1)));
    auto opened = f.channel->drain();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].is<command::NavigateToPath>());
    EXPECT_EQ(opened[0].get<command::NavigateToPath>()->path, "/B");
    EXPECT_FALSE(f.sidebar.wants_pointer_capture());

    // Press, drag two rows lower, release: reorders instead of opening.
    send(f.sidebar, pointer(PointerKind::Down, f.centre(0)));
    send(f.sidebar, pointer(PointerKind::Move, f.centre(1)));
    send(f.sidebar, pointer(PointerKind::Move, f.centre(2)));
    EXPECT_TRUE(f.reorder->dragging);
    EXPECT_EQ(f.reorder->target, 2u);
    vesk_ui::RecordingPainter p;
    f.sidebar.draw(p, {vesk_ui::Theme::dark(), {}, 1.0f});
    EXPECT_TRUE(p.balanced());
    const auto* b = p.find_text("B");
    ASSERT_NE(b, nullptr);
    // reorder_slot(1, 0, 2) is 0, so B is drawn where A was.
    EXPECT_NEAR(b->rect.center().y, f.centre(0).y, 1.0f);  // B moved up into A's place
    // Because the pointer is captured, a release at y 2000, far below the sidebar, still ends the
    // drag.
    send(f.sidebar, pointer(PointerKind::Up, {f.centre(2).x, 2000}));  // released anywhere: captured
    auto moved = f.channel->drain();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0].is<command::ReorderFavourites>());
    EXPECT_EQ(moved[0].get<command::ReorderFavourites>()->from, 0u);
    EXPECT_EQ(moved[0].get<command::ReorderFavourites>()->to, 2u);

    // Dragged back onto its own slot: neither reorder nor open.
    send(f.sidebar, pointer(PointerKind::Down, f.centre(3)));
    send(f.sidebar, pointer(PointerKind::Move, f.centre(1)));
    send(f.sidebar, pointer(PointerKind::Move, f.centre(3)));
    // A drag that ends on its start row sends nothing, not even an open.
    send(f.sidebar, pointer(PointerKind::Up, f.centre(3)));
    EXPECT_TRUE(f.channel->empty());
}

TEST(PlacesSidebar, SystemPlacesOpenOnPressAndFavouritesAskForTheirMenu) {
    SidebarFixture f;
    // System rows act on press and do not capture the pointer.
    send(f.sidebar, pointer(PointerKind::Down, f.centre(5)));  // Shared
    EXPECT_EQ(f.channel->drain().at(0).get<command::NavigateToPath>()->path, "/home/u/Shared");
    EXPECT_FALSE(f.sidebar.wants_pointer_capture());

    EXPECT_TRUE(send(f.sidebar, pointer(PointerKind::Down, f.centre(1), vesk_ui::Button::Secondary)));
    auto menu = f.channel->drain();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_TRUE(menu[0].is<command::FavouriteContextMenu>());
    EXPECT_EQ(menu[0].get<command::FavouriteContextMenu>()->path, "/B");
    send(f.sidebar, pointer(PointerKind::Down, f.centre(6), vesk_ui::Button::Secondary));  // Root: no menu
    EXPECT_TRUE(f.channel->empty());
}

TEST(PlacesSidebar, KeyboardStartsFromTheActivePlace) {
    SidebarFixture f;
    EXPECT_FALSE(send(f.sidebar, key("ArrowDown")));  // not focused
    f.sidebar.set_focus(true);
    // The keyboard cursor starts at the active row 2 (/C), so one step down reaches /D.
    send(f.sidebar, key("ArrowDown"));  // from C (active) to D
    send(f.sidebar, key("Enter"));
    EXPECT_EQ(f.channel->drain().at(0).get<command::NavigateToPath>()->path, "/D");
    send(f.sidebar, key("ContextMenu"));
    EXPECT_TRUE(f.channel->drain().at(0).is<command::FavouriteContextMenu>());
    send(f.sidebar, key("End"));
    // End moves to row 7, Trash. ArrowDown there stays put, and ContextMenu sends nothing for a
    // system row.
    send(f.sidebar, key("ArrowDown"));  // not past the last
    send(f.sidebar, key("ContextMenu"));  // Trash is no favourite
    EXPECT_TRUE(f.channel->empty());
    send(f.sidebar, key("Enter"));
    EXPECT_EQ(f.channel->drain().at(0).get<command::NavigateToPath>()->path, "/home/u/.local/share/Trash/files");
    send(f.sidebar, key("Home"));
    send(f.sidebar, key("ArrowUp"));
    EXPECT_EQ(f.sidebar.cursor(), 0u);
    EXPECT_FALSE(send(f.sidebar, key("ArrowDown", vesk_ui::mods::shift)));
}

TEST(PlacesSidebar, AccessibilityDescribesEveryPlace) {
    SidebarFixture f;
    auto node = f.sidebar.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->label, "Places");
    ASSERT_EQ(node->children.size(), 8u);
    EXPECT_EQ(node->children[0].label, "A");
    // Descriptions pair the section, Favourite or System location, with the path.
    EXPECT_EQ(node->children[0].description, "Favourite, /A");
    EXPECT_EQ(node->children[6].label, "Root");
    EXPECT_EQ(node->children[6].description, "System location, /");
    EXPECT_TRUE(node->children[2].flags & vesk_ui::access_flags::selected);
    EXPECT_EQ(node->children[1].id, command::place_resource_id("/B"));
    EXPECT_TRUE(f.sidebar.perform_semantic_action(node->children[1].id, vesk_ui::SemanticAction::ShowMenu));
    EXPECT_TRUE(f.channel->drain().at(0).is<command::FavouriteContextMenu>());
    // ShowMenu is refused for a system row, as with the pointer and keyboard, while Default on it
    // navigates.
    EXPECT_FALSE(f.sidebar.perform_semantic_action(node->children[6].id, vesk_ui::SemanticAction::ShowMenu));
    EXPECT_TRUE(f.sidebar.perform_semantic_action(node->children[6].id, vesk_ui::SemanticAction::Default));
    EXPECT_EQ(f.channel->drain().at(0).get<command::NavigateToPath>()->path, "/");
}

TEST(PlacesSidebar, WithoutFavouritesTheHeaderGoesAndDropsFindPlaces) {
    SidebarFixture f({}, "/");
    vesk_ui::RecordingPainter p;
    f.sidebar.draw(p, {vesk_ui::Theme::dark(), {}, 1.0f});
    EXPECT_EQ(p.find_text("Favourites"), nullptr);
    const auto* system = p.find_text("System");
    ASSERT_NE(system, nullptr);
    // Without favourites the System header sits above where the first row would start under a
    // Favourites header (48 + 12 + 26 = 86).
    EXPECT_LT(system->rect.top, 48 + 12 + 26);
    EXPECT_EQ(f.sidebar.place_at(f.centre(0)), 0u);
    EXPECT_EQ(f.sidebar.place(0).path, "/var/workspace");
    // y 40 lies above the sidebar's top at 48.
    EXPECT_EQ(f.sidebar.place_at({f.centre(0).x, 40}), std::nullopt);  // above the sidebar
    // With only the four system rows, Root is row 2 and matches the current folder /.
    EXPECT_EQ(f.sidebar.active(), 2u);                                  // Root
}

}  // namespace
}  // namespace file_explorer::views
