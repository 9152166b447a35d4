// The availability actions through the root widget: on a scratch workspace
// folder whose projections are written with lsetxattr, and against the
// stand-in workspace service where its answers (EBUSY, refusals) matter.
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "command/local_key.h"
#include "model/collab_samples.h"
#include "overlay_fixture.h"
#include "support/workspace_service.h"

namespace command = file_explorer::command;

namespace overlay_test {
namespace {

namespace i18n = file_explorer::i18n;
using collab_samples::Json;

// Localized text of id with a count argument, e.g. counted("files-keeping-offline", 2).
std::string counted(const char* id, double count) { return i18n::tr_args(id, i18n::Args().number("count", count)); }
// Localized failure text of id with the errors argument filled in.
std::string failed(const char* id, const std::string& errors) {
    return i18n::tr_args(id, i18n::Args().text("errors", errors));
}

// An item's availability, as the service would publish it.
struct State {
    // The defaults describe a fully resident, idle item with a policy of its own. Cases override
    // fields in order; for example, {"pinned", true} is a pin inherited from the parent.
    const char* policy = "automatic";
    bool inherited = false;
    const char* residency = "resident";
    const char* phase = "idle";
};

// Starts from the sample projection and overwrites policy, inheritance, residency and transfer
// phase. A residency other than the three known ones keeps the sample's own.
Json projection(const State& s) {
    Json doc = collab_samples::availability();
    doc["policy"] = s.policy;
    doc["policy_inherited"] = s.inherited;
    const std::string residency = s.residency;
    // Each residency state carries a different byte field: bytes when resident, resident_bytes
    // when partial, none when not resident.
    if (residency == "resident") doc["residency"] = {{"state", "resident"}, {"bytes", 1}};
    if (residency == "partial") doc["residency"] = {{"state", "partial"}, {"resident_bytes", 1}};
    if (residency == "not_resident") doc["residency"] = {{"state", "not_resident"}};
    doc["transfer"]["phase"] = s.phase;
    return doc;
}

// Reads an extended attribute without following a symbolic link. Returns nullopt when the
// attribute is missing or the read fails, including for a value larger than the 256-byte buffer.
std::optional<std::string> attribute(const std::string& path, const char* name) {
    char buf[256];
    const ssize_t n = ::lgetxattr(path.c_str(), name, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

class AvailabilityWidgetTest : public OverlayTest {
protected:
    // A file (or folder) in the workspace folder with the given state.
    void item(const std::string& name, const State& s, bool folder = false) {
        // Creates the file or folder, then stores the projection as its user.vesk.availability
        // attribute, which decides what the widget offers for it.
        if (folder)
            fs::create_directory(work(name));
        else
            write(work(name));
        const std::string bytes = projection(s).dump();
        ASSERT_EQ(::lsetxattr(work(name).c_str(), "user.vesk.availability", bytes.data(), bytes.size(), 0), 0);
    }
    FileExplorerWidget& open_workspace(const std::string& root) {
        // The workspace root is fixed to root, while config and home stay under the fixture's
        // scratch root.
        ExplorerConfig config;
        config.config_dir = (root_ / "config").string();
        config.home = root_.string();
        config.fixed_workspace_roots = std::vector<std::string>{root};
        widget_ = std::make_unique<FileExplorerWidget>(std::move(config), root);
        // A layout pass at 1000 by 700 before the widget is used.
        layout(1000, 700);
        return *widget_;
    }
    // The labels of the item menu's availability entries ("-" marks one
    // shown disabled).
    std::vector<std::string> availability_menu() {
        // Only these labels are kept, so no other menu entry affects the comparison.
        const std::vector<std::string> known = {
            i18n::tr("files-keep-offline"), i18n::tr("files-use-automatic-storage"),
            i18n::tr("files-pinned-by-parent"), i18n::tr("files-free-local-space"), i18n::tr("files-retry-download")};
        std::vector<std::string> out;
        // Builds the menu context from the widget's current entries and selection.
        file_explorer::files_app::MenuContext context;
        context.entries = &widget_->entries();
        context.selected = widget_->selection().selected();
        context.primary = widget_->selection().primary();
        context.location = widget_->location();
        for (const auto& e : file_explorer::files_app::item_menu(context))
            if (std::find(known.begin(), known.end(), e.label) != known.end())
                out.push_back(e.command ? e.label : "-" + e.label);
        return out;
    }
    std::vector<std::string> resource_operations(const std::string& name) {
        std::vector<std::string> out;
        auto r = widget_->resource(command::entry_resource_id(work(name)));
        // An entry with no resource gives an empty list.
        if (!r) return out;
        // Keeps only the four availability operations, each written as name=payload, e.g.
        // retry-download="retry-transfer".
        for (const auto& op : r->operations)
            if (op.name == "keep-offline" || op.name == "automatic-storage" || op.name == "free-local-space" ||
                op.name == "retry-download")
                out.push_back(op.name + "=" + op.payload_json);
        return out;
    }
    vesk_actions::InvokeOutcome door(const std::string& name, const std::string& payload) {
        vesk_actions::Invocation inv;
        inv.action = "files.entry-command";
        // Json(payload).dump() quotes the name, so keep-offline is sent as the JSON string
        // "keep-offline".
        inv.payload_json = Json(payload).dump();
        inv.resource_id = command::entry_resource_id(work(name));
        inv.operation_class = vesk_actions::OperationClass::Effect;
        return widget_->invoke_resource_operation_v2(inv);
    }
};

TEST_F(AvailabilityWidgetTest, ActionsWriteTheControlsOfEligibleItemsOnly) {
    // Each case creates items in given states, selects some, runs one command, and checks the
    // status and which items got the named attribute, with which value.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, State>> items;
        std::vector<const char*> selected;
        command::Command command;
        const char* attribute;
        std::vector<std::pair<const char*, const char*>> written;  // every item not listed gets nothing
        std::string status;
    };
    // pinned and inherited differ only by inheritance; partial, online and downloading differ by
    // residency and phase.
    const State automatic{}, pinned{"pinned"}, inherited{"pinned", true};
    const State partial{"automatic", false, "partial"}, online{"automatic", false, "not_resident"};
    const State downloading{"automatic", false, "partial", "downloading"};
    // Keep offline skips p, which is already pinned, so a and b count 2. Free local space skips
    // pinned items, inherited pins included, as well as those mid-download or with nothing local.
    // Retry takes idle items that are partial or online.
    const Case cases[] = {
        {"keep offline: two automatic files and one pinned",
         {{"a", automatic}, {"b", automatic}, {"p", pinned}}, {"a", "p", "b"}, command::KeepOffline{},
         "user.vesk.pin", {{"a", "pinned"}, {"b", "pinned"}}, counted("files-keeping-offline", 2)},
        {"automatic storage: pinned only through the parent",
         {{"i", inherited}}, {"i"}, command::UseAutomaticStorage{}, "user.vesk.pin", {},
         i18n::tr("files-no-direct-pin")},
        {"automatic storage: a direct pin",
         {{"p", pinned}, {"i", inherited}}, {"p", "i"}, command::UseAutomaticStorage{}, "user.vesk.pin",
         {{"p", "automatic"}}, counted("files-using-automatic", 1)},
        {"free local space: pinned, downloading and online-only files",
         {{"p", pinned}, {"d", downloading}, {"o", online}}, {"p", "d", "o"}, command::FreeLocalSpace{},
         "user.vesk.availability-control", {}, i18n::tr("files-no-local-space-releasable")},
        {"free local space: a resident and a partial file",
         {{"a", automatic}, {"q", partial}, {"i", inherited}}, {"a", "q", "i"}, command::FreeLocalSpace{},
         "user.vesk.availability-control", {{"a", "evict"}, {"q", "evict"}},
         counted("files-freeing-local-space", 2)},
        {"retry: a fully resident idle file",
         {{"a", automatic}}, {"a"}, command::RetryTransfer{}, "user.vesk.availability-control", {},
         i18n::tr("files-no-retryable-transfer")},
        {"retry: a partial idle file, not a downloading one",
         {{"q", partial}, {"d", downloading}, {"o", online}}, {"q", "d", "o"}, command::RetryTransfer{},
         "user.vesk.availability-control", {{"q", "retry"}, {"o", "retry"}}, counted("files-retrying-transfers", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty workspace folder and a new widget.
        fs::remove_all(work());
        fs::create_directories(work());
        for (const auto& [name, state] : c.items) item(name, state);
        auto& w = open_workspace(work());
        // Clears the selection, then toggles each named item in the listed order.
        select({});
        for (const char* name : c.selected) w.selection().toggle(*index_of(name));
        w.execute(c.command);
        EXPECT_EQ(w.status_message(), c.status);
        for (const auto& [name, state] : c.items) {
            auto it = std::find_if(c.written.begin(), c.written.end(),
                                   [&](const auto& p) { return std::string(p.first) == name; });
            // Items not listed in written must not have the attribute at all.
            const auto want = it == c.written.end() ? std::nullopt : std::optional<std::string>(it->second);
            EXPECT_EQ(attribute(work(name), c.attribute), want) << name;
        }
        // The reload keeps the selection for the next action.
        EXPECT_EQ(w.selection().selected().size(), c.selected.size());
    }
}

TEST_F(AvailabilityWidgetTest, MenuResourcesAndDoorDecideAlike) {
    // One table covers the item menu and the entry's resource operations, which must offer the
    // same availability actions for each state.
    struct Case {
        const char* name;
        State state;
        bool folder;
        std::vector<std::string> menu;
        std::vector<std::string> operations;
    };
    // The leading "-" marks Pinned by parent as shown but disabled.
    const std::string keep = i18n::tr("files-keep-offline"), automatic = i18n::tr("files-use-automatic-storage"),
                      by_parent = "-" + i18n::tr("files-pinned-by-parent"),
                      free = i18n::tr("files-free-local-space"), retry = i18n::tr("files-retry-download");
    const Case cases[] = {
        {"resident", {}, false, {keep, free}, {"keep-offline=\"keep-offline\"", "free-local-space=\"free-local-space\""}},
        {"pinned", {"pinned"}, false, {automatic}, {"automatic-storage=\"automatic-storage\""}},
        {"inherited", {"pinned", true, "partial"}, false, {by_parent, retry}, {"retry-download=\"retry-transfer\""}},
        {"online", {"automatic", false, "not_resident"}, false, {keep, retry},
         {"keep-offline=\"keep-offline\"", "retry-download=\"retry-transfer\""}},
        {"busy", {"automatic", false, "partial", "downloading"}, false, {keep}, {"keep-offline=\"keep-offline\""}},
        {"folder", {}, true, {keep}, {"keep-offline=\"keep-offline\""}},
    };
    // All items share one workspace and one widget; each case only changes the selection.
    for (const Case& c : cases) item(c.name, c.state, c.folder);
    write(work("plain"));
    auto& w = open_workspace(work());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select({c.name});
        EXPECT_EQ(availability_menu(), c.menu);
        EXPECT_EQ(resource_operations(c.name), c.operations);
    }
    select({"plain"});
    EXPECT_TRUE(availability_menu().empty());
    EXPECT_TRUE(resource_operations("plain").empty());

    // An operation the entry does not offer writes nothing and says so.
    for (const char* payload : {"keep-offline", "automatic-storage", "free-local-space", "retry-transfer"}) {
        // The plain file has no projection, so every operation is refused at the door and writes
        // neither control attribute.
        EXPECT_EQ(door("plain", payload).failure, "file operation could not be applied") << payload;
        EXPECT_FALSE(attribute(work("plain"), "user.vesk.pin"));
        EXPECT_FALSE(attribute(work("plain"), "user.vesk.availability-control"));
    }
    // Operations the menu does not offer are refused too. A pinned item cannot be kept offline, an
    // inherited pin cannot be removed, and a resident item has no transfer to retry.
    EXPECT_EQ(door("pinned", "keep-offline").failure, "file operation could not be applied");
    EXPECT_EQ(door("inherited", "automatic-storage").failure, "file operation could not be applied");
    EXPECT_EQ(door("resident", "retry-transfer").failure, "file operation could not be applied");
    EXPECT_EQ(attribute(work("pinned"), "user.vesk.pin"), std::nullopt);

    // An offered operation succeeds through the door, writes retry and reports a count of 1.
    EXPECT_EQ(door("online", "retry-transfer").kind, vesk_actions::InvokeOutcome::Kind::Success);
    EXPECT_EQ(attribute(work("online"), "user.vesk.availability-control"), "retry");
    EXPECT_EQ(w.status_message(), counted("files-retrying-transfers", 1));
}

TEST_F(AvailabilityWidgetTest, AnItemTurnedIntoALinkIsAnErrorAndNothingIsWrittenThroughIt) {
    // a is replaced by a symbolic link after it was selected. Keep offline then reports EPERM for
    // it and writes nothing through the link, while b still gets pinned.
    item("a", {});
    item("b", {});
    write(work("target"));
    auto& w = open_workspace(work());
    select({"a", "b"});
    fs::remove(work("a"));
    fs::create_symlink(work("target"), work("a"));
    w.execute(command::KeepOffline{});
    EXPECT_EQ(w.status_message(),
              failed("files-offline-policy-failed", work("a") + ": " + std::strerror(EPERM)));
    EXPECT_EQ(attribute(work("b"), "user.vesk.pin"), "pinned");
    EXPECT_EQ(attribute(work("target"), "user.vesk.pin"), std::nullopt);
}

TEST_F(AvailabilityWidgetTest, TheAvailabilityPanelShowsTheProjectionOfOneItem) {
    // Localized text of id with one number argument.
    const auto tr_n = [](const char* id, const char* name, double n) {
        return i18n::tr_args(id, i18n::Args().number(name, n));
    };
    // The transfer-state line with the localized phase name inside it.
    const auto state = [](const char* phase) {
        return i18n::tr_args("files-transfer-state", i18n::Args().text("state", i18n::tr(phase)));
    };
    const std::string counts =
        i18n::tr_args("files-replica-counts", i18n::Args().number("reachable", 2).number("durable", 1));
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string summary;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"resident", [](Json&) {}, tr_n("files-stored", "bytes", 4096),
         {i18n::tr("files-automatic-storage"), counts, state("files-transfer-idle")}},
        {"partial",
         [](Json& d) {
             // A partial item with an inherited pin and unknown replicas: the summary shows the
             // 100 resident bytes, and the replica line reads unverified.
             d["residency"] = {{"state", "partial"}, {"resident_bytes", 100}};
             d["policy"] = "pinned";
             d["policy_inherited"] = true;
             d["replicas"] = {{"state", "unknown"}};
             d["transfer"]["phase"] = "downloading";
         },
         tr_n("files-partly-stored", "bytes", 100),
         {i18n::tr("files-kept-offline-parent"), i18n::tr("files-replica-unverified"),
          state("files-transfer-downloading")}},
        {"online",
         [](Json& d) {
             d["residency"] = {{"state", "not_resident"}};
             d["policy"] = "pinned";
             d["transfer"]["phase"] = "verifying";
         },
         i18n::tr("files-not-stored"), {i18n::tr("files-kept-offline"), counts, state("files-transfer-verifying")}},
        // A failure shows the service's own words, whatever the phase.
        {"failed",
         [](Json& d) {
             // With last_error set, the service's text takes the place of the phase line.
             d["transfer"]["phase"] = "uploading";
             d["transfer"]["last_error"] = "peer closed the stream";
             d["transfer"]["last_error_at_ms"] = 1700000000000;
         },
         tr_n("files-stored", "bytes", 4096),
         {i18n::tr("files-automatic-storage"), counts, "peer closed the stream"}},
    };
    for (const Case& c : cases) {
        Json doc = collab_samples::availability();
        c.change(doc);
        const std::string bytes = doc.dump();
        // The projection must stay under 4096 bytes before it is stored.
        ASSERT_LT(bytes.size(), 4096u);
        write(work(c.name));
        ASSERT_EQ(::lsetxattr(work(c.name).c_str(), "user.vesk.availability", bytes.data(), bytes.size(), 0), 0);
    }
    write(work("plain"));
    auto& w = open_workspace(work());
    // Label of the menu entry that opens the panel.
    const std::string entry = i18n::tr("files-availability-title-short");
    // True when the item menu holds that entry bound to ShowAvailability.
    const auto offered = [&] {
        file_explorer::files_app::MenuContext context;
        context.entries = &w.entries();
        context.selected = w.selection().selected();
        context.primary = w.selection().primary();
        context.location = w.location();
        const auto menu = file_explorer::files_app::item_menu(context);
        return std::any_of(menu.begin(), menu.end(), [&](const auto& e) {
            return e.label == entry && e.command && e.command->template is<command::ShowAvailability>();
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select({c.name});
        EXPECT_TRUE(offered());
        w.execute(command::ShowAvailability{});
        ASSERT_TRUE(w.sheet());
        EXPECT_EQ(w.sheet()->title, i18n::tr_args("files-availability-title", i18n::Args().text("name", c.name)));
        EXPECT_EQ(w.sheet()->summary, c.summary);
        EXPECT_EQ(w.sheet()->lines, c.lines);
        // The panel carries no action; below, Enter leaves it open and Escape closes it.
        EXPECT_FALSE(w.sheet()->action);
        // Informational: Enter does nothing, Escape closes.
        send(key("Enter"));
        EXPECT_TRUE(w.sheet());
        send(key("Escape"));
        EXPECT_FALSE(w.sheet());
    }

    // No projection, or more than one item: neither the entry nor the panel.
    const auto nothing_for = [&](std::initializer_list<const char*> names) {
        select(names);
        EXPECT_FALSE(offered()) << *names.begin();
        w.execute(command::ShowAvailability{});
        EXPECT_FALSE(w.sheet()) << *names.begin();
    };
    nothing_for({"plain"});
    nothing_for({"resident", "partial"});

    // The entry's resource offers the panel as a view where the menu does.
    const auto has_operation = [&](const char* name) {
        auto r = w.resource(command::entry_resource_id(work(name)));
        return r && std::any_of(r->operations.begin(), r->operations.end(), [](const auto& op) {
                   return op.name == "availability" && op.payload_json == "\"availability\"";
               });
    };
    EXPECT_TRUE(has_operation("online"));
    EXPECT_FALSE(has_operation("plain"));
    vesk_actions::Invocation inv;
    inv.action = "files.entry-command";
    inv.payload_json = "\"availability\"";
    inv.resource_id = command::entry_resource_id(work("online"));
    // Invoked as a View operation, which opens the same panel.
    inv.operation_class = vesk_actions::OperationClass::View;
    EXPECT_EQ(w.invoke_resource_operation_v2(inv).kind, vesk_actions::InvokeOutcome::Kind::Success);
    ASSERT_TRUE(w.sheet());
    EXPECT_EQ(w.sheet()->summary, i18n::tr("files-not-stored"));
    send(key("Escape"));
    // The same invocation on the plain file fails and opens no panel.
    inv.resource_id = command::entry_resource_id(work("plain"));
    EXPECT_EQ(w.invoke_resource_operation_v2(inv).failure, "file operation could not be applied");
    EXPECT_FALSE(w.sheet());
}

// --- against the stand-in service ---------------------------------------------------------

class AvailabilityServiceTest : public AvailabilityWidgetTest {
protected:
    // Path of name under the workspace service's mount.
    std::string mounted(const std::string& name) const { return service_.mount(name); }
    // Starts the service with seed as JSON; the test stops if it does not start.
    void start(const Json& seed) {
        auto started = service_.start(seed.dump());
        ASSERT_TRUE(started) << started.error();
    }
    std::vector<std::pair<std::string, std::string>> controls() const { return controls_of(service_); }
    // Writes of the availability-control attribute in the service's journal, as (path, "value
    // answer") pairs such as ("/unverified.txt", "evict-destructive ok"). It is static so a test
    // can read a service other than service_.
    static std::vector<std::pair<std::string, std::string>> controls_of(const files_test::WorkspaceService& service) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& line : service.journal())
            if (line["name"] == "user.vesk.availability-control")
                out.emplace_back(line["path"].get<std::string>(), line["value"].get<std::string>() + " " +
                                                                       line["answer"].get<std::string>());
        return out;
    }
    files_test::WorkspaceService service_;
};

TEST_F(AvailabilityServiceTest, FreeLocalSpaceAsksToConfirmUnverifiedCopiesOnly) {
    // Three items: one with blob true is freed without asking, one without a verified copy waits
    // for confirmation, and one whose writes fail with EACCES is reported in the status. The sheet
    // lists only the unverified item, and the selection of three stays.
    service_.put("safe.txt", "safe");
    service_.put("unverified.txt", "unverified");
    service_.put("refused.txt", "refused");
    start({{"items",
            {{"safe.txt", {{"blob", true}}},
             {"unverified.txt", Json::object()},
             {"refused.txt", {{"write_errno", EACCES}}}}}});
    auto& w = open_workspace(service_.mount());
    select({"safe.txt", "unverified.txt", "refused.txt"});
    w.execute(command::FreeLocalSpace{});

    EXPECT_EQ(w.status_message(),
              failed("files-free-local-space-failed", mounted("refused.txt") + ": " + std::strerror(EACCES)));
    ASSERT_TRUE(w.sheet());
    EXPECT_EQ(w.sheet()->title, i18n::tr("files-destructive-eviction-title"));
    EXPECT_EQ(w.sheet()->summary, counted("files-destructive-eviction-summary", 1));
    ASSERT_TRUE(w.sheet()->action);
    EXPECT_EQ(w.sheet()->action->paths, std::vector<std::string>{mounted("unverified.txt")});
    EXPECT_EQ(w.selection().selected().size(), 3u);

    // Escape writes nothing; Enter on a new confirmation writes the
    // destructive eviction.
    const auto before = controls().size();
    send(key("Escape"));
    EXPECT_FALSE(w.sheet());
    EXPECT_EQ(controls().size(), before);

    // Selecting the unverified item alone asks again instead of writing.
    select({"unverified.txt"});
    w.execute(command::FreeLocalSpace{});
    EXPECT_EQ(w.status_message(), i18n::tr("files-eviction-needs-confirmation"));
    ASSERT_TRUE(w.sheet());
    send(key("Enter"));
    EXPECT_FALSE(w.sheet());
    EXPECT_EQ(w.status_message(), counted("files-destructive-eviction-started", 1));
    ASSERT_FALSE(controls().empty());
    // The journal path is relative to the mount, and the service answered ok.
    EXPECT_EQ(controls().back(), std::make_pair(std::string("/unverified.txt"), std::string("evict-destructive ok")));
}

// The confirmed file may be replaced, grown or removed between the confirmation and Enter. In each
// of those cases the destructive eviction is not written, and the status names the file's path.
TEST_F(AvailabilityServiceTest, TheConfirmationSkipsAnItemThatIsNoLongerTheOneConfirmed) {
    struct Case {
        const char* what;
        std::function<void(const files_test::WorkspaceService&)> change;
        bool skipped;
    };
    const Case cases[] = {
        {"unchanged", [](const files_test::WorkspaceService&) {}, false},
        {"replaced by another file",
         [](const files_test::WorkspaceService& s) {
             std::ofstream(s.mount("other.txt")) << "unverified";
             fs::rename(s.mount("other.txt"), s.mount("unverified.txt"));
         },
         true},
        {"rewritten to another size",
         [](const files_test::WorkspaceService& s) { std::ofstream(s.mount("unverified.txt"), std::ios::app) << "more"; }, true},
        {"removed", [](const files_test::WorkspaceService& s) { fs::remove(s.mount("unverified.txt")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own service, so one case's changes never reach the next.
        files_test::WorkspaceService service;
        service.put("unverified.txt", "unverified");
        auto started = service.start(Json{{"items", {{"unverified.txt", Json::object()}}}}.dump());
        ASSERT_TRUE(started) << started.error();
        auto& w = open_workspace(service.mount());
        select({"unverified.txt"});
        w.execute(command::FreeLocalSpace{});
        ASSERT_TRUE(w.sheet());
        c.change(service);
        send(key("Enter"));
        bool destructive = false;
        // Any journal write starting with evict-destructive counts as the eviction having been
        // sent.
        for (const auto& [path, value] : controls_of(service)) destructive = destructive || value.starts_with("evict-destructive");
        EXPECT_EQ(destructive, !c.skipped);
        if (c.skipped)
            EXPECT_NE(w.status_message().value_or("").find(service.mount("unverified.txt") + ": "), std::string::npos)
                << w.status_message().value_or("");
        else
            EXPECT_EQ(w.status_message(), counted("files-destructive-eviction-started", 1));
        // Drops the widget opened on this service's mount before the service is destroyed at the
        // end of the iteration.
        widget_.reset();
    }
}

}  // namespace
}  // namespace overlay_test
