/*
 * Tests parse_args, which turns a command line into LaunchArgs given the value options, flag
 * options and screenshot scenes the program accepts. It also tests usage and version_line, which
 * build text from a Description. The parse helper prepends a program name, so each case lists only
 * the arguments after it. Errors come back as the std::expected error string, and the tests fix
 * its exact wording.
 */
#include <gtest/gtest.h>

#include "vesk_ui/launch.h"

namespace vesk_ui::launch {
namespace {

// A value follows either as the next argument or after '='; --shot and --output are accepted even
// though they are not listed here.
const std::vector<std::string> value_options = {"--size", "--path"};
const std::vector<std::string> flag_options = {"--open-share-stdin"};
// The names --shot accepts; the error message lists them in this order.
const std::vector<std::string> scenes = {"grid", "status"};

// args is taken by value, so inserting the program name leaves the caller's list untouched.
std::expected<LaunchArgs, std::string> parse(std::vector<std::string> args) {
    args.insert(args.begin(), "file-explorer");
    return parse_args(args, value_options, flag_options, scenes);
}

struct ErrorCase {
    std::vector<std::string> args;
    std::string error;
};

TEST(LaunchArgs, RejectsBadCommandLines) {
    // An option followed directly by another option counts as missing its value, as --output
    // before --size shows; a flag written with '=' is refused.
    const ErrorCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--size"}, "missing value for option '--size'"},
        {{"--shot"}, "missing value for option '--shot'"},
        {{"--shot", "grid", "--output"}, "missing value for option '--output'"},
        {{"--output", "--size", "1x1"}, "missing value for option '--output'"},
        {{"--shot", "nope", "--output", "a.png"}, "unknown scene 'nope' (expected one of: grid, status)"},
        {{"--open-share-stdin=1"}, "option '--open-share-stdin' takes no value"},
    };
    for (const auto& c : cases) {
        auto result = parse(c.args);
        // << c.args.front() names the failing case.
        ASSERT_FALSE(result.has_value()) << c.args.front();
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(LaunchArgs, ParsesShotModeOptionsAndPositionals) {
    auto args = parse({"--shot", "grid", "--output", "/tmp/a.png", "--size=800x600", "--path", "/home"});
    ASSERT_TRUE(args.has_value()) << args.error();
    EXPECT_TRUE(args->shot_mode());
    EXPECT_EQ(args->scene(), "grid");
    EXPECT_EQ(args->output(), "/tmp/a.png");
    EXPECT_EQ(args->value("--size"), "800x600");
    EXPECT_EQ(args->value("--path"), "/home");
    EXPECT_FALSE(args->help_requested());

    // A lone "-" is positional. "--" ends option parsing, so the later --size is positional too.
    // The "--" itself is dropped from positional() but kept in all(), which holds all six strings
    // including the program name.
    auto normal = parse({"--open-share-stdin", "Documents", "-", "--", "--size"});
    ASSERT_TRUE(normal.has_value()) << normal.error();
    EXPECT_FALSE(normal->shot_mode());
    EXPECT_TRUE(normal->flag("--open-share-stdin"));
    EXPECT_EQ(normal->positional(), (std::vector<std::string>{"Documents", "-", "--size"}));
    EXPECT_EQ(normal->all().size(), 6u);
    EXPECT_FALSE(normal->value("--size"));
}

TEST(LaunchArgs, HelpWinsOverOtherErrors) {
    // --help is honoured even after an unknown option that would otherwise fail the parse.
    for (auto args : {std::vector<std::string>{"--help"}, {"-h"}, {"--bogus", "--help"}}) {
        auto result = parse(args);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->help_requested());
    }
    // --version likewise wins over a bad option, and it does not also set help.
    for (auto args : {std::vector<std::string>{"--version"}, {"--bogus", "--version"}}) {
        auto result = parse(args);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->version_requested());
        EXPECT_FALSE(result->help_requested());
    }
    // After "--" it is a positional argument like any other.
    auto literal = parse({"--", "--help"});
    ASSERT_TRUE(literal.has_value());
    EXPECT_FALSE(literal->help_requested());
}

TEST(LaunchArgs, UsageNamesOptionsAndScenes) {
    Description d;
    d.value_options = value_options;
    d.flag_options = flag_options;
    d.scenes = scenes;
    // d has no version set, so usage must not offer --version.
    std::string text = usage("file-explorer", d);
    for (const char* part : {"--shot SCENE", "--output FILE.png", "--size", "--open-share-stdin", "grid, status"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("--version"), std::string::npos);  // no version to show
}

// Every option's line says what it does, after the option in one column.
TEST(LaunchArgs, UsageDescribesEachOptionOnItsLine) {
    Description d;
    d.value_options = value_options;
    d.flag_options = flag_options;
    d.version = "1.2";
    d.option_help = {{"--size", "window size of a screenshot"},
                     {"--path", "folder a screenshot shows"},
                     {"--open-share-stdin", "open a shared-file link read from standard input"}};
    const std::string text = usage("file-explorer", d);
    const std::pair<const char*, const char*> lines[] = {
        {"--size VALUE", "window size of a screenshot"},
        {"--path VALUE", "folder a screenshot shows"},
        {"--open-share-stdin", "open a shared-file link read from standard input"},
        {"--help", "show this help"},
        {"--version", "show the version"},
    };
    std::optional<std::size_t> column;
    for (const auto& [option, help] : lines) {
        SCOPED_TRACE(option);
        // The two leading spaces and the trailing space make the search match the option as its
        // own word on its line. Its help must then end that line and start at the same column on
        // every line.
        const auto at = text.find("  " + std::string(option) + " ");
        ASSERT_NE(at, std::string::npos);
        const auto end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const auto help_at = line.find(help);
        ASSERT_NE(help_at, std::string::npos) << line;
        EXPECT_EQ(help_at + std::string_view(help).size(), line.size());
        if (!column) column = help_at;
        EXPECT_EQ(help_at, *column);
    }
    // The version line is the program name, a space, the version and a newline.
    EXPECT_EQ(version_line("file-explorer", d), "file-explorer 1.2\n");
}

}  // namespace
}  // namespace vesk_ui::launch
