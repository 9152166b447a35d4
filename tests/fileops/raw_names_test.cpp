// Names that are not UTF-8 travel as their raw bytes through every way an
// item is placed: paste after copy or cut, and dropping onto a folder.
#include <gtest/gtest.h>

#include <functional>

#include "fileops/clipboard.h"
#include "fileops/move_into.h"
#include "transfer_fixture.h"

using namespace file_explorer::fileops;
using namespace transfer_test;

namespace {

// The bytes that are not valid UTF-8 sit only in the stem, so the second test can check that a
// clash number goes after the stem and before ".txt" without any decoding.
const std::string kRawName = "bad_\xe9t\xe9.txt";

// Uses lstat, so the check is on the entry itself: a symlink left at the source path counts as
// present even when its target is missing.
bool exists_no_follow(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The destinations: the source's own file system (a move is one rename) and
// another one (a move is a staged copy).
const char* const kDestinationBases[] = {"/tmp", "/dev/shm"};

// One way of placing an item: place reports success, and source_stays is what the tests expect
// exists_no_follow to say about the source afterwards.
struct Placement {
    const char* how;
    bool source_stays;
    std::function<bool(const std::string& item, const std::string& destination)> place;
};

// Success needs both a report and an empty failures list, so a paste that returns a report with
// per-item failures still gives false.
bool paste(bool cut, const std::string& item, const std::string& destination) {
    FileClipboard clipboard;
    if (cut)
        clipboard.cut({item});
    else
        clipboard.copy({item});
    auto report = clipboard.paste_into(destination);
    return report && report->failures.empty();
}

// Each placement runs once per destination base, so each test below covers 3 × 2 = 6 combinations.
const Placement kPlacements[] = {
    {"copy and paste", true, [](const std::string& i, const std::string& d) { return paste(false, i, d); }},
    {"cut and paste", false, [](const std::string& i, const std::string& d) { return paste(true, i, d); }},
    {"drop onto a folder", false,
     [](const std::string& i, const std::string& d) { return move_items_into({i}, d).moved == 1; }},
};

}  // namespace

TEST(RawNames, ArriveWithTheirOwnBytes) {
    for (const char* base : kDestinationBases) {
        for (const Placement& placement : kPlacements) {
            TempFolder src;
            TempFolder dst(base);
            // A base whose TempFolder comes back with an empty path is skipped rather than failed.
            if (dst.path().empty()) continue;
            SCOPED_TRACE(std::string(placement.how) + " into " + base);
            const std::string item = src / kRawName;
            write_file(item, "payload");
            ASSERT_TRUE(placement.place(item, dst.path()));
            // The destination must hold exactly one entry whose name is byte-equal to kRawName, so
            // a re-encoded or escaped name fails here.
            EXPECT_EQ(names_in(dst.path()), std::vector<std::string>{kRawName});
            EXPECT_EQ(read_file(dst / kRawName), "payload");
            EXPECT_EQ(exists_no_follow(item), placement.source_stays);
        }
    }
}

TEST(RawNames, ATakenNameIsNumberedFromTheRawStemAndExtension) {
    for (const char* base : kDestinationBases) {
        for (const Placement& placement : kPlacements) {
            TempFolder src;
            TempFolder dst(base);
            if (dst.path().empty()) continue;
            SCOPED_TRACE(std::string(placement.how) + " into " + base);
            const std::string item = src / kRawName;
            write_file(item, "new");
            // The raw name is already taken in the destination, so the placement must pick the
            // next free name.
            write_file(dst / kRawName, "old");
            ASSERT_TRUE(placement.place(item, dst.path()));
            // The expected order matches byte order: after the shared stem, ' ' (0x20) sorts
            // before '.' (0x2E).
            EXPECT_EQ(names_in(dst.path()), 
                      (std::vector<std::string>{"bad_\xe9t\xe9 2.txt", kRawName}));
            // The existing file keeps its content, so the placement neither overwrote nor swapped
            // it.
            EXPECT_EQ(read_file(dst / kRawName), "old");
            EXPECT_EQ(read_file(dst / "bad_\xe9t\xe9 2.txt"), "new");
        }
    }
}
