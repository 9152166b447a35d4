/*
 * Parses the serving mode's command line into Options. One bare argument is the mount point, and
 * every other argument is a "--name value" pair. Parsing stops at the first problem with a message
 * for the caller to print. --backing, --replicas, --seed and the mount point are required, while
 * --journal and --step-ms may be left out.
 */
#include "workspace_service/options.h"

#include <charconv>
#include <string_view>

namespace workspace_service {

std::expected<Options, std::string> parse_options(std::span<const char* const> args) {
    Options o;
    std::optional<std::string> mount;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Any argument not starting with "--" is the mount point, and a second such argument is
        // refused.
        if (!a.starts_with("--")) {
            if (mount) return std::unexpected("more than one mount point");
            mount = std::string(a);
            continue;
        }
        // Every option takes the next argument as its value, even one that starts with "--":
        // "--seed --backing" sets the seed to the text "--backing".
        if (i + 1 >= args.size()) return std::unexpected(std::string(a) + " needs a value");
        const std::string value = args[++i];
        // A repeated option is not refused, so the last value given wins.
        if (a == "--backing") o.backing = value;
        else if (a == "--replicas") o.replicas = value;
        else if (a == "--seed") o.seed = value;
        else if (a == "--journal") o.journal = value;
        else if (a == "--step-ms") {
            // from_chars must consume the whole value, so "250ms" stops at "m" and is refused. A
            // number too large for the field gives result_out_of_range and is refused too.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), o.step_ms);
            if (ec != std::errc{} || end != value.data() + value.size())
                return std::unexpected("--step-ms takes a number of milliseconds");
        } else {
            return std::unexpected("unknown option " + std::string(a));
        }
    }
    if (o.backing.empty() || o.replicas.empty() || o.seed.empty())
        return std::unexpected("--backing, --replicas and --seed are required");
    // An empty mount argument "" counts as missing.
    if (!mount || mount->empty()) return std::unexpected("the mount point is missing");
    o.mount = *mount;
    return o;
}

}  // namespace workspace_service
