// Version history through the root widget: the history mode it opens, the
// door's "history" operation and version identifiers, and the merge review
// sheet, on a scratch workspace folder whose projections are written with
// lsetxattr.
#include <sys/xattr.h>

#include <chrono>
#include <thread>

#include "collab/history_texts.h"
#include "command/local_key.h"
#include "model/collab_samples.h"
#include "overlay_fixture.h"

namespace command = file_explorer::command;

namespace overlay_test {
namespace {

namespace i18n = file_explorer::i18n;
using collab_samples::Json;

// Shorthands for the two outcome kinds the invoke results are compared against.
constexpr auto Success = vesk_actions::InvokeOutcome::Kind::Success;
constexpr auto Failure = vesk_actions::InvokeOutcome::Kind::Failure;
// The same conflict id names the merge-preflight attribute and is passed to ReviewMerge, so the
// sheet can only find its verdict while both use this one string.
const std::string kConflict = "6f1c2a3b-0000-4000-8000-0000000000c1";

// Reads an extended attribute of the link itself, not its target. It returns nullopt whenever
// lgetxattr fails, for example when the attribute is absent or when its value is longer than the
// 1024-byte buffer (ERANGE); otherwise it returns the raw bytes, n of them.
std::optional<std::string> attribute(const std::string& path, const char* name) {
    char buf[1024];
    const ssize_t n = ::lgetxattr(path.c_str(), name, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

// Builds on the overlay fixture's scratch workspace and its helpers, such as work, write, layout,
// send and key. Every helper below except set dereferences widget_, so open_workspace must run
// first.
class HistoryWidgetTest : public OverlayTest {
protected:
    // "notes.txt": version A holds the local content, B is the other side of
    // the open conflict.
    void SetUp() override {
        OverlayTest::SetUp();
        // The second version entry gets its content hash replaced before the whole history is
        // stored as an attribute.
        Json history = collab_samples::history();
        history["versions"][1]["content_hash"] = collab_samples::key(6);
        write(work("notes.txt"), "Agenda\n");
        // plain.txt gets no history attributes, which is why the first test expects it not to
        // offer the history operation.
        write(work("plain.txt"), "no history");
        set(work("notes.txt"), "user.vesk.history", history.dump());
        set(work("notes.txt"), "user.vesk.content-hash", std::string(32, '\x04'));
    }
    // Flags 0 creates or replaces the attribute. The assertion is fatal only to this helper,
    // because a gtest fatal assertion returns from the current function, so the caller goes on
    // after a failed write.
    void set(const std::string& path, const char* name, const std::string& value) {
        ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << name;
    }
    // Points home and the config folder at the scratch root and makes the work folder the only
    // workspace root. The 1000×700 layout gives the widget a size before entries, menus or the
    // accessibility tree are read.
    FileExplorerWidget& open_workspace() {
        ExplorerConfig config;
        config.config_dir = (root_ / "config").string();
        config.home = root_.string();
        config.fixed_workspace_roots = std::vector<std::string>{work()};
        widget_ = std::make_unique<FileExplorerWidget>(std::move(config), work());
        layout(1000, 700);
        return *widget_;
    }
    // Scans the entries linearly; when no entry has the name, the selection is left as it was.
    void select(const std::string& name) {
        for (std::size_t i = 0; i < widget_->entries().size(); ++i)
            if (widget_->entries()[i].name == name) widget_->selection().select_only(i);
    }
    // Polls the history work until `done` holds (workers run on threads).
    bool wait_for(const std::function<bool()>& done) {
        // Ten seconds is the deadline. Each 2 ms pass calls poll_history, so results from the
        // worker threads are taken in on the test thread.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            widget_->poll_history();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // done is checked once more after the loop, so a result delivered by the last poll still
        // counts; false means the deadline passed.
        return done();
    }
    // The entry-command action is aimed at the entry's resource id, and the operation name,
    // serialised by Json, is the whole payload.
    vesk_actions::InvokeOutcome invoke(const std::string& name, const char* operation, vesk_actions::OperationClass c) {
        vesk_actions::Invocation inv;
        inv.action = "files.entry-command";
        inv.resource_id = command::entry_resource_id(work(name));
        inv.operation_class = c;
        inv.payload_json = Json(operation).dump();
        return widget_->invoke_resource_operation_v2(inv);
    }
    // False both when the resource lookup comes back empty and when no operation is named
    // "history".
    bool offers_history(const std::string& name) {
        auto r = widget_->resource(command::entry_resource_id(work(name)));
        return r && std::any_of(r->operations.begin(), r->operations.end(),
                                [](const auto& op) { return op.name == "history"; });
    }
};

TEST_F(HistoryWidgetTest, TheDoorOpensTheHistoryModeOverTheWindowAndEscapeClosesIt) {
    open_workspace();
    EXPECT_TRUE(offers_history("notes.txt"));
    EXPECT_FALSE(offers_history("plain.txt"));
    // A view operation: the effect class is refused.
    EXPECT_EQ(invoke("notes.txt", "history", vesk_actions::OperationClass::Effect).kind, Failure);
    ASSERT_EQ(invoke("notes.txt", "history", vesk_actions::OperationClass::View).kind, Success);
    ASSERT_TRUE(widget_->history_source().is_open());
    // While the mode is open, the root's accessibility node is a dialog labelled with the
    // localised title, with the file name filled in.
    const auto node = widget_->accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, vesk_ui::Role::Dialog);
    EXPECT_EQ(node->label, i18n::tr_args("files-history-title", i18n::Args().text("name", "notes.txt")));
    // Keys go to the panel, not to the files behind it.
    send(key("Escape"));
    EXPECT_FALSE(widget_->history_source().is_open());

    // plain.txt has no history, so the command leaves the mode shut and explains this in the
    // status line.
    select("plain.txt");
    widget_->execute(command::OpenHistory{});
    EXPECT_FALSE(widget_->history_source().is_open());
    EXPECT_EQ(widget_->status_message(), i18n::tr("files-select-file-with-history"));
}

TEST_F(HistoryWidgetTest, AVersionIdentifierOpensTheHistoryModeAtThatVersion) {
    open_workspace();
    select("notes.txt");
    // A malformed identifier is refused, and so is a valid one with the Focus action; only Press
    // opens the mode.
    EXPECT_FALSE(widget_->perform_semantic_action("files-history-version:not-a-uuid", vesk_ui::SemanticAction::Default));
    EXPECT_FALSE(widget_->perform_semantic_action("files-history-version:" + collab_samples::kVersionB,
                                                  vesk_ui::SemanticAction::Focus));
    EXPECT_FALSE(widget_->history_source().is_open());
    EXPECT_TRUE(widget_->perform_semantic_action("files-history-version:" + collab_samples::kVersionB,
                                                 vesk_ui::SemanticAction::Press));
    EXPECT_TRUE(widget_->history_source().is_open());
    // The mode opened from a version identifier registers as "selected-file".
    auto registration = widget_->history_registration();
    ASSERT_TRUE(registration) << registration.error();
    EXPECT_EQ(registration->kind(), "selected-file");
}

TEST_F(HistoryWidgetTest, TheItemMenuListsVersionHistoryAndTheConflictsResolutions) {
    open_workspace();
    select("notes.txt");
    widget_->open_item_menu(100, 100);
    std::vector<std::string> labels;
    for (const auto& c : widget_->main_menu_commands())
        if (c && (c->is<command::OpenHistory>() || c->is<command::ResolveConflict>() || c->is<command::ReviewMerge>()))
            labels.push_back(c->is<command::OpenHistory>() ? "history"
                             : c->is<command::ReviewMerge>() ? "review"
                                                             : c->get<command::ResolveConflict>()->strategy);
    // The labels come in menu order, so the merge review sits between UseOther and KeepBoth.
    EXPECT_EQ(labels, (std::vector<std::string>{"history", "KeepCurrent", "UseOther", "review", "KeepBoth"}));
}

TEST_F(HistoryWidgetTest, TheMergeSheetTakesItsVerdictAndEnterAppliesTheMerge) {
    set(work("notes.txt"), ("user.vesk.merge-preflight." + kConflict).c_str(),
        Json{{"schema_version", 1}, {"conflict_id", kConflict}, {"safe", true}, {"explanation", "Different lines"},
             {"diff_summary", "+1 -0"}}
            .dump());
    // The preflight attribute above is written before the widget opens, with a safe verdict and an
    // explanation.
    open_workspace();
    select("notes.txt");
    widget_->execute(command::ReviewMerge{kConflict, collab_samples::kVersionB, std::string(64, '2')});
    ASSERT_TRUE(widget_->sheet());
    // Until the worker answers, the sheet shows the checking summary; the explanation then becomes
    // its first line.
    EXPECT_EQ(widget_->sheet()->summary, i18n::tr("files-merge-review-checking"));
    ASSERT_TRUE(wait_for([&] { return widget_->sheet()->action.has_value(); }));
    EXPECT_EQ(widget_->sheet()->summary, i18n::tr("files-merge-review-safe"));
    EXPECT_EQ(widget_->sheet()->lines.front(), "Different lines");

    // Enter closes the sheet at once and shows the merging status until the worker's result
    // replaces it.
    send(key("Enter"));
    EXPECT_FALSE(widget_->sheet());
    EXPECT_EQ(widget_->status_message(), i18n::tr("files-merging-versions"));
    ASSERT_TRUE(wait_for([&] { return widget_->status_message() != i18n::tr("files-merging-versions"); }));
    EXPECT_EQ(widget_->status_message(), i18n::tr("files-conflict-resolved-signed"));
    // The applied merge is recorded in the history-control attribute, naming the Merge strategy
    // and the other version.
    const auto written = attribute(work("notes.txt"), "user.vesk.history-control");
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("\"strategy\":\"Merge\""), std::string::npos) << *written;
    EXPECT_NE(written->find(collab_samples::kVersionB), std::string::npos);
}

TEST_F(HistoryWidgetTest, AVerdictAfterEscapeChangesNothing) {
    open_workspace();
    select("notes.txt");
    // A status set beforehand shows that the late verdict touches neither the sheet nor the status
    // line.
    widget_->set_status("before");
    widget_->execute(command::ReviewMerge{kConflict, collab_samples::kVersionB, std::string(64, '2')});
    send(key("Escape"));
    EXPECT_FALSE(widget_->sheet());
    // The missing preflight's answer arrives and is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A single poll after the wait, since no visible condition exists that wait_for could watch
    // for.
    widget_->poll_history();
    EXPECT_FALSE(widget_->sheet());
    EXPECT_EQ(widget_->status_message(), "before");
}

}  // namespace
}  // namespace overlay_test
