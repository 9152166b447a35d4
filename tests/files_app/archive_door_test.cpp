// Archives that are empty, whose directory and local headers disagree, whose
// names look like folders or do not decode, browsed and extracted through the
// action door, and Compress with nothing to pack.
#include "overlay_fixture.h"

#include "command/local_key.h"
#include "fileops/archive_fixtures.h"

namespace overlay_test {
namespace {

namespace command = file_explorer::command;
namespace i18n = file_explorer::i18n;
using archive_fixtures::ZipBuilder;
using archive_fixtures::ZipMember;
using archive_fixtures::zip_member;
using vesk_actions::Invocation;
using vesk_actions::InvokeOutcome;
using vesk_actions::OperationClass;

// The same text the ZIP reader returns when a member's local header and central record differ.
const std::string kDisagrees = "ZIP entry header disagrees with the central directory";

// A listing row cut down to what the cases compare; the defaulted == lets a whole vector be
// compared at once.
struct Listed {
    std::string name;
    bool is_dir;
    std::uint64_t size;
    bool operator==(const Listed&) const = default;
};

class ArchiveDoorTest : public OverlayTest {
protected:
    // Sends files.entry-command as an Effect to path's entry. payload is the command as a JSON
    // string, such as the quoted word extract.
    InvokeOutcome invoke(const std::string& path, const std::string& payload) {
        Invocation inv;
        inv.operation_class = OperationClass::Effect;
        inv.action = "files.entry-command";
        inv.resource_id = command::entry_resource_id(path);
        inv.payload_json = payload;
        return widget_->invoke_resource_operation_v2(inv);
    }
    // Sorted by name, so the cases do not depend on the widget's order.
    std::vector<Listed> listed() const {
        std::vector<Listed> out;
        for (const auto& e : widget_->entries()) out.push_back({e.name, e.is_dir, e.size});
        std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
        return out;
    }
};

TEST_F(ArchiveDoorTest, BrowseAndExtractThroughTheDoor) {
    const auto [renamed, resized, dos_folder, unix_folder] = archive_fixtures::two_story_members("s.txt");

    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        std::vector<Listed> listing;                   // with no load error
        std::optional<std::string> listing_error;      // else this, inside the error text
        std::vector<std::string> extracted;            // the destination's names on success
        std::optional<std::string> extract_error;      // else this, inside the failure text
    };
    const std::vector<Case> cases = {
        {"empty zip", "empty.zip", ZipBuilder().bytes(), {}, {}, {}, {}},
        {"zero-byte tar", "zero.tar", "", {}, "the archive file is empty", {}, "the archive file is empty"},
        {"central name", "names.zip", ZipBuilder().add(renamed).bytes(), {{"cd-name.txt", false, 3}}, {}, {},
         kDisagrees},
        {"central size", "sizes.zip", ZipBuilder().add(resized).bytes(), {{"s.txt", false, 7000}}, {}, {}, kDisagrees},
        {"folders only by a final slash", "folders.zip",
         ZipBuilder().add(dos_folder).add(unix_folder).file("win\\path.txt", "hi").folder("real/").bytes(),
         {{"dosdir", false, 0}, {"real", true, 0}, {"unixdir", false, 0}, {"win\\path.txt", false, 2}}, {},
         {"dosdir", "real", "unixdir", "win\\path.txt"}, {}},
        {"a name flagged UTF-8 that is not", "names8.zip",
         ZipBuilder().file("bad\xff.txt", "1").file("good.txt", "22").bytes(),
         {{"bad\xef\xbf\xbd.txt", false, 1}, {"good.txt", false, 2}}, {}, {"bad\xff.txt", "good.txt"}, {}},
    };
    // An empty ZIP lists and extracts cleanly to an empty folder, while a zero-byte tar fails both
    // ways. Members with disagreeing headers still list from the directory but fail to extract.
    // The name that is not UTF-8 is listed with other bytes in its place, yet it is extracted
    // under its original bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = work(c.file);
        write(archive, c.bytes);
        // Opening the archive browses it as a folder.
        auto& w = open(archive);
        if (c.listing_error) {
            ASSERT_TRUE(w.load_error());
            EXPECT_NE(w.load_error()->find(*c.listing_error), std::string::npos) << *w.load_error();
        } else {
            EXPECT_FALSE(w.load_error()) << *w.load_error();
            EXPECT_EQ(listed(), c.listing);
        }

        // Returns to the work folder, so the archive is an entry there for the door.
        w.navigate(work());
        const InvokeOutcome answer = invoke(archive, "\"extract\"");
        // Extraction targets the archive's path without its extension; for example, work/names.zip
        // goes to work/names.
        const std::string destination = fs::path(archive).replace_extension().string();
        if (c.extract_error) {
            EXPECT_EQ(answer.kind, InvokeOutcome::Kind::Failure);
            EXPECT_NE(answer.failure.find(*c.extract_error), std::string::npos) << answer.failure;
            // A failed extraction leaves no destination behind.
            EXPECT_FALSE(fs::exists(destination));
        } else {
            EXPECT_EQ(answer.kind, InvokeOutcome::Kind::Success) << answer.failure;
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(destination)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, c.extracted);
        }
        // Cleared so the next case's destination and archive start absent.
        fs::remove_all(destination);
        fs::remove(archive);
    }
}

// Compress on a symbolic link to a file finds nothing to pack. It fails with the localized error
// and shows the same text in the status line. It leaves neither the archive nor its .part file.
TEST_F(ArchiveDoorTest, CompressRefusesToPackNothing) {
    write(work("target.txt"));
    fs::create_symlink(work("target.txt"), work("link"));
    auto& w = open(work());
    const InvokeOutcome answer = invoke(work("link"), "\"compress\"");
    EXPECT_EQ(answer.kind, InvokeOutcome::Kind::Failure);
    EXPECT_EQ(answer.failure,
              i18n::tr_args("files-archive-create-failed", i18n::Args().text("error", "nothing to compress")));
    EXPECT_EQ(w.status_message(), answer.failure);
    EXPECT_FALSE(fs::exists(work("link.zip")));
    EXPECT_FALSE(fs::exists(work("link.zip.part")));
}

}  // namespace
}  // namespace overlay_test
