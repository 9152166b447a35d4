// What the window shows around the list: its title, the status pill over
// the list's end, the error page, and the sort menu's labels.
#include <nlohmann/json.hpp>

#include <chrono>

#include "files_app/menus.h"
#include "overlay_fixture.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"

namespace {

using namespace overlay_test;
namespace command = file_explorer::command;
namespace i18n = file_explorer::i18n;

class WindowChromeTest : public OverlayTest {
protected:
    // A frame once the pill has faded in.
    vesk_ui::RecordingPainter frame() {
        const auto now = vesk_ui::Clock::now();
        draw_at(now);
        return draw_at(now + std::chrono::milliseconds(500));
    }
    vesk_ui::Rect viewport() const {
        const auto snapshot = nlohmann::json::parse(widget_->automation_snapshot());
        const auto& r = snapshot.at("viewport_rect");
        return vesk_ui::Rect{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    }
};

TEST_F(WindowChromeTest, TitleNamesTheShownFolderThenTheProgram) {
    fs::create_directories(work("Reports"));
    auto& w = open(work());
    EXPECT_EQ(w.window_title(), "work \u2014 Files");
    w.navigate(work("Reports"));
    EXPECT_EQ(w.window_title(), "Reports \u2014 Files");
    w.navigate("/");
    EXPECT_EQ(w.window_title(), "/ \u2014 Files");
}

// Scrolled to its end while the pill shows, the list's last row stands
// above the pill instead of under it.
TEST_F(WindowChromeTest, ListEndScrollsClearOfTheStatusPill) {
    for (int i = 0; i < 40; ++i) write(work("file-" + std::to_string(100 + i) + ".txt"));
    auto& w = open(work(), 1000, 500);
    w.set_status("Copied 1 item");
    layout(1000, 500);
    const float room = w.status_room();
    EXPECT_GT(room, 0);

    for (int i = 0; i < 100; ++i) {
        vesk_ui::WheelEvent wheel;
        wheel.physical = viewport().center();
        wheel.dy = -1;
        send(vesk_ui::Event{wheel});
        layout(1000, 500);
    }
    frame();
    const vesk_ui::Rect last = row("file-139.txt");
    EXPECT_LE(last.bottom, viewport().bottom - room + 0.5f);
    EXPECT_GE(last.bottom, viewport().bottom - room - 40);
}

TEST_F(WindowChromeTest, ErrorPageShowsNoItemCount) {
    auto& w = open(work("missing"));
    ASSERT_TRUE(w.load_error());
    const auto p = frame();
    EXPECT_EQ(p.find_text(i18n::tr_args("files-item-count", i18n::Args().number("count", 0))), nullptr);
    // A message of its own still shows.
    w.set_status("Retry failed");
    EXPECT_NE(frame().find_text("Retry failed"), nullptr);
}

TEST_F(WindowChromeTest, SortMenuNamesTheModifiedKey) {
    const auto menu = file_explorer::files_app::sort_menu({});
    EXPECT_EQ(menu[3].label, i18n::tr("files-column-modified"));
}

}  // namespace
