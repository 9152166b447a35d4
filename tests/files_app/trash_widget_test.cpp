// The Trash commands through the root widget, against a Trash inside a
// scratch XDG data folder.
#include <algorithm>

#include "command/local_key.h"
#include "overlay_fixture.h"

namespace command = file_explorer::command;

namespace overlay_test {
namespace {

using file_explorer::command::Command;
namespace i18n = file_explorer::i18n;

// A translated message with the given count as its "count" argument.
std::string counted(const char* id, double count) { return i18n::tr_args(id, i18n::Args().number("count", count)); }

class TrashWidgetTest : public OverlayTest {
protected:
    // Counts the items in the Trash's files folder; a missing folder counts as zero.
    std::size_t trash_count() const {
        if (!fs::exists(trash_files())) return 0;
        return std::size_t(std::distance(fs::directory_iterator(trash_files()), fs::directory_iterator()));
    }
    // Opens the view menu, looks for UndoTrash among its commands and closes the menu again so
    // later events reach the view; null entries are skipped.
    bool view_menu_offers_undo() {
        widget_->execute(command::ShowViewMenu{});
        bool found = false;
        for (const auto& c : widget_->main_menu_commands()) found = found || (c && c->is<command::UndoTrash>());
        widget_->close_menus();
        return found;
    }
};

TEST_F(TrashWidgetTest, DeleteTrashesTheSelectionAndPrimaryZUndoesIt) {
    for (const char* f : {"a.txt", "b.txt", "c.txt", "keep.txt"}) write(work(f));
    auto& w = open(work());
    // Before anything was trashed, no undo is offered.
    EXPECT_FALSE(view_menu_offers_undo());

    select({"a.txt", "b.txt", "c.txt"});
    send(key("Delete"));
    // Three items trashed, and only keep.txt stays listed.
    EXPECT_EQ(w.status_message(), counted("files-moved-to-trash", 3));
    EXPECT_EQ(w.entries().size(), 1u);
    ASSERT_TRUE(w.trash_undo());
    EXPECT_EQ(w.trash_undo()->paths.size(), 3u);
    EXPECT_EQ(trash_count(), 3u);
    EXPECT_TRUE(view_menu_offers_undo());

    // Primary + Z restores all three and forgets the record.
    send(key("", "z", vesk_ui::mods::control));
    EXPECT_EQ(w.status_message(), counted("files-undo-trash-restored", 3));
    EXPECT_FALSE(w.trash_undo());
    EXPECT_EQ(w.entries().size(), 4u);
    EXPECT_EQ(trash_count(), 0u);
    EXPECT_FALSE(view_menu_offers_undo());

    // Nothing left to undo.
    send(key("", "z", vesk_ui::mods::control));
    // A second undo finds no record and says it is unavailable.
    EXPECT_EQ(w.status_message(), i18n::tr("files-undo-trash-unavailable"));

    // The folder's "undo-trash" operation is the same undo, as an effect.
    select({"keep.txt"});
    send(key("Delete"));
    // The same undo reached through a folder operation on the current location.
    vesk_actions::Invocation undo;
    undo.action = "files.folder-command";
    undo.payload_json = "\"undo-trash\"";
    undo.resource_id = file_explorer::command::folder_resource_id(w.location());
    undo.operation_class = vesk_actions::OperationClass::View;
    // Run with the View class, the undo is refused.
    EXPECT_EQ(w.invoke_resource_operation_v2(undo).failure, "file command has an invalid operation kind");
    undo.operation_class = vesk_actions::OperationClass::Effect;
    // With the Effect class it runs and restores keep.txt.
    EXPECT_EQ(w.invoke_resource_operation_v2(undo).kind, vesk_actions::InvokeOutcome::Kind::Success);
    EXPECT_EQ(w.status_message(), counted("files-undo-trash-restored", 1));
    EXPECT_TRUE(fs::exists(work("keep.txt")));
}

TEST_F(TrashWidgetTest, UndoRefusesOnceTheTrashChanged) {
    struct Case {
        const char* name;
        Command change;  // run between the trash and the undo
    };
    const Case cases[] = {
        {"emptied", command::EmptyTrash{}},
        {"one entry purged", command::DeletePermanently{{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are written again for each case, since the previous case emptied the Trash.
        for (const char* f : {"a.txt", "b.txt"}) write(work(f));
        auto& w = open(work());
        select({"a.txt", "b.txt"});
        w.execute(command::MoveToTrash{});
        ASSERT_TRUE(w.trash_undo());
        Command change = c.change;
        // The path to purge is known only after trashing, so it is taken from the record's first
        // path.
        if (change.is<command::DeletePermanently>()) change = command::DeletePermanently{{w.trash_undo()->paths.front()}};
        // Emptying and purging forget the record themselves; put it back to
        // see the undo find the Trash changed.
        const auto record = *w.trash_undo();
        w.execute(change);
        EXPECT_FALSE(w.trash_undo());
        // Puts the stale record back so the undo has to detect that the Trash changed.
        w.set_trash_undo_for_scene(record);
        w.execute(command::UndoTrash{});
        EXPECT_EQ(w.status_message(), i18n::tr("files-undo-trash-unavailable"));
        EXPECT_FALSE(w.trash_undo());
        // The undo restored nothing: a.txt is still gone.
        EXPECT_FALSE(fs::exists(work("a.txt")));
        // Empties the Trash so the next case starts from nothing.
        w.execute(command::EmptyTrash{});
    }
}

TEST_F(TrashWidgetTest, InsideTheTrashDeleteAsksFirstAndRestoreNeverReplaces) {
    // Each file's content is its own name.
    for (const char* f : {"a.txt", "b.txt"}) write(work(f), f);
    auto& w = open(work(), 900, 600);
    select({"a.txt", "b.txt"});
    w.execute(command::MoveToTrash{});
    w.navigate(trash_files());
    // Lays the widget out at the window size again after navigating, so the later click lands
    // beside the panel.
    layout(900, 600);
    ASSERT_EQ(w.entries().size(), 2u);

    // Delete opens the confirmation; a click beside the panel dismisses it.
    select({"a.txt"});
    // Inside the Trash, Delete only opens a confirmation with an action; nothing is removed yet.
    send(key("Delete"));
    ASSERT_TRUE(w.sheet());
    ASSERT_TRUE(w.sheet()->action);
    EXPECT_EQ(w.sheet()->title, counted("files-permanent-delete-title", 1));
    EXPECT_EQ(trash_count(), 2u);
    // A click at (4, 4) lies outside the centred panel and dismisses it without deleting.
    click({4, 4});
    EXPECT_FALSE(w.sheet());
    EXPECT_EQ(trash_count(), 2u);

    // Restore onto an occupied path fails and keeps the item in the Trash.
    write(work("b.txt"), "new");
    select({"b.txt"});
    w.execute(command::Restore{});
    // Only the text before the error is compared, using the message built with an empty error.
    EXPECT_TRUE(w.status_message()->starts_with(i18n::tr_args("files-restore-failed", i18n::Args().text("error", ""))));
    EXPECT_EQ(trash_count(), 2u);
    std::ifstream kept(work("b.txt"));
    // The file at the path still holds "new"; the restore replaced nothing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "new");

    // Restoring a.txt works; confirming with Enter deletes b.txt for good.
    select({"a.txt"});
    w.execute(command::Restore{});
    EXPECT_EQ(w.status_message(), counted("files-restored", 1));
    EXPECT_TRUE(fs::exists(work("a.txt")));
    select({"b.txt"});
    // Delete and then Enter confirm the deletion.
    send(key("Delete"));
    send(key("Enter"));
    EXPECT_FALSE(w.sheet());
    EXPECT_EQ(w.status_message(), counted("files-permanently-deleted", 1));
    EXPECT_EQ(trash_count(), 0u);
}

TEST_F(TrashWidgetTest, EmptyTrashConfirmsAndAnEmptyListingSaysSo) {
    // The Trash exists but is empty.
    fs::create_directories(trash_files());
    auto& w = open(trash_files());
    // On an empty Trash the request shows a status message instead of a sheet.
    w.execute(command::RequestEmptyTrash{});
    EXPECT_FALSE(w.sheet());
    EXPECT_EQ(w.status_message(), i18n::tr("files-trash-already-empty"));

    for (const char* f : {"a.txt", "b.txt", "c.txt"}) write(work(f));
    w.navigate(work());
    select({"a.txt", "b.txt", "c.txt"});
    w.execute(command::MoveToTrash{});
    w.navigate(trash_files());
    w.execute(command::RequestEmptyTrash{});
    ASSERT_TRUE(w.sheet());
    EXPECT_EQ(w.sheet()->summary, counted("files-empty-trash-summary", 3));
    auto node = w.accessibility();
    ASSERT_TRUE(node);
    // The last child is the confirm button, whose description carries the loss warning.
    EXPECT_EQ(node->children.back().role, vesk_ui::Role::Button);
    EXPECT_EQ(node->children.back().description, i18n::tr("files-permanent-delete-loss"));

    // Enter confirms and empties the Trash.
    send(key("Enter"));
    EXPECT_FALSE(w.sheet());
    EXPECT_EQ(w.status_message(), i18n::tr_args("files-emptied-trash", i18n::Args().number("count", 3)));
    EXPECT_TRUE(w.entries().empty());
}


// Inside the Trash every item keeps its record: nothing is renamed, created,
// pasted or cut there, by key, menu or door; Restore is the way out.
TEST_F(TrashWidgetTest, InsideTheTrashOrdinaryOperationsAreRefused) {
    // Each file's content is its own name.
    for (const char* f : {"a.txt", "outside.txt"}) write(work(f), f);
    // A real template, so NewFromTemplate has a source to copy.
    write(root_ / "Templates" / "Note.txt", "template");
    auto& w = open(work());
    select({"outside.txt"});
    // outside.txt is copied first so the clipboard is not empty and Paste is refused only because
    // of the Trash.
    w.execute(command::Copy{});
    select({"a.txt"});
    w.execute(command::MoveToTrash{});
    const fs::path info = root_ / "data" / "Trash" / "info";
    // Sorted file names, so listings compare the same on every run.
    const auto names = [](const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    w.navigate(trash_files());
    ASSERT_EQ(w.entries().size(), 1u);

    const Command refused[] = {command::NewFolder{},     command::StartRename{}, command::Cut{},
                               command::Paste{},         command::Compress{},    command::ExtractHere{},
                               command::StartDrag{trash_files() + "/a.txt", false},
                               command::NewFromTemplate{(root_ / "Templates" / "Note.txt").string()}};
    // Each refused command shows the read-only message and leaves both Trash folders as they were.
    for (const Command& c : refused) {
        select({"a.txt"});
        w.execute(c);
        EXPECT_EQ(w.status_message(), i18n::tr("files-trash-read-only"));
        EXPECT_EQ(names(trash_files()), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(names(info), std::vector<std::string>{"a.txt.trashinfo"});
    }
    // StartRename began no rename.
    EXPECT_FALSE(w.rename_target());

    // The view options menu offers no New Folder or New File there.
    w.execute(command::ShowViewMenu{});
    for (const auto& c : w.main_menu_commands())
        EXPECT_FALSE(c && (c->is<command::NewFolder>() || c->is<command::ShowTemplateMenu>()));
    w.close_menus();

    // The door refuses the same and says so.
    const std::string entry = file_explorer::command::entry_resource_id(trash_files() + "/a.txt");
    const std::string folder = file_explorer::command::folder_resource_id(w.location());
    struct Row {
        const char* action;
        const char* payload;
        std::string resource;
    };
    // The same operations through the door, each run with the Effect class.
    const Row rows[] = {
        {"files.new-folder", "null", folder},
        {"files.paste", "null", folder},
        {"files.rename", "null", entry},
        {"files.entry-command", "\"cut\"", entry},
        {"files.entry-command", "\"compress\"", entry},
    };
    for (const Row& row : rows) {
        vesk_actions::Invocation inv;
        inv.operation_class = vesk_actions::OperationClass::Effect;
        inv.action = row.action;
        inv.payload_json = row.payload;
        inv.resource_id = row.resource;
        // A text value for operations that take one, such as rename.
        inv.text_args["value"] = "renamed";
        const auto outcome = w.invoke_resource_operation_v2(inv);
        EXPECT_EQ(outcome.kind, vesk_actions::InvokeOutcome::Kind::Failure) << row.action << " " << row.payload;
        // Each operation fails with the same generic failure text.
        EXPECT_EQ(outcome.failure, "file operation could not be applied") << row.action << " " << row.payload;
    }
    EXPECT_EQ(names(trash_files()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(names(info), std::vector<std::string>{"a.txt.trashinfo"});

    // Restore still takes the item out, with its record.
    select({"a.txt"});
    w.execute(command::Restore{});
    EXPECT_EQ(w.status_message(), counted("files-restored", 1));
    // Restore also removes the item's trashinfo record.
    EXPECT_TRUE(names(info).empty());
    EXPECT_TRUE(fs::exists(work("a.txt")));
}

// Opening the Trash place before anything was trashed makes it private, and
// a can that was left readable by others is made private too.
TEST_F(TrashWidgetTest, OpeningTheTrashMakesItPrivate) {
    const fs::path can = root_ / "data" / "Trash";
    // Only the permission bits are compared.
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    auto& w = open(work());
    w.navigate(trash_files());
    // The first opening leaves the can and both its folders owner-only.
    for (const fs::path& p : {can, can / "files", can / "info"}) EXPECT_EQ(mode(p), fs::perms::owner_all) << p;

    // Loosens the can and its files folder so others can read them.
    fs::permissions(can, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(can / "files", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Leaving and coming back opens the Trash again, which makes all three private once more.
    w.navigate(work());
    w.navigate(trash_files());
    for (const fs::path& p : {can, can / "files", can / "info"}) EXPECT_EQ(mode(p), fs::perms::owner_all) << p;
}

}  // namespace
}  // namespace overlay_test
