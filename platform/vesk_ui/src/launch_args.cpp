/*
 * Parses a program's command line into option values, flags and positional arguments, and builds
 * its usage and version text. parse_args first scans for --help or --version up to any "--" and
 * returns at once when it finds one, so either wins over errors elsewhere on the line. A second
 * pass sorts every argument, taking a value option's value from "name=value" or from the next
 * word. The options --shot and --output are accepted beside the caller's value options, and a
 * --shot value must be one of the given scenes. LaunchArgs keeps values in order, so value() can
 * pick the last.
 */
#include <algorithm>

#include <fmt/format.h>

#include "vesk_ui/launch.h"

namespace vesk_ui::launch {

namespace {

// Value options every program accepts besides the caller's own; usage() describes both.
const std::vector<std::string> toolkit_value_options = {"--shot", "--output"};

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }
bool is_version(std::string_view arg) { return arg == "--version"; }

// "-" alone is the usual name for standard input, so it stays positional.
bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

std::string scene_list(const std::vector<std::string>& scenes) {
    return fmt::format("{}", fmt::join(scenes, ", "));
}

}  // namespace

// Returns nullopt when the option never appeared; "--size 2 --size 3" gives "3".
std::optional<std::string> LaunchArgs::value(std::string_view name) const {
    // The last occurrence wins, as with most command-line tools.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

// True if the flag appeared at least once; repeated flags are all kept in flags_.
bool LaunchArgs::flag(std::string_view name) const { return contains(flags_, name); }

std::expected<LaunchArgs, std::string> parse_args(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& value_options,
                                                  const std::vector<std::string>& flag_options,
                                                  const std::vector<std::string>& scenes) {
    LaunchArgs args;
    args.all_ = argv;
    // Starts at 1 to skip the program name, and stops at "--", so "prog -- --help" passes "--help"
    // on as a positional argument instead of showing help.
    for (std::size_t i = 1; i < argv.size() && argv[i] != "--"; ++i) {
        if (is_help(argv[i])) {
            args.help_ = true;
            return args;
        }
        if (is_version(argv[i])) {
            args.version_ = true;
            return args;
        }
    }

    bool options_done = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // After "--", and for plain words or a lone "-", the argument is positional; a first "--"
        // only reaches the next check while options_done is still false.
        if (options_done || !looks_like_option(arg)) {
            args.positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Splits at the first '=', so "--output=a=b.png" gives name "--output" and value
        // "a=b.png"; "--output=" keeps an empty value.
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }
        // The name after splitting is looked up, so "--verbose=1" for a flag reaches the "takes no
        // value" error below.
        bool takes_value = contains(value_options, name) || contains(toolkit_value_options, name);
        if (takes_value) {
            if (inline_value) {
                args.values_.emplace_back(name, *inline_value);
                continue;
            }
            // A following option is not taken as the value: "--output --size"
            // is a forgotten file name, not a file called "--size".
            if (i + 1 >= argv.size() || (argv[i + 1].size() > 2 && argv[i + 1].starts_with("--")))
                return std::unexpected(fmt::format("missing value for option '{}'", name));
            // Advances i past the value so it is not read again as an argument; a single-dash word
            // such as "-5" or a bare "--" is taken as the value.
            args.values_.emplace_back(name, argv[++i]);
            continue;
        }
        if (contains(flag_options, name)) {
            if (inline_value) return std::unexpected(fmt::format("option '{}' takes no value", name));
            args.flags_.push_back(name);
            continue;
        }
        // Any other word starting with '-', including single-dash ones like "-v", ends parsing
        // with an error.
        return std::unexpected(fmt::format("unknown option '{}'", name));
    }

    // Checked after all options are read, against the last --shot only; an empty scene list
    // rejects every --shot.
    if (auto scene = args.value("--shot")) {
        if (!contains(scenes, *scene))
            return std::unexpected(
                fmt::format("unknown scene '{}' (expected one of: {})", *scene, scene_list(scenes)));
    }
    return args;
}

namespace {

// Pads to column 22 when at least two spaces remain, else uses two spaces: "  --shot SCENE" is 14
// long, so 8 spaces follow; "  --output FILE.png" is 19, so 3; a 21-long line gets 2.
std::string option_line(std::string_view option, std::string_view help) {
    constexpr std::size_t column = 22;
    std::string line = fmt::format("  {}", option);
    if (help.empty()) return line + "\n";
    line += line.size() + 2 <= column ? std::string(column - line.size(), ' ') : std::string("  ");
    return line + std::string(help) + "\n";
}

// Returns the first help listed for the option, or empty, which option_line prints with no help
// column.
std::string help_of(const Description& description, std::string_view option) {
    for (const auto& [name, help] : description.option_help)
        if (name == option) return help;
    return {};
}

}  // namespace

// The options from the description come first, then the fixed ones; --version and the scene list
// appear only when the description has them.
std::string usage(std::string_view program, const Description& description) {
    std::string out = fmt::format("Usage:\n  {} [OPTION...] [ARGUMENT...]\n", program);
    out += fmt::format("  {} --shot SCENE --output FILE.png", program);
    for (const auto& option : description.value_options) out += fmt::format(" [{} VALUE]", option);
    out += "\n\nOptions:\n";
    for (const auto& option : description.flag_options) out += option_line(option, help_of(description, option));
    for (const auto& option : description.value_options)
        out += option_line(option + " VALUE", help_of(description, option));
    out += option_line("--shot SCENE", "render one scene to a PNG file instead of opening a window");
    out += option_line("--output FILE.png", "where the screenshot is written");
    out += option_line("--help", "show this help");
    if (!description.version.empty()) out += option_line("--version", "show the version");
    if (!description.scenes.empty()) out += fmt::format("\nScenes: {}\n", scene_list(description.scenes));
    return out;
}

// Program name alone when no version is set, else name and version separated by a space.
std::string version_line(std::string_view program, const Description& description) {
    return description.version.empty() ? fmt::format("{}\n", program)
                                       : fmt::format("{} {}\n", program, description.version);
}

}  // namespace vesk_ui::launch
