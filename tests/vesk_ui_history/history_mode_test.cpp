/*
 * Tests for history_mode. FileHistorySource reads a file's version timeline through a
 * HistoryTransport, handing each call to a Spawn function and applying the answers when poll is
 * called. A restore moves it through the Browsing, Confirming and Outcome stages. FakeTransport
 * serves canned pages, contents, review and restore answers and records each call by name. Queue
 * holds the spawned jobs until the test runs them, so the order is fixed. Fixture::settle
 * alternates running jobs and polling until no new job appears. Further cases cover registration,
 * stale answers after a change of target, read errors, a transport that blocks, and painting and
 * accessibility.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "vesk_ui/history_mode.h"
#include "vesk_ui/launch.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widget.h"

namespace vesk_ui::history_mode {
namespace {

const Rect kWindow{0, 0, 1200, 800};

// n goes into byte 0, so ids differ for n below 256 and repeat after that.
ct::Uuid id(unsigned n) {
    ct::Uuid u{};
    u[0] = static_cast<std::uint8_t>(n);
    u[6] = 0x40;
    u[8] = 0x80;
    return u;
}

// The timestamp is 1000 × n ms, so the "Version n" label shows n. Without content, content_hash
// stays empty, which marks a version that has nothing to read.
ct::FileHistoryEntryV1 version(unsigned n, bool content = true) {
    ct::FileHistoryEntryV1 e;
    e.version_id = id(n);
    e.timestamp_ms = 1000 * n;
    if (content) e.content_hash = ct::PublicKey{};
    e.provenance = "Edit";
    return e;
}

// The workspace's answers, recorded calls included. Pages are split in two
// so that following "next_page" is exercised.
struct FakeTransport : HistoryTransport {
    // Newest first; version 1 has no content.
    std::vector<ct::FileHistoryEntryV1> entries{version(3), version(2), version(1, false)};
    // Only versions 3 and 2 have text; any other id gets MissingVersion.
    std::map<ct::Uuid, std::string> contents{{id(3), "current text"}, {id(2), "older\ntext"}};
    ct::CheckedHistoryReviewResponseV1 review_answer = ct::FileRestoreReviewV1{1, id(7), id(8), id(9), {id(3)}};
    ct::CheckedHistoryOutcomeV1 restore_answer = ct::outcome::Applied{};
    std::vector<std::string> calls;
    std::optional<ct::FileRestoreIntentV1> restored;

    std::expected<ct::FileHistoryReadResponseV1, ct::FileHistoryReadErrorV1> read_page(
        const ct::FileHistoryReadQueryV1& q) override {
        // Page 0 returns the first two entries and points to page 1, and page 1 returns the rest
        // with no next page. A full read therefore takes exactly two calls.
        calls.push_back("page " + std::to_string(q.page));
        ct::FileHistoryReadResponseV1 r;
        r.page = q.page;
        if (q.page == 0) {
            r.entries.assign(entries.begin(), entries.begin() + 2);
            r.next_page = 1;
        } else {
            r.entries.assign(entries.begin() + 2, entries.end());
        }
        return r;
    }
    std::expected<std::string, ct::FileHistoryReadErrorV1> read_content(const ct::VersionRefV1& v) override {
        calls.push_back("content");
        auto it = contents.find(v.version_id);
        if (it == contents.end()) return std::unexpected(ct::FileHistoryReadErrorV1::MissingVersion);
        return it->second;
    }
    ct::CheckedHistoryReviewResponseV1 review() override {
        calls.push_back("review");
        return review_answer;
    }
    ct::CheckedHistoryOutcomeV1 restore(const ct::FileRestoreIntentV1& r) override {
        calls.push_back("restore");
        // The intent is kept so tests can check what was sent.
        restored = r;
        return restore_answer;
    }
    ct::CheckedHistoryOutcomeV1 fetch_result(const ct::Uuid&) override { return ct::outcome::Unavailable{}; }
};

HistoryLabels labels() {
    HistoryLabels l;
    l.title = [](std::string_view name) { return "History of " + std::string(name); };
    l.version_label = [](const ct::FileHistoryEntryV1& v) { return "Version " + std::to_string(v.timestamp_ms / 1000); };
    l.version_detail = [](const ct::FileHistoryEntryV1&) { return std::string("by someone"); };
    l.preview = [](const ct::Uuid&, const ContentRead& c) {
        // An empty outer ContentRead stands for a version with no content; an empty inner value
        // shows as "unavailable".
        if (!c) return Preview{"Revision", "no content"};
        if (!*c) return Preview{"Revision", "unavailable"};
        return Preview{"Revision", **c};
    };
    l.activity = [](const ct::FileHistoryEntryV1& v, std::string_view name) {
        return ActivityCard{"Edited · " + std::string(name), "person", "device", unsigned(v.timestamp_ms % 360), "then"};
    };
    // outcome and read_error wrap the library's names, so tests can match exact strings such as
    // "outcome applied".
    l.outcome = [](const ct::CheckedHistoryOutcomeV1& o) { return "outcome " + std::string(ct::outcome_name(o)); };
    l.read_error = [](ct::FileHistoryReadErrorV1 e) { return "error " + std::string(ct::error_name(e)); };
    l.loading = "Loading";
    l.empty = "Nothing yet";
    l.current_label = "Current text";
    l.restore = "Restore This Version";
    l.reviewing = "Checking";
    l.confirm_question = "Sure?";
    l.confirm = "Restore";
    l.cancel = "Cancel";
    l.restoring = "Restoring";
    l.keys = "keys";
    l.node_prefix = "files-history-version:";
    return l;
}

// Runs each transport call when the test says so.
struct Queue {
    std::deque<std::function<void()>> jobs;
    Spawn spawn() {
        // Jobs are queued rather than run, so nothing reaches the transport until run_all.
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void run_all() {
        while (!jobs.empty()) {
            // Each job is moved out before it runs, so jobs it pushes are added safely and run in
            // the same loop.
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

struct Fixture {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    Queue queue;
    FileHistorySource source{labels(), queue.spawn()};
    // The panel title takes the file name, notes.txt, from this path.
    Fixture() { source.set_target(HistoryTarget{id(50), "/nowhere/notes.txt", id(60), transport}); }
    // Runs every call, also those the answers lead to.
    void settle() {
        // poll can queue follow-up calls (the next page, a content read, a fresh read of the
        // timeline), so the loop repeats until none remain.
        do {
            queue.run_all();
            source.poll();
        } while (!queue.jobs.empty());
    }
    bool key(const char* name) {
        EventContext ctx;
        source.handle_event(Event{KeyEvent{name}}, ctx, kWindow);
        settle();
        // Reports whether handling the key asked for a redraw.
        return ctx.redraw;
    }
};

TEST(HistoryRegistration, OnlyADeclaredKindWithASourceRegisters) {
    // The manifest declares only the "selected-file" kind.
    const launch::AppManifest manifest{"ex.app", {{2, "selected-file", "Selected file"}}};
    auto source = std::make_shared<FileHistorySource>(labels());
    auto ok = registration::HistoryRegistration::create(manifest, "selected-file", source);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->kind(), "selected-file");
    EXPECT_EQ(ok->source(), source);
    EXPECT_FALSE(registration::HistoryRegistration::create(manifest, "selected-folder", source));
    // Without a source, even a declared kind is refused.
    EXPECT_FALSE(registration::HistoryRegistration::create(manifest, "selected-file", nullptr));
}

TEST(FileHistorySource, ReadsEveryPageAndTheNewestVersionsContent) {
    Fixture f;
    // open fails while no target is set.
    EXPECT_FALSE(FileHistorySource(labels()).open());  // no target
    ASSERT_TRUE(f.source.open());
    // Loading stays true until the queued reads have run and been polled.
    EXPECT_TRUE(f.source.loading());
    f.settle();
    EXPECT_FALSE(f.source.loading());
    ASSERT_EQ(f.source.versions().size(), 3u);
    EXPECT_EQ(f.source.selected(), 0u);
    // Both pages are read, then the content of the selected, newest version.
    EXPECT_EQ(f.transport->calls, (std::vector<std::string>{"page 0", "page 1", "content"}));
    ASSERT_TRUE(f.source.selected_preview());
    EXPECT_EQ(f.source.selected_preview()->body, "current text");
}

TEST(FileHistorySource, ArrowsWalkTheTimelineAndEscapeCloses) {
    Fixture f;
    f.source.open();
    f.settle();
    EXPECT_TRUE(f.key("ArrowDown"));
    EXPECT_EQ(f.source.selected(), 1u);
    // Selecting a version reads its content.
    EXPECT_EQ(f.source.selected_preview()->body, "older\ntext");
    f.key("ArrowDown");
    f.key("ArrowDown");  // stays on the last
    EXPECT_EQ(f.source.selected(), 2u);
    // A version without content is never read.
    EXPECT_EQ(f.source.selected_preview()->body, "no content");
    // Only versions 3 and 2 were read; version 1 has no content_hash.
    EXPECT_EQ(std::count(f.transport->calls.begin(), f.transport->calls.end(), "content"), 2);
    f.key("Home");
    EXPECT_EQ(f.source.selected(), 0u);
    f.key("Escape");
    EXPECT_FALSE(f.source.is_open());
}

TEST(FileHistorySource, OpensAtTheVersionAsked) {
    Fixture f;
    // id(2) is the second entry, so the panel opens on index 1.
    f.source.open(id(2));
    f.settle();
    EXPECT_EQ(f.source.selected(), 1u);
}

TEST(FileHistorySource, RestoreIsReviewedConfirmedThenRestored) {
    Fixture f;
    f.source.open(id(2));
    f.settle();
    // The first Enter runs the review and, since it is valid, asks for confirmation; nothing is
    // restored yet.
    f.key("Enter");
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Confirming);
    EXPECT_EQ(f.source.message(), "Sure?");
    EXPECT_FALSE(f.transport->restored);
    // The second Enter sends an intent built from the reviewed answer and the selected version.
    f.key("Enter");
    ASSERT_TRUE(f.transport->restored);
    const ct::FileRestoreIntentV1& intent = *f.transport->restored;
    EXPECT_TRUE(intent.valid());
    EXPECT_EQ(intent.review, std::get<ct::FileRestoreReviewV1>(f.transport->review_answer));
    EXPECT_EQ(std::get<ct::restore_op::Restore>(intent.operation).version_id, id(2));
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Outcome);
    EXPECT_EQ(f.source.message(), "outcome applied");
    // The restore made a new version: the timeline is read again, on the
    // same version.
    EXPECT_EQ(std::count(f.transport->calls.begin(), f.transport->calls.end(), "page 0"), 2);
    // After the timeline is read again, the selection stays on id(2) at index 1.
    EXPECT_EQ(f.source.selected(), 1u);
}

TEST(FileHistorySource, ARefusedReviewOrEscapeRestoresNothing) {
    Fixture f;
    // A review answered with an outcome goes straight to the Outcome stage and shows that
    // outcome's name.
    f.transport->review_answer = ct::CheckedHistoryOutcomeV1{ct::outcome::PendingWrites{}};
    f.source.open(id(2));
    f.settle();
    f.key("Enter");
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Outcome);
    EXPECT_EQ(f.source.message(), "outcome pending_writes");

    // An empty list in the last field still confirms.
    f.transport->review_answer = ct::FileRestoreReviewV1{1, id(7), id(8), id(9), {}};
    f.key("Enter");
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Confirming);
    f.key("Escape");  // leaves the question, not the panel
    EXPECT_TRUE(f.source.is_open());
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Browsing);
    f.key("Enter");
    f.key("Escape");
    EXPECT_FALSE(f.transport->restored);
    // A review with a nil identifier is no review.
    f.transport->review_answer = ct::FileRestoreReviewV1{1, {}, id(8), id(9), {}};
    f.key("Enter");
    // A nil first id leads to the invalid_request outcome and no confirmation.
    EXPECT_EQ(f.source.message(), "outcome invalid_request");
}

TEST(FileHistorySource, AnswersForAnEarlierTargetAreDropped) {
    Fixture f;
    f.source.open();
    // Changing the target closes the panel. Jobs already queued for the old target still run, but
    // their answers are discarded.
    f.source.set_target(HistoryTarget{id(51), "/nowhere/other.txt", id(61), f.transport});
    EXPECT_FALSE(f.source.is_open());
    f.queue.run_all();
    // poll returns false because nothing was applied.
    EXPECT_FALSE(f.source.poll());
    EXPECT_TRUE(f.source.versions().empty());
    EXPECT_FALSE(f.source.busy());
    // The same target again changes nothing.
    f.source.open();
    // The ids match the current target, so the new path does not count as a change and the panel
    // stays open.
    f.source.set_target(HistoryTarget{id(51), "/elsewhere", id(61), f.transport});
    EXPECT_TRUE(f.source.is_open());
}

TEST(FileHistorySource, AFailedReadShowsItsError) {
    struct Broken final : FakeTransport {
        std::expected<ct::FileHistoryReadResponseV1, ct::FileHistoryReadErrorV1> read_page(
            const ct::FileHistoryReadQueryV1&) override {
            return std::unexpected(ct::FileHistoryReadErrorV1::TooLarge);
        }
    };
    Queue queue;
    FileHistorySource source(labels(), queue.spawn());
    source.set_target(HistoryTarget{id(50), "/nowhere/a", id(60), std::make_shared<Broken>()});
    source.open();
    queue.run_all();
    // A failed read queues no follow-up, so one run and one poll are enough.
    source.poll();
    EXPECT_TRUE(source.versions().empty());
    EXPECT_EQ(source.message(), "error TooLarge");
    RecordingPainter p;
    source.draw(p, DrawContext{Theme::dark(), Clock::now()}, kWindow);
    EXPECT_TRUE(p.find_text("error TooLarge"));
}

// The window keeps drawing and answering keys while the workspace does not
// answer at all.
TEST(FileHistorySource, TheUiThreadNeverWaitsOnTheTransport) {
    struct Gated final : FakeTransport {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        std::expected<ct::FileHistoryReadResponseV1, ct::FileHistoryReadErrorV1> read_page(
            const ct::FileHistoryReadQueryV1& q) override {
            std::unique_lock lock(m);
            // Blocks every page read until the test opens the gate.
            cv.wait(lock, [&] { return open; });
            return FakeTransport::read_page(q);
        }
    };
    auto gated = std::make_shared<Gated>();
    // No Spawn is given; since read_page blocks, the calls below could only return if it runs
    // elsewhere.
    FileHistorySource source(labels());
    source.set_target(HistoryTarget{id(50), "/nowhere/a", id(60), gated});
    ASSERT_TRUE(source.open());
    RecordingPainter p;
    source.draw(p, DrawContext{Theme::dark(), Clock::now()}, kWindow);
    EXPECT_TRUE(p.find_text("Loading"));
    EventContext ctx;
    // The key is handled while the first read is still blocked.
    EXPECT_TRUE(source.handle_event(Event{KeyEvent{"ArrowDown"}}, ctx, kWindow));
    EXPECT_TRUE(source.busy());
    {
        std::lock_guard lock(gated->m);
        gated->open = true;
    }
    gated->cv.notify_all();
    // A ten-second limit bounds both waits.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (source.versions().empty() && Clock::now() < until) {
        // Answers arrive from another thread and are applied only by poll.
        source.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(source.versions().size(), 3u);
    // Keeps polling until the follow-up content read is also applied and busy() clears.
    while (source.busy() && Clock::now() < until) {
        source.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(HistoryPanel, PaintsTimelineCardPreviewCurrentTextAndButton) {
    Fixture f;
    f.source.open(id(2));
    f.settle();
    RecordingPainter p;
    f.source.draw(p, DrawContext{Theme::dark(), Clock::now()}, kWindow);
    EXPECT_TRUE(p.balanced());
    // The body "older\ntext" is painted as two separate texts, "older" and "text".
    for (const char* text : {"History of notes.txt", "Version 3", "Version 2", "Version 1", "Edited · notes.txt",
                             "older", "text", "Current text", "Restore This Version"})
        EXPECT_TRUE(p.find_text(text)) << text;
    // The chosen row is highlighted where its row is.
    bool highlighted = false;
    for (const PaintOp* op : p.with_color(Theme::dark().selection_focused))
        highlighted = highlighted || op->rect == f.source.row_rect(kWindow, 1);
    EXPECT_TRUE(highlighted);
    // Nothing is painted outside the window.
    for (const PaintOp& op : p.ops())
        if (op.is_drawing() && op.kind != PaintOp::Kind::Shadow) EXPECT_TRUE(rect_within(op.rect, kWindow, 1)) << op.text;
}

TEST(HistoryPanel, PointerChoosesRowsRestoresAndClosesOutside) {
    Fixture f;
    f.source.open();
    f.settle();
    const auto press = [&](Point at) {
        PointerEvent pe;
        pe.kind = PointerKind::Down;
        pe.button = Button::Primary;
        // No scale is set, so the point is used as given.
        pe.physical = at;
        EventContext ctx;
        f.source.handle_event(Event{pe}, ctx, kWindow);
        f.settle();
    };
    press(f.source.row_rect(kWindow, 1).center());
    EXPECT_EQ(f.source.selected(), 1u);
    // The restore button starts the review and reaches Confirming, just as Enter does.
    press(f.source.restore_button_rect(kWindow).center());
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Confirming);
    press(f.source.cancel_button_rect(kWindow).center());
    EXPECT_EQ(f.source.stage(), FileHistorySource::Stage::Browsing);
    // A press at (2, 2), outside the panel, closes it.
    press({2, 2});
    EXPECT_FALSE(f.source.is_open());
}

TEST(HistoryPanel, VersionRowsCarryTheirSemanticIdentifiers) {
    Fixture f;
    f.source.open();
    f.settle();
    const AccessNode dialog = f.source.accessibility(kWindow);
    EXPECT_EQ(dialog.role, Role::Dialog);
    EXPECT_EQ(dialog.label, "History of notes.txt");
    ASSERT_FALSE(dialog.children.empty());
    const AccessNode& list = dialog.children.front();
    ASSERT_EQ(list.children.size(), 3u);
    // Each row id is node_prefix followed by the formatted version id; the first row is the
    // newest, id(3), and is selected.
    EXPECT_EQ(list.children[0].id, "files-history-version:" + ct::format_uuid(id(3)));
    EXPECT_TRUE(list.children[0].flags & access_flags::selected);
}

}  // namespace
}  // namespace vesk_ui::history_mode
