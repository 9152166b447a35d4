// The service through a real mount: what a reader and a writer of the
// workspace see. Steps are driven one at a time (--step-ms 0).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "support/workspace_service.h"
#include "workspace_service/storage.h"

namespace {

using files_test::WorkspaceService;
using nlohmann::json;

// Reads with the `l` variant, so a symbolic link's own attributes are read, not its target's. The
// first call asks only for the size and the second fills the buffer. The final resize keeps just
// the bytes the second call reported. Absence and any failure both give nullopt, so tests can
// compare against an optional text directly.
std::optional<std::string> attr(const std::string& path, const char* name) {
    const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

// Gives 0 on success and otherwise the errno, so a test compares the answer with the expected
// errno in one expression.
int set(const std::string& path, const char* name, std::string_view value) {
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// An absent attribute yields a null JSON value, and indexing that null yields null again, so tests
// can probe members of a missing projection without throwing.
json availability(const std::string& path) {
    const auto value = attr(path, "user.vesk.availability");
    return value ? json::parse(*value) : json();
}

// Reads the whole file as bytes; a file that cannot be opened reads as empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The content-hash attribute holds the raw digest bytes, not hex, so the expected value is built
// the same way.
std::string digest_bytes(const std::string& content) {
    const auto d = workspace_service::sha256(content);
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// A blob lives in the replicas folder under the hex of its content's SHA-256, so this is where a
// seeded `blob` must appear.
std::string blob_of(const WorkspaceService& ws, const std::string& content) {
    return ws.replicas() + "/" + workspace_service::hex(workspace_service::sha256(content));
}

// Cycles through the 23 letters from a to w, so for example byte 23 is 'a' again; any misplaced
// range of the content fails the comparison.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// With an empty seed every item takes its defaults: resident, automatic policy, idle transfer and
// known replicas with none reachable or durable.
TEST(WorkspaceServiceMount, PublishesTheProjectionsOfEveryItem) {
    WorkspaceService ws;
    ws.put("a.txt", "hello");
    ws.put("Docs/b.txt", "b");
    ASSERT_TRUE(ws.start("{}").has_value());
    const std::string a = ws.mount("a.txt");
    EXPECT_EQ(slurp(a), "hello");
    EXPECT_EQ(attr(a, "user.vesk.sync"), "local");
    EXPECT_EQ(attr(a, "user.vesk.content-hash"), digest_bytes("hello"));
    ASSERT_TRUE(attr(a, "user.vesk.record-id"));
    // The record id is served as 16 raw bytes.
    EXPECT_EQ(attr(a, "user.vesk.record-id")->size(), 16u);
    const json av = availability(a);
    EXPECT_EQ(av["schema_version"], 1);
    EXPECT_EQ(av["residency"], json::parse(R"({"state": "resident", "bytes": 5})"));
    EXPECT_EQ(av["policy"], "automatic");
    EXPECT_EQ(av["transfer"]["phase"], "idle");
    EXPECT_EQ(av["replicas"], json::parse(R"({"state": "known", "reachable": 0, "durable": 0})"));

    // A folder carries an availability projection but no sync word or content hash, and the mount
    // root carries no projection at all.
    const std::string docs = ws.mount("Docs");
    EXPECT_FALSE(attr(docs, "user.vesk.sync"));
    EXPECT_FALSE(attr(docs, "user.vesk.content-hash"));
    EXPECT_EQ(availability(docs)["residency"]["state"], "resident");
    EXPECT_FALSE(attr(ws.mount(), "user.vesk.availability"));

    // The list is NUL-separated names, so searching the whole buffer for each name is enough.
    char names[1024];
    const ssize_t n = ::llistxattr(a.c_str(), names, sizeof names);
    ASSERT_GT(n, 0);
    const std::string list(names, static_cast<std::size_t>(n));
    for (const char* name : {"user.vesk.sync", "user.vesk.content-hash", "user.vesk.record-id",
                             "user.vesk.availability"})
        EXPECT_NE(list.find(name), std::string::npos) << name;
}

// A `blob` seed places a copy of the current content among the replicas, and the projection counts
// it as one durable replica.
TEST(WorkspaceServiceMount, ABlobOfTheCurrentContentIsADurableReplica) {
    WorkspaceService ws;
    ws.put("a.txt", "hello");
    ASSERT_TRUE(ws.start(R"({"items": {"a.txt": {"blob": true}}})").has_value());
    EXPECT_EQ(slurp(blob_of(ws, "hello")), "hello");
    EXPECT_EQ(availability(ws.mount("a.txt"))["replicas"]["durable"], 1);
    // Changed content is not covered by the old blob.
    std::ofstream(ws.mount("a.txt"), std::ios::app) << "!";
    EXPECT_EQ(availability(ws.mount("a.txt"))["replicas"]["durable"], 0);
    EXPECT_EQ(attr(ws.mount("a.txt"), "user.vesk.content-hash"), digest_bytes("hello!"));
}

// The service's own names are read-only (EPERM), an unknown name in its namespace is not supported
// (EOPNOTSUPP) and removal is refused as well. The journal then holds three lines, one per set
// call, so the removal adds none.
TEST(WorkspaceServiceMount, RefusesWritesOfItsOwnNames) {
    WorkspaceService ws;
    ws.put("a.txt", "hello");
    ASSERT_TRUE(ws.start("{}").has_value());
    const std::string a = ws.mount("a.txt");
    EXPECT_EQ(set(a, "user.vesk.availability", "{}"), EPERM);
    EXPECT_EQ(set(a, "user.vesk.sync", "local"), EPERM);
    EXPECT_EQ(set(a, "user.vesk.not-a-control", "x"), EOPNOTSUPP);
    EXPECT_NE(::lremovexattr(a.c_str(), "user.vesk.sync"), 0);
    EXPECT_EQ(errno, EPERM);
    const auto journal = ws.journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0], json::parse(R"({"path": "/a.txt", "name": "user.vesk.availability",
                                          "value": "{}", "answer": "EPERM", "errno": 1})"));
    EXPECT_EQ(journal[2]["answer"], "EOPNOTSUPP");
    // A value that is no text still makes one readable journal line.
    EXPECT_EQ(set(a, "user.vesk.pin", std::string("pinned\xff\n", 8)), EINVAL);
    const auto later = ws.journal();
    ASSERT_EQ(later.size(), 4u);
    // In the journal line the invalid byte is replaced by a replacement character, and the rest of
    // the value is kept.
    EXPECT_EQ(later[3]["value"], "pinned\xef\xbf\xbd\n");
    EXPECT_EQ(later[3]["answer"], "EINVAL");
    // Other attributes belong to the backing folder.
    EXPECT_EQ(set(a, "user.note", "kept"), 0);
    EXPECT_EQ(attr(ws.backing("a.txt"), "user.note"), "kept");
    EXPECT_EQ(attr(a, "user.note"), "kept");
}

// Each control write is answered within the set call, by seeded state alone. "plain" has no
// durable copy, so it is busy. "evicted" is no known command. A pin blocks both evictions.
// `write_errno` makes the write fail with that errno. A queued transfer refuses both retry and pin
// as in progress. A folder can be pinned but not evicted. An online-only item with a blob can be
// evicted. "kept" is not a pin value.
TEST(WorkspaceServiceMount, AnswersControlWritesAtOnce) {
    WorkspaceService ws;
    for (const char* name : {"plain", "durable", "pinned", "denied", "queued", "online"})
        ws.put(name, std::string("content of ") + name);
    std::filesystem::create_directory(ws.backing("Folder"));
    ASSERT_TRUE(ws.start(R"({"items": {
        "durable": {"blob": true}, "pinned": {"policy": "pinned", "blob": true},
        "denied": {"write_errno": 13, "blob": true}, "queued": {"phase": "queued"},
        "online": {"residency": "not_resident", "blob": true}}})").has_value());
    struct Case { const char* path; const char* name; const char* value; int answer; };
    const Case cases[] = {
        {"plain", "user.vesk.availability-control", "evict", EBUSY},
        {"durable", "user.vesk.availability-control", "evicted", EINVAL},
        {"durable", "user.vesk.availability-control", "evict", 0},
        {"pinned", "user.vesk.availability-control", "evict", EPERM},
        {"pinned", "user.vesk.availability-control", "evict-destructive", EPERM},
        {"denied", "user.vesk.availability-control", "evict", EACCES},
        {"queued", "user.vesk.availability-control", "retry", EINPROGRESS},
        {"queued", "user.vesk.pin", "pinned", EINPROGRESS},
        {"Folder", "user.vesk.availability-control", "evict", EISDIR},
        {"Folder", "user.vesk.pin", "pinned", 0},
        {"online", "user.vesk.availability-control", "evict", 0},
        {"plain", "user.vesk.pin", "kept", EINVAL},
    };
    // The path and value are printed to name the failing case.
    for (const auto& c : cases) EXPECT_EQ(set(ws.mount(c.path), c.name, c.value), c.answer) << c.path << " " << c.value;
    const auto journal = ws.journal();
    // Every write makes exactly one journal line, refused or not, in the order of the writes.
    ASSERT_EQ(journal.size(), std::size(cases));
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i]["path"], std::string("/") + cases[i].path);
        EXPECT_EQ(journal[i]["name"], cases[i].name);
        EXPECT_EQ(journal[i]["value"], cases[i].value);
        EXPECT_EQ(journal[i]["errno"], cases[i].answer);
    }
    EXPECT_EQ(journal[0]["answer"], "EBUSY");
    EXPECT_EQ(journal[2]["answer"], "ok");
    // An accepted eviction only queues work; nothing moves until a step runs.
    EXPECT_EQ(availability(ws.mount("durable"))["transfer"]["phase"], "queued");
}

// Eviction takes effect only at the next step. It leaves a placeholder of the same size and
// modification time with the content punched out, and reading through the mount fetches the
// content back from the blob.
TEST(WorkspaceServiceMount, EvictionLeavesAPlaceholderAndOpeningFetches) {
    WorkspaceService ws;
    const std::string content = pattern(300000);
    ws.put("clip.bin", content);
    ASSERT_TRUE(ws.start(R"({"items": {"clip.bin": {"blob": true}}})").has_value());
    const std::string clip = ws.mount("clip.bin");
    struct stat before {};
    ASSERT_EQ(::stat(clip.c_str(), &before), 0);
    ASSERT_EQ(set(clip, "user.vesk.availability-control", "evict"), 0);
    // Before the step the file is still local.
    EXPECT_EQ(attr(clip, "user.vesk.sync"), "local");
    ASSERT_TRUE(ws.step().has_value());

    EXPECT_EQ(attr(clip, "user.vesk.sync"), "projected");
    const json av = availability(clip);
    EXPECT_EQ(av["residency"], json::parse(R"({"state": "not_resident"})"));
    EXPECT_EQ(av["transfer"]["phase"], "idle");
    EXPECT_EQ(attr(clip, "user.vesk.content-hash"), digest_bytes(content));
    struct stat placeholder {};
    ASSERT_EQ(::stat(ws.backing("clip.bin").c_str(), &placeholder), 0);
    EXPECT_EQ(placeholder.st_size, before.st_size);
    // Holes are whole blocks: at most the partial last one stays allocated.
    EXPECT_LE(placeholder.st_blocks * 512, placeholder.st_blksize);
    EXPECT_EQ(placeholder.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(placeholder.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // This read is what fetches the content, after which the item is resident again with its full
    // byte count.
    EXPECT_EQ(slurp(clip), content);
    EXPECT_EQ(attr(clip, "user.vesk.sync"), "local");
    EXPECT_EQ(availability(clip)["residency"]["bytes"], content.size());
}

// The content changes after the eviction is accepted but before the step runs. The old blob no
// longer covers it, so the step keeps the local copy and records an error instead of dropping it.
TEST(WorkspaceServiceMount, AnEvictionOfContentChangedSinceKeepsTheLocalCopy) {
    WorkspaceService ws;
    ws.put("notes.txt", "first");
    ASSERT_TRUE(ws.start(R"({"items": {"notes.txt": {"blob": true}}})").has_value());
    const std::string notes = ws.mount("notes.txt");
    ASSERT_EQ(set(notes, "user.vesk.availability-control", "evict"), 0);
    std::ofstream(notes, std::ios::trunc) << "second, with no replica";
    ASSERT_TRUE(ws.step().has_value());
    const json av = availability(notes);
    EXPECT_EQ(av["residency"]["state"], "resident");
    EXPECT_TRUE(av["transfer"]["last_error"].is_string());
    EXPECT_EQ(slurp(ws.backing("notes.txt")), "second, with no replica");
}

// The item is seeded online-only with no blob, so no replica can supply it. Opening fails with EIO
// rather than serving zeros, the error and its time are recorded and the transfer returns to idle.
TEST(WorkspaceServiceMount, AMissingBlobFailsWithEIOAndSetsTheLastError) {
    WorkspaceService ws;
    ws.put("lost.txt", "gone for good");
    ASSERT_TRUE(ws.start(R"({"items": {"lost.txt": {"residency": "not_resident"}}})").has_value());
    const std::string lost = ws.mount("lost.txt");
    EXPECT_FALSE(availability(lost)["transfer"]["last_error"].is_string());
    std::ifstream in(lost, std::ios::binary);
    char c = 0;
    EXPECT_FALSE(in && in.read(&c, 1));  // open or read fails; never zeros
    // Opened again with `open` so the errno itself can be checked.
    EXPECT_EQ(::open(lost.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EIO);
    const json t = availability(lost)["transfer"];
    ASSERT_TRUE(t["last_error"].is_string());
    EXPECT_NE(t["last_error"].get<std::string>().find("No replica holds content"), std::string::npos);
    EXPECT_TRUE(t["last_error_at_ms"].is_number_unsigned());
    EXPECT_EQ(t["phase"], "idle");

    // Writing the file anew needs none of its old content.
    std::ofstream(lost, std::ios::trunc) << "written again";
    EXPECT_EQ(slurp(lost), "written again");
    EXPECT_EQ(availability(lost)["residency"]["state"], "resident");
    // New content makes the item resident and clears the recorded error.
    EXPECT_TRUE(availability(lost)["transfer"]["last_error"].is_null());
}

// An accepted retry clears the old error at once. The first step then finds no replica and records
// a fresh error.
TEST(WorkspaceServiceMount, ARetryOfAFileWithoutReplicaFailsAtItsFirstStep) {
    WorkspaceService ws;
    ws.put("lost.txt", "gone for good");
    ASSERT_TRUE(ws.start(R"({"items": {"lost.txt": {"residency": "not_resident",
                                                    "last_error": "old", "last_error_at_ms": 1}}})").has_value());
    const std::string lost = ws.mount("lost.txt");
    ASSERT_EQ(set(lost, "user.vesk.availability-control", "retry"), 0);
    EXPECT_TRUE(availability(lost)["transfer"]["last_error"].is_null());
    ASSERT_TRUE(ws.step().has_value());
    EXPECT_TRUE(availability(lost)["transfer"]["last_error"].is_string());
}

// A pin on an online-only item queues a fetch, and each step advances one phase. Progress is null
// while queued and once idle. The sync word stays "downloading" until the content is verified and
// local.
TEST(WorkspaceServiceMount, KeepOfflineDownloadsStepByStep) {
    WorkspaceService ws;
    ws.put("song.ogg", "0123456789");
    ASSERT_TRUE(ws.start(R"({"items": {"song.ogg": {"residency": "not_resident", "blob": true}}})").has_value());
    const std::string song = ws.mount("song.ogg");
    ASSERT_EQ(set(song, "user.vesk.pin", "pinned"), 0);
    struct Seen { const char* phase; json progress; const char* sync; };
    const Seen expected[] = {
        {"queued", nullptr, "downloading"},
        {"downloading", json::parse(R"({"completed_bytes": 0, "total_bytes": 10})"), "downloading"},
        {"downloading", json::parse(R"({"completed_bytes": 5, "total_bytes": 10})"), "downloading"},
        {"verifying", json::parse(R"({"completed_bytes": 10, "total_bytes": 10})"), "downloading"},
        {"idle", nullptr, "local"},
    };
    // The first check runs with no step, so it shows the state right after the pin write.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        if (i > 0) {
            ASSERT_TRUE(ws.step().has_value());
        }
        const json av = availability(song);
        EXPECT_EQ(av["transfer"]["phase"], expected[i].phase) << i;
        EXPECT_EQ(av["transfer"]["progress"], expected[i].progress) << i;
        EXPECT_EQ(attr(song, "user.vesk.sync"), expected[i].sync) << i;
        EXPECT_EQ(av["policy"], "pinned");
    }
    EXPECT_EQ(availability(song)["residency"]["state"], "resident");
    EXPECT_EQ(slurp(ws.backing("song.ogg")), "0123456789");
}

// Without a replica a plain evict is busy, while the destructive one is accepted. After the step
// the content is gone and opening fails with EIO.
TEST(WorkspaceServiceMount, ConfirmedEvictionWithoutAReplicaLosesTheContent) {
    WorkspaceService ws;
    ws.put("draft.md", "only copy");
    ASSERT_TRUE(ws.start("{}").has_value());
    const std::string draft = ws.mount("draft.md");
    ASSERT_EQ(set(draft, "user.vesk.availability-control", "evict"), EBUSY);
    ASSERT_EQ(set(draft, "user.vesk.availability-control", "evict-destructive"), 0);
    ASSERT_TRUE(ws.step().has_value());
    EXPECT_EQ(availability(draft)["residency"]["state"], "not_resident");
    EXPECT_EQ(::open(draft.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EIO);
}

// A seeded upload makes eviction wait (EINPROGRESS). After one step 3 of the 5 bytes are done.
// After the next the item is idle with one durable replica, so the same eviction is accepted.
TEST(WorkspaceServiceMount, UploadMakesTheCopyDurable) {
    WorkspaceService ws;
    ws.put("new.txt", "fresh");
    ASSERT_TRUE(ws.start(R"({"items": {"new.txt": {"phase": "uploading"}}})").has_value());
    const std::string item = ws.mount("new.txt");
    EXPECT_EQ(set(item, "user.vesk.availability-control", "evict"), EINPROGRESS);
    ASSERT_TRUE(ws.step().has_value());
    EXPECT_EQ(availability(item)["transfer"]["progress"]["completed_bytes"], 3);
    ASSERT_TRUE(ws.step().has_value());
    EXPECT_EQ(availability(item)["transfer"]["phase"], "idle");
    EXPECT_EQ(availability(item)["replicas"]["durable"], 1);
    EXPECT_EQ(set(item, "user.vesk.availability-control", "evict"), 0);
}

// A `hold` keeps the transfer where it was seeded through a step, and a retry is still refused as
// in progress.
TEST(WorkspaceServiceMount, AHeldTransferNeverAdvances) {
    WorkspaceService ws;
    ws.put("stuck.iso", "iso");
    ASSERT_TRUE(ws.start(R"({"items": {"stuck.iso": {"residency": "not_resident", "blob": true,
                                                     "phase": "downloading", "hold": true,
                                                     "progress": {"completed_bytes": 1, "total_bytes": 3}}}})").has_value());
    ASSERT_TRUE(ws.step().has_value());
    const json t = availability(ws.mount("stuck.iso"))["transfer"];
    EXPECT_EQ(t["phase"], "downloading");
    EXPECT_EQ(t["progress"]["completed_bytes"], 1);
    EXPECT_EQ(set(ws.mount("stuck.iso"), "user.vesk.availability-control", "retry"), EINPROGRESS);
}

// State is kept for the item, not its path: after a folder rename and a file move, the pin, the
// residency and the record id follow. The moved online-only file still reads its content from its
// blob.
TEST(WorkspaceServiceMount, StateFollowsRenames) {
    WorkspaceService ws;
    ws.put("Old/a.txt", "a");
    ws.put("b.txt", "b");
    ASSERT_TRUE(ws.start(R"({"items": {"Old/a.txt": {"policy": "pinned"},
                                       "b.txt": {"residency": "not_resident", "blob": true}}})").has_value());
    // The record id is read before the move so it can be compared afterwards.
    const auto record = attr(ws.mount("b.txt"), "user.vesk.record-id");
    std::filesystem::rename(ws.mount("Old"), ws.mount("New"));
    std::filesystem::rename(ws.mount("b.txt"), ws.mount("New/c.txt"));
    EXPECT_EQ(availability(ws.mount("New/a.txt"))["policy"], "pinned");
    EXPECT_EQ(availability(ws.mount("New/c.txt"))["residency"]["state"], "not_resident");
    EXPECT_EQ(attr(ws.mount("New/c.txt"), "user.vesk.record-id"), record);
    EXPECT_EQ(slurp(ws.mount("New/c.txt")), "b");
}

// A pin on a folder applies to its children as inherited policy. A child can neither lift it nor
// be evicted under it. The folder reports its own pin as not inherited.
TEST(WorkspaceServiceMount, AFolderPinIsInheritedAndCannotBeLiftedBelow) {
    WorkspaceService ws;
    ws.put("Docs/a.txt", "a");
    ws.put("Docs/far.txt", "far");
    ASSERT_TRUE(ws.start(R"({"items": {"Docs/a.txt": {"blob": true},
                                       "Docs/far.txt": {"residency": "not_resident", "blob": true}}})").has_value());
    ASSERT_EQ(set(ws.mount("Docs"), "user.vesk.pin", "pinned"), 0);
    const json av = availability(ws.mount("Docs/a.txt"));
    EXPECT_EQ(av["policy"], "pinned");
    EXPECT_EQ(av["policy_inherited"], true);
    EXPECT_EQ(availability(ws.mount("Docs"))["policy_inherited"], false);
    EXPECT_EQ(set(ws.mount("Docs/a.txt"), "user.vesk.pin", "automatic"), EPERM);
    EXPECT_EQ(set(ws.mount("Docs/a.txt"), "user.vesk.availability-control", "evict"), EPERM);
    // The pinned folder brings its online-only items back.
    EXPECT_EQ(availability(ws.mount("Docs/far.txt"))["transfer"]["phase"], "queued");
}

// Seeded attribute values are served verbatim, with no reshaping. That covers a 65536-byte value,
// a sync word with surrounding whitespace and a 17-byte record id. Seeding does not lift the ban
// on writing these names.
TEST(WorkspaceServiceMount, ServesSeededBytesUpTo64KiB) {
    WorkspaceService ws;
    ws.put("a.txt", "a");
    const std::string share(65536, 's');
    const std::string history(16384, 'h');
    const json seed = {{"items",
                        {{"a.txt",
                          {{"attributes",
                            {{"user.vesk.share", share},
                             {"user.vesk.history", history},
                             {"user.vesk.sync", " projected\n"},
                             {"user.vesk.record-id", {{"hex", "00112233445566778899aabbccddeeff00"}}}}}}}}}};
    ASSERT_TRUE(ws.start(seed.dump()).has_value());
    const std::string a = ws.mount("a.txt");
    EXPECT_EQ(attr(a, "user.vesk.share"), share);
    EXPECT_EQ(attr(a, "user.vesk.history"), history);
    EXPECT_EQ(attr(a, "user.vesk.sync"), " projected\n");
    EXPECT_EQ(attr(a, "user.vesk.record-id")->size(), 17u);
    EXPECT_EQ(set(a, "user.vesk.share", "{}"), EPERM);
}

// `lsetxattr` acts on the link itself, so the pin write fails. The target's policy stays automatic
// and the link shows no projection.
TEST(WorkspaceServiceMount, AWriteToASymbolicLinkReachesNothing) {
    WorkspaceService ws;
    ws.put("a.txt", "a");
    std::filesystem::create_symlink("a.txt", ws.backing("link"));
    ASSERT_TRUE(ws.start("{}").has_value());
    EXPECT_NE(set(ws.mount("link"), "user.vesk.pin", "pinned"), 0);
    EXPECT_EQ(availability(ws.mount("a.txt"))["policy"], "automatic");
    EXPECT_FALSE(attr(ws.mount("link"), "user.vesk.availability"));
}

// A seed naming a path that is not in the backing folder fails the start with that path in the
// message, and nothing stays mounted.
TEST(WorkspaceServiceMount, ABadSeedFailsTheStartAndLeavesNoMount) {
    WorkspaceService ws;
    ws.put("a.txt", "a");
    const auto started = ws.start(R"({"items": {"missing.txt": {}}})");
    ASSERT_FALSE(started.has_value());
    EXPECT_NE(started.error().find("missing.txt"), std::string::npos) << started.error();
    EXPECT_FALSE(files_test::is_mounted(ws.mount()));
}

// After the service is killed, the fixture's destructor must unmount the point and remove the
// folder that held it.
TEST(WorkspaceServiceMount, NoMountOutlivesTheService) {
    std::string point;
    {
        WorkspaceService ws;
        ASSERT_TRUE(ws.start("{}").has_value());
        point = ws.mount();
        EXPECT_TRUE(files_test::is_mounted(point));
        // A killed service cannot unmount itself; the fixture does.
        ::kill(ws.pid(), SIGKILL);
    }
    EXPECT_FALSE(files_test::is_mounted(point));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(point).parent_path()));
}

}  // namespace
