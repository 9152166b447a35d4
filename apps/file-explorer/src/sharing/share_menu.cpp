/*
 * Builds the sharing entries of an item's menu. For each person with at least one device, there is
 * a plain ShareWith entry and eight composer entries (two permissions × four expiries). These are
 * followed by the one-time link and twelve link composer entries (two permissions × three expiries
 * × two use choices), then Sharing & Access when the item has a share projection. Revocation
 * entries are built separately, one per active grant. Every composer entry carries full
 * ShareOptions that composed_job checks later.
 */
#include "sharing/share_menu.h"

#include "collab_types/uuid.h"
#include "i18n/i18n.h"

namespace file_explorer::sharing {

namespace {

using command::MenuEntry;
using command::ShareExpiry;
using command::ShareOptions;
using command::SharePermission;
using command::ShareUses;
using i18n::Args;

constexpr SharePermission kPermissions[] = {SharePermission::View, SharePermission::Edit};
// Person shares may use Never.
constexpr ShareExpiry kNamedExpiries[] = {ShareExpiry::Day, ShareExpiry::Week, ShareExpiry::Month, ShareExpiry::Never};
// Links leave out Never because link_job refuses a link without an expiry.
constexpr ShareExpiry kLinkExpiries[] = {ShareExpiry::Day, ShareExpiry::Week, ShareExpiry::Month};
// Within the 2 to kMaxLinkUses range that link_use_limit requires of a bounded link.
constexpr std::uint32_t kMenuLinkUses = 10;

std::string permission_text(SharePermission p) {
    return i18n::tr(p == SharePermission::Edit ? "files-share-choice-edit" : "files-share-choice-view");
}

std::string expiry_text(ShareExpiry e) {
    switch (e) {
        case ShareExpiry::Day: return i18n::tr("files-share-choice-day");
        case ShareExpiry::Week: return i18n::tr("files-share-choice-week");
        case ShareExpiry::Month: return i18n::tr("files-share-choice-month");
        case ShareExpiry::Never: break;
    }
    return i18n::tr("files-share-choice-never");
}

// Every choice but OneUse is worded as the bounded count of kMenuLinkUses.
std::string uses_text(ShareUses uses) {
    if (uses == ShareUses::OneUse) return i18n::tr("files-share-choice-one-use");
    return i18n::tr_args("files-share-choice-bounded-uses", Args().number("count", kMenuLinkUses));
}

// Adds nine entries per person. The device keys are copied as listed, repeats included; person_job
// removes duplicates when the option is used.
void add_person(const HumanEntry& person, std::vector<MenuEntry>& out) {
    out.push_back({i18n::tr_args("files-share-with", Args().text("person", person.display_name)),
                   command::ShareWith{person.root_key}});
    std::vector<command::ShareKey> devices;
    for (const auto& d : person.devices) devices.push_back(d.device_key);
    for (SharePermission p : kPermissions) {
        for (ShareExpiry e : kNamedExpiries) {
            // A named share is not counted in uses: it goes to the person's
            // devices, not to whoever holds a link.
            ShareOptions o{false, p, e, ShareUses::Unlimited, 0, person.root_key, devices};
            out.push_back({i18n::tr_args("files-share-composer-named", Args()
                                                                          .text("person", person.display_name)
                                                                          .text("permission", permission_text(p))
                                                                          .text("expiry", expiry_text(e))),
                           command::ComposeShare{std::move(o)}});
        }
    }
}

void add_links(std::vector<MenuEntry>& out) {
    out.push_back({i18n::tr("files-copy-one-time-link"), command::CreateShareLink{}});
    for (SharePermission p : kPermissions) {
        for (ShareExpiry e : kLinkExpiries) {
            for (ShareUses u : {ShareUses::OneUse, ShareUses::Bounded}) {
                // OneUse gets a count of 0, which link_use_limit ignores for that choice.
                ShareOptions o{true, p, e, u, u == ShareUses::Bounded ? kMenuLinkUses : 0, std::nullopt, {}};
                out.push_back({i18n::tr_args("files-share-composer-link", Args()
                                                                             .text("permission", permission_text(p))
                                                                             .text("expiry", expiry_text(e))
                                                                             .text("uses", uses_text(u))),
                               command::ComposeShare{std::move(o)}});
            }
        }
    }
}

// A record id is required because the service addresses the file by it; folders are never offered.
bool shareable(const model::FileEntry& entry, bool channel) {
    return channel && !entry.is_dir && entry.collab->record_id.has_value();
}

}  // namespace

std::vector<MenuEntry> share_menu_entries(const model::FileEntry& entry, const IdentityDirectory& directory,
                                          bool channel) {
    std::vector<MenuEntry> out;
    if (shareable(entry, channel)) {
        std::size_t people = 0;
        for (const auto& person : directory) {
            // People without devices are skipped and not counted, since a share could reach none
            // of their devices.
            if (person.devices.empty()) continue;
            // Post-increment: the first sixteen people with devices see 0 to 15 and are added, and
            // the seventeenth sees 16 and stops the loop.
            if (people++ == kMenuPeople) break;
            add_person(person, out);
        }
        add_links(out);
    }
    // Shown whenever the entry has a share projection, even for a folder or when there is no
    // channel.
    if (entry.collab->share) out.push_back({i18n::tr("files-sharing-access"), command::ShowSharing{}});
    return out;
}

std::vector<MenuEntry> revoke_menu_entries(const model::FileEntry& entry, const IdentityDirectory& directory,
                                           bool channel) {
    std::vector<MenuEntry> out;
    const auto& share = entry.collab->share;
    if (!channel || !share) return out;
    // Expired, revoked and exhausted grants offer no revocation, and a grant id that does not
    // parse as a UUID is skipped rather than sent.
    for (const auto& grant : share->grants) {
        if (grant.status != model::ShareStatus::Active) continue;
        const auto id = collab_types::parse_uuid(grant.grant_id);
        if (!id) continue;
        const auto* person = std::get_if<model::SharedWithPerson>(&grant.subject);
        // A grant that names no person is worded as a shared link.
        const std::string subject = person ? person_label(directory, person->person) : i18n::tr("files-shared-link");
        out.push_back({i18n::tr_args("files-revoke-subject", Args().text("subject", subject)),
                       command::RevokeShare{*id}});
    }
    return out;
}

}  // namespace file_explorer::sharing
