// Each step of a copy or move fails in turn. Whatever fails, the source is
// intact or rebuilt, no half-written item carries a final name, and the only
// private folders left behind are the ones the message names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fileops/fault_seam.h"
#include "fileops/transfer.h"
#include "transfer_fixture.h"

using namespace file_explorer::fileops;
using namespace transfer_test;

namespace {

// The paths that a row's faults and message are built from: the tree being transferred, the folder
// holding it (where source-side staging and quarantine show up), and the destination folder.
struct Ctx {
    std::string source;  // src/tree
    std::string source_parent;
    std::string destination;
};

// What stayed behind: payload paths of staging folders in the destination
// and beside the source, and quarantine paths.
struct Leftovers {
    // Entries end in "/payload" because the expected messages quote the payload path, not the
    // staging folder.
    std::vector<std::string> staging;
    std::vector<std::string> source_staging;
    // Whole quarantine folder paths without a "/payload" suffix, as the quarantine message names
    // them.
    std::vector<std::string> quarantine;
};

// Expected messages are compared as text, so each errno becomes the same strerror string the
// engine reports.
std::string E(int err) { return strerror(err); }
// Shape of a failure whose cleanup also failed. For example, retained(E(EIO), p, EBUSY) gives
// strerror(EIO) + "; private staging retained at " + p + ": " + strerror(EBUSY).
std::string retained(const std::string& message, const std::string& payload, int err) {
    return message + "; private staging retained at " + payload + ": " + E(err);
}

// Moves within one file system are a rename; this makes them take the
// staged path, as across file systems.
Fault cross_device(const Ctx& c) { return {FaultSite::rename, exactly(c.destination + "/tree"), 1, EXDEV}; }

// Matches a path that contains both fragments. The rows use it to aim at sub/b.txt inside a
// quarantine or source-side staging folder whose full name is not known in advance.
std::function<bool(std::string_view)> both(std::string a, std::string b) {
    return [a, b](std::string_view p) {
        return p.find(a) != std::string_view::npos && p.find(b) != std::string_view::npos;
    };
}

// The rmdir of a payload folder in a staging folder under `folder`.
std::function<bool(std::string_view)> payload_folder_in(std::string folder) {
    // The prefix is built once and captured. A path must start with it and end in "/payload", so
    // neither the staging folder itself nor the files inside the payload match.
    return [prefix = folder + "/.vesk-transfer-"](std::string_view p) {
        return p.starts_with(prefix) && p.ends_with("/payload");
    };
}

// One fault scenario: the faults to inject, the expected error text, and what must be left on disk
// afterwards.
struct Row {
    const char* name;
    TransferMode mode;
    // These are plain function pointers, so the captureless lambdas in kRows convert to them.
    // Faults are built on each run because the paths depend on that run's temp folders.
    std::vector<Fault> (*faults)(const Ctx&);
    // Takes the leftovers because some messages quote a retained staging or quarantine path, which
    // is only known after the run.
    std::string (*message)(const Ctx&, const Leftovers&);
    bool source_back = true;  // the source tree is at its path, as before
    // Expected counts of what find_leftovers reports under each heading.
    std::size_t staging_left = 0;
    std::size_t source_staging_left = 0;
    std::size_t quarantine_left = 0;
    // Checked only when set; the first destination payload must then snapshot equal to the
    // original tree.
    bool staging_is_complete = false;  // the retained payload holds the whole tree
};

constexpr TransferMode kCopy = TransferMode::copy;
constexpr TransferMode kMove = TransferMode::move;

// Rows set the trailing fields by position, after the message. {..., true, 1} keeps the source and
// expects one destination staging folder. {..., false, 1, 0, 0, true} expects the source gone, one
// staging folder, and that staging holding the whole tree.
const Row kRows[] = {
    {"staging names all taken", kCopy,
     [](const Ctx& c) { return std::vector<Fault>{{FaultSite::make_folder, containing(c.destination + "/.vesk-transfer-"), 0, EEXIST}}; },
     [](const Ctx&, const Leftovers&) { return std::string(kStagingExhausted); }},
    {"staging names all taken", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::make_folder, containing(c.destination + "/.vesk-transfer-"), 0, EEXIST}}; },
     [](const Ctx&, const Leftovers&) { return std::string(kStagingExhausted); }},
    {"staging refused", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::make_folder, containing(c.destination + "/.vesk-transfer-"), 1, EACCES}}; },
     [](const Ctx&, const Leftovers&) { return E(EACCES); }},
    {"one file of the tree fails midway", kCopy,
     [](const Ctx&) { return std::vector<Fault>{{FaultSite::copy_data, containing("/payload/sub/b.txt"), 1, ENOSPC}}; },
     [](const Ctx&, const Leftovers&) { return E(ENOSPC); }},
    {"one file of the tree fails midway", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::create_file, containing("/payload/sub/c.txt"), 1, EIO}}; },
     [](const Ctx&, const Leftovers&) { return E(EIO); }},
    {"failed copy whose staging cannot be removed", kMove,
     [](const Ctx& c) {
         // The copy fails at b.txt and then removing the payload folder fails with EBUSY, so one
         // staging folder is left and the message quotes its payload path.
         return std::vector<Fault>{cross_device(c), {FaultSite::copy_data, containing("/payload/sub/b.txt"), 1, ENOSPC},
                                   {FaultSite::remove, payload_folder_in(c.destination), 0, EBUSY}};
     },
     [](const Ctx&, const Leftovers& l) { return retained(E(ENOSPC), l.staging.at(0), EBUSY); }, true, 1},
    {"quarantine refused", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::rename, containing("/.vesk-transfer-source-"), 1, EACCES}}; },
     [](const Ctx&, const Leftovers&) { return E(EACCES); }},
    {"quarantine names all taken", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::rename, containing("/.vesk-transfer-source-"), 0, EEXIST}}; },
     [](const Ctx&, const Leftovers&) { return std::string(kQuarantineExhausted); }},
    {"deleting the quarantine fails once", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::remove, containing("/.vesk-transfer-source-"), 2, EIO}}; },
     [](const Ctx&, const Leftovers&) { return E(EIO); }},
    {"the quarantine cannot be deleted", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::remove, both("/.vesk-transfer-source-", "/sub/b.txt"), 0, EIO}}; },
     [](const Ctx&, const Leftovers& l) {
         // The leading EIO is the failed deletion, and the same errno follows the quarantine path
         // that was kept. The row expects one quarantine and the source back at its path.
         return E(EIO) + "; partial source quarantine retained at " + l.quarantine.at(0) + ": " + E(EIO);
     },
     true, 0, 0, 1},
    {"final placement fails", kCopy,
     [](const Ctx& c) { return std::vector<Fault>{{FaultSite::rename, exactly(c.destination + "/tree"), 1, EIO}}; },
     [](const Ctx&, const Leftovers&) { return E(EIO); }},
    {"final placement fails", kMove,
     [](const Ctx& c) { return std::vector<Fault>{cross_device(c), {FaultSite::rename, exactly(c.destination + "/tree"), 2, EIO}}; },
     [](const Ctx&, const Leftovers&) { return E(EIO); }},
    {"final placement fails and the staging stays", kCopy,
     [](const Ctx& c) {
         return std::vector<Fault>{{FaultSite::rename, exactly(c.destination + "/tree"), 1, EIO},
                                   {FaultSite::remove, payload_folder_in(c.destination), 0, EBUSY}};
     },
     [](const Ctx&, const Leftovers& l) { return retained(E(EIO), l.staging.at(0), EBUSY); }, true, 1},
    {"final placement fails and the staging stays", kMove,
     [](const Ctx& c) {
         return std::vector<Fault>{cross_device(c), {FaultSite::rename, exactly(c.destination + "/tree"), 2, EIO},
                                   {FaultSite::remove, payload_folder_in(c.destination), 0, EBUSY}};
     },
     [](const Ctx&, const Leftovers& l) { return retained(E(EIO), l.staging.at(0), EBUSY); }, true, 1},
    {"restoring the source fails", kMove,
     [](const Ctx& c) {
         return std::vector<Fault>{cross_device(c), {FaultSite::rename, exactly(c.destination + "/tree"), 2, EIO},
                                   {FaultSite::create_file, both(c.source_parent + "/.vesk-transfer-", "/sub/b.txt"), 1, ENOSPC}};
     },
     [](const Ctx&, const Leftovers& l) {
         // Final placement failed and rebuilding the source also failed at b.txt. The source is
         // therefore absent, and the destination staging must hold the complete tree.
         return E(EIO) + "; source restoration failed: " + E(ENOSPC) + "; staged data retained at " + l.staging.at(0);
     },
     false, 1, 0, 0, true},
    {"the quarantine cannot be deleted and restoring the source fails", kMove,
     [](const Ctx& c) {
         return std::vector<Fault>{cross_device(c), {FaultSite::remove, both("/.vesk-transfer-source-", "/sub/b.txt"), 0, EIO},
                                   {FaultSite::create_file, both(c.source_parent + "/.vesk-transfer-", "/sub/b.txt"), 1, ENOSPC}};
     },
     [](const Ctx&, const Leftovers& l) {
         return E(EIO) + "; source restoration failed: " + E(ENOSPC) + "; staged data retained at " + l.staging.at(0) +
                "; partial source quarantine retained at " + l.quarantine.at(0) + ": " + E(EIO);
     },
     false, 1, 0, 1, true},
    {"restoring the source fails and its own staging stays", kMove,
     [](const Ctx& c) {
         return std::vector<Fault>{cross_device(c), {FaultSite::rename, exactly(c.destination + "/tree"), 2, EIO},
                                   {FaultSite::create_file, both(c.source_parent + "/.vesk-transfer-", "/sub/b.txt"), 1, ENOSPC},
                                   {FaultSite::remove, payload_folder_in(c.source_parent), 0, EBUSY}};
     },
     [](const Ctx&, const Leftovers& l) {
         // The rebuild's own staging beside the source cannot be removed either. A retained()
         // clause for that source-side payload is therefore nested inside the restoration failure,
         // ahead of the destination staging path.
         return E(EIO) + "; source restoration failed: " + retained(E(ENOSPC), l.source_staging.at(0), EBUSY) +
                "; staged data retained at " + l.staging.at(0);
     },
     false, 1, 1, 0, true},
};

// Sorts what a run left by name. Destination entries with the staging prefix are payload folders.
// Beside the source, the longer quarantine prefix also begins with the staging prefix, so it is
// tested first and everything else counts as source-side staging.
Leftovers find_leftovers(const Ctx& c) {
    Leftovers out;
    for (const std::string& name : names_with_prefix(c.destination, ".vesk-transfer-"))
        out.staging.push_back(c.destination + "/" + name + "/payload");
    for (const std::string& name : names_with_prefix(c.source_parent, ".vesk-transfer-")) {
        if (name.starts_with(".vesk-transfer-source-"))
            out.quarantine.push_back(c.source_parent + "/" + name);
        else
            out.source_staging.push_back(c.source_parent + "/" + name + "/payload");
    }
    return out;
}

// Mixed modes (0750, 0700, 0640, 0600) and a relative symlink let a snapshot comparison catch lost
// permissions or a link that was followed.
void build_tree(const std::string& root) {
    mkdir(root.c_str(), 0750);
    write_file(root + "/a.txt", "alpha");
    mkdir((root + "/sub").c_str(), 0700);
    // b.txt is the file that most rows aim their copy_data, create_file and remove faults at.
    write_file(root + "/sub/b.txt", std::string(100000, 'b'), 0640);
    write_file(root + "/sub/c.txt", "gamma", 0600);
    symlink("../a.txt", (root + "/sub/link").c_str());
}

}  // namespace

// Each row runs in fresh folders, and the hook is live only around transfer_entry, so the later
// snapshots and listings are not hit by faults.
TEST(TransferFaults, EachStepFailsInTurn) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + (row.mode == kMove ? " (move)" : " (copy)"));
        TempFolder src;
        TempFolder dst;
        // The source is src/tree, so its parent is src itself, where source-side staging and
        // quarantine are looked for.
        Ctx c{src / "tree", src.path(), dst.path()};
        build_tree(c.source);
        const Snapshot original = snapshot(c.source);

        std::expected<std::string, std::string> result;
        {
            ScopedFaultHook hook(failing(row.faults(c)));
            result = transfer_entry(c.source, c.destination, row.mode);
        }
        // Leftovers are collected before the message check so the expected text can quote their
        // paths.
        Leftovers left = find_leftovers(c);
        // If the transfer unexpectedly succeeds, streaming *result shows the path it produced.
        ASSERT_FALSE(result) << *result;
        ASSERT_EQ(left.staging.size(), row.staging_left);
        ASSERT_EQ(left.source_staging.size(), row.source_staging_left);
        ASSERT_EQ(left.quarantine.size(), row.quarantine_left);
        EXPECT_EQ(result.error(), row.message(c, left));

        // Nothing under a final name: the destination holds only what the
        // message names, and the source is back or, when that failed, absent.
        EXPECT_EQ(names_in(c.destination).size(), row.staging_left);
        if (row.source_back) {
            EXPECT_EQ(snapshot(c.source), original);
        } else {
            // When restoration failed, the source path must not exist at all, rather than hold a
            // partial tree.
            EXPECT_FALSE(exists(c.source));
        }
        if (row.staging_is_complete) {
            EXPECT_EQ(snapshot(left.staging.at(0)), original);
        }
    }
}

// Two names are taken between check and use: the rename to dst/tree fails with EEXIST, and one
// staging folder name is refused once.
TEST(TransferFaults, TakenNamesAreSkippedNotReplaced) {
    TempFolder src;
    TempFolder dst;
    build_tree(src / "tree");
    // Another process takes the name, and a staging name, between test and use.
    ScopedFaultHook hook(failing({{FaultSite::rename, exactly(dst / "tree"), 0, EEXIST},
                                  {FaultSite::make_folder, containing(dst / ".vesk-transfer-"), 1, EEXIST}}));
    // The copy finds "tree" blocked and lands at "tree 2". The move then finds "tree" still
    // blocked and "tree 2" occupied, so it lands at "tree 3".
    EXPECT_EQ(transfer_entry(src / "tree", dst.path(), TransferMode::copy), dst / "tree 2");
    EXPECT_EQ(transfer_entry(src / "tree", dst.path(), TransferMode::move), dst / "tree 3");
    // The copy left the source in place, and the later move consumed it.
    EXPECT_FALSE(exists(src / "tree"));
    EXPECT_EQ(names_in(dst.path()), (std::vector<std::string>{"tree 2", "tree 3"}));
}

// Once staging has begun, the destination folder is deleted from inside the hook. Both modes must
// then end with ENOENT, with the source untouched and nothing left beside it.
TEST(TransferFaults, DestinationVanishesDuringTheCopy) {
    for (TransferMode mode : {kCopy, kMove}) {
        TempFolder src;
        TempFolder dst;
        build_tree(src / "tree");
        const Snapshot original = snapshot(src / "tree");
        std::string destination = dst / "target";
        mkdir(destination.c_str(), 0755);
        std::expected<std::string, std::string> result;
        {
            ScopedFaultHook hook([&](FaultSite site, std::string_view path) {
                // Failing this rename with EXDEV forces the staged path for both modes, as
                // cross_device does in the rows.
                if (site == FaultSite::rename && path == destination + "/tree") return EXDEV;
                if (site == FaultSite::create_file && path.ends_with("/payload/sub/b.txt")) {
                    std::error_code ignored;
                    // Removes the whole destination, staging included, just as b.txt is about to
                    // be created. The hook still returns 0, so the failure comes from the real
                    // file system.
                    std::filesystem::remove_all(destination, ignored);
                }
                return 0;
            });
            result = transfer_entry(src / "tree", destination, mode);
        }
        EXPECT_EQ(result, std::unexpected(E(ENOENT)));
        EXPECT_EQ(snapshot(src / "tree"), original);
        // No staging or quarantine folder may remain beside the source.
        EXPECT_TRUE(names_with_prefix(src.path(), ".vesk").empty());
        EXPECT_FALSE(exists(destination));
    }
}

// At each copy_data step the hook reads the size of the file being written. It reports ENOSPC once
// that size reaches 1 MiB, partway through a 20 MiB file.
TEST(TransferFaults, FullDestinationMidwayThroughAFile) {
    TempFolder src;
    TempFolder dst("/dev/shm");
    // 20 << 20 is 20 MiB, far beyond the 1 << 20 byte threshold below.
    const std::string content(20 << 20, 'z');
    write_file(src / "big.bin", content);
    // The file system fills up once a megabyte of the copy is written.
    ScopedFaultHook hook([](FaultSite site, std::string_view path) {
        struct stat status {};
        // Any other step, or a path that lstat cannot see, passes without a fault.
        if (site != FaultSite::copy_data || lstat(std::string(path).c_str(), &status) != 0) return 0;
        return status.st_size >= (1 << 20) ? ENOSPC : 0;
    });
    // The move must fail with ENOSPC without deleting its source.
    EXPECT_EQ(transfer_entry(src / "big.bin", dst.path(), TransferMode::move), std::unexpected(E(ENOSPC)));
    EXPECT_TRUE(names_in(dst.path()).empty());
    // The source still holds every byte after the failed move.
    EXPECT_EQ(read_file(src / "big.bin"), content);
}
