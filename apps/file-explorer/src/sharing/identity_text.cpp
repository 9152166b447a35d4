/*
 * Builds the localized one-line description of a certified device, filling the catalog's detail
 * message with its label, short key, capability words, issue time and expiry.
 */
#include "sharing/identity_text.h"

#include <vector>

#include "i18n/i18n.h"

namespace file_explorer::sharing {
namespace {

using i18n::Args;

// Capabilities are listed in a fixed order, joined by commas; with none set, the single member
// word stands in their place, so the text is never empty.
std::string capability_words(const vesk_user_identity::DeviceCapabilities& caps) {
    std::vector<const char*> ids;
    if (caps.can_own_workspaces) ids.push_back("files-device-cap-own");
    if (caps.can_admit_devices) ids.push_back("files-device-cap-admit");
    if (caps.can_act_as_host) ids.push_back("files-device-cap-host");
    if (caps.can_read_all_workspaces) ids.push_back("files-device-cap-read-all");
    if (ids.empty()) return i18n::tr("files-device-cap-member");
    std::string words;
    for (const char* id : ids) {
        if (!words.empty()) words += ", ";
        words += i18n::tr(id);
    }
    return words;
}

std::string local_time(std::uint64_t ns) { return i18n::format_timestamp_ms(ns / 1000000); }

}  // namespace

std::string device_detail_line(const IdentityDevice& device) {
    // A certificate without an expiry gets the no-expiry word in place of a formatted time.
    std::string expiry = device.expires_at_ns
                             ? i18n::tr_args("files-expires", Args().text("time", local_time(*device.expires_at_ns)))
                             : i18n::tr("files-no-expiry");
    return i18n::tr_args("files-certified-device-detail", Args()
                                                              .text("device", device.label)
                                                              .text("fingerprint", short_key(device.device_key))
                                                              .text("capabilities", capability_words(device.capabilities))
                                                              .text("issued", local_time(device.issued_at_ns))
                                                              .text("expiry", std::move(expiry)));
}

}  // namespace file_explorer::sharing
