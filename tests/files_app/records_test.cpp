// The record index in the root widget: read a step per sync until idle,
// revealing a record's item (and the failures of doing so), and the status
// when the index could not be read to its end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "collab_types/uuid.h"
#include "files_app/explorer_widget.h"
#include "model/record_area.h"
#include "workspace_service/record_index.h"

namespace fs = std::filesystem;
using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;
using vesk_actions::InvokeOutcome;

namespace {

// Runs on the tmpfs at /dev/shm, because the record index and record ids live in user extended
// attributes, which that filesystem can hold.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/dev/shm/files-records-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string;
        // without a writable /dev/shm the test is skipped.
        if (!::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
        root_ = pattern;
        const std::string probe(20000, 'x');
        // A 20000-byte probe value checks that large attribute values are accepted, since index
        // pages are stored as attribute values; the probe is removed again at once.
        if (::setxattr(root_.c_str(), "user.probe", probe.data(), probe.size(), 0) != 0)
            GTEST_SKIP() << "the tmpfs at /dev/shm takes no large user attributes";
        ::removexattr(root_.c_str(), "user.probe");
        fs::create_directories(root_ + "/docs");
        fs::create_directories(root_ + "/config");
        // Four files, one of them hidden by its leading dot; each file's content is its own
        // relative path.
        for (const char* f : {"docs/report.txt", "docs/.secret.txt", "docs/a.txt", "plan.txt"})
            std::ofstream(root_ + "/" + f) << f;
    }
    void TearDown() override {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    std::unique_ptr<FileExplorerWidget> make() {
        ExplorerConfig config;
        config.config_dir = root_ + "/config";
        config.home = root_;
        // The scratch root is both the only workspace root and the only record index root, so the
        // widget indexes exactly this tree.
        config.fixed_workspace_roots = std::vector<std::string>{root_};
        config.record_index_roots = std::vector<std::string>{root_};
        auto w = std::make_unique<FileExplorerWidget>(std::move(config), root_);
        // The index is read one step per sync; the loop stops once the widget no longer needs idle
        // syncs, and after 1000 steps at most so a reader that never finishes cannot hang the
        // test.
        for (int i = 0; i < 1000 && w->needs_idle_sync(); ++i) w->sync();
        return w;
    }
    std::string id_of(const std::string& relative) const {
        file_explorer::model::RecordId id{};
        const std::string path = root_ + "/" + relative;
        ::lgetxattr(path.c_str(), "user.vesk.record-id", id.data(), id.size());
        return collab_types::format_uuid(id);
    }
    static InvokeOutcome reveal(FileExplorerWidget& w, const std::string& id) {
        vesk_actions::Invocation inv;
        inv.operation_class = vesk_actions::OperationClass::View;
        inv.action = "files.reveal-record";
        // The payload is the id as a JSON string, and the resource id is the same id with the
        // files.record: prefix.
        inv.payload_json = nlohmann::json(id).dump();
        inv.resource_id = "files.record:" + id;
        return w.invoke_resource_operation_v2(inv);
    }
    std::string selected_name(const FileExplorerWidget& w) const {
        const auto& sel = w.selection();
        // Gives an empty name unless exactly one item is selected and it is also the primary one.
        if (sel.size() != 1 || sel.primary() != sel.selected().front()) return "";
        return w.entries()[sel.selected().front()].name;
    }

    std::string root_;
};

TEST_F(RecordsTest, RevealSelectsTheItemInItsFolder) {
    // The index is written before the widget is made, so make()'s sync loop reads it to its end.
    ASSERT_TRUE(workspace_service::write_record_index({root_, workspace_service::IndexFormat::V3, 0}));
    auto w = make();
    EXPECT_FALSE(w->needs_idle_sync());
    ASSERT_EQ(w->records().published().size(), 6u);  // four files, docs and config

    const auto shown = reveal(*w, id_of("docs/report.txt"));
    ASSERT_EQ(shown.kind, InvokeOutcome::Kind::Success) << shown.failure;
    // Revealing moves the view into the record's folder, docs here, and selects the item there.
    EXPECT_EQ(w->location(), root_ + "/docs");
    EXPECT_EQ(selected_name(*w), "report.txt");

    // A hidden item turns hidden files on instead of selecting nothing.
    ASSERT_FALSE(w->show_hidden());
    const auto hidden = reveal(*w, id_of("docs/.secret.txt"));
    ASSERT_EQ(hidden.kind, InvokeOutcome::Kind::Success) << hidden.failure;
    EXPECT_TRUE(w->show_hidden());
    EXPECT_EQ(selected_name(*w), ".secret.txt");

    // From another folder, back up to the root.
    ASSERT_EQ(reveal(*w, id_of("plan.txt")).kind, InvokeOutcome::Kind::Success);
    EXPECT_EQ(w->location(), root_);
    EXPECT_EQ(selected_name(*w), "plan.txt");

    // The record resource offers the same.
    const auto resource = w->resource("files.record:" + id_of("plan.txt"));
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->kind, "files.record");
    ASSERT_EQ(resource->operations.size(), 1u);
    EXPECT_EQ(resource->operations[0].action, "files.reveal-record");
}

TEST_F(RecordsTest, RevealFailures) {
    // Writes the index in the V2 format, so the reveal path is also exercised against that layout.
    ASSERT_TRUE(workspace_service::write_record_index({root_, workspace_service::IndexFormat::V2, 0}));
    auto w = make();
    // The id is taken before the file is replaced; the new file at the same path has no such
    // attribute, so the index still names the path but the item found there is not that record.
    const std::string replaced = id_of("docs/a.txt");
    fs::remove(root_ + "/docs/a.txt");
    std::ofstream(root_ + "/docs/a.txt") << "another file";
    const struct {
        std::string id;
        const char* text;
    } cases[] = {
        {"not-a-record", file_explorer::model::kRecordIdInvalid},
        {"", file_explorer::model::kRecordIdInvalid},
        {"12345678-1234-4234-8234-123456789abc", file_explorer::model::kRecordNotIndexed},
        {replaced, file_explorer::model::kRecordGone},
    };
    const std::string before = w->location();
    for (const auto& c : cases) {
        const auto out = reveal(*w, c.id);
        EXPECT_EQ(out.kind, InvokeOutcome::Kind::Failure) << c.id;
        EXPECT_EQ(out.failure, c.text) << c.id;
        // A failed reveal must not move the view.
        EXPECT_EQ(w->location(), before);
    }
}

TEST_F(RecordsTest, AnIndexThatCannotBeReadToItsEndGoesIdleWithTheStatus) {
    // Two empty pages naming each other.
    const std::string rev(64, 'e');
    const std::string a = "10000000-0000-4000-8000-000000000001", b = "10000000-0000-4000-8000-000000000002";
    auto set = [&](const std::string& name, const std::string& value) {
        ASSERT_EQ(::setxattr(root_.c_str(), name.c_str(), value.data(), value.size(), 0), 0);
    };
    set("user.vesk.record-index.v3", R"({"schema_version":3,"revision":")" + rev + R"(","initial_cursor":")" + a +
                                         R"(","page_entries":32})");
    set("user.vesk.record-index.v3." + rev + "." + a,
        R"({"schema_version":3,"revision":")" + rev + R"(","next_cursor":")" + b + R"(","records":[]})");
    set("user.vesk.record-index.v3." + rev + "." + b,
        R"({"schema_version":3,"revision":")" + rev + R"(","next_cursor":")" + a + R"(","records":[]})");
    auto w = make();
    EXPECT_FALSE(w->needs_idle_sync());
    ASSERT_TRUE(w->status_message());
    EXPECT_EQ(*w->status_message(), file_explorer::model::kRecordsNeedRefresh);

    // Mended, a refresh reads it again.
    set("user.vesk.record-index.v3." + rev + "." + a,
        R"({"schema_version":3,"revision":")" + rev + R"(","next_cursor":null,"records":[]})");
    // A refresh starts reading over; up to 100 syncs give it room to finish, after which the
    // status is cleared.
    w->refresh();
    for (int i = 0; i < 100 && w->needs_idle_sync(); ++i) w->sync();
    EXPECT_FALSE(w->needs_idle_sync());
    EXPECT_FALSE(w->status_message());
}

}  // namespace
