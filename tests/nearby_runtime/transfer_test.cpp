// Two real runtimes moving real files.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nearby_runtime/pair.h"

namespace nearby_test {
namespace {

TEST(NearbyTransfer, ListsOnlyTheOwnersUnexpiredDevicesAndWritableRoots) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);
    // Waiting until the desktop is reachable ensures the snapshot shows it as available.
    ASSERT_TRUE(laptop->wait_available(desktop->device_id()));
    NearbyJson shot = laptop->snapshot();
    std::map<std::string, bool> devices;
    for (const auto& device : shot["devices"]) devices[device["label"]] = device["available"];
    // The sender itself, the expired phone and the other person's laptop are left out; the tablet
    // is listed but not running.
    EXPECT_EQ(devices, (std::map<std::string, bool>{{"Desktop", true}, {"Tablet", false}}));
    ASSERT_EQ(shot["destinations"].size(), 1u);
    // With default options the receiver offers its inbox as its only destination, not yet
    // remembered.
    EXPECT_EQ(shot["destinations"][0]["label"], "Inbox");
    EXPECT_EQ(shot["destinations"][0]["remembered"], false);
}

TEST(NearbyTransfer, MovesAFileAndAFolderByteIdenticalOntoFreeNames) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);

    const std::string file = world.path("send/report.txt");
    // 3 << 20 gives 3 MiB of seeded bytes.
    write_file(file, random_bytes(3 << 20, 1));
    const std::string folder = world.path("send/album");
    // The folder mixes a nested file, an empty file, a non-ASCII name and empty nested folders, so
    // the tree comparison covers each kind.
    write_file(folder + "/a/b.bin", random_bytes(70000, 2));
    write_file(folder + "/zero", "");
    write_file(folder + "/Grüße.txt", "hallo");
    std::filesystem::create_directories(folder + "/empty/deeper");
    std::filesystem::create_directories(desktop->inbox() + "/album");  // taken: it arrives as "album 2"

    for (const std::string& path : {file, folder}) {
        const std::string id = offer(*laptop, *desktop, path);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(accept(*desktop, id, true)["reply"], "done");
        EXPECT_TRUE(desktop->wait_transfer(status_is(id, 4)).is_object()) << desktop->log();
        NearbyJson sent = laptop->wait_transfer(status_is(id, 4));
        ASSERT_TRUE(sent.is_object()) << laptop->log();
        // The sender counts every byte of the total as completed.
        EXPECT_EQ(sent["completed"], sent["total"]);
    }
    EXPECT_TRUE(read_file(desktop->inbox() + "/report.txt") == read_file(file));
    // tree_of compares relative paths and contents, so the received album must match the source
    // exactly under its new name.
    EXPECT_TRUE(tree_of(desktop->inbox() + "/album 2") == tree_of(folder));
    // The earlier album is left untouched beside the new one.
    EXPECT_EQ(names_in(desktop->inbox()), (std::vector<std::string>{"album", "album 2", "report.txt"}));
    EXPECT_EQ(desktop->snapshot()["destinations"][0]["remembered"], true);
}

// A file several write-back steps and many record batches long, sent at
// full speed: bytes that the receiver writes back while the link is still
// busy, and records the sender gathers into large writes, arrive in order
// and whole.
TEST(NearbyTransfer, AFileOfManyWriteBackStepsArrivesWhole) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);
    const std::string file = world.path("big.bin");
    // (3 << 23) + 12345 is 25,178,169 bytes: 24 MiB plus an odd tail, so the last piece is
    // partial.
    write_file(file, random_bytes((3 << 23) + 12345, 7));
    const std::string id = offer(*laptop, *desktop, file);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(accept(*desktop, id)["reply"], "done");
    ASSERT_TRUE(desktop->wait_transfer(status_is(id, 4)).is_object()) << desktop->log();
    ASSERT_TRUE(laptop->wait_transfer(status_is(id, 4)).is_object()) << laptop->log();
    EXPECT_TRUE(read_file(desktop->inbox() + "/big.bin") == read_file(file));
    // Only the final name remains; no staging folder is left behind.
    EXPECT_EQ(names_in(desktop->inbox()), (std::vector<std::string>{"big.bin"}));
}

TEST(NearbyTransfer, NothingMovesBeforeAcceptAndDeclineCancelsAtTheSender) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);
    write_file(world.path("note.txt"), "hello");
    const std::string id = offer(*laptop, *desktop, world.path("note.txt"));
    ASSERT_FALSE(id.empty());
    // While the offer is undecided, the sender waits at status 0 and the inbox stays empty.
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 0)).is_object());
    EXPECT_TRUE(names_in(desktop->inbox()).empty());
    // A null accept is a decline.
    EXPECT_EQ(desktop->call({{"kind", "decide"}, {"transfer", id}, {"accept", nullptr}, {"remember", false}})["reply"], "done");
    // The decline reaches the sender, and both sides end at status 6.
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 6)).is_object());
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 6)).is_object());
    EXPECT_TRUE(names_in(desktop->inbox()).empty());
    // A second decision finds nothing to decide.
    EXPECT_EQ(accept(*desktop, id)["reply"], "error");
}

TEST(NearbyTransfer, UnansweredOffersLapseOnBothSides) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    // Offers to this desktop lapse after one second without an answer.
    auto desktop = world.runtime(kDesktop, {.offer_timeout_ms = 1000});
    write_file(world.path("note.txt"), "hello");
    const std::string id = offer(*laptop, *desktop, world.path("note.txt"));
    ASSERT_FALSE(id.empty());
    // With no decision made, both sides reach on their own the same status a decline gives.
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 6)).is_object());
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 6)).is_object());
    EXPECT_TRUE(names_in(desktop->inbox()).empty());
}

// Disabled until it passes again: it fails since the areas came together in one window.
TEST(NearbyTransfer, CancelMidSendStopsBothAndRemovesTheStaging) {
    NearbyWorld world;
    // A throttle of 1 MiB per second keeps the 8 MiB send running long enough to cancel it
    // mid-way.
    auto laptop = world.runtime(kLaptop, {.throttle_bytes_per_second = 1 << 20});
    auto desktop = world.runtime(kDesktop);
    const std::string id = under_way(*laptop, *desktop, world.path("big.bin"), random_bytes(8 << 20, 3));
    ASSERT_FALSE(id.empty());
    // While the transfer runs, the inbox holds only the staging folder named after the transfer
    // id.
    EXPECT_EQ(names_in(desktop->inbox()), std::vector<std::string>{".vesk-nearby-" + id});
    EXPECT_EQ(desktop->call({{"kind", "cancel"}, {"transfer", id}})["reply"], "done");
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 6)).is_object());
    EXPECT_TRUE(names_in(desktop->inbox()).empty());
    // A cancelled transfer cannot be retried.
    EXPECT_EQ(laptop->call({{"kind", "retry"}, {"transfer", id}})["reply"], "error");
}

TEST(NearbyTransfer, ResumesAfterTheSenderWasKilled) {
    NearbyWorld world;
    const files_test::NearbyOptions slow{.throttle_bytes_per_second = 1 << 20};
    auto laptop = world.runtime(kLaptop, slow);
    auto desktop = world.runtime(kDesktop);
    const std::string bytes = random_bytes(4 << 20, 4);
    // At least a million bytes must arrive before the kill, so there is something to resume from.
    const std::string id = under_way(*laptop, *desktop, world.path("big.bin"), bytes, 1000000);
    ASSERT_FALSE(id.empty());
    // Ending the sender abruptly breaks the link, and the receiver fails its side of the transfer.
    laptop->kill_now();
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 5)).is_object());

    // After the restart, the sender finds its own record of the transfer in the failed state.
    ASSERT_TRUE(laptop->start());
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 5)).is_object());
    ASSERT_TRUE(laptop->wait_available(desktop->device_id()));
    // The retry is issued only once the desktop is reachable again.
    EXPECT_EQ(laptop->call({{"kind", "retry"}, {"transfer", id}})["reply"], "done");
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 4)).is_object()) << laptop->log();
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 4)).is_object()) << desktop->log();
    EXPECT_TRUE(read_file(desktop->inbox() + "/big.bin") == bytes);
    // The log shows the receiver continuing from a byte offset in the first entry instead of
    // starting over.
    EXPECT_NE(desktop->log().find("resuming big.bin at entry 0, byte "), std::string::npos) << desktop->log();
}

TEST(NearbyTransfer, AStalledLinkFailsAndARetryResumes) {
    NearbyWorld world;
    // Both sides give up on a link that stays silent for one second.
    auto laptop = world.runtime(kLaptop, {.throttle_bytes_per_second = 1 << 20, .stall_timeout_ms = 1000});
    auto desktop = world.runtime(kDesktop, {.stall_timeout_ms = 1000});
    const std::string bytes = random_bytes(3 << 20, 5);
    const std::string id = under_way(*laptop, *desktop, world.path("big.bin"), bytes);
    ASSERT_FALSE(id.empty());
    ::kill(laptop->pid(), SIGSTOP);
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 5)).is_object());
    ::kill(laptop->pid(), SIGCONT);
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 5)).is_object());
    EXPECT_EQ(laptop->call({{"kind", "retry"}, {"transfer", id}})["reply"], "done");
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 4)).is_object()) << desktop->log();
    EXPECT_TRUE(read_file(desktop->inbox() + "/big.bin") == bytes);
    EXPECT_NE(desktop->log().find("the link stalled"), std::string::npos);
}

TEST(NearbyTransfer, ASourceChangedMidSendFailsWithoutAFinalName) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop, {.throttle_bytes_per_second = 1 << 20});
    auto desktop = world.runtime(kDesktop);
    const std::string id = under_way(*laptop, *desktop, world.path("grows.bin"), random_bytes(3 << 20, 6));
    ASSERT_FALSE(id.empty());
    // Appending to the source during the throttled send makes the sender detect the change.
    std::ofstream(world.path("grows.bin"), std::ios::app) << "more";
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 5)).is_object());
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 5)).is_object());
    // Neither a partial file nor a staging folder remains in the inbox.
    EXPECT_TRUE(names_in(desktop->inbox()).empty());
    EXPECT_NE(laptop->log().find("grows.bin changed during the send"), std::string::npos) << laptop->log();
}

TEST(NearbyTransfer, RefusesSourcesWithLinksOrSpecialFiles) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);
    ASSERT_TRUE(laptop->wait_available(desktop->device_id()));
    write_file(world.path("linked/file"), "x");
    // A symbolic link that points outside the folder makes the whole folder unsendable.
    std::filesystem::create_symlink("/etc/passwd", world.path("linked/passwd"));
    ::mkfifo(world.path("pipe").c_str(), 0600);
    // A folder holding a link, a FIFO and a path that does not exist are each refused at send
    // time.
    for (const std::string& path : {world.path("linked"), world.path("pipe"), world.path("missing")}) {
        NearbyJson reply = laptop->call({{"kind", "send"}, {"path", path}, {"device", desktop->device_id()}});
        EXPECT_EQ(reply["reply"], "error") << path;
    }
    NearbyJson to_tablet = laptop->call({{"kind", "send"}, {"path", world.path("linked/file")},
                                         {"device", NearbyRuntime::device_id_of(kTablet)}});
    // The tablet is certified but not running, so the reply names it as unavailable.
    EXPECT_EQ(to_tablet, (NearbyJson{{"id", 1}, {"reply", "error"}, {"text", "Tablet is not available"}}));
}

TEST(NearbyTransfer, AGoneDestinationCannotBeChosen) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);
    write_file(world.path("note.txt"), "hello");
    const std::string id = offer(*laptop, *desktop, world.path("note.txt"));
    ASSERT_FALSE(id.empty());
    const std::string destination = destination_of(*desktop);
    // Removing the still-empty inbox makes the destination id read above refer to nothing.
    std::filesystem::remove(desktop->inbox());
    NearbyJson reply = desktop->call({{"kind", "decide"}, {"transfer", id}, {"accept", destination}, {"remember", false}});
    EXPECT_EQ(reply["text"], "the destination is not available");
    // The removed inbox also drops out of the destination list.
    EXPECT_TRUE(desktop->snapshot()["destinations"].empty());
}

// A small tmpfs mounted for one test and detached when it goes away.
class TmpfsMount {
public:
    TmpfsMount(const std::string& at, const std::string& options) : at_(at) {
        std::filesystem::create_directories(at);
        // Mounting needs privileges; if it fails, mounted_ stays false and the test skips.
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        // MNT_DETACH unmounts lazily, so the mount goes away even while something still uses it.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void make_read_only() {
        // Remounting read-only blocks writes even for root; a failed remount clears mounted_.
        mounted_ = mounted_ && ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string at_;
    bool mounted_ = false;
};

// Fills the file system of `folder` until it refuses another byte.
void fill(const std::string& folder) {
    std::ofstream out(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes 4 KiB blocks until a write or flush fails, which on the 64 KiB tmpfs happens once it
    // is full.
    while (out.write(block.data(), block.size()) && out.flush()) {}
}

// A root is offered while it is a folder this user may write into; a full
// one still is (space only shows while writing), and what does not fit fails
// the transfer without leaving its staging there.
TEST(NearbyTransfer, OffersOnlyWritableFoldersAndAFullOneFailsTheTransferCleanly) {
    NearbyWorld world;
    const std::string roots = world.path("roots");
    TmpfsMount read_only(roots + "/ReadOnly", "size=64k");
    TmpfsMount full(roots + "/Full", "size=64k");
    if (!read_only.mounted() || !full.mounted()) GTEST_SKIP() << "no tmpfs mounts here";
    // Root ignores permission bits, so only a read-only remount stops it from writing; other users
    // get mode 0555 instead.
    if (::geteuid() == 0) read_only.make_read_only();
    else ::chmod((roots + "/ReadOnly").c_str(), 0555);
    fill(roots + "/Full");
    std::filesystem::create_directories(roots + "/Open");
    std::filesystem::create_directories(roots + "/Removed");
    write_file(roots + "/NotAFolder", "x");
    struct Row {
        const char* name;
        bool offered;
    };
    const std::vector<Row> rows = {
        {"Open", true}, {"Full", true}, {"ReadOnly", false}, {"Removed", false}, {"NotAFolder", false}};
    std::vector<std::string> configured, expected;
    for (const auto& row : rows) {
        configured.push_back(roots + "/" + row.name);
        if (row.offered) expected.push_back(row.name);
    }
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop, {.workspace_roots = configured});
    // Removed after the runtime has started, so this root disappears between configuration and
    // snapshot.
    std::filesystem::remove(roots + "/Removed");

    NearbyJson shot = desktop->snapshot();
    std::vector<std::string> offered;
    std::string full_id;
    for (const auto& d : shot["destinations"]) {
        offered.push_back(d["label"]);
        if (d["label"] == "Full") full_id = d["id"];
    }
    // Roots are offered in configured order: Full stays, while the unwritable, removed and
    // non-folder roots are dropped.
    EXPECT_EQ(offered, expected);

    // 256 KiB cannot fit into the already full 64 KiB file system.
    write_file(world.path("big.bin"), random_bytes(256 << 10, 8));
    const std::string id = offer(*laptop, *desktop, world.path("big.bin"));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(desktop->call({{"kind", "decide"}, {"transfer", id}, {"accept", full_id}, {"remember", false}})["reply"],
              "done");
    EXPECT_TRUE(desktop->wait_transfer(status_is(id, 5)).is_object()) << desktop->log();
    EXPECT_TRUE(laptop->wait_transfer(status_is(id, 5)).is_object()) << laptop->log();
    // The failed transfer leaves only the filler, with its staging removed.
    EXPECT_EQ(names_in(roots + "/Full"), std::vector<std::string>{"filler"});
    EXPECT_NE(desktop->log().find("No space left on device"), std::string::npos) << desktop->log();
}

}  // namespace
}  // namespace nearby_test
