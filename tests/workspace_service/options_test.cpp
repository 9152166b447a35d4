/*
 * Checks `parse_options` for the service's command line. `--backing`, `--replicas`, `--seed` and
 * exactly one positional mount path are required. `--step-ms` is optional and defaults to 1000
 * when absent, and `--journal` is optional. A malformed number, an unknown flag, a flag with no
 * value, a missing option or a second mount path is refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "workspace_service/options.h"

namespace workspace_service {
namespace {

// Wraps the vector as the span `parse_options` takes, so cases can be written as brace lists.
std::expected<Options, std::string> parse(std::vector<const char*> args) {
    return parse_options(std::span<const char* const>(args.data(), args.size()));
}

TEST(WorkspaceOptions, ReadsEveryOption) {
    const auto o = parse({"--backing", "/b", "--replicas", "/r", "--seed", "/s.json", "--step-ms", "0",
                          "--journal", "/j", "/m"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->backing, "/b");
    EXPECT_EQ(o->replicas, "/r");
    EXPECT_EQ(o->seed, "/s.json");
    EXPECT_EQ(o->step_ms, 0u);
    EXPECT_EQ(o->journal, "/j");
    EXPECT_EQ(o->mount, "/m");

    // The mount path may come first, before the flags.
    const auto d = parse({"/m", "--backing", "/b", "--replicas", "/r", "--seed", "/s"});
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->step_ms, 1000u);
    // Without `--journal` the journal member holds no value.
    EXPECT_FALSE(d->journal);
}

TEST(WorkspaceOptions, RefusesIncompleteOrUnknown) {
    // In order: no arguments, no mount path, no seed, two mount paths, a negative step, a step
    // with a trailing letter, an unknown flag, and `--journal` with no value.
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"--backing", "/b", "--replicas", "/r", "--seed", "/s"},
        {"--backing", "/b", "--replicas", "/r", "/m"},
        {"--backing", "/b", "--replicas", "/r", "--seed", "/s", "/m", "/n"},
        {"--backing", "/b", "--replicas", "/r", "--seed", "/s", "--step-ms", "-1", "/m"},
        {"--backing", "/b", "--replicas", "/r", "--seed", "/s", "--step-ms", "5x", "/m"},
        {"--backing", "/b", "--replicas", "/r", "--seed", "/s", "--fast", "1", "/m"},
        {"--backing", "/b", "--replicas", "/r", "--seed", "/s", "/m", "--journal"},
    };
    // The argument count is printed only to tell the failing case apart.
    for (const auto& args : bad) EXPECT_FALSE(parse(args)) << args.size();
}

}  // namespace
}  // namespace workspace_service
