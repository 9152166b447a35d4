/*
 * Builds the Sharing & Access sheet for an item with a share projection. It holds a title with the
 * item's name and a summary with the count of active grants. Each grant gets one line, whatever
 * its status, followed by one detail line per device when the directory knows the person. A
 * projection with no grants shows a single not-shared line.
 */
#include "sharing/share_sheet.h"

#include "i18n/i18n.h"
#include "sharing/identity_text.h"

namespace file_explorer::sharing {

namespace {

using i18n::Args;

// Exhausted and any unlisted value both map to the exhausted text.
const char* status_id(model::ShareStatus status) {
    switch (status) {
        case model::ShareStatus::Active: return "files-grant-active";
        case model::ShareStatus::Expired: return "files-grant-expired";
        case model::ShareStatus::Revoked: return "files-grant-revoked";
        case model::ShareStatus::Exhausted: break;
    }
    return "files-grant-exhausted";
}

std::string device_labels(const HumanEntry& human) {
    std::string labels;
    for (const auto& d : human.devices) {
        if (!labels.empty()) labels += ", ";
        labels += d.label;
    }
    return labels;
}

// Who a grant reaches; the human when the directory knows the person.
std::string subject_text(const model::ShareGrantProjection& grant, const IdentityDirectory& directory,
                         const HumanEntry*& human) {
    human = nullptr;
    const auto* person = std::get_if<model::SharedWithPerson>(&grant.subject);
    if (!person) return i18n::tr("files-anyone-link");
    human = find_human(directory, person->person);
    if (!human) return short_key(person->person);
    if (human->devices.empty()) return human->display_name;
    return i18n::tr_args("files-certified-devices",
                         Args().text("person", human->display_name).text("devices", device_labels(*human)));
}

// Without an expiry the grant reads as having none, rather than showing a time.
std::string grant_line(const model::ShareGrantProjection& grant, const std::string& subject) {
    const std::string expiry =
        grant.expires_at_ms
            ? i18n::tr_args("files-expires", Args().text("time", i18n::format_timestamp_ms(*grant.expires_at_ms)))
            : i18n::tr("files-no-expiry");
    return i18n::tr_args(
        "files-share-grant-line",
        Args()
            .text("subject", subject)
            .text("permission",
                  i18n::tr(grant.permission == model::SharePermission::Edit ? "files-can-edit" : "files-can-view"))
            .text("status", i18n::tr(status_id(grant.status)))
            .text("expiry", expiry));
}

}  // namespace

std::optional<command::Sheet> sharing_sheet(const model::FileEntry& entry, const IdentityDirectory& directory) {
    const auto& share = entry.collab->share;
    if (!share) return std::nullopt;
    command::Sheet sheet;
    sheet.title = i18n::tr_args("files-sharing-title", Args().text("name", entry.name));
    sheet.summary =
        i18n::tr_args("files-sharing-summary", Args().number("count", double(model::active_grant_count(*share))));
    for (const auto& grant : share->grants) {
        const HumanEntry* human = nullptr;
        const std::string subject = subject_text(grant, directory, human);
        sheet.lines.push_back(grant_line(grant, subject));
        // Device detail lines follow only a person the directory knows; a known person without
        // devices adds none.
        if (human)
            for (const auto& device : human->devices) sheet.lines.push_back(device_detail_line(device));
    }
    // Only reached when the projection lists no grants, since each grant adds at least one line.
    if (sheet.lines.empty()) sheet.lines.push_back(i18n::tr("files-not-shared"));
    return sheet;
}

}  // namespace file_explorer::sharing
