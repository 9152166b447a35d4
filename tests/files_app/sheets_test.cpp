/*
 * Checks the modal sheet of the file browser. sheet_panel_rect sizes and centres the panel from
 * the window and the sheet's rows. draw_sheet paints the scrim, texts and button into a
 * RecordingPainter, and sheet_access_node gives assistive technology the rectangles the painter
 * used. scroll_sheet moves Sheet::first_line and reports whether it moved, and both the drawing
 * and the access node follow that field afterwards. The sheets built for properties, shortcuts and
 * Trash confirmations are checked for their lines and actions, and the fixture's widget tests
 * drive an open sheet through key and pointer events.
 */
#include "files_app/sheets.h"

#include <unistd.h>
#include "fileops/trash_area.h"

#include "overlay_fixture.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/text.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/button.h"

namespace command = file_explorer::command;

namespace overlay_test {
namespace {

using file_explorer::command::Command;
using file_explorer::files_app::Sheet;
using file_explorer::files_app::SheetAction;
using file_explorer::files_app::SheetActionKind;
using vesk_ui::Rect;
namespace files_app = file_explorer::files_app;
namespace i18n = file_explorer::i18n;

Sheet sheet_with(std::size_t lines, bool action) {
    Sheet s;
    s.title = "Title";
    s.summary = "Summary";
    for (std::size_t i = 0; i < lines; ++i) s.lines.push_back("line " + std::to_string(i));
    if (action) s.action = SheetAction{SheetActionKind::EmptyTrash, {}, {}, {}, {}};
    return s;
}

// The expected sizes follow rules read off the table: width is the window width less 32, capped at
// 648, with a window narrower than 320 taken as 320; height is 116 plus 27 per line, an empty
// sheet counting as one row (143), at most 14 lines (116 + 14 × 27 = 494), 58 more with a button
// (552), capped at the window height less 32 and never under 180; the 180 floor wins even in the
// 160-high window.
TEST(SheetGeometry, PanelSizeByWindowAndLines) {
    struct Case {
        float window_w, window_h;
        std::size_t lines;
        bool action;
        float panel_w, panel_h;
    };
    const Case cases[] = {
        {1200, 720, 0, false, 648, 143},  // no lines, no action
        {1200, 160, 0, false, 648, 180},  // short window: never under 180
        {300, 600, 0, false, 288, 143},   // narrow window: 320 − 32
        {1000, 720, 0, false, 648, 143},
        {500, 720, 3, false, 468, 197},   // 116 + 3 × 27
        {800, 720, 20, false, 648, 494},  // grows for 14 lines only
        {800, 720, 20, true, 648, 552},   // plus the button row
        {800, 400, 20, true, 648, 368},   // window height − 32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h << " lines " << c.lines);
        const Rect root = Rect::from_xywh(0, 0, c.window_w, c.window_h);
        const Sheet sheet = sheet_with(c.lines, c.action);
        const Rect panel = files_app::sheet_panel_rect(sheet, root);
        EXPECT_FLOAT_EQ(panel.width(), c.panel_w);
        EXPECT_FLOAT_EQ(panel.height(), c.panel_h);
        // Every panel is centred in the window, whatever its size.
        EXPECT_EQ(panel.center(), root.center());
        auto confirm = files_app::confirm_button_rect(sheet, panel);
        // Only a sheet with an action has a confirm button.
        ASSERT_EQ(confirm.has_value(), c.action);
        if (confirm) {
            // The button is inset 24 from both sides and runs from 50 to 14 above the panel
            // bottom, so it is 36 high.
            EXPECT_EQ(*confirm, (Rect{panel.left + 24, panel.bottom - 50, panel.right - 24, panel.bottom - 14}));
        }
    }
}

TEST(SheetDrawing, LinesStopAtFourteenAndAtThePanelBottom) {
    struct Case {
        float window_h;
        std::size_t drawn;
    };
    // 20 lines: 14 in a tall window; in a 300-unit window the panel is 268
    // high and a line is drawn while its top is at most 26 above the bottom.
    const Case cases[] = {{720, 14}, {300, 6}};
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window_h);
        const Rect root = Rect::from_xywh(0, 0, 800, c.window_h);
        const Sheet sheet = sheet_with(20, false);
        vesk_ui::RecordingPainter p;
        vesk_ui::widgets::Button button;
        files_app::draw_sheet(p, {theme, {}, 1.0f}, sheet, root, button, false);
        EXPECT_TRUE(p.balanced());
        std::size_t lines = 0;
        // Only texts starting with "line " are counted, which leaves out the title and the
        // summary.
        for (const auto& text : p.texts()) lines += text.starts_with("line ");
        EXPECT_EQ(lines, c.drawn);
        // The scrim covers the window before anything else.
        ASSERT_FALSE(p.ops().empty());
        EXPECT_EQ(p.ops().front().rect, root);
        EXPECT_EQ(p.ops().front().color, theme.scrim);
    }

    // A destructive confirmation draws a danger button with its label.
    vesk_ui::RecordingPainter p;
    vesk_ui::widgets::Button button;
    // empty_trash_sheet gives a destructive confirmation whose action draws the button in the
    // theme's danger colour.
    files_app::draw_sheet(p, {theme, {}, 1.0f}, file_explorer::fileops::empty_trash_sheet(3), Rect::from_xywh(0, 0, 800, 600),
                          button, false);
    ASSERT_NE(p.find_text(i18n::tr("files-empty-trash-confirm")), nullptr);
    // The danger colour must appear in at least one recorded operation, the button's.
    EXPECT_FALSE(p.with_color(theme.danger).empty());
}

// Assistive technology finds each text where it is drawn; a line the panel
// has no room for has no rectangle.
TEST(SheetAccess, TextsHaveTheRectanglesTheyAreDrawnIn) {
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    // The same 300-high window as in the drawing test, so six of the twenty lines fit.
    const Rect root = Rect::from_xywh(0, 0, 800, 300);
    const Sheet sheet = sheet_with(20, false);
    vesk_ui::RecordingPainter p;
    vesk_ui::widgets::Button button;
    files_app::draw_sheet(p, {theme, {}, 1.0f}, sheet, root, button, false);
    const vesk_ui::AccessNode dialog = files_app::sheet_access_node(sheet, root, true);
    // The children are the title, the summary and then one node per line in order, whether or not
    // the line was drawn.
    ASSERT_EQ(dialog.children.size(), 2u + sheet.lines.size());
    std::size_t placed = 0;
    for (const auto& node : dialog.children) {
        SCOPED_TRACE(node.label);
        // Labels match the drawn text, so a node whose text was never painted must be one with no
        // valid rectangle.
        const auto* drawn = p.find_text(node.label);
        if (!drawn) {
            EXPECT_FALSE(node.rect.valid());
            continue;
        }
        ++placed;
        // The node's rectangle may be taller than the drawn text, as for a wrapped line, so only
        // its centre and left edge are compared.
        EXPECT_TRUE(node.rect.contains(drawn->rect.center()));
        EXPECT_FLOAT_EQ(node.rect.left, drawn->rect.left);
    }
    EXPECT_EQ(placed, 2u + 6u);  // title, summary and the six lines that fit
}

// A device line too long for the panel goes on over a second row, broken
// between its fields and indented under its text; the panel grows for the
// row, and the line's rectangle covers both.
TEST(SheetDrawing, ALineTooLongForThePanelGoesOnOverAnIndentedRow) {
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    const Rect root = Rect::from_xywh(0, 0, 1200, 720);
    Sheet sheet = sheet_with(1, false);
    std::string line = "Laptop";
    // Fields are appended until the line measures at least 700 in the body font, wider than the
    // 586 width used below, so the line has to break.
    for (int field = 0; vesk_ui::text_renderer().measure(line, theme.body).width < 700; ++field)
        line += " \xC2\xB7 field " + std::to_string(field);
    sheet.lines.push_back(line);
    sheet.lines.push_back("last");

    const auto rows = files_app::sheet_rows(sheet, 586, theme.body);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].line, 1u);
    EXPECT_TRUE(rows[2].continued);
    EXPECT_TRUE(rows[2].text.starts_with("field ")) << rows[2].text;
    // Joining the two rows with the separator gives back the whole line, so the break dropped
    // exactly one separator and nothing else.
    EXPECT_EQ(rows[1].text + " \xC2\xB7 " + rows[2].text, line);
    // The height counts rows, not lines: 116 + 27 × 4 = 224.
    EXPECT_FLOAT_EQ(files_app::sheet_panel_rect(sheet, root).height(), 116 + 27 * 4);

    vesk_ui::RecordingPainter p;
    vesk_ui::widgets::Button button;
    files_app::draw_sheet(p, {theme, {}, 1.0f}, sheet, root, button, false);
    const auto* first = p.find_text(rows[1].text);
    const auto* second = p.find_text(rows[2].text);
    ASSERT_TRUE(first && second);
    // The continued row is indented 12 and drawn one row (27) lower.
    EXPECT_FLOAT_EQ(second->rect.left, first->rect.left + 12);
    EXPECT_FLOAT_EQ(second->rect.top, first->rect.top + 27);
    const vesk_ui::AccessNode dialog = files_app::sheet_access_node(sheet, root, true);
    // Child 3 stands for line index 1, after the title and summary; its one rectangle spans from
    // the top of the first row to the bottom of the second.
    EXPECT_EQ(dialog.children[3].label, line);
    EXPECT_FLOAT_EQ(dialog.children[3].rect.top, first->rect.top);
    EXPECT_FLOAT_EQ(dialog.children[3].rect.bottom, second->rect.bottom);
}

// A long listing scrolls through every line; the drawn lines and the
// rectangles assistive technology gets move together.
TEST(SheetScrolling, EveryLineOfALongSheetIsReachable) {
    const vesk_ui::Theme& theme = vesk_ui::Theme::dark();
    const Rect root = Rect::from_xywh(0, 0, 800, 720);
    Sheet sheet = sheet_with(512, false);
    // A 720-high window shows 14 of the 512 lines.
    ASSERT_EQ(files_app::sheet_visible_lines(sheet, root), 14u);
    vesk_ui::WheelEvent wheel;
    // A negative dy scrolls down; one notch moves three lines, from 0 to 3.
    wheel.dy = -1;
    EXPECT_TRUE(files_app::scroll_sheet(sheet, root, vesk_ui::Event{wheel}));
    EXPECT_EQ(sheet.first_line, 3u);
    // PageDown moves one page of 14 lines: 3 → 17.
    EXPECT_TRUE(files_app::scroll_sheet(sheet, root, key("PageDown")));
    EXPECT_EQ(sheet.first_line, 17u);
    // End puts the last line at the bottom: 512 − 14 = 498.
    EXPECT_TRUE(files_app::scroll_sheet(sheet, root, key("End")));
    EXPECT_EQ(sheet.first_line, 512u - 14u);
    // At the end ArrowDown cannot move, so scroll_sheet reports false.
    EXPECT_FALSE(files_app::scroll_sheet(sheet, root, key("ArrowDown")));

    vesk_ui::RecordingPainter p;
    vesk_ui::widgets::Button button;
    files_app::draw_sheet(p, {theme, {}, 1.0f}, sheet, root, button, false);
    EXPECT_NE(p.find_text("line 511"), nullptr);
    EXPECT_EQ(p.find_text("line 497"), nullptr);
    const vesk_ui::AccessNode dialog = files_app::sheet_access_node(sheet, root, true);
    EXPECT_FALSE(dialog.children[2 + 497].rect.valid());
    EXPECT_EQ(dialog.children[2 + 511].rect.left, p.find_text("line 511")->rect.left);

    EXPECT_TRUE(files_app::scroll_sheet(sheet, root, key("Home")));
    EXPECT_EQ(sheet.first_line, 0u);
    wheel.dy = 1;
    // At the top a wheel notch upwards cannot move, so scroll_sheet reports false.
    EXPECT_FALSE(files_app::scroll_sheet(sheet, root, vesk_ui::Event{wheel}));
    // A sheet that shows all its lines does not move; Escape still closes.
    Sheet short_sheet = sheet_with(3, false);
    EXPECT_FALSE(files_app::scroll_sheet(short_sheet, root, key("ArrowDown")));
    // sheet_response still closes on Escape even though the sheet cannot scroll.
    EXPECT_EQ(files_app::sheet_response(short_sheet, root, key("Escape"), false), files_app::SheetResponse::Close);
}

TEST(ShellSheets, PropertiesAppendTheCollaborativeLines) {
    namespace model = file_explorer::model;
    model::FileEntry e;
    e.name = "clip.mp4";
    e.path = "/w/clip.mp4";
    model::CollabFields& f = e.collab.edit();
    // A fixed 16-byte record id; its expected line below holds it in grouped hexadecimal form.
    f.record_id = model::RecordId{0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3, 0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};
    model::ContentHash hash{};
    // Byte i is i × 17, so the first eight bytes read 00, 11, … 77, and the content line shows
    // only those eight.
    for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<std::uint8_t>(i * 17);
    f.content_hash = hash;
    model::MetadataProjection meta;
    meta.properties.image_width = 1920;
    meta.properties.image_height = 1080;
    // 3,725,999 ms is 1 h 2 min 5.999 s, shown as "1:02:05": the seconds are cut, not rounded.
    meta.properties.duration_ms = 3'725'999;
    meta.properties.container.emplace("mp4");
    f.metadata = meta;
    model::AvailabilityProjection availability;
    // Partly resident with 512 bytes on the device, which the on-device line reports through the
    // partly-local text.
    availability.residency = model::PartlyResident{512};
    f.availability = availability;
    model::ShareProjection share;
    share.grants.resize(3);
    // One of the three grants is revoked, so the sharing line counts 2.
    share.grants[1].status = model::ShareStatus::Revoked;
    f.share = share;
    model::HistoryProjection history;
    history.total_versions = 7;
    history.conflicts.resize(1);
    f.history = history;

    const Sheet props = files_app::properties_sheet(e);
    EXPECT_EQ(props.summary, i18n::tr("files-properties-collab-summary"));
    const std::vector<std::string> expected = {
        i18n::tr_args("files-property-collaborative-record",
                      i18n::Args().text("record", "123e4567-e89b-12d3-a456-426614174000")),
        i18n::tr_args("files-property-content", i18n::Args().text("hash", "0011223344556677")),
        i18n::tr_args("files-property-dimensions", i18n::Args().number("width", 1920).number("height", 1080)),
        i18n::tr_args("files-property-duration", i18n::Args().text("duration", "1:02:05")),
        i18n::tr_args("files-property-container", i18n::Args().text("container", "mp4")),
        i18n::tr_args("files-property-on-device",
                      i18n::Args().text("state", i18n::tr_args("files-residency-partly-local",
                                                               i18n::Args().number("bytes", 512)))),
        i18n::tr_args("files-property-sharing", i18n::Args().number("count", 2)),
        i18n::tr_args("files-property-history", i18n::Args().number("versions", 7).number("conflicts", 1)),
    };
    // The collaborative lines follow the four ordinary property lines, in this order.
    ASSERT_EQ(props.lines.size(), 4 + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(props.lines[4 + i], expected[i]) << i;
}

TEST(ShellSheets, PropertiesOfALinkNameItsTarget) {
    char folder_template[] = "/tmp/sheets-link-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so the buffer then holds the new folder's path.
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    file_explorer::model::FileEntry link;
    link.name = "to-nowhere";
    link.path = folder + "/to-nowhere";
    link.link = file_explorer::model::LinkTarget::Missing;
    // The link's target is relative and does not exist; the expected line holds the raw link text.
    ASSERT_EQ(::symlink("../gone/away", link.path.c_str()), 0);
    // The sheet is built first, and the link and folder are removed before any ASSERT, because a
    // failing ASSERT returns from the test and would leave them behind.
    const Sheet props = files_app::properties_sheet(link);
    ::unlink(link.path.c_str());
    ::rmdir(folder.c_str());
    // Five lines: the four ordinary ones, with the link target as the second.
    ASSERT_EQ(props.lines.size(), 5u);
    EXPECT_EQ(props.lines[1], i18n::tr_args("files-property-link-target", i18n::Args().text("target", "../gone/away")));
}

TEST(ShellSheets, PropertiesShortcutsAndConfirmations) {
    file_explorer::model::FileEntry root_file;
    root_file.name = "vmlinuz";
    root_file.path = "/vmlinuz";
    root_file.size = 2048;
    const Sheet props = files_app::properties_sheet(root_file);
    EXPECT_EQ(props.title, i18n::tr_args("files-properties-title", i18n::Args().text("name", "vmlinuz")));
    EXPECT_EQ(props.summary, i18n::tr("files-properties-summary"));
    ASSERT_EQ(props.lines.size(), 4u);
    // A file at the filesystem root has "/" as its location.
    EXPECT_EQ(props.lines[1], i18n::tr_args("files-property-location", i18n::Args().text("location", "/")));
    // Nothing here sets a modification time, and the line shows the unknown text.
    EXPECT_EQ(props.lines[3], i18n::tr_args("files-property-modified",
                                            i18n::Args().text("time", i18n::tr("files-property-unknown"))));
    // A properties sheet has no action, so it draws no button.
    EXPECT_FALSE(props.action);

    file_explorer::model::FileEntry folder;
    folder.name = "Photos";
    folder.path = "/home/u/Photos";
    folder.is_dir = true;
    const Sheet folder_props = files_app::properties_sheet(folder);
    EXPECT_EQ(folder_props.lines[0], i18n::tr_args("files-property-type",
                                                   i18n::Args().text("type", i18n::tr("files-a11y-folder"))));
    EXPECT_EQ(folder_props.lines[1], i18n::tr_args("files-property-location", i18n::Args().text("location", "/home/u")));
    // A folder's size is shown as a dash rather than a number.
    EXPECT_EQ(folder_props.lines[2], i18n::tr_args("files-property-size", i18n::Args().text("size", "—")));

    // Eleven shortcut lines, the last telling how to close the sheet.
    EXPECT_EQ(files_app::shortcuts_sheet().lines.size(), 11u);
    EXPECT_EQ(files_app::shortcuts_sheet().lines.back(), i18n::tr("files-shortcuts-close"));

    const Sheet purge = file_explorer::fileops::permanent_delete_sheet({"/t/a", "/t/b"});
    EXPECT_EQ(purge.title, i18n::tr_args("files-permanent-delete-title", i18n::Args().number("count", 2)));
    // A single loss warning line, whatever the number of paths.
    EXPECT_EQ(purge.lines, std::vector<std::string>{i18n::tr("files-permanent-delete-loss")});
    // The action's command carries the given paths in the given order.
    EXPECT_TRUE(purge.action->command().is<command::DeletePermanently>());
    EXPECT_EQ(purge.action->command().get<command::DeletePermanently>()->paths, (std::vector<std::string>{"/t/a", "/t/b"}));
    EXPECT_TRUE(file_explorer::fileops::empty_trash_sheet(4).action->command().is<command::EmptyTrash>());
}

// --- through the widget ---------------------------------------------------

class SheetWidgetTest : public OverlayTest {};

TEST_F(SheetWidgetTest, TheOpenSheetTakesEveryEvent) {
    // Two files, so a select-all reaching the view would change the selection from one to two.
    for (const char* f : {"a.txt", "b.txt"}) write(work(f));
    auto& w = open(work(), 900, 600);
    select({"a.txt"});
    // ShowProperties opens a sheet for the selection, and while it is open the widget takes focus.
    w.execute(command::ShowProperties{});
    ASSERT_TRUE(w.sheet());
    EXPECT_TRUE(w.is_focusable());
    EXPECT_TRUE(w.sheet_focused());

    // Enter does nothing without an action; Primary + A does not reach the view.
    send(key("Enter"));
    // Primary + A is sent as Control + a; the selection staying at one shows the view never saw
    // it.
    send(key("", "a", vesk_ui::mods::control));
    EXPECT_TRUE(w.sheet());
    EXPECT_EQ(w.selection().size(), 1u);

    // The dialog stands for the window: lines joined, no button.
    auto node = w.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, vesk_ui::Role::Dialog);
    EXPECT_EQ(node->label, w.sheet()->title);
    // The dialog's value joins the four property lines with ". ".
    EXPECT_EQ(node->value, w.sheet()->lines[0] + ". " + w.sheet()->lines[1] + ". " + w.sheet()->lines[2] + ". " +
                               w.sheet()->lines[3]);
    // Title, summary and four lines; no button child, as the sheet has no action.
    EXPECT_EQ(node->children.size(), 2u + 4u);
    EXPECT_TRUE(node->flags & vesk_ui::access_flags::focused);
    // Losing focus clears sheet_focused, yet the sheet stays open for the clicks below.
    w.set_focus(false);
    EXPECT_FALSE(w.sheet_focused());

    // A click inside the panel keeps it; the close button and Escape close it.
    const Rect panel = files_app::sheet_panel_rect(*w.sheet(), w.bounds());
    click(panel.center());
    EXPECT_TRUE(w.sheet());
    // The close button inside the panel closes the sheet, and then the widget is no longer
    // focusable.
    click(files_app::close_hit_rect(panel).center());
    EXPECT_FALSE(w.sheet());
    EXPECT_FALSE(w.is_focusable());
    // F1 opens the shortcuts sheet.
    send(key("F1"));
    ASSERT_TRUE(w.sheet());
    EXPECT_EQ(w.sheet()->title, i18n::tr("files-shortcuts-title"));
    send(key("Escape"));
    EXPECT_FALSE(w.sheet());
}

TEST_F(SheetWidgetTest, TheReleaseOfTheClickThatOpenedASheetDoesNotDismissIt) {
    auto& w = open(work(), 900, 600);
    // A small rectangle near the top-left corner, outside the centred panel.
    const Rect beside{5, 5, 10, 10};
    w.open_sheet(files_app::shortcuts_sheet());
    // A lone release with no press, like that of the click that opened the sheet, leaves it open.
    send(pointer(vesk_ui::PointerKind::Up, beside.center()));
    EXPECT_TRUE(w.sheet());
    // A full press and release outside the panel dismisses it.
    send(pointer(vesk_ui::PointerKind::Down, beside.center()));
    send(pointer(vesk_ui::PointerKind::Up, beside.center()));
    EXPECT_FALSE(w.sheet());
}

}  // namespace
}  // namespace overlay_test
