// History and merge review against the stand-in workspace service through a
// real mount: restores, control writes, seeded faults and held reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "collab/history_area.h"
#include "collab/merge_review.h"
#include "i18n/i18n.h"
#include "model/collab_fields.h"
#include "support/workspace_service.h"

using namespace file_explorer;
using namespace file_explorer::collab;
namespace ct = collab_types;
using nlohmann::json;

namespace {

// Fixed UUID strings that tie the seeded history, the restore intent and the preflight together.
constexpr const char* kRecord = "33333333-3333-4333-8333-333333333333";
constexpr const char* kIntent = "44444444-4444-4444-8444-444444444444";
constexpr const char* kOld = "55555555-5555-4555-8555-555555555555";
constexpr const char* kNew = "66666666-6666-4666-8666-666666666666";
constexpr const char* kConflict = "77777777-7777-4777-8777-777777777777";
// Its record_id equals kRecord and its frontier is empty. Both the seeded review attribute and
// restore_intent embed it, so the intent names the same review the service publishes.
constexpr const char* kReview =
    R"({"schema_version":1,"workspace_id":"11111111-1111-4111-8111-111111111111",)"
    R"("mount_lifetime":"22222222-2222-4222-8222-222222222222",)"
    R"("record_id":"33333333-3333-4333-8333-333333333333","frontier":[]})";

// A JSON array of 32 copies of fill; for example, key(2) is "[2,2,…,2]" with 32 elements, the
// shape used for keys and hashes.
std::string key(int fill) {
    std::string out = "[";
    for (int i = 0; i < 32; ++i) out += (i ? "," : "") + std::to_string(fill);
    return out + "]";
}

// hash_fill sets the content hash apart per version, 3 for kOld and 4 for kNew; both versions
// share the same actor keys.
std::string version(const char* id, int hash_fill) {
    return std::string(R"({"id":")") + id + R"(","record_id":")" + kRecord + R"(","parents":[],"actor":{"person":)" +
           key(1) + R"(,"device":)" + key(2) + R"(},"timestamp_ms":1,"content_hash":)" + key(hash_fill) +
           R"(,"metadata_hash":)" + key(0) + R"(,"provenance":"Edit"})";
}

// Two versions, total_versions 2, no heads, and one open conflict between kOld and kNew with no
// resolution.
std::string history_json() {
    return std::string(R"({"schema_version":1,"record_id":")") + kRecord +
           R"(","total_versions":2,"versions_truncated":false,"heads":[],"versions":[)" + version(kOld, 3) + "," +
           version(kNew, 4) + R"(],"conflicts_truncated":false,"conflicts":[{"id":")" + kConflict +
           R"(","record_id":")" + kRecord + R"(","versions":[{"record_id":")" + kRecord + R"(","version_id":")" +
           kOld + R"("},{"record_id":")" + kRecord + R"(","version_id":")" + kNew +
           R"("}],"status":"Open","resolution":null}]})";
}

// The seed of "notes.txt" with its history, the old version's content and
// the review; `extra` adds item keys.
std::string seed(const std::string& extra = "") {
    // The attributes carry the history, kOld's content under its history-content name, the review
    // wrapped with a schema_version, and a safe preflight for kConflict. The file body itself is
    // set in Running.
    json item = {{"attributes",
                  {{"user.vesk.history", history_json()},
                   {std::string("user.kiv.history-content.") + kOld, "old words\n"},
                   {"user.kiv.history-review", std::string(R"({"schema_version":1,"review":)") + kReview + "}"},
                   {std::string("user.vesk.merge-preflight.") + kConflict,
                    std::string(R"({"schema_version":1,"conflict_id":")") + kConflict +
                        R"(","safe":true,"explanation":"Separate lines","diff_summary":"+1"})"}}}};
    // update merges extra's top-level keys into the item, so a "faults" key sits beside
    // "attributes". An "attributes" key in extra would replace the seeded attributes as a whole.
    if (!extra.empty()) item.update(json::parse(extra));
    return json{{"items", {{"notes.txt", item}}}}.dump();
}

// The intent restores kOld under kReview with id kIntent; the parse is dereferenced because the
// text is known to be valid.
ct::FileRestoreIntentV1 restore_intent() {
    return *ct::parse_restore_intent(std::string(R"({"schema_version":1,"intent_id":")") + kIntent +
                                     R"(","review":)" + kReview +
                                     R"(,"operation":{"operation":"restore","version_id":")" + kOld + R"("}})");
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Running {
    files_test::WorkspaceService ws;
    // The file body is put before start, so it is there from the first access. A failed start only
    // records a failure, and the later ASSERT on the transport stops the test.
    explicit Running(const std::string& seed_json) {
        ws.put("notes.txt", "new words\n");
        auto started = ws.start(seed_json);
        if (!started) ADD_FAILURE() << started.error();
    }
};

}  // namespace

TEST(HistoryService, RestoreBringsBackTheOlderContent) {
    Running r(seed());
    auto transport = HistoryTransport::open(r.ws.mount("notes.txt"));
    ASSERT_TRUE(transport);
    auto review = transport->review();
    ASSERT_TRUE(std::holds_alternative<ct::FileRestoreReviewV1>(review));
    const auto outcome = transport->restore(restore_intent());
    const auto* applied = std::get_if<ct::outcome::Applied>(&outcome);
    ASSERT_TRUE(applied) << ct::outcome_name(outcome);
    EXPECT_EQ(applied->receipt.restored_version, *ct::parse_uuid(kOld));
    EXPECT_EQ(slurp(r.ws.mount("notes.txt")), "old words\n");

    // The restore is a new version: the history's only head, holding the
    // restored words, and the frontier the next review checks against.
    const auto history = model::read_history(r.ws.mount("notes.txt"));
    ASSERT_TRUE(history);
    const std::string made = ct::format_uuid(applied->receipt.new_version);
    EXPECT_EQ(history->heads, std::vector<std::string>{made});
    // Three versions: the two seeded ones plus the one the restore made.
    EXPECT_EQ(history->total_versions, 3u);
    EXPECT_EQ(transport->read_content({*ct::parse_uuid(kRecord), applied->receipt.new_version}), "old words\n");
    const auto next = transport->review();
    ASSERT_TRUE(std::holds_alternative<ct::FileRestoreReviewV1>(next));
    EXPECT_EQ(std::get<ct::FileRestoreReviewV1>(next).frontier, std::vector<ct::Uuid>{applied->receipt.new_version});

    // The same intent again: the service has it already, and no result is read.
    const std::size_t before = r.ws.journal().size();
    EXPECT_EQ(transport->restore(restore_intent()),
              ct::CheckedHistoryOutcomeV1(ct::outcome::Unchanged{restore_intent().intent_id, restore_intent().review}));
    const auto journal = r.ws.journal();
    // Exactly one more journal entry: the restore write, answered EALREADY. The Unchanged outcome
    // repeats the intent id and review.
    ASSERT_EQ(journal.size(), before + 1);
    EXPECT_EQ(journal.back()["name"], "user.kiv.history-restore");
    EXPECT_EQ(journal.back()["answer"], "EALREADY");
}

TEST(HistoryService, SeededFaultsAnswerAccesses) {
    // Both faulted accesses come back as ReviewRequired and the file keeps its new words. The
    // journal holds two entries, a read and then a write answered EBUSY.
    Running r(seed(R"({"faults":{"user.kiv.history-review":16,"user.kiv.history-restore":16}})"));
    auto transport = HistoryTransport::open(r.ws.mount("notes.txt"));
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->review(), ct::CheckedHistoryReviewResponseV1(ct::outcome::ReviewRequired{}));
    EXPECT_EQ(transport->restore(restore_intent()), ct::CheckedHistoryOutcomeV1(ct::outcome::ReviewRequired{}));
    EXPECT_EQ(slurp(r.ws.mount("notes.txt")), "new words\n");
    const auto journal = r.ws.journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0]["op"], "read");
    EXPECT_EQ(journal[1]["answer"], "EBUSY");
}

TEST(HistoryService, HeldPreflightReadWaitsForTheRelease) {
    // The "hold" fault makes the preflight read block until release_holds.
    Running r(seed(std::string(R"({"faults":{"user.vesk.merge-preflight.)") + kConflict + R"(":"hold"}})"));
    // Atomic because the worker thread writes it while the main thread reads it.
    std::atomic<bool> done = false;
    MergeResult result;
    std::thread check([&] {
        result = check_merge(r.ws.mount("notes.txt"), *ct::parse_uuid(kConflict), *ct::parse_uuid(kNew));
        done = true;
    });
    // The 300 ms wait only gives the check time to finish if it did not block; it proves nothing
    // about later timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    // Other attributes are served meanwhile.
    EXPECT_TRUE(model::read_history(r.ws.mount("notes.txt")));
    r.ws.release_holds();
    // Joining before reading result keeps the thread's write to it from racing with the checks
    // below.
    check.join();
    const auto* preflight = std::get_if<ct::MergePreflightProjectionV1>(&result.outcome);
    ASSERT_TRUE(preflight);
    EXPECT_TRUE(preflight->safe);
}

TEST(HistoryService, ResolutionIsWrittenAndTheRepublishedHistoryReadBack) {
    Running r(seed());
    const std::string path = r.ws.mount("notes.txt");
    std::vector<model::FileEntry> entries(1);
    entries[0].name = "notes.txt";
    entries[0].path = path;
    // The history is read from the mount, so the entry carries the record the area needs to accept
    // the selection.
    entries[0].collab.edit().history = model::read_history(path);
    ASSERT_TRUE(entries[0].collab->history);
    command::Scope scope;
    scope.selected = {path};
    scope.entries = entries;

    // Default construction runs its jobs on real threads, so results must be polled for.
    HistoryArea area;  // real worker threads
    auto started = area.run(command::ResolveConflict{kConflict, "KeepCurrent", kNew, path}, scope);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status, i18n::tr("files-keeping-current"));
    std::optional<command::Sheet> no_sheet;
    HistoryArea::Pickup pickup;
    // Polls at most 500 times, 10 ms apart (about five seconds), and stops at the first status.
    for (int i = 0; i < 500 && !pickup.status; ++i) {
        pickup = area.poll(no_sheet, entries);
        if (!pickup.status) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(pickup.status, i18n::tr("files-conflict-resolved-signed"));
    // poll also refreshed the entry's history from the republished attribute, showing the conflict
    // resolved with KeepCurrent.
    ASSERT_TRUE(entries[0].collab->history);
    EXPECT_EQ(model::open_conflict_count(*entries[0].collab->history), 0u);
    EXPECT_EQ(entries[0].collab->history->conflicts[0].resolution->strategy, ct::ResolutionStrategy::KeepCurrent);

    // Resolved already: the service refuses, and the failure is shown.
    area.run(command::ResolveConflict{kConflict, "KeepCurrent", kNew, path}, scope);
    // Reset so the loop waits for the new result and does not stop at once on the previous status.
    pickup = {};
    for (int i = 0; i < 500 && !pickup.status; ++i) {
        pickup = area.poll(no_sheet, entries);
        if (!pickup.status) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(pickup.failed);
    EXPECT_EQ(pickup.status, i18n::tr_args("files-conflict-resolve-failed",
                                           i18n::Args().text("error", std::strerror(EALREADY))));
}
