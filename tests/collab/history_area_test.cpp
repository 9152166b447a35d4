/*
 * Exercises HistoryArea, which turns conflict-resolution and merge-review commands on a selected
 * file into background jobs and hands their results back through poll. The World fixture wires the
 * area to a Jobs queue, which holds each spawned job until run_all, and to a Writes recorder,
 * which captures control writes or refuses them with a set error. That way each test decides when
 * the worker finishes. Commands go through World::run, which keeps any sheet an outcome opens and
 * reports it with sheet_opened. poll then returns status, failure and redraw flags, and may
 * rewrite that sheet in place.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "collab/history_area.h"
#include "i18n/i18n.h"
#include "support/scratch.h"

using namespace file_explorer;
using namespace file_explorer::collab;
namespace ct = collab_types;

namespace {

// Well-formed UUID strings, so the area's parsing accepts them; the tests pass malformed values on
// purpose to reach the encoding-failure branch.
constexpr const char* kRecord = "33333333-3333-4333-8333-333333333333";
constexpr const char* kConflict = "77777777-7777-4777-8777-777777777777";
constexpr const char* kOther = "66666666-6666-4666-8666-666666666666";
// A 64-character hex device key; the review sheet shows only its first twelve characters,
// "aaaaaaaaaaaa" in MergeReviewShowsTheVerdict.
const std::string kDevice(64, 'a');

// Jobs wait here until the test runs them: the worker's timing is the test's.
struct Jobs {
    std::vector<std::function<void()>> queued;
    // The lambda captures this, so a Jobs must outlive the area it was given to; World declares
    // jobs before area, so area is destroyed first.
    HistoryArea::Spawn spawn() {
        return [this](std::function<void()> job) { queued.push_back(std::move(job)); };
    }
    void run_all() {
        // std::exchange empties queued before any job runs, so a job that spawns more work lands
        // in a fresh queue for the next run_all and the vector being iterated is never changed.
        for (auto& job : std::exchange(queued, {})) job();
    }
};

// Records each control write by path and value, or refuses every write with error when it is
// nonzero; the attribute name argument is ignored.
struct Writes {
    std::vector<std::pair<std::string, std::string>> done;
    int error = 0;
    ControlWriter writer() {
        return [this](const std::string& path, std::string_view, std::string_view value) {
            // The error is returned as is and nothing is recorded, which is how
            // FailedWriteShowsTheSystemError makes the write fail with EACCES.
            if (error) return error;
            done.emplace_back(path, std::string(value));
            return 0;
        };
    }
};

// With history the entry gets a projection whose record_id is kRecord; without it the entry has no
// history, which the selection checks reject.
model::FileEntry entry(const std::string& path, const std::string& name, bool history = true) {
    model::FileEntry e;
    e.name = name;
    e.path = path;
    if (history) {
        model::HistoryProjection h;
        h.record_id = kRecord;
        e.collab.edit().history = h;
    }
    return e;
}

struct World {
    files_test::TempDir dir;
    std::vector<model::FileEntry> entries;
    Jobs jobs;
    Writes writes;
    // Must follow jobs and writes in declaration order, because its initializer takes their
    // spawner and writer.
    HistoryArea area{jobs.spawn(), writes.writer()};
    // The sheet the UI would show; poll reads it and may rewrite it.
    std::optional<command::Sheet> sheet;

    // Creates the two files empty on disk so their paths exist, which put_preflight's lsetxattr
    // needs.
    World() {
        for (const char* name : {"a.txt", "b.txt"}) {
            std::FILE* f = std::fopen((dir / name).c_str(), "w");
            std::fclose(f);
            entries.push_back(entry(dir / name, name));
        }
    }
    command::Scope scope(std::vector<std::string> selected) {
        command::Scope s;
        s.selected = std::move(selected);
        // Entries are copied at each call, so edits made to entries later, as in
        // TargetFollowsTheSelection, reach the next scope.
        s.entries = entries;
        return s;
    }
    std::optional<command::Outcome> run(const command::Command& c, std::vector<std::string> selected) {
        auto o = area.run(c, scope(std::move(selected)));
        // Only an outcome carrying a sheet replaces the kept one; status-only outcomes leave the
        // current sheet as it is.
        if (o && o->sheet) {
            sheet = o->sheet;
            area.sheet_opened();
        }
        return o;
    }
    HistoryArea::Pickup poll() { return area.poll(sheet, entries); }
    void put_preflight(const std::string& path, const std::string& text) {
        // The preflight attribute is named by the conflict id, so only a review of kConflict reads
        // it.
        const std::string name = std::string("user.vesk.merge-preflight.") + kConflict;
        // lsetxattr sets the attribute on the path itself without following a link; on failure
        // errno's text goes into the message.
        ASSERT_EQ(::lsetxattr(path.c_str(), name.c_str(), text.data(), text.size(), 0), 0) << std::strerror(errno);
    }
};

// Field order: conflict id, strategy, version id, file path.
command::ResolveConflict keep_current(const std::string& path) { return {kConflict, "KeepCurrent", kOther, path}; }
command::ReviewMerge review() { return {kConflict, kOther, kDevice}; }

// The explanation "Edits are apart" becomes the first sheet line once the review result is picked
// up.
std::string preflight(bool safe) {
    return std::string(R"({"schema_version":1,"conflict_id":")") + kConflict + R"(","safe":)" +
           (safe ? "true" : "false") + R"(,"explanation":"Edits are apart","diff_summary":""})";
}

}  // namespace

// The second request, made while the first is pending, gets the pending status and queues nothing.
TEST(HistoryArea, ResolutionRunsOnceAtATime) {
    World w;
    const std::string a = w.entries[0].path;
    auto first = w.run(keep_current(a), {a});
    EXPECT_EQ(first->status, i18n::tr("files-keeping-current"));
    EXPECT_TRUE(w.area.change_pending());
    auto second = w.run(keep_current(a), {a});
    EXPECT_EQ(second->status, i18n::tr("files-history-change-pending"));
    w.jobs.run_all();
    // Exactly one write shows that the second request was refused and never queued.
    ASSERT_EQ(w.writes.done.size(), 1u);
    EXPECT_EQ(w.writes.done[0].second,
              std::string(R"({"schema_version":1,"operation":{"resolve_conflict":{"conflict_id":")") + kConflict +
                  R"(","strategy":"KeepCurrent","version_id":")" + kOther + R"("}}})");
    // change_pending stays true after the job has run and turns false only once poll collects the
    // result.
    auto pickup = w.poll();
    EXPECT_EQ(pickup.status, i18n::tr("files-conflict-resolved-signed"));
    EXPECT_FALSE(w.area.change_pending());
}

// Every case must be refused with the same status before any job is queued: no selection, two
// items, a selected file other than the command's path, and a file without history.
TEST(HistoryArea, ResolutionNeedsItsOwnFileSelected) {
    World w;
    const std::string a = w.entries[0].path, b = w.entries[1].path;
    // entries[2] has no history projection and no file on disk.
    w.entries.push_back(entry(w.dir / "plain", "plain", false));
    struct Case {
        const char* name;
        std::vector<std::string> selected;
    } cases[] = {
        {"nothing", {}},
        {"two items", {a, b}},
        {"another file than offered", {b}},
        {"no history", {w.entries[2].path}},
    };
    for (const Case& c : cases) {
        auto o = w.run(keep_current(a), c.selected);
        EXPECT_EQ(o->status, i18n::tr("files-select-file-with-history")) << c.name;
    }
    EXPECT_TRUE(w.jobs.queued.empty());
    EXPECT_FALSE(w.area.change_pending());
}

// A fresh World for each strategy, because the first run would leave a change pending and the
// later ones would get the pending status instead.
TEST(HistoryArea, StatusByStrategyAndBadPayloads) {
    const std::pair<const char*, const char*> strategies[] = {{"KeepCurrent", "files-keeping-current"},
                                                              {"UseOther", "files-applying-other"},
                                                              {"KeepBoth", "files-strategy-keep-both"},
                                                              {"Merge", "files-merging-versions"}};
    for (auto [strategy, message] : strategies) {
        World w;
        const std::string a = w.entries[0].path;
        EXPECT_EQ(w.run(command::ResolveConflict{kConflict, strategy, kOther, a}, {a})->status, i18n::tr(message));
    }
    World w;
    const std::string a = w.entries[0].path;
    // A non-UUID conflict id, a strategy not spelled as accepted, and an empty version id each
    // fail encoding. Nothing is left pending, so one World serves all three.
    for (auto bad : {command::ResolveConflict{"x", "KeepCurrent", kOther, a},
                     command::ResolveConflict{kConflict, "keep-current", kOther, a},
                     command::ResolveConflict{kConflict, "KeepCurrent", "", a}}) {
        auto o = w.run(bad, {a});
        EXPECT_TRUE(o->failed);
        EXPECT_EQ(o->status, i18n::tr("files-conflict-encode-failed"));
    }
    EXPECT_TRUE(w.jobs.queued.empty());
}

// The writer's error number reaches the status text through strerror, and the failed change no
// longer counts as pending.
TEST(HistoryArea, FailedWriteShowsTheSystemError) {
    World w;
    const std::string a = w.entries[0].path;
    w.writes.error = EACCES;
    w.run(keep_current(a), {a});
    w.jobs.run_all();
    auto pickup = w.poll();
    EXPECT_TRUE(pickup.failed);
    EXPECT_EQ(pickup.status,
              i18n::tr_args("files-conflict-resolve-failed", i18n::Args().text("error", std::strerror(EACCES))));
    EXPECT_FALSE(w.area.change_pending());
}

TEST(HistoryArea, WriteFailureOfTheRealAttributeWrite) {
    files_test::TempDir dir;
    // A link gets the write itself, which user attributes refuse.
    ASSERT_EQ(::symlink("/nonexistent", (dir / "link").c_str()), 0);
    // The ids are known to parse, so the optionals are dereferenced directly.
    const auto result = write_resolution(dir / "link", {*ct::parse_uuid(kConflict), ct::ResolutionStrategy::Merge,
                                                        *ct::parse_uuid(kOther)},
                                         write_history_control);
    EXPECT_EQ(result.kind, HistoryChangeResult::Kind::WriteFailed);
    EXPECT_NE(result.error, 0);
}

// In every case the sheet opens at once with the checking summary and an incoming line, and no
// status is set. After the job runs and poll picks up the result, the sheet's title, summary,
// lines and action come from the preflight. Only the safe verdict carries an action. A missing
// attribute and the malformed text "{" both give the unavailable lines.
TEST(HistoryArea, MergeReviewShowsTheVerdict) {
    struct Case {
        const char* name;
        std::optional<std::string> preflight;
        const char* summary;
        std::vector<std::string> lines;
        bool action;
    } cases[] = {
        {"safe", preflight(true), "files-merge-review-safe",
         {"Edits are apart", "", i18n::tr("files-merge-review-undo")}, true},
        {"not safe", preflight(false), "files-merge-review-needs-review",
         {"Edits are apart", "", i18n::tr("files-merge-review-no-apply")}, false},
        {"missing", std::nullopt, "files-merge-review-needs-review",
         {i18n::tr("files-merge-review-unavailable"), i18n::tr("files-merge-review-no-apply")}, false},
        {"malformed", "{", "files-merge-review-needs-review",
         {i18n::tr("files-merge-review-unavailable"), i18n::tr("files-merge-review-no-apply")}, false},
    };
    for (const Case& c : cases) {
        World w;
        const std::string a = w.entries[0].path;
        // The missing case writes no attribute, so the check finds none.
        if (c.preflight) w.put_preflight(a, *c.preflight);
        auto o = w.run(review(), {a});
        ASSERT_TRUE(w.sheet) << c.name;
        // No status, because the open sheet itself shows the progress.
        EXPECT_FALSE(o->status);
        EXPECT_EQ(w.sheet->summary, i18n::tr("files-merge-review-checking"));
        EXPECT_EQ(w.sheet->lines.at(0),
                  i18n::tr_args("files-merge-review-incoming", i18n::Args().text("device", "aaaaaaaaaaaa")));
        w.jobs.run_all();
        // redraw is set because poll rewrote the sheet.
        EXPECT_TRUE(w.poll().redraw) << c.name;
        EXPECT_EQ(w.sheet->title, i18n::tr_args("files-merge-review-title", i18n::Args().text("name", "a.txt")));
        EXPECT_EQ(w.sheet->summary, i18n::tr(c.summary)) << c.name;
        EXPECT_EQ(w.sheet->lines, c.lines) << c.name;
        EXPECT_EQ(w.sheet->action.has_value(), c.action) << c.name;
        if (c.action) {
            // Applying resolves exactly the reviewed conflict and version on the reviewed file.
            const command::Command apply = w.sheet->action->command();
            const auto* r = apply.get<command::ResolveConflict>();
            ASSERT_TRUE(r);
            EXPECT_EQ(std::tie(r->conflict, r->strategy, r->version, r->path),
                      std::tie(kConflict, "Merge", kOther, a));
        }
    }
}

TEST(HistoryArea, LateMergeResultsAreDropped) {
    World w;
    const std::string a = w.entries[0].path;
    w.put_preflight(a, preflight(true));

    // Closed while the check ran: nothing reopens.
    w.run(review(), {a});
    w.sheet.reset();
    // sheet_closed leaves the area no sheet to fill, so the finished check must neither reopen one
    // nor set a status.
    w.area.sheet_closed();
    w.jobs.run_all();
    auto pickup = w.poll();
    EXPECT_FALSE(pickup.redraw);
    EXPECT_FALSE(pickup.status);
    EXPECT_FALSE(w.sheet);

    // Another sheet took its place: it is left as it is.
    w.run(review(), {a});
    // A different sheet, announced with sheet_opened, must be left equal to itself after the stale
    // result is polled.
    const command::Sheet other{"Offer", "From a device", {"line"}, std::nullopt};
    w.sheet = other;
    w.area.sheet_opened();
    w.jobs.run_all();
    w.poll();
    EXPECT_EQ(w.sheet, other);

    // A result of an earlier review with another key is dropped; the
    // current one fills the sheet.
    w.run(command::ReviewMerge{kConflict, kRecord, kDevice}, {a});
    auto earlier = std::move(w.jobs.queued);
    // clear after the move leaves queued in a known empty state, because a moved-from vector's
    // contents are unspecified.
    w.jobs.queued.clear();
    w.run(review(), {a});
    for (auto& job : earlier) job();
    w.poll();
    // Still checking, and the review still pending: the stale result was dropped and the current
    // job has not run yet.
    EXPECT_EQ(w.sheet->summary, i18n::tr("files-merge-review-checking"));
    EXPECT_TRUE(w.area.review_pending());
    w.jobs.run_all();
    w.poll();
    EXPECT_EQ(w.sheet->summary, i18n::tr("files-merge-review-safe"));
}

// Two selected files are refused the same way as a resolution: no sheet and no job.
TEST(HistoryArea, MergeReviewNeedsOneFileWithHistory) {
    World w;
    auto o = w.run(review(), {w.entries[0].path, w.entries[1].path});
    EXPECT_EQ(o->status, i18n::tr("files-select-file-with-history"));
    EXPECT_FALSE(w.sheet);
    EXPECT_TRUE(w.jobs.queued.empty());
}

// follow_selection returns whether the target changed. The target's id stays the same while the
// selection does and changes for another file, and its record is the parsed record_id.
TEST(HistoryArea, TargetFollowsTheSelection) {
    World w;
    const std::string a = w.entries[0].path, b = w.entries[1].path;
    // An empty selection with no target yet changes nothing.
    EXPECT_FALSE(w.area.follow_selection(w.scope({})));
    EXPECT_TRUE(w.area.follow_selection(w.scope({a})));
    ASSERT_TRUE(w.area.target());
    const auto first = w.area.target()->id;
    EXPECT_EQ(w.area.target()->record, *ct::parse_uuid(kRecord));
    EXPECT_FALSE(w.area.follow_selection(w.scope({a})));
    EXPECT_EQ(w.area.target()->id, first);
    EXPECT_TRUE(w.area.follow_selection(w.scope({b})));
    EXPECT_NE(w.area.target()->id, first);
    // A record id that is no UUID gives no target.
    w.entries[0].collab.edit().history->record_id = "rec-1";
    // The same selection now reports a change, because the parsed record went away and the target
    // with it.
    EXPECT_TRUE(w.area.follow_selection(w.scope({a})));
    EXPECT_FALSE(w.area.target());
    EXPECT_TRUE(w.area.follow_selection(w.scope({b})));
    // Two selected items give no target even though both have history.
    EXPECT_TRUE(w.area.follow_selection(w.scope({a, b})));
    EXPECT_FALSE(w.area.target());
}
