/*
 * Tests how an entry's state becomes its badge, its spoken description and its local presence, and
 * how a model file entry's collaboration records become that state. The state holds a sync value,
 * an optional availability summary, an optional count of active grants, a conflict flag and a
 * folder flag; badge_for, description_parts and is_present_locally read it, and entry_state builds
 * it from model::FileEntry. The tables compare message ids and not rendered text, so the results
 * do not depend on the translation catalogue. Each case carries its own name in the failure
 * output.
 */
#include "views/file_view/entry_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/file_entry.h"

namespace file_explorer::views {
namespace {

// A summary with only the residency set; every other field keeps its default, and the "replicas
// unknown" case below shows that these defaults give the replica-unknown word.
AvailabilitySummary idle(Residency residency) {
    AvailabilitySummary a;
    a.residency = residency;
    return a;
}

TEST(EntryBadge, FollowsTheStateTable) {
    // Starts from a default state and a fully resident summary and lets the edit change either
    // one; only the state is returned, so the summary reaches it only when the edit copies it in.
    auto with = [](auto edit) {
        EntryState s;
        AvailabilitySummary a = idle(Residency::Full);
        edit(s, a);
        return s;
    };
    // Edits the summary first and then stores it, so every case built this way has an availability
    // record that is fully resident unless the edit changes the residency.
    auto avail = [&](auto edit) {
        return with([&](EntryState& s, AvailabilitySummary& a) {
            edit(a);
            s.availability = a;
        });
    };
    // A state with only the sync value set and no availability record, which exercises the path
    // where the badge and words come from sync alone.
    auto sync = [](LocalSync v) {
        EntryState s;
        s.sync = v;
        return s;
    };
    using enum BadgeTone;
    // The badge, and the words the description gives after "file".
    struct Case { const char* what; EntryState state; std::optional<Badge> badge; std::vector<std::string> words; };
    // The last word of every availability case whose replica count is not known, because the
    // default summary leaves replicas unknown.
    const std::string unknown = "files-a11y-replica-unknown";
    const Case cases[] = {
        {"sync local", sync(LocalSync::Local), Badge{U'9', A}, {"files-a11y-available-offline"}},
        {"sync projected", sync(LocalSync::Projected), Badge{U'G', A}, {"files-a11y-online-only"}},
        {"sync downloading", sync(LocalSync::Downloading), Badge{U'W', B}, {"files-a11y-downloading"}},
        {"sync unknown", sync(LocalSync::Unknown), std::nullopt, {}},
        {"failed", avail([](auto& a) { a.transfer_failed = true; a.phase = TransferPhase::Uploading; }), Badge{U'V', B},
         {"files-a11y-transfer-failed", unknown}},
        {"not resident", avail([](auto& a) { a.residency = Residency::None; }), Badge{U'G', A},
         {"files-a11y-online-only", unknown}},
        {"partial", avail([](auto& a) { a.residency = Residency::Partial; }), Badge{U'W', A},
         {"files-a11y-partly-offline", unknown}},
        {"kept offline", avail([](auto& a) { a.kept_offline = true; a.replicas_known = true; a.durable_replicas = 2; }),
         Badge{U'6', B}, {"files-a11y-available-offline", "files-a11y-kept-offline", "files-a11y-durably-replicated"}},
        {"durable", avail([](auto& a) { a.replicas_known = true; a.durable_replicas = 1; }), Badge{char32_t{11}, A},
         {"files-a11y-available-offline", "files-a11y-durably-replicated"}},
        {"not durable", avail([](auto& a) { a.replicas_known = true; }), Badge{U'F', B},
         {"files-a11y-available-offline", "files-a11y-not-durably-replicated"}},
        {"replicas unknown", avail([](auto&) {}), Badge{U'F', A}, {"files-a11y-available-offline", unknown}},
        {"downloading", avail([](auto& a) { a.phase = TransferPhase::Downloading; }), Badge{U'W', B},
         {"files-a11y-downloading", unknown}},
        {"uploading", avail([](auto& a) { a.phase = TransferPhase::Uploading; }), Badge{U'Q', B},
         {"files-a11y-uploading", unknown}},
        {"queued", avail([](auto& a) { a.phase = TransferPhase::Queued; }), Badge{U'L', B},
         {"files-a11y-transfer-queued", unknown}},
        {"verifying", avail([](auto& a) { a.phase = TransferPhase::Verifying; }), Badge{U'L', B},
         {"files-a11y-verifying", unknown}},
    };
    // Each description is asked for with size 1; its first part must be the file word, which is
    // then removed so the table lists only the words that follow it.
    for (const Case& c : cases) {
        EXPECT_EQ(badge_for(c.state), c.badge) << c.what;
        std::vector<std::string> words;
        for (const MessagePart& p : description_parts(c.state, 1)) words.push_back(p.id);
        ASSERT_FALSE(words.empty()) << c.what;
        EXPECT_EQ(words.front(), "files-a11y-file") << c.what;
        words.erase(words.begin());
        EXPECT_EQ(words, c.words) << c.what;
    }

    // An availability record wins over the sync state.
    EntryState both = sync(LocalSync::Local);
    // Residency None beside Local sync gives the online-only badge and not the Local one, so the
    // availability record decides whenever it is present.
    both.availability = idle(Residency::None);
    EXPECT_EQ(badge_for(both), (Badge{U'G', A}));
}

// Keeps only the message ids and drops their arguments; size 1234 is passed but only shows up as
// an argument.
std::vector<std::string> ids(const EntryState& s) {
    std::vector<std::string> out;
    for (const MessagePart& p : description_parts(s, 1234)) out.push_back(p.id);
    return out;
}

TEST(EntryDescription, PartsInOrder) {
    EntryState folder;
    folder.is_dir = true;
    // A folder gives the folder word alone: no size, residency or sharing words follow, even
    // though a size is passed.
    EXPECT_EQ(ids(folder), std::vector<std::string>{"files-a11y-folder"});

    EntryState synced;
    synced.sync = LocalSync::Projected;
    // A grant count of zero still adds the shared-recipients part, so it is the presence of a
    // count that adds the part, not its value.
    synced.active_grants = 0;
    EXPECT_EQ(ids(synced), (std::vector<std::string>{"files-a11y-file", "files-a11y-online-only",
                                                     "files-a11y-shared-recipients"}));

    EntryState full;
    full.sync = LocalSync::Local;  // ignored beside an availability record
    AvailabilitySummary a = idle(Residency::Partial);
    a.kept_offline = true;
    // Being kept by the parent swaps the kept-offline word for its parent variant; it does not add
    // a second word.
    a.kept_by_parent = true;
    a.replicas_known = true;
    full.availability = a;
    // The conflict word comes last, after the replica word.
    full.conflict = true;
    EXPECT_EQ(ids(full), (std::vector<std::string>{"files-a11y-file", "files-a11y-partly-offline",
                                                   "files-a11y-kept-offline-parent",
                                                   "files-a11y-not-durably-replicated",
                                                   "files-a11y-version-conflict"}));

    EntryState failed;
    AvailabilitySummary f = idle(Residency::Full);
    // A failed transfer puts its word where the residency word would go, so a fully resident entry
    // gives no available-offline word here.
    f.transfer_failed = true;
    f.kept_offline = true;
    failed.availability = f;
    EXPECT_EQ(ids(failed), (std::vector<std::string>{"files-a11y-file", "files-a11y-transfer-failed",
                                                     "files-a11y-kept-offline", "files-a11y-replica-unknown"}));
}

// A file state with no sync value and no availability gives just two parts: the file word with one
// argument, the formatted size as a string, and the sharing part with the grant count as a double,
// 2 giving 2.0.
TEST(EntryDescription, FormatsSizeAndCounts) {
    EntryState shared;
    shared.active_grants = 2;
    auto parts = description_parts(shared, 1234);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0].args.items().size(), 1u);
    EXPECT_EQ(std::get<std::string>(parts[0].args.items()[0].second), i18n::format_size(1234));
    EXPECT_EQ(std::get<double>(parts[1].args.items()[0].second), 2.0);
}

// With neither sync nor availability the entry counts as present; Projected sync makes it absent;
// once an availability record exists it decides, so Partial is absent and Full is present even
// beside Projected sync.
TEST(EntryPresence, LocalOnlyWhenFullyResidentOrSyncedLocally) {
    EntryState unknown;
    EXPECT_TRUE(is_present_locally(unknown));
    EntryState projected;
    projected.sync = LocalSync::Projected;
    EXPECT_FALSE(is_present_locally(projected));
    EntryState partial;
    partial.availability = idle(Residency::Partial);
    EXPECT_FALSE(is_present_locally(partial));
    EntryState full;
    full.sync = LocalSync::Projected;
    full.availability = idle(Residency::Full);
    EXPECT_TRUE(is_present_locally(full));
}

// Each case edits the collaboration fields of an entry whose sync state is Projected; that sync
// value passes through unchanged in every case, while the other three fields come only from the
// projections.
TEST(EntryStateFromRecords, SummarisesTheProjections) {
    using Edit = std::function<void(model::CollabFields&)>;
    // Wraps an edit of a projection that starts resident, so each case changes only the field it
    // tests before the projection is stored in the entry's fields.
    auto availability = [](std::function<void(model::AvailabilityProjection&)> edit) {
        return Edit([edit](model::CollabFields& f) {
            model::AvailabilityProjection p;
            p.residency = model::Resident{10};
            edit(p);
            f.availability = p;
        });
    };
    // Builds the expected summary the same way, starting from Full residency, so each case states
    // only how it differs.
    auto summary = [](std::function<void(AvailabilitySummary&)> edit) {
        AvailabilitySummary a = idle(Residency::Full);
        edit(a);
        return std::optional<AvailabilitySummary>(a);
    };
    auto grant = [](model::ShareStatus status) {
        model::ShareGrantProjection g;
        g.status = status;
        return g;
    };
    auto conflict = [](collab_types::ConflictStatus status) {
        collab_types::FileConflictV1 c;
        c.status = status;
        return c;
    };
    struct Case {
        const char* what;
        Edit edit;
        std::optional<AvailabilitySummary> availability;
        std::optional<std::size_t> grants;
        bool conflict;
    };
    // "nothing published" leaves every projection unset and so gives no summary, no grant count
    // and no conflict.
    const Case cases[] = {
        {"nothing published", [](model::CollabFields&) {}, std::nullopt, std::nullopt, false},
        {"resident", availability([](auto&) {}), summary([](auto&) {}), std::nullopt, false},
        {"online only", availability([](auto& p) { p.residency = model::NotResident{}; }),
         summary([](auto& a) { a.residency = Residency::None; }), std::nullopt, false},
        {"partly local", availability([](auto& p) { p.residency = model::PartlyResident{4}; }),
         summary([](auto& a) { a.residency = Residency::Partial; }), std::nullopt, false},
        {"failed while verifying", availability([](auto& p) {
             // A recorded last error with its time marks the transfer as failed while the phase is
             // still kept, so the summary carries both.
             p.transfer.phase = model::TransferPhase::Verifying;
             p.transfer.last_error = "gone";
             p.transfer.last_error_at_ms = 1;
         }),
         summary([](auto& a) {
             a.transfer_failed = true;
             a.phase = TransferPhase::Verifying;
         }),
         std::nullopt, false},
        {"uploading", availability([](auto& p) { p.transfer.phase = model::TransferPhase::Uploading; }),
         summary([](auto& a) { a.phase = TransferPhase::Uploading; }), std::nullopt, false},
        {"pinned", availability([](auto& p) { p.policy = model::StoragePolicy::Pinned; }),
         summary([](auto& a) { a.kept_offline = true; }), std::nullopt, false},
        {"pinned by parent", availability([](auto& p) {
             // A policy counts as kept by the parent only when it is Pinned and also inherited;
             // the next case shows that the inherited flag alone sets nothing.
             p.policy = model::StoragePolicy::Pinned;
             p.policy_inherited = true;
         }),
         summary([](auto& a) { a.kept_offline = a.kept_by_parent = true; }), std::nullopt, false},
        {"inherited flag without a pin", availability([](auto& p) { p.policy_inherited = true; }),
         summary([](auto&) {}), std::nullopt, false},
        {"durable replicas", availability([](auto& p) { p.replicas = model::ReplicasKnown{3, 2}; }),
         summary([](auto& a) { a.replicas_known = true, a.durable_replicas = 2; }), std::nullopt, false},
        {"no durable replica", availability([](auto& p) { p.replicas = model::ReplicasKnown{3, 0}; }),
         summary([](auto& a) { a.replicas_known = true; }), std::nullopt, false},
        {"shared", [&](model::CollabFields& f) {
             // Three grants of which one is Revoked: only the two Active ones are counted.
             f.share = model::ShareProjection{};
             f.share->grants = {grant(model::ShareStatus::Active), grant(model::ShareStatus::Revoked),
                                grant(model::ShareStatus::Active)};
         }, std::nullopt, 2, false},
        {"share without grants", [](model::CollabFields& f) { f.share = model::ShareProjection{}; },
         std::nullopt, 0, false},
        {"open conflict", [&](model::CollabFields& f) {
             // One Open conflict among resolved ones is enough to set the flag.
             f.history = model::HistoryProjection{};
             f.history->conflicts = {conflict(collab_types::ConflictStatus::Resolved),
                                     conflict(collab_types::ConflictStatus::Open)};
         }, std::nullopt, std::nullopt, true},
        {"resolved conflicts only", [&](model::CollabFields& f) {
             // Resolved conflicts alone leave the flag false.
             f.history = model::HistoryProjection{};
             f.history->conflicts = {conflict(collab_types::ConflictStatus::Resolved)};
         }, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        model::FileEntry entry;
        entry.sync_state = model::SyncState::Projected;
        // The case's edit goes through the entry's collab.edit() before entry_state reads the
        // whole entry.
        c.edit(entry.collab.edit());
        EntryState s = entry_state(entry);
        EXPECT_EQ(s.sync, LocalSync::Projected) << c.what;
        EXPECT_EQ(s.availability, c.availability) << c.what;
        EXPECT_EQ(s.active_grants, c.grants) << c.what;
        EXPECT_EQ(s.conflict, c.conflict) << c.what;
    }
}

}  // namespace
}  // namespace file_explorer::views
