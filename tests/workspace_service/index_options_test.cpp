// The command line of the index mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace_service/record_index.h"

namespace {

using workspace_service::IndexFormat;

// Passes the arguments through unchanged; the root is the single positional argument, wherever it
// stands among the flags.
std::expected<workspace_service::IndexOptions, std::string> parse(std::vector<const char*> args) {
    return workspace_service::parse_index_options(args);
}

TEST(IndexOptions, Table) {
    // The root comes first here and last in the next call, so position among the flags does not
    // matter.
    auto v3 = parse({"/ws", "--format", "v3", "--synthetic", "1000"});
    ASSERT_TRUE(v3);
    EXPECT_EQ(v3->root, "/ws");
    EXPECT_EQ(v3->format, IndexFormat::V3);
    EXPECT_EQ(v3->synthetic, 1000u);
    auto v1 = parse({"--format", "v1", "/ws"});
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->format, IndexFormat::V1);
    // Without `--synthetic` the count is zero.
    EXPECT_EQ(v1->synthetic, 0u);

    // The refusals cover a missing format or root, an unknown format, a flag with no value, a
    // count that is negative or not plain digits, a second root and an unknown flag.
    const std::vector<std::vector<const char*>> refused = {
        {"/ws"},                                      // no format
        {"--format", "v3"},                           // no root
        {"/ws", "--format", "v4"},                    //
        {"/ws", "--format"},                          //
        {"/ws", "--format", "v3", "--synthetic", "-1"},  //
        {"/ws", "--format", "v3", "--synthetic", "1e3"},  //
        {"/ws", "/other", "--format", "v3"},          //
        {"/ws", "--format", "v3", "--pages", "2"},    //
    };
    // The argument count is printed only to tell the failing case apart.
    for (const auto& args : refused) EXPECT_FALSE(parse(args)) << args.size();
}

}  // namespace
