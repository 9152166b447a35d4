/*
 * Turns sharing commands into requests for the share service, checks them, and turns the service's
 * answers into status text. Each builder returns a ShareJob that pairs the request with the kind
 * of command it came from. A composed job goes to link_job or person_job depending on whether the
 * options ask for a link. run_share_job sends the request through run_share_request and then
 * passes the reply to accept_response, which uses the job's kind to decide whether to take it.
 * outcome_text then words the accepted response, naming people through the identity directory.
 */
#include "sharing/share_client.h"

#include <algorithm>
#include <limits>

#include "i18n/i18n.h"
#include "sharing/service_channel.h"

namespace file_explorer::sharing {

namespace {

using command::ShareExpiry;
using command::ShareUses;

// 24 × 60 × 60 × 1000 milliseconds; a week is 7 of these and a month is taken as 30.
constexpr std::uint64_t kDayMs = 86'400'000;

// Shared refusal for options that do not fit the path chosen, such as a link that names a person.
std::string invalid_options() { return i18n::tr("files-share-invalid-options"); }

// Any permission but Edit goes out as View.
Permission wire_permission(command::SharePermission p) {
    return p == command::SharePermission::Edit ? Permission::Edit : Permission::View;
}

// One use goes out as 1; a bounded link needs more than one use, or it
// would be the one-use link under another name.
std::expected<std::uint32_t, std::string> link_use_limit(const command::ShareOptions& o) {
    if (o.uses == ShareUses::OneUse) return 1;
    if (o.uses == ShareUses::Bounded && o.count >= 2 && o.count <= kMaxLinkUses) return o.count;
    // Unlimited lands here, so a link always carries a use limit. A Bounded count of 1 or 1001 is
    // refused too, while 2 and 1000 pass.
    return std::unexpected(i18n::tr("files-share-invalid-uses"));
}

// The checks run in a fixed order: recipients, then expiry, then uses. The first one that fails
// supplies the message. A link may not name a person or devices, and Never has no instant, so it
// is refused for links.
std::expected<ShareJob, std::string> link_job(const Uuid& record, const command::ShareOptions& o,
                                              std::uint64_t now_ms) {
    if (o.person || !o.devices.empty()) return std::unexpected(invalid_options());
    const auto expiry = expiry_instant(o.expiry, now_ms);
    if (!expiry) return std::unexpected(i18n::tr("files-share-link-needs-expiry"));
    auto uses = link_use_limit(o);
    if (!uses) return std::unexpected(uses.error());
    return ShareJob{ShareJobKind::Composed, CreateLink{record, wire_permission(o.permission), *expiry, *uses}};
}

// A person share needs a person, at least one device after duplicates are dropped, and unlimited
// uses. Its expiry may be none, which happens when the user picks Never.
std::expected<ShareJob, std::string> person_job(const Uuid& record, const command::ShareOptions& o,
                                                std::uint64_t now_ms) {
    if (!o.person) return std::unexpected(invalid_options());
    std::vector<Key> devices = o.devices;
    sort_unique_devices(devices);
    // Counted after deduplication, so 33 listed keys with two repeats become 31 distinct ones and
    // pass the 32-device limit.
    if (o.uses != ShareUses::Unlimited || devices.empty() || devices.size() > kMaxShareDevices)
        return std::unexpected(invalid_options());
    return ShareJob{ShareJobKind::Composed, ShareWithPerson{record, *o.person, std::move(devices),
                                                            wire_permission(o.permission),
                                                            expiry_instant(o.expiry, now_ms)}};
}

// The person is named by the directory's label, not by the raw key.
std::string person_text(const char* id, const Key& person, const IdentityDirectory& directory) {
    return i18n::tr_args(id, i18n::Args().text("person", person_label(directory, person)));
}

}  // namespace

// Adds the chosen duration to now. If the sum would pass the largest uint64, the result is that
// largest value instead of a wrapped one. For example, now = max − 10 with Day gives max, and now
// = 1,000 with Day gives 86,401,000.
std::optional<std::uint64_t> expiry_instant(ShareExpiry expiry, std::uint64_t now_ms) {
    std::uint64_t duration = 0;
    switch (expiry) {
        case ShareExpiry::Day: duration = kDayMs; break;
        case ShareExpiry::Week: duration = 7 * kDayMs; break;
        case ShareExpiry::Month: duration = 30 * kDayMs; break;
        case ShareExpiry::Never: return std::nullopt;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    return now_ms > kMax - duration ? kMax : now_ms + duration;
}

void sort_unique_devices(std::vector<Key>& devices) {
    // std::unique only drops neighbouring repeats, so sorting first makes it remove every
    // duplicate.
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
}

ShareJob one_time_link_job(const Uuid& record, std::uint64_t now_ms) {
    // Day always yields an instant, so the dereference has a value to read.
    return ShareJob{ShareJobKind::OneTimeLink,
                    CreateLink{record, Permission::View, *expiry_instant(ShareExpiry::Day, now_ms), 1}};
}

// The directory may list a device twice (two certificates for one key); the
// service wants each once, in a stable order.
ShareJob plain_share_job(const Uuid& record, const HumanEntry& person) {
    std::vector<Key> devices;
    devices.reserve(person.devices.size());
    for (const auto& d : person.devices) devices.push_back(d.device_key);
    sort_unique_devices(devices);
    // Always View with no expiry; the service is asked for the person's root key and each distinct
    // device key.
    return ShareJob{ShareJobKind::PlainShare,
                    ShareWithPerson{record, person.root_key, std::move(devices), Permission::View, std::nullopt}};
}

std::expected<ShareJob, std::string> composed_job(const Uuid& record, const command::ShareOptions& options,
                                                  std::uint64_t now_ms) {
    // Both branches check the options themselves, so the ShareOptions can come straight from the
    // command.
    return options.link ? link_job(record, options, now_ms) : person_job(record, options, now_ms);
}

ShareJob revoke_job(const Uuid& grant) { return ShareJob{ShareJobKind::Revoke, RevokeGrant{grant}}; }

// A refusal is turned into an error for every kind of job. Otherwise a one-time link takes only
// ShareLink and a plain share takes only Shared, while Composed and Revoke jobs take any reply
// that is not a refusal. For example, a Revoked reply to a PlainShare job becomes the
// wrong-response message.
std::expected<ShareResponse, std::string> accept_response(ShareJobKind kind, const ShareResponse& response) {
    if (const auto* refused = std::get_if<ShareRefused>(&response))
        return std::unexpected(i18n::tr_args(
            "files-share-refused", i18n::Args().text("code", std::string(refusal_name(refused->reason)))));
    const bool taken = kind == ShareJobKind::OneTimeLink   ? std::holds_alternative<ShareLink>(response)
                       : kind == ShareJobKind::PlainShare ? std::holds_alternative<Shared>(response)
                                                           : true;
    if (!taken) return std::unexpected(i18n::tr("files-share-wrong-response"));
    return response;
}

// Shared picks the delivered or pending wording from its delivery field. Revoked picks between
// revoked and already inactive. Anything else, such as a refusal that skipped accept_response,
// shows the wrong-response text.
std::string outcome_text(const ShareResponse& response, const IdentityDirectory& directory) {
    if (std::holds_alternative<ShareLink>(response)) return i18n::tr("files-link-copied");
    if (const auto* shared = std::get_if<Shared>(&response))
        return person_text(shared->delivery == Delivery::Delivered ? "files-share-created-delivered"
                                                                    : "files-share-created-pending",
                           shared->person, directory);
    if (const auto* revoked = std::get_if<Revoked>(&response))
        return i18n::tr(revoked->revoked_now ? "files-access-revoked" : "files-share-inactive");
    return i18n::tr("files-share-wrong-response");
}

std::expected<ShareResponse, std::string> run_share_job(const std::string& socket_path, const ShareJob& job) {
    auto response = run_share_request(socket_path, job.request);
    // Transport and decoding errors are passed on unchanged, and only a decoded response is
    // checked against the job's kind.
    if (!response) return std::unexpected(response.error());
    return accept_response(job.kind, *response);
}

}  // namespace file_explorer::sharing
