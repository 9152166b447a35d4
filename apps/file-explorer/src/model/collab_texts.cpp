/*
 * Builds the localized text for an entry's collaborative state. availability_lines returns four
 * finished strings for an availability panel. collab_property_lines instead returns catalog ids
 * with arguments, which the caller formats. Several helpers translate a nested message first and
 * pass the result as a text argument to an outer message. Each property line is added only when
 * its source field is set, so an entry without collaborative fields yields an empty list.
 */
#include "model/collab_texts.h"

#include <fmt/format.h>

#include <variant>

#include "collab_types/uuid.h"

namespace file_explorer::model {
namespace {

void add(std::vector<TextLine>& lines, const char* id, i18n::Args args) {
    lines.push_back(TextLine{id, std::move(args)});
}

// Renders the first eight bytes of the hash as lowercase hex, two digits per byte, so the prefix
// is always 16 characters long.
std::string hash_prefix(const ContentHash& hash) {
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) text += fmt::format("{:02x}", hash[i]);
    return text;
}

void add_media(std::vector<TextLine>& lines, const collab_types::FilePropertiesV1& p) {
    // Dimensions need both width and height; an image that reports only one of them gets no
    // dimensions line at all.
    if (p.image_width && p.image_height)
        add(lines, "files-property-dimensions",
            i18n::Args().number("width", *p.image_width).number("height", *p.image_height));
    if (p.duration_ms) add(lines, "files-property-duration", i18n::Args().text("duration", duration_text(*p.duration_ms)));
    if (p.page_count) add(lines, "files-property-pages", i18n::Args().number("count", *p.page_count));
    if (p.codec) add(lines, "files-property-codec", i18n::Args().text("codec", *p.codec));
    if (p.container) add(lines, "files-property-container", i18n::Args().text("container", *p.container));
}

std::string residency_text(const Residency& residency) {
    // Partly resident is tested before fully resident; any other alternative of the variant falls
    // through to the metadata-only text.
    if (const auto* partial = std::get_if<PartlyResident>(&residency))
        return i18n::tr_args("files-residency-partly-local",
                             i18n::Args().number("bytes", static_cast<double>(partial->resident_bytes)));
    if (const auto* resident = std::get_if<Resident>(&residency))
        return i18n::tr_args("files-residency-local", i18n::Args().number("bytes", static_cast<double>(resident->bytes)));
    return i18n::tr("files-residency-metadata-only");
}

// Uses the same three cases as residency_text, but with the stored/not-stored messages that
// availability_lines shows instead of the on-device wording.
std::string storage_text(const Residency& residency) {
    if (const auto* partial = std::get_if<PartlyResident>(&residency))
        return i18n::tr_args("files-partly-stored",
                             i18n::Args().number("bytes", static_cast<double>(partial->resident_bytes)));
    if (const auto* resident = std::get_if<Resident>(&residency))
        return i18n::tr_args("files-stored", i18n::Args().number("bytes", static_cast<double>(resident->bytes)));
    return i18n::tr("files-not-stored");
}

// Automatic storage ignores policy_inherited; only a kept-offline policy tells apart whether it
// came from a parent folder.
const char* policy_id(const AvailabilityProjection& a) {
    if (a.policy == StoragePolicy::Automatic) return "files-automatic-storage";
    return a.policy_inherited ? "files-kept-offline-parent" : "files-kept-offline";
}

std::string replica_text(const ReplicaEvidence& replicas) {
    const auto* known = std::get_if<ReplicasKnown>(&replicas);
    // Any replica evidence other than known counts reads as unverified.
    if (!known) return i18n::tr("files-replica-unverified");
    return i18n::tr_args("files-replica-counts", i18n::Args()
                                                     .number("reachable", static_cast<double>(known->reachable))
                                                     .number("durable", static_cast<double>(known->durable)));
}

const char* phase_id(TransferPhase phase) {
    switch (phase) {
        case TransferPhase::Queued: return "files-transfer-queued";
        case TransferPhase::Downloading: return "files-transfer-downloading";
        case TransferPhase::Uploading: return "files-transfer-uploading";
        case TransferPhase::Verifying: return "files-transfer-verifying";
        // Idle leaves the switch, so it falls through to the idle message, as does any value
        // outside the listed enumerators.
        case TransferPhase::Idle: break;
    }
    return "files-transfer-idle";
}

std::string transfer_text(const ProjectedTransfer& transfer) {
    // A recorded error replaces the phase entirely and is returned as is, without translation.
    if (transfer.last_error) return *transfer.last_error;
    // The phase message is translated first, then inserted as the state argument of the outer
    // message.
    return i18n::tr_args("files-transfer-state", i18n::Args().text("state", i18n::tr(phase_id(transfer.phase))));
}

}  // namespace

std::vector<std::string> availability_lines(const AvailabilityProjection& a) {
    return {storage_text(a.residency), i18n::tr(policy_id(a)), replica_text(a.replicas), transfer_text(a.transfer)};
}

std::string duration_text(std::uint64_t milliseconds) {
    // Milliseconds are truncated to whole seconds, but the hour form is chosen from the
    // untruncated value. For example, 3,725,000 ms gives 3725 s and "1:02:05". 59,999 ms gives
    // "0:59". 3,599,999 ms stays below the threshold and gives "59:59".
    std::uint64_t seconds = milliseconds / 1000;
    if (milliseconds >= 3'600'000)
        return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::vector<TextLine> collab_property_lines(const FileEntry& entry) {
    std::vector<TextLine> lines;
    // A box that was never filled means no collaborative data, so no lines are produced.
    if (!entry.collab.has_value()) return lines;
    const CollabFields& f = *entry.collab;
    if (f.record_id)
        add(lines, "files-property-collaborative-record", i18n::Args().text("record", collab_types::format_uuid(*f.record_id)));
    if (f.content_hash) add(lines, "files-property-content", i18n::Args().text("hash", hash_prefix(*f.content_hash)));
    if (f.metadata) add_media(lines, f.metadata->properties);
    if (f.availability)
        add(lines, "files-property-on-device", i18n::Args().text("state", residency_text(f.availability->residency)));
    // The sharing line counts only the grants that active_grant_count reports, not every grant
    // stored in the share.
    if (f.share)
        add(lines, "files-property-sharing",
            i18n::Args().number("count", static_cast<double>(active_grant_count(*f.share))));
    // The version total and the open-conflict count both come from the same history projection.
    if (f.history)
        add(lines, "files-property-history",
            i18n::Args()
                .number("versions", static_cast<double>(f.history->total_versions))
                .number("conflicts", static_cast<double>(open_conflict_count(*f.history))));
    return lines;
}

}  // namespace file_explorer::model
