/*
 * Loads the runtime's settings from one strictly parsed JSON file in which only `device_seed` is
 * required. Every other setting either comes from the file or falls back to a default built from
 * the environment. Paths fall back to XDG locations, and the workspace roots fall back to a
 * colon-separated environment list. The numeric limits keep whatever the Config already holds
 * unless the file names them. Any fault comes back as text prefixed with the file's path, except
 * the missing runtime directory, which has no path to blame.
 */
#include "nearby_runtime/config.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "nearby_runtime/wire.h"

namespace nearby_runtime {
namespace {

// Gives an unset variable as the empty string, so callers treat unset and empty alike.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Prefers the XDG variable and otherwise appends fallback to HOME. For example, with
// XDG_CONFIG_HOME unset and HOME=/home/u this gives "/home/u/.config". With HOME unset too, it
// gives just "/.config".
std::string home_dir(const char* xdg, const char* fallback) {
    std::string base = env(xdg);
    if (base.empty()) base = env("HOME") + fallback;
    return base;
}

// Cuts text at each colon and skips empty parts, so "a::b:" yields "a" and "b" and an empty text
// yields nothing. The `<=` bound lets the last part be taken. The loop ends once start passes the
// end, at size + 1.
std::vector<std::string> split_roots(const std::string& text) {
    std::vector<std::string> roots;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t colon = text.find(':', start);
        if (colon == std::string::npos) colon = text.size();
        if (colon > start) roots.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    return roots;
}

// Decodes the seed as two 16-byte halves with id_from_hex. Text that is not exactly 64 characters
// long hands an empty string to the low half, so only a full-length text can fill both halves.
std::expected<DeviceSeed, std::string> seed_of(const std::string& hex) {
    DeviceSeed seed{};
    auto high = id_from_hex(hex.substr(0, 32)), low = id_from_hex(hex.size() == 64 ? hex.substr(32) : "");
    if (!high || !low) return std::unexpected(std::string("`device_seed` is not 64 lower-case hexadecimal digits"));
    std::copy(high->begin(), high->end(), seed.begin());
    std::copy(low->begin(), low->end(), seed.begin() + 16);
    return seed;
}

}  // namespace

// The file the runtime reads when no --config is given.
std::string default_config_path() { return home_dir("XDG_CONFIG_HOME", "/.config") + "/vesk-nearby/runtime.json"; }

std::expected<Config, std::string> load_config(const std::string& path) {
    // The whole file is read in binary mode so parse_strict sees the exact bytes, including any
    // invalid UTF-8 it must refuse.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(path + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto document = parse_strict(text);
    if (!document) return std::unexpected(path + ": " + document.error());
    // Refuses any key outside this set, so a misspelt setting is an error rather than silently
    // ignored.
    if (auto fault = check_keys(*document, {"device_seed"},
                                {"announce_dir", "workspace_roots", "trusted_identities", "state_dir", "socket_path",
                                 "throttle_bytes_per_second", "stall_timeout_ms", "offer_timeout_ms"}))
        return std::unexpected(path + ": " + *fault);
    const Json& doc = *document;
    Config config;
    auto seed_text = text_field(doc, "device_seed");
    if (!seed_text) return std::unexpected(path + ": " + seed_text.error());
    auto seed = seed_of(*seed_text);
    if (!seed) return std::unexpected(path + ": " + seed.error());
    config.device_seed = *seed;

    // An absent key takes the fallback, but a key that is present must hold text. A present key of
    // the wrong type is therefore an error, not a silent default.
    auto text_or = [&](const char* key, std::string fallback) -> std::expected<std::string, std::string> {
        if (!doc.contains(key)) return fallback;
        return text_field(doc, key);
    };
    auto number_or = [&](const char* key, std::uint64_t fallback) -> std::expected<std::uint64_t, std::string> {
        if (!doc.contains(key)) return fallback;
        return unsigned_field(doc, key);
    };
    // An unset runtime directory leaves the socket fallback empty, and that empty value is refused
    // after the loop.
    const std::string runtime_dir = env("XDG_RUNTIME_DIR");
    std::string identities = env("VESK_TRUSTED_IDENTITIES");
    if (identities.empty()) identities = "/run/vesk/identity-projection/trusted-identities.json";
    const std::pair<const char*, std::string*> texts[] = {
        {"announce_dir", &config.announce_dir}, {"trusted_identities", &config.trusted_identities},
        {"state_dir", &config.state_dir}, {"socket_path", &config.socket_path}};
    // Kept index-aligned with texts: the first fallback belongs to announce_dir, the second to
    // trusted_identities, and so on.
    const std::string fallbacks[] = {"/tmp/vesk-nearby-announcements", identities,
                                     home_dir("XDG_STATE_HOME", "/.local/state") + "/vesk-nearby",
                                     runtime_dir.empty() ? "" : runtime_dir + "/vesk-nearby/runtime.sock"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        auto value = text_or(texts[i].first, fallbacks[i]);
        if (!value) return std::unexpected(path + ": " + value.error());
        *texts[i].second = *value;
    }
    // The socket path can only be empty if the file names none and XDG_RUNTIME_DIR is unset, or if
    // the file gives it as empty text.
    if (config.socket_path.empty()) return std::unexpected(std::string("XDG_RUNTIME_DIR is not set"));
    const std::pair<const char*, std::uint64_t*> numbers[] = {
        {"throttle_bytes_per_second", &config.throttle_bytes_per_second},
        {"stall_timeout_ms", &config.stall_timeout_ms},
        {"offer_timeout_ms", &config.offer_timeout_ms}};
    for (const auto& [key, target] : numbers) {
        // The fallback is the field's current value, so an absent key keeps Config's own default.
        auto value = number_or(key, *target);
        if (!value) return std::unexpected(path + ": " + value.error());
        *target = *value;
    }
    // A list in the file replaces the environment list entirely; an empty list gives no
    // destinations at all.
    if (doc.contains("workspace_roots")) {
        if (!doc.at("workspace_roots").is_array()) return std::unexpected(path + ": `workspace_roots` is not a list");
        for (const auto& root : doc.at("workspace_roots")) {
            if (!root.is_string()) return std::unexpected(path + ": `workspace_roots` holds a non-text value");
            config.workspace_roots.push_back(root.get<std::string>());
        }
    } else {
        config.workspace_roots = split_roots(env("VESK_WORKSPACE_ROOTS"));
    }
    return config;
}

}  // namespace nearby_runtime
