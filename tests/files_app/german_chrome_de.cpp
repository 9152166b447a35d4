// The chrome in German, whose labels run longer than the English ones: menus
// and toolbar buttons show every label whole, and the menus' key names are
// the German ones. The process runs in de-DE (set before any message is
// looked up).
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "overlay_fixture.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/context_menu.h"

namespace {

// Runs the explorer chrome in German and checks two things: every menu label, key hint and grid
// toolbar label is drawn whole inside the window, and the menus show German key names. The
// initializer of kGerman sets LC_ALL during static initialization, before any test looks up a
// message; the first test checks both that flag and the current locale's language. Each test opens
// a folder, opens a menu or switches the view, then draws a frame and searches the recorded text.
const bool kGerman = [] {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    return true;
}();

using namespace overlay_test;
namespace command = file_explorer::command;
namespace i18n = file_explorer::i18n;

class GermanChromeTest : public OverlayTest {
protected:
    // Draws at the current time and returns the recorded calls, which find_text searches.
    vesk_ui::RecordingPainter frame() { return draw_at(vesk_ui::Clock::now()); }
};

TEST_F(GermanChromeTest, RunsInGerman) {
    ASSERT_TRUE(kGerman);
    EXPECT_EQ(i18n::current_locale().language, "de");
}

// Every menu, drawn: each label and each key hint appears whole, and the
// menu stays inside the window.
TEST_F(GermanChromeTest, MenusShowEveryLabelWhole) {
    fs::create_directories(work("Bilder"));
    write(work("notizen.txt"));
    write(root_ / "Templates" / "Brief.odt");
    struct Case {
        const char* name;
        float width;
        // Sets up the selection and opens the case's menu on the freshly opened widget.
        std::function<void(file_explorer::files_app::FileExplorerWidget&)> open;
    };
    const Case cases[] = {
        {"item menu of a folder", 1000, [&](auto& w) {
             select({"Bilder"});
             w.open_item_menu(300, 120);
         }},
        {"item menu of a file", 1000, [&](auto& w) {
             select({"notizen.txt"});
             w.open_item_menu(300, 120);
         }},
        {"view options", 1000, [](auto& w) { w.execute(command::ShowViewMenu{}); }},
        {"view options, compact", 700, [](auto& w) { w.execute(command::ShowViewMenu{}); }},
        {"sort menu", 1000, [](auto& w) { w.execute(command::ShowSortMenu{}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh widget at its own width, so earlier menus do not carry over.
        auto& w = open(work(), c.width, 700);
        c.open(w);
        // The menu the case's step opened; null fails the case.
        const auto* menu = w.open_main_menu();
        ASSERT_NE(menu, nullptr);
        const auto p = frame();
        for (std::size_t i = 0; i < menu->item_count(); ++i) {
            const auto& item = menu->item(i);
            if (item.separator()) continue;
            // find_text needs the exact string, so a label drawn cut short would not be found.
            EXPECT_NE(p.find_text(item.label), nullptr) << item.label;
            if (!item.hint.empty()) {
                EXPECT_NE(p.find_text(item.hint), nullptr) << item.hint;
            }
        }
        // The menu rectangle stays inside the window width and does not reach past its left edge.
        EXPECT_LE(menu->menu_rect().right, c.width);
        EXPECT_GE(menu->menu_rect().left, 0);
    }
}

TEST_F(GermanChromeTest, MenuKeyNamesAreGerman) {
    write(work("notizen.txt"));
    auto& w = open(work());
    select({"notizen.txt"});
    w.open_item_menu(300, 120);
    const auto* menu = w.open_main_menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<std::string, std::string>> hints;
    for (std::size_t i = 0; i < menu->item_count(); ++i)
        if (!menu->item(i).hint.empty()) hints.emplace_back(menu->item(i).label, menu->item(i).hint);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {i18n::tr("files-menu-open"), "Eingabe"},         {i18n::tr("files-menu-rename"), "F2"},
        {i18n::tr("files-menu-cut"), "Strg+X"},           {i18n::tr("files-menu-copy"), "Strg+C"},
        {i18n::tr("files-menu-new-folder"), "Umschalt+Strg+N"}, {i18n::tr("files-menu-move-trash"), "Entf"},
        {i18n::tr("files-menu-show-hidden"), "Strg+H"},
    };
    for (const auto& e : expected)
        EXPECT_NE(std::find(hints.begin(), hints.end(), e), hints.end()) << e.first << " " << e.second;
}

// The grid's Sort by button takes its German label's width.
TEST_F(GermanChromeTest, ToolbarButtonsShowTheirLabelsWhole) {
    auto& w = open(work());
    w.execute(command::SetViewMode{command::ViewMode::Grid});
    // Grid mode shows the Sort by button; layout at 1000×700 before drawing, so the button's width
    // takes the German label.
    layout(1000, 700);
    EXPECT_NE(frame().find_text(i18n::tr("files-sort-by")), nullptr);
}

}  // namespace
