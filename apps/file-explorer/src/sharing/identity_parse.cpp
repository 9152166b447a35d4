/*
 * Turns the identity file's text into a sorted directory of humans. The JSON is parsed first, its
 * schema_version picks the version 1 or version 2 decoder, and each decoder runs the library's
 * validation before it builds entries. Version 1 adds its own key, duplicate and name checks and
 * gives entries no devices. Version 2 copies devices but drops those expired by now_ns. Every
 * failure comes back as text, and only a successful directory is sorted.
 */
#include "sharing/identity_parse.h"

#include <algorithm>

#include "sharing/identity_json.h"
#include "vesk_user_identity/records_json.h"

namespace file_explorer::sharing {
namespace {

namespace vui = vesk_user_identity;
using Json = nlohmann::json;

constexpr std::string_view kInvalid = "Identity directory is invalid: ";

std::string invalid(const std::string& why) { return std::string(kInvalid) + why; }

// Yields a schema only for an object whose schema_version is an unsigned JSON number; a missing
// key, a negative or fractional value, or a non-object document gives none.
std::optional<std::uint64_t> schema_of(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    auto it = document.find("schema_version");
    if (it == document.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

IdentityParse directory_v1(const Json& document) {
    auto decoded = vui::decode_projection_v1(document);
    if (auto* error = std::get_if<vui::DecodeError>(&decoded)) return invalid(error->text);
    const auto& projection = std::get<vui::TrustedIdentityProjectionV1>(decoded);
    if (auto fault = projection.validate()) return invalid(*fault);

    IdentityDirectory directory;
    directory.reserve(projection.humans.size());
    for (const auto& human : projection.humans) {
        if (!vui::is_valid_public_key(human.root_public_key))
            return std::string("Identity directory contains an invalid human root key");
        // The lookup runs over the entries built so far, so the second human with a repeated root
        // key is what fails, and the whole file is refused rather than that entry dropped.
        if (find_human(directory, human.root_public_key))
            return std::string("Identity directory contains a duplicate human root key");
        auto name = vui::normalized_display_name(human.display_name);
        if (!name) return std::string("Identity directory contains an invalid display name");
        directory.push_back({std::move(*name), {}, human.root_public_key});
    }
    return directory;
}

IdentityDevice device_of(const vui::DeviceCert& cert) {
    return {cert.device_label, cert.device_public_key, cert.capabilities, cert.issued_at_ns, cert.expires_at_ns};
}

IdentityParse directory_v2(const Json& document, std::uint64_t now_ns) {
    auto decoded = vui::decode_projection_v2(document);
    if (auto* error = std::get_if<vui::DecodeError>(&decoded)) return invalid(error->text);
    const auto& projection = std::get<vui::TrustedIdentityProjectionV2>(decoded);
    // Unlike version 1, no key or duplicate checks follow; entries are built from whatever passes
    // validate(now_ns).
    if (auto fault = projection.validate(now_ns)) return invalid(*fault);

    IdentityDirectory directory;
    directory.reserve(projection.humans.size());
    for (const auto& human : projection.humans) {
        // validate has checked the name; the entry shows it trimmed, as in version 1.
        HumanEntry entry{vui::normalized_display_name(human.display_name).value_or(human.display_name), {},
                         human.root_public_key};
        for (const auto& device : human.devices) {
            const auto& expiry = device.certificate.expires_at_ns;
            // An expiry equal to now_ns already counts as expired: with now_ns 100, a certificate
            // expiring at 100 is skipped and one at 101 kept. A device with no expiry is always
            // kept, and a human whose devices are all dropped stays listed.
            if (expiry && *expiry <= now_ns) continue;
            entry.devices.push_back(device_of(device.certificate));
        }
        directory.push_back(std::move(entry));
    }
    return directory;
}

}  // namespace

IdentityParse parse_identity_text(std::string_view text, std::uint64_t now_ns) {
    auto parsed = parse_identity_json(text);
    if (auto* error = std::get_if<std::string>(&parsed)) return invalid(*error);
    const Json& document = std::get<Json>(parsed);

    IdentityParse result;
    // A missing or unusable schema_version becomes 0, so it falls to the default branch along with
    // any number other than 1 or 2.
    switch (schema_of(document).value_or(0)) {
        case 1: result = directory_v1(document); break;
        case 2: result = directory_v2(document, now_ns); break;
        default: return std::string("Identity directory has an unsupported schema");
    }
    if (auto* directory = std::get_if<IdentityDirectory>(&result)) sort_directory(*directory);
    return result;
}

}  // namespace file_explorer::sharing
