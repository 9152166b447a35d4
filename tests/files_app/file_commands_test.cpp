// The file commands through the root widget: what each writes, the status it
// leaves, the reload and selection after it, and the refusals inside an
// archive.
#include "overlay_fixture.h"

#include "command/local_key.h"
#include "fileops/archive_compress.h"
#include "fileops/templates.h"
#include "views/places_sidebar/places_sidebar.h"
#include "views/toolbar/toolbar.h"

namespace overlay_test {
namespace {

using file_explorer::command::Command;
namespace command = file_explorer::command;
using vesk_actions::Invocation;
using vesk_actions::InvokeOutcome;
using vesk_actions::OperationClass;
namespace i18n = file_explorer::i18n;

// Drives the explorer widget's file commands, both through execute and through
// invoke_resource_operation_v2 (the action door). After each one the tests check the files on
// disk, the status text, the clipboard, the selection and rename state, and the reloaded listing.
// Each test opens a folder through the OverlayTest fixture, sets a selection, then runs commands
// or Effect invocations; archives built with create_zip are browsed like folders to check that
// writes are refused there. counted builds the expected pluralised status text from a message id
// and a count, so expectations follow the translation rather than literal English.
std::string counted(const char* id, double count) { return i18n::tr_args(id, i18n::Args().number("count", count)); }

class FileCommandsTest : public OverlayTest {
protected:
    // Sorted because directory_iterator order is unspecified; whole-vector comparisons such as the
    // paste result would otherwise depend on the filesystem.
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string selected_name() const {
        const auto selected = widget_->selection().selected();
        // Returns a marker like "<0 selected>" instead of indexing, so a failed expectation shows
        // how many were selected.
        if (selected.size() != 1) return "<" + std::to_string(selected.size()) + " selected>";
        // The selection holds indices into entries(), not names.
        return widget_->entries()[selected.front()].name;
    }
    // work/photos.zip holding docs/a.txt and docs/b.txt.
    std::string make_zip() {
        // The source folder sits under root_/pack, outside work, so the zip is the only item this
        // adds to work.
        fs::create_directories(root_ / "pack" / "docs");
        write(root_ / "pack" / "docs" / "a.txt", "alpha");
        write(root_ / "pack" / "docs" / "b.txt", "beta");
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(file_explorer::fileops::create_zip({(root_ / "pack" / "docs").string()}, work("photos.zip")));
        return work("photos.zip");
    }
    // The payload is JSON and defaults to "null"; a name, when given, goes in text_args["value"],
    // which is where rename and new-folder take it from.
    InvokeOutcome invoke(const std::string& action, const std::string& resource, const std::string& payload = "null",
                         std::optional<std::string> text = std::nullopt) {
        Invocation inv;
        inv.operation_class = OperationClass::Effect;
        inv.action = action;
        inv.resource_id = resource;
        inv.payload_json = payload;
        if (text) inv.text_args["value"] = *text;
        return widget_->invoke_resource_operation_v2(inv);
    }
    // Gives the id that invoke and resource() use for an entry at this path.
    std::string entry_id(const std::string& path) const { return file_explorer::command::entry_resource_id(path); }
};

TEST_F(FileCommandsTest, EveryWritingCommandIsRefusedInsideAnArchive) {
    write(work("a.txt"));
    const std::string zip = make_zip();
    auto& w = open(work());
    select({"a.txt"});
    // Copying a.txt before entering the archive gives the clipboard content, so the later checks
    // can show that the refused Copy and Cut did not replace it.
    w.execute(command::Copy{});
    w.navigate(zip + "/docs");
    // Asserted because each refused command below is given entry 0 as its selection.
    ASSERT_EQ(w.entries().size(), 2u);
    const auto before = names(root_ / "work");

    const Command refused[] = {
        command::OpenTerminal{}, command::NewFolder{},
        command::StartRename{}, command::CommitRename{},
        command::MoveToTrash{}, command::Copy{},
        command::Cut{}, command::Paste{},
        command::ExtractHere{}, command::Compress{},
        command::NewFromTemplate{work("a.txt")},
        command::ItemPressed{zip + "/docs/a.txt"},
        command::StartDrag{zip + "/docs/a.txt"},
    };
    for (const auto& c : refused) {
        // Cleared before each command so a message left by the previous one cannot satisfy the
        // check.
        w.set_status("");
        // Each command gets a selected entry, so none can be refused merely for having nothing
        // selected.
        w.selection().select_only(0);
        // A refused command still counts as handled (true); the refusal shows only in the status.
        EXPECT_TRUE(w.execute(c));
        EXPECT_EQ(w.status_message(), i18n::tr("files-archive-read-only")) << c.name();
    }
    // None of the refused commands left a rename, a drag or a new clipboard behind.
    EXPECT_FALSE(w.rename_target());
    EXPECT_TRUE(w.dragged_paths().empty());
    EXPECT_EQ(w.clipboard().paths(), std::vector<std::string>{work("a.txt")});

    // The action door refuses the same writes with the same text.
    const std::string folder = file_explorer::command::folder_resource_id(w.location());
    const std::string inner = entry_id(zip + "/docs/a.txt");
    const auto read_only = i18n::tr("files-archive-read-only");
    EXPECT_EQ(invoke("files.paste", folder).failure, read_only);
    EXPECT_EQ(invoke("files.new-folder", folder, "null", "Reports").failure, read_only);
    EXPECT_EQ(invoke("files.rename", inner, "null", "z.txt").failure, read_only);
    // Entry-command payloads are JSON strings, hence the escaped quotes around each operation
    // name.
    for (const char* op : {"\"copy\"", "\"cut\"", "\"trash\"", "\"compress\""})
        EXPECT_EQ(invoke("files.entry-command", inner, op).failure, read_only) << op;
    EXPECT_EQ(w.clipboard().paths(), std::vector<std::string>{work("a.txt")});
    // Nothing was written into work by any refused invocation.
    EXPECT_EQ(names(root_ / "work"), before);

    // Opening inside the archive follows its rules: folders open, files
    // ask to be extracted first.
    w.navigate(zip);
    EXPECT_EQ(invoke("files.open", folder, "\"" + zip + "/docs\"").kind, InvokeOutcome::Kind::Success);
    EXPECT_EQ(w.location(), zip + "/docs");
    // Opening a file inside the archive succeeds as an invocation; all it does is set the status
    // asking for extraction first.
    EXPECT_EQ(invoke("files.open", folder, "\"" + zip + "/docs/a.txt\"").kind, InvokeOutcome::Kind::Success);
    EXPECT_EQ(w.status_message(), i18n::tr("files-archive-open-after-extract"));
    // A path the archive does not contain fails instead.
    EXPECT_EQ(invoke("files.open", folder, "\"" + zip + "/docs/gone.txt\"").failure,
              "file location is no longer available");

    // Ordering still works.
    EXPECT_TRUE(w.execute(command::SortByColumn{2}));
    // Column index 2 maps to the Size sort key.
    EXPECT_EQ(w.sort().key, file_explorer::model::SortKey::Size);
}

TEST_F(FileCommandsTest, ExtractHereAndExtractTheBrowsedArchive) {
    const std::string zip = make_zip();
    write(work("notes.txt"));
    auto& w = open(work());

    select({"notes.txt"});
    // notes.txt alone is no archive, so the command only prompts.
    w.execute(command::ExtractHere{});
    EXPECT_EQ(w.status_message(), i18n::tr("files-archive-select"));

    select({"photos.zip", "notes.txt"});
    // notes.txt in the selection does not stop photos.zip from being extracted into a photos
    // folder beside it.
    w.execute(command::ExtractHere{});
    EXPECT_EQ(w.status_message(), counted("files-archive-extracted", 2));
    EXPECT_TRUE(fs::is_regular_file(root_ / "work" / "photos" / "docs" / "a.txt"));
    // index_of finding photos proves the listing was reloaded after extraction.
    EXPECT_TRUE(index_of("photos"));  // read again

    // Browsing inside: the archive itself is extracted beside it, under the
    // next free name, and the listing inside stays as it was.
    w.navigate(zip + "/docs");
    w.execute(command::ExtractArchive{});
    EXPECT_EQ(w.status_message(), counted("files-archive-extracted", 2));
    // photos already exists from the first extraction, so the second goes to "photos 2".
    EXPECT_TRUE(fs::is_regular_file(root_ / "work" / "photos 2" / "docs" / "b.txt"));
    EXPECT_EQ(w.location(), zip + "/docs");
    EXPECT_EQ(w.entries().size(), 2u);

    // A broken archive reports the failure and leaves nothing behind.
    write(work("broken.zip"), "not a zip");
    w.navigate(work("broken.zip"));
    w.execute(command::ExtractArchive{});
    // Asserted before dereferencing the optional status below.
    ASSERT_TRUE(w.status_message());
    // tr_args with an empty error yields the message's fixed prefix, so the check holds whatever
    // error text follows it.
    EXPECT_TRUE(w.status_message()->starts_with(
        i18n::tr_args("files-archive-extract-failed", i18n::Args().text("error", ""))));
    // No partly extracted broken folder is left behind.
    EXPECT_FALSE(fs::exists(root_ / "work" / "broken"));

    // Outside an archive there is no browsed archive to extract.
    w.navigate(work());
    w.set_status("");
    // With no archive being browsed the command does not apply and returns false.
    EXPECT_FALSE(w.execute(command::ExtractArchive{}));
}

TEST_F(FileCommandsTest, CompressNamesTheZipAndLeavesNothingOnFailure) {
    for (const char* f : {"Budget.ods", "b.txt"}) write(work(f));
    auto& w = open(work());
    // With nothing selected Compress only prompts for a selection.
    w.execute(command::Compress{});
    EXPECT_EQ(w.status_message(), i18n::tr("files-archive-select-compress"));

    select({"Budget.ods"});
    w.execute(command::Compress{});
    // A single item names the zip after its stem: Budget.ods gives Budget.zip.
    EXPECT_EQ(*w.status_message(), "Created Budget.zip");
    EXPECT_TRUE(index_of("Budget.zip"));
    select({"Budget.ods", "b.txt"});
    w.execute(command::Compress{});
    // Two or more items give the fixed name Archive.zip.
    EXPECT_EQ(*w.status_message(), "Created Archive.zip");

    // An item gone since the listing fails the whole ZIP.
    select({"b.txt"});
    // Removed after the listing, so b.txt is still listed and selected when Compress runs.
    fs::remove(work("b.txt"));
    w.execute(command::Compress{});
    ASSERT_TRUE(w.status_message());
    EXPECT_TRUE(w.status_message()->starts_with(
        i18n::tr_args("files-archive-create-failed", i18n::Args().text("error", ""))));
    EXPECT_FALSE(fs::exists(work("b.zip")));
    // Neither the zip nor a b.zip.part file remains after the failure.
    EXPECT_FALSE(fs::exists(work("b.zip.part")));
}

TEST_F(FileCommandsTest, CopyCutAndPasteReportCountsAndFailures) {
    fs::create_directories(root_ / "work" / "to");
    // Each file holds its own name as content.
    for (const char* f : {"a.txt", "b.txt"}) write(work(f), f);
    auto& w = open(work());

    select({"a.txt", "b.txt"});
    w.execute(command::Copy{});
    EXPECT_EQ(w.status_message(), counted("files-copied", 2));
    w.navigate(work("to"));
    w.execute(command::Paste{});
    EXPECT_EQ(w.status_message(), counted("files-pasted", 2));
    // The clipboard survives a copy-paste, so pasting again into the same folder adds "a 2.txt"
    // and "b 2.txt" instead of overwriting.
    w.execute(command::Paste{});
    EXPECT_EQ(names(root_ / "work" / "to"), (std::vector<std::string>{"a 2.txt", "a.txt", "b 2.txt", "b.txt"}));
    // The listing was reloaded and shows all four files.
    EXPECT_EQ(w.entries().size(), 4u);
    EXPECT_EQ(w.clipboard().paths().size(), 2u);

    // A cut item deleted before the paste stays on the clipboard.
    w.navigate(work());
    select({"a.txt", "b.txt"});
    w.execute(command::Cut{});
    EXPECT_EQ(w.status_message(), counted("files-cut", 2));
    fs::remove(work("b.txt"));
    w.navigate(work("to"));
    // a.txt is moved in as "a 3.txt" because a.txt and "a 2.txt" already exist in to; the status
    // counts 1 pasted and 1 failed.
    w.execute(command::Paste{});
    EXPECT_EQ(w.status_message(),
              i18n::tr_args("files-pasted-with-failures", i18n::Args().number("count", 1).number("failed", 1)));
    // Only the item that failed stays on the clipboard after the cut-paste.
    EXPECT_EQ(w.clipboard().paths(), std::vector<std::string>{work("b.txt")});
    EXPECT_TRUE(fs::exists(work("to/a 3.txt")));

    // The same failure through the action door names the item.
    const auto outcome = invoke("files.paste", file_explorer::command::folder_resource_id(w.location()));
    EXPECT_EQ(outcome.kind, InvokeOutcome::Kind::Failure);
    // The invocation's failure names the path, unlike the counted status line.
    EXPECT_TRUE(outcome.failure.starts_with("paste failed: " + work("b.txt") + ": ")) << outcome.failure;

    // An empty selection empties the clipboard; Paste then does nothing.
    w.selection().clear();
    // Copy with an empty selection sets the clipboard to nothing and reports a count of 0.
    w.execute(command::Copy{});
    EXPECT_EQ(w.status_message(), counted("files-copied", 0));
    w.set_status("");
    // An empty clipboard makes Paste not apply, so it returns false.
    EXPECT_FALSE(w.execute(command::Paste{}));
}

TEST_F(FileCommandsTest, NewFolderAndNewFileAreSelectedForRenaming) {
    // An existing "New Folder" forces the new one to take the next free name.
    fs::create_directories(root_ / "work" / "New Folder");
    // The template lives under root_/Templates, where template_items finds it, as the size check
    // below confirms.
    write(root_ / "Templates" / "Letter.odt", "letter");
    auto& w = open(work());

    w.execute(command::NewFolder{});
    EXPECT_EQ(w.status_message(), i18n::tr("files-created-folder"));
    EXPECT_TRUE(fs::is_directory(work("New Folder 2")));
    EXPECT_EQ(selected_name(), "New Folder 2");
    // Renaming starts on the new folder: the rename target is the selected index.
    EXPECT_EQ(w.rename_target(), w.selection().selected().front());

    // From the template submenu's command, twice.
    const auto templates = file_explorer::fileops::template_items();
    ASSERT_EQ(templates.size(), 1u);
    // The first run creates Letter.odt; the second finds it taken and creates "Letter 2.odt".
    for (const char* expected : {"Letter.odt", "Letter 2.odt"}) {
        w.execute(command::NewFromTemplate{templates[0].path});
        EXPECT_EQ(w.status_message(), i18n::tr("files-created-file"));
        EXPECT_EQ(selected_name(), expected);
        EXPECT_TRUE(w.rename_target());
    }

    // Failures leave the status and nothing else.
    fs::remove(root_ / "Templates" / "Letter.odt");
    w.execute(command::NewFromTemplate{templates[0].path});
    ASSERT_TRUE(w.status_message());
    EXPECT_TRUE(w.status_message()->starts_with(i18n::tr_args("files-new-file-failed", i18n::Args().text("error", ""))));
    // Removing the current folder makes NewFolder fail.
    fs::remove_all(work());
    w.execute(command::NewFolder{});
    ASSERT_TRUE(w.status_message());
    EXPECT_TRUE(
        w.status_message()->starts_with(i18n::tr_args("files-new-folder-failed", i18n::Args().text("error", ""))));
}

TEST_F(FileCommandsTest, TemplatesAndRenameThroughTheActionDoor) {
    write(root_ / "Templates" / "Memo.txt", "memo");
    write(work("a.txt"));
    write(work("b.txt"));
    open(work());
    const auto templates = file_explorer::fileops::template_items();
    ASSERT_EQ(templates.size(), 1u);

    // Templates are invoked by the resource_id that template_items reports.
    EXPECT_EQ(invoke("files.new-from-template", templates[0].resource_id).kind, InvokeOutcome::Kind::Success);
    EXPECT_TRUE(index_of("Memo.txt"));
    EXPECT_EQ(invoke("files.new-from-template", "files.template:00000000000000000000000000000000").failure,
              "the template is no longer available");

    const std::string a = entry_id(work("a.txt"));
    // Renaming onto an existing name fails with the files-name-exists text.
    EXPECT_EQ(invoke("files.rename", a, "null", "b.txt").failure,
              i18n::tr_args("files-name-exists", i18n::Args().text("name", "b.txt")));
    // Surrounding spaces are trimmed, so " c.txt " renames to c.txt.
    EXPECT_EQ(invoke("files.rename", a, "null", " c.txt ").kind, InvokeOutcome::Kind::Success);
    EXPECT_TRUE(index_of("c.txt"));
    EXPECT_FALSE(index_of("a.txt"));
    // The id was built from a.txt's path, which no longer exists after the rename.
    EXPECT_EQ(invoke("files.rename", a, "null", "d.txt").failure, "file entry is no longer visible");
}

TEST_F(FileCommandsTest, EntryResourcesOfferWhatTheItemMenuOffers) {
    write(work("a.txt"));
    const std::string zip = make_zip();
    auto& w = open(work());
    // Lists the operation names a resource offers, in order; empty when resource() finds nothing
    // for the id.
    const auto ops = [&](const std::string& path) {
        std::vector<std::string> out;
        auto r = w.resource(entry_id(path));
        if (r)
            for (const auto& op : r->operations) out.push_back(op.name);
        return out;
    };
    // Order matters here, since whole vectors are compared.
    const std::vector<std::string> file_ops{"open", "rename", "properties", "copy", "cut", "trash", "send-nearby", "compress"};
    EXPECT_EQ(ops(work("a.txt")), file_ops);
    auto archive_ops = file_ops;
    // An archive offers the file operations plus extract at the end.
    archive_ops.push_back("extract");
    EXPECT_EQ(ops(zip), archive_ops);
    w.navigate(zip + "/docs");
    // Inside an archive an entry offers only open.
    EXPECT_EQ(ops(zip + "/docs/a.txt"), std::vector<std::string>{"open"});

    w.navigate(work());
    select({"a.txt"});
    w.execute(command::MoveToTrash{});
    w.navigate(trash_files());
    // Trash entries offer open, restore and delete-permanently instead of the file operations.
    EXPECT_EQ(ops(trash_files() + "/a.txt"), (std::vector<std::string>{"open", "restore", "delete-permanently"}));
}

TEST_F(FileCommandsTest, DropsReportFailedItems) {
    fs::create_directories(root_ / "work" / "sub");
    write(work("sub/a.txt"));
    auto& w = open(work("sub"));
    // The drop target is the path bar's parent-folder segment, here work.
    const auto target = w.toolbar()->path_bar().parent_target_rect();
    ASSERT_TRUE(target);
    // One real and one missing path are dragged; releasing the pointer over the target performs
    // the drop.
    w.set_drag_for_scene({work("sub/a.txt"), work("sub/gone.txt")}, target->center());
    send(pointer(vesk_ui::PointerKind::Up, target->center()));
    EXPECT_EQ(*w.status_message(), "Moved 1 to “work” (1 failed)");
    EXPECT_TRUE(fs::exists(work("a.txt")));
    // sub is empty in the reloaded listing once a.txt has moved out.
    EXPECT_TRUE(w.entries().empty());  // read again
}

}  // namespace
}  // namespace overlay_test

namespace overlay_test {
namespace {

// Trash items are matched by name, so these must never reach a Trash item
// through a file that merely shares its name.
// An invocation whose operation failed answers with the failure the status
// line shows, never with success.
TEST_F(FileCommandsTest, FailedOperationsAnswerTheirFailure) {
    write(work("bad.tar.gz"), "this is no gzip");
    write(work("plain.txt"));
    write(work("gone.txt"));
    auto& w = open(work());
    // Deleted after opening, so gone.txt is still in the listing.
    fs::remove(work("gone.txt"));  // still listed
    struct Case {
        const char* name;
        std::string action, resource, payload;
    };
    const std::string folder = file_explorer::command::folder_resource_id(work());
    const Case cases[] = {
        {"extract of a corrupt archive", "files.entry-command", entry_id(work("bad.tar.gz")), "\"extract\""},
        {"extract of a file that is no archive", "files.entry-command", entry_id(work("plain.txt")), "\"extract\""},
        {"undo without a record", "files.folder-command", folder, "\"undo-trash\""},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE names the case in any failure inside this loop.
        SCOPED_TRACE(c.name);
        const InvokeOutcome answer = invoke(c.action, c.resource, c.payload);
        EXPECT_EQ(answer.kind, InvokeOutcome::Kind::Failure);
        ASSERT_TRUE(w.status_message());
        // The invocation's failure text is the same text the status line shows.
        EXPECT_EQ(answer.failure, *w.status_message());
    }
    // A failed extract leaves the source files in place.
    EXPECT_TRUE(fs::exists(work("bad.tar.gz")));
    EXPECT_TRUE(fs::exists(work("plain.txt")));
    // An item deleted since the listing is no longer there to act on.
    EXPECT_EQ(invoke("files.entry-command", entry_id(work("gone.txt")), "\"trash\"").failure,
              "file entry is no longer visible");
}

TEST_F(FileCommandsTest, RestoreAndPurgeActOnlyOnTrashEntries) {
    write(work("a.txt"), "trashed");
    auto& w = open(work());
    select({"a.txt"});
    // a.txt is trashed, then a new a.txt with the same name is written and the listing reloaded.
    w.execute(command::MoveToTrash{});
    write(work("a.txt"), "new");
    w.refresh();

    select({"a.txt"});
    w.set_status("");
    // The new a.txt is no trash entry, so Restore does not apply and returns false.
    EXPECT_FALSE(w.execute(command::Restore{}));
    EXPECT_FALSE(w.execute(command::DeletePermanently{{work("a.txt")}}));
    // Purge through the action door fails on the same entry.
    EXPECT_EQ(invoke("files.entry-command", entry_id(work("a.txt")), "\"purge\"").failure,
              "file operation could not be applied");
    // Both the trashed copy and the new file survive.
    EXPECT_TRUE(fs::exists(trash_files() + "/a.txt"));
    EXPECT_TRUE(fs::exists(work("a.txt")));
}

TEST_F(FileCommandsTest, ADropOntoTheTrashPlaceMovesToTheTrash) {
    write(work("a.txt"));
    auto& w = open(work());
    // Creates the trash files folder so that its path exists.
    fs::create_directories(trash_files());
    std::optional<std::size_t> trash_row;
    // Finds the sidebar row whose place path is the trash files folder.
    for (std::size_t i = 0; i < w.sidebar()->size(); ++i)
        if (w.sidebar()->place(i).path == trash_files()) trash_row = i;
    ASSERT_TRUE(trash_row);
    const vesk_ui::Point at = w.sidebar_row_centre(*trash_row);
    w.set_drag_for_scene({work("a.txt")}, at);
    send(pointer(vesk_ui::PointerKind::Up, at));
    EXPECT_EQ(w.status_message(), counted("files-moved-to-trash", 1));
    // The move writes a .trashinfo record under the trash's info folder, as the freedesktop trash
    // layout uses.
    EXPECT_TRUE(fs::exists(root_ / "data" / "Trash" / "info" / "a.txt.trashinfo"));
    // The move to trash leaves an undo record.
    ASSERT_TRUE(w.trash_undo());
    EXPECT_TRUE(w.entries().empty());
}

}  // namespace
}  // namespace overlay_test

namespace overlay_test {
namespace {

TEST_F(FileCommandsTest, AnUntouchedNameThatIsNotUtf8IsNotRenamed) {
    // The file name contains byte 0xFF, which is not valid UTF-8.
    const std::string raw = work("bad\xff.txt");
    write(raw);
    auto& w = open(work());
    w.selection().select_only(0);
    // F2 starts a rename of the only entry; Enter commits the default name unchanged.
    send(key("F2"));
    ASSERT_TRUE(w.rename_target());
    send(key("Enter"));
    EXPECT_FALSE(w.rename_target());
    EXPECT_TRUE(fs::exists(raw));
    // The rename ended without creating a second file or renaming the first.
    EXPECT_EQ(names(root_ / "work").size(), 1u);

    // The same through the action door, with the offered default.
    const std::string id = entry_id(raw);
    // The name shown in the listing is the offered default; renaming to it succeeds and the raw
    // file name stays.
    EXPECT_EQ(invoke("files.rename", id, "null", w.entries()[0].name).kind, InvokeOutcome::Kind::Success);
    EXPECT_TRUE(fs::exists(raw));
}

}  // namespace
}  // namespace overlay_test
