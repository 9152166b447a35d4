/*
 * Turns a model entry into a small EntryState summary: its sync state plus, when the entry has
 * collaborative fields, an availability summary, a share grant count and a conflict flag. From
 * that summary it derives the icon badge, the ordered catalog message parts, their joined text and
 * whether the content counts as local. Whenever an availability record is present it decides all
 * three of badge, description and locality, and the plain sync state is used only without one.
 */
#include "views/file_view/entry_state.h"

#include <variant>

#include "model/file_entry.h"

namespace file_explorer::views {

namespace {

constexpr char32_t glyph_replicated = 11;

// The checks run in priority order: a failed transfer beats any phase, an active phase beats
// residency, and a missing or partial residency beats the pin and the replica checks. Example:
// downloading, partly resident and pinned gives the Downloading badge.
std::optional<Badge> availability_badge(const AvailabilitySummary& a) {
    using enum BadgeTone;
    if (a.transfer_failed) return Badge{U'V', B};
    switch (a.phase) {
        case TransferPhase::Downloading: return Badge{U'W', B};
        case TransferPhase::Uploading: return Badge{U'Q', B};
        case TransferPhase::Queued:
        case TransferPhase::Verifying: return Badge{U'L', B};
        case TransferPhase::Idle: break;
    }
    if (a.residency == Residency::None) return Badge{U'G', A};
    if (a.residency == Residency::Partial) return Badge{U'W', A};
    // Only fully resident entries get this far.
    if (a.kept_offline) return Badge{U'6', B};
    // Unknown replicas and zero durable replicas share a glyph and differ only in tone.
    if (!a.replicas_known) return Badge{U'F', A};
    if (a.durable_replicas > 0) return Badge{glyph_replicated, A};
    return Badge{U'F', B};
}

// An active phase names the message; when idle, residency decides, and Full falls through to
// available-offline. It is used only when the transfer has not failed.
const char* phase_message(const AvailabilitySummary& a) {
    switch (a.phase) {
        case TransferPhase::Queued: return "files-a11y-transfer-queued";
        case TransferPhase::Downloading: return "files-a11y-downloading";
        case TransferPhase::Uploading: return "files-a11y-uploading";
        case TransferPhase::Verifying: return "files-a11y-verifying";
        case TransferPhase::Idle: break;
    }
    switch (a.residency) {
        case Residency::None: return "files-a11y-online-only";
        case Residency::Partial: return "files-a11y-partly-offline";
        case Residency::Full: break;
    }
    return "files-a11y-available-offline";
}

// Parts added without arguments are later translated by describe through tr rather than tr_args.
void add(std::vector<MessagePart>& parts, const char* id, i18n::Args args = {}) {
    parts.push_back(MessagePart{id, std::move(args)});
}

// Adds one status part, then the pin part when pinned, then exactly one replica part, so an
// availability record gives two or three parts. Example: a failed transfer, a pin inherited from
// the parent and 2 durable replicas give transfer-failed, kept-offline-parent, durably-replicated.
void add_availability(std::vector<MessagePart>& parts, const AvailabilitySummary& a) {
    add(parts, a.transfer_failed ? "files-a11y-transfer-failed" : phase_message(a));
    if (a.kept_offline) add(parts, a.kept_by_parent ? "files-a11y-kept-offline-parent" : "files-a11y-kept-offline");
    if (!a.replicas_known)
        add(parts, "files-a11y-replica-unknown");
    else if (a.durable_replicas > 0)
        add(parts, "files-a11y-durably-replicated");
    else
        add(parts, "files-a11y-not-durably-replicated");
}

// Unknown adds nothing, so such an entry's description moves straight from the file or folder part
// to sharing and conflict.
void add_sync(std::vector<MessagePart>& parts, LocalSync sync) {
    switch (sync) {
        case LocalSync::Local: add(parts, "files-a11y-available-offline"); break;
        case LocalSync::Projected: add(parts, "files-a11y-online-only"); break;
        case LocalSync::Downloading: add(parts, "files-a11y-downloading"); break;
        case LocalSync::Unknown: break;
    }
}

TransferPhase phase_of(model::TransferPhase phase) {
    switch (phase) {
        case model::TransferPhase::Idle: return TransferPhase::Idle;
        case model::TransferPhase::Queued: return TransferPhase::Queued;
        case model::TransferPhase::Downloading: return TransferPhase::Downloading;
        case model::TransferPhase::Uploading: return TransferPhase::Uploading;
        case model::TransferPhase::Verifying: return TransferPhase::Verifying;
    }
    // Reached only for a value outside the listed enumerators, which maps to Idle.
    return TransferPhase::Idle;
}

// Any residency alternative other than the two tested maps to None.
Residency residency_of(const model::Residency& residency) {
    if (std::holds_alternative<model::Resident>(residency)) return Residency::Full;
    if (std::holds_alternative<model::PartlyResident>(residency)) return Residency::Partial;
    return Residency::None;
}

AvailabilitySummary summarize(const model::AvailabilityProjection& p) {
    AvailabilitySummary a;
    a.transfer_failed = p.transfer.last_error.has_value();
    a.phase = phase_of(p.transfer.phase);
    a.residency = residency_of(p.residency);
    a.kept_offline = p.policy == model::StoragePolicy::Pinned;
    // Inheritance counts only for a pinned policy.
    a.kept_by_parent = a.kept_offline && p.policy_inherited;
    // Any replicas alternative other than ReplicasKnown leaves replicas_known false and
    // durable_replicas 0.
    if (const auto* known = std::get_if<model::ReplicasKnown>(&p.replicas)) {
        a.replicas_known = true;
        a.durable_replicas = known->durable;
    }
    return a;
}

}  // namespace

EntryState entry_state(const model::FileEntry& entry) {
    EntryState s;
    s.is_dir = entry.is_dir;
    switch (entry.sync_state) {
        case model::SyncState::Local: s.sync = LocalSync::Local; break;
        case model::SyncState::Projected: s.sync = LocalSync::Projected; break;
        case model::SyncState::Downloading: s.sync = LocalSync::Downloading; break;
        case model::SyncState::Unknown: break;
    }
    // Without collaborative fields, availability, grants and conflict keep their defaults. Each
    // projection inside is optional on its own.
    if (!entry.collab.has_value()) return s;
    const model::CollabFields& f = *entry.collab;
    if (f.availability) s.availability = summarize(*f.availability);
    // Set whenever a share record exists, even with zero active grants, so the sharing part is
    // then added with a count of 0.
    if (f.share) s.active_grants = model::active_grant_count(*f.share);
    if (f.history) s.conflict = model::open_conflict_count(*f.history) > 0;
    return s;
}

std::optional<Badge> badge_for(const EntryState& state) {
    // availability_badge always yields a badge, so an availability record always gives one;
    // without a record, only Unknown sync gives none.
    if (state.availability) return availability_badge(*state.availability);
    switch (state.sync) {
        case LocalSync::Local: return Badge{U'9', BadgeTone::A};
        case LocalSync::Projected: return Badge{U'G', BadgeTone::A};
        case LocalSync::Downloading: return Badge{U'W', BadgeTone::B};
        case LocalSync::Unknown: break;
    }
    return std::nullopt;
}

std::vector<MessagePart> description_parts(const EntryState& state, std::uint64_t size) {
    std::vector<MessagePart> parts;
    // Only files carry the size argument; folders get a bare message.
    if (state.is_dir)
        add(parts, "files-a11y-folder");
    else
        add(parts, "files-a11y-file", i18n::Args().text("size", i18n::format_size(size)));
    if (state.availability)
        add_availability(parts, *state.availability);
    else
        add_sync(parts, state.sync);
    if (state.active_grants)
        add(parts, "files-a11y-shared-recipients",
            i18n::Args().number("count", static_cast<double>(*state.active_grants)));
    if (state.conflict) add(parts, "files-a11y-version-conflict");
    return parts;
}

std::string describe(const EntryState& state, std::uint64_t size) {
    std::string out;
    for (const MessagePart& part : description_parts(state, size)) {
        if (!out.empty()) out += ". ";
        // Parts are joined with ". " between them and no trailing separator.
        out += part.args.items().empty() ? i18n::tr(part.id) : i18n::tr_args(part.id, part.args);
    }
    return out;
}

bool is_present_locally(const EntryState& state) {
    if (state.availability) return state.availability->residency == Residency::Full;
    // Without a record, Unknown counts as present, while Projected and Downloading do not.
    return state.sync == LocalSync::Local || state.sync == LocalSync::Unknown;
}

}  // namespace file_explorer::views
