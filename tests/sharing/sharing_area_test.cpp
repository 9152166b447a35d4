// The sharing area against a share service on a real socket: jobs start on a
// worker, one at a time, and their answers come back through the poll.
#include "sharing/sharing_area.h"

#include <sys/xattr.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "share_table_server.h"
#include "support/scratch.h"
#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
namespace command = file_explorer::command;
namespace i18n = file_explorer::i18n;
using sharing_test::filled;

// SetUp writes this id raw, as 16 bytes, into the file's user.vesk.record-id attribute, so every
// request for that file must carry exactly this value.
const Uuid kRecord = filled<16>(0x42);
const Key kAnn = filled<32>(0xa1);
const Key kBob = filled<32>(0xb2);  // listed without devices
// Ann's only device key; people() lists it twice.
const Key kDevice = filled<32>(0xd1);

// Looks up the translated string for an id, so status checks follow whatever the catalogue holds
// rather than fixed wording.
std::string text(const char* id) { return i18n::tr(id); }

// lsetxattr sets the attribute on the path itself, not on a symlink's target. It returns false
// where the file system refuses user attributes.
bool set_attribute(const std::string& path, const char* name, const std::string& value) {
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

IdentityDirectory people() {
    const IdentityDevice device{"Ann's laptop", kDevice, {}, 0, std::nullopt};
    // The same device twice: the request carries it once.
    return {HumanEntry{"Ann", {device, device}, kAnn}, HumanEntry{"Bob", {}, kBob}};
}

// A workspace root whose share-control names the test's socket, holding one
// file with a record id and one without.
class SharingAreaTest : public ::testing::Test {
protected:
    // The files and the socket path all live in the scratch directory. The share-control attribute
    // on that directory is what points the area at the test's socket. A file system without user
    // attributes skips the test instead of failing it.
    void SetUp() override {
        socket_ = dir_ / "share.sock";
        file_ = dir_ / "report.txt";
        plain_ = dir_ / "plain.txt";
        std::ofstream(file_) << "report";
        std::ofstream(plain_) << "plain";
        // The record id is stored as its raw bytes, not as printable text.
        const std::string record(reinterpret_cast<const char*>(kRecord.data()), kRecord.size());
        if (!set_attribute(dir_.path(), "user.vesk.share-control", socket_) ||
            !set_attribute(file_, "user.vesk.record-id", record))
            GTEST_SKIP() << "no user attributes here";
        roots_ = {dir_.path()};
    }

    // Runs a command with the scratch directory as location, the given selection and the fixed
    // clock kNow. An empty result from area_.run means the area did not take the command. Every
    // command these tests send through here is one the area takes, so an empty result is recorded
    // as a failure, and a default Outcome keeps the test going.
    command::Outcome run(const command::Command& c, std::vector<std::string> selected) {
        command::Scope scope;
        scope.location = dir_.path();
        scope.selected = std::move(selected);
        auto outcome = area_.run(c, scope, SharingContext{directory_, roots_, kNow});
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(command::Outcome{});
    }
    // Defaults the selection to the file that has a record id.
    command::Outcome run(const command::Command& c) { return run(c, {file_}); }

    // Polls every 2 ms, up to 5000 times, which is roughly ten seconds plus the polling time. On
    // timeout it records a failure and returns an empty ShareFinished, so the caller's checks fail
    // instead of hanging.
    ShareFinished finish() {
        for (int i = 0; i < 5000; ++i) {
            if (auto done = area_.poll(directory_)) return *done;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the share job never finished";
        return {};
    }

    // Milliseconds since the epoch; request expiries are computed from this value, not from the
    // wall clock.
    static constexpr std::uint64_t kNow = 1'700'000'000'000;
    files_test::TempDir dir_;
    std::string socket_, file_, plain_;
    std::vector<std::string> roots_;
    IdentityDirectory directory_ = people();
    // One area serves every call in a test, which is how the one-job-at-a-time rule can be
    // observed.
    SharingArea area_;
};

// A one-use link is sent as View with one use and an expiry one day after kNow (86,400,000 ms).
// While the job runs, pending_path names the selected file. When it ends, the result carries the
// link and asks for that file to be reread.
TEST_F(SharingAreaTest, OneTimeLinkReachesTheServiceAndComesBackAsTheLink) {
    sharing_test::TableShareServer server(socket_, [](const ShareRequest&) { return ShareLink{"vesk-share:one"}; });
    ASSERT_TRUE(server.listening());
    const auto started = run(command::CreateShareLink{});
    EXPECT_EQ(started.status, text("files-creating-one-use-link"));
    EXPECT_FALSE(started.failed);
    EXPECT_EQ(area_.pending_path(), file_);

    const ShareFinished done = finish();
    EXPECT_FALSE(area_.pending());
    EXPECT_FALSE(done.failed);
    EXPECT_EQ(done.link, "vesk-share:one");
    EXPECT_EQ(done.status, text("files-link-copied"));
    EXPECT_EQ(done.reread, file_);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front(), ShareRequest(CreateLink{kRecord, Permission::View, kNow + 86'400'000, 1}));
}

// Ann's device list holds the same device twice, yet the request carries it once, and this command
// sets no expiry. The server echoes the request's fields, so the status names Ann from the
// directory, and Delivered selects the delivered wording.
TEST_F(SharingAreaTest, PlainShareSendsEachDeviceOnceAndNamesThePerson) {
    sharing_test::TableShareServer server(socket_, [](const ShareRequest& r) {
        const auto& with = std::get<ShareWithPerson>(r);
        return Shared{filled<16>(7), with.record, filled<16>(8), with.person, with.permission, with.expires_at_ms,
                      with.devices.front(), Delivery::Delivered};
    });
    const auto started = run(command::ShareWith{kAnn});
    EXPECT_EQ(started.status, i18n::tr_args("files-share-with-progress", i18n::Args().text("person", "Ann")));
    const ShareFinished done = finish();
    EXPECT_EQ(done.status, i18n::tr_args("files-share-created-delivered", i18n::Args().text("person", "Ann")));
    EXPECT_FALSE(done.link);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front(),
              ShareRequest(ShareWithPerson{kRecord, kAnn, {kDevice}, Permission::View, std::nullopt}));
}

// While the server holds its answer, the revoke job stays in flight. A link command and a share
// command are each refused with their own pending message, poll yields nothing, and the server
// records only the first request. After release the revoke completes and the area accepts a new
// job.
TEST_F(SharingAreaTest, OneJobAtATimeWhileTheServiceStalls) {
    sharing_test::TableShareServer server(socket_, [](const ShareRequest&) { return Revoked{filled<16>(3), true}; });
    server.hold();
    run(command::RevokeShare{filled<16>(3)});
    const auto second_link = run(command::CreateShareLink{});
    EXPECT_TRUE(second_link.failed);
    EXPECT_EQ(second_link.status, text("files-share-link-pending"));
    const auto second_share = run(command::ShareWith{kAnn});
    EXPECT_EQ(second_share.status, text("files-share-change-pending"));
    EXPECT_FALSE(area_.poll(directory_));
    server.release();
    EXPECT_EQ(finish().status, text("files-access-revoked"));
    EXPECT_EQ(server.requests().size(), 1u);
    // Free again.
    EXPECT_FALSE(run(command::RevokeShare{filled<16>(3)}).failed);
    finish();
}

// Each case is refused before any job starts: a wrong selection count, a file with no record id, a
// path outside the roots, an unknown person, a person without devices, or a link composed with no
// expiry. The server must record no request. ShowSharing is not a command this area takes, so run
// returns empty.
TEST_F(SharingAreaTest, RefusalsStartNothing) {
    sharing_test::TableShareServer server(socket_, [](const ShareRequest&) { return ShareLink{"never"}; });
    command::ShareOptions never_expiring_link{true, command::SharePermission::View, command::ShareExpiry::Never,
                                              command::ShareUses::OneUse, 0, std::nullopt, {}};
    struct Case {
        const char* name;
        command::Command command;
        std::vector<std::string> selected;
        const char* status;
    };
    const Case cases[] = {
        {"two_selected", command::CreateShareLink{}, {file_, plain_}, "files-select-collaborative-file"},
        {"none_selected", command::ShareWith{kAnn}, {}, "files-select-collaborative-file"},
        {"revoke_none_selected", command::RevokeShare{}, {}, "files-select-shared-file"},
        {"no_record_id", command::CreateShareLink{}, {plain_}, "files-sharing-unavailable"},
        {"outside_the_roots", command::CreateShareLink{}, {"/etc/hostname"}, "files-sharing-unavailable"},
        {"unknown_person", command::ShareWith{filled<32>(0x99)}, {file_}, "files-share-recipient-unreachable"},
        {"person_without_devices", command::ShareWith{kBob}, {file_}, "files-share-recipient-unreachable"},
        {"link_without_expiry", command::ComposeShare{never_expiring_link}, {file_}, "files-share-link-needs-expiry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = run(c.command, c.selected);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.status, text(c.status));
        EXPECT_FALSE(area_.pending());
    }
    EXPECT_TRUE(server.requests().empty());
    command::Scope scope;
    EXPECT_FALSE(area_.run(command::ShowSharing{}, scope, SharingContext{directory_, roots_, kNow}));
}

// A refusal reports the refusal's name, and a response of the wrong variant for the request fails.
// A Revoked with false is reported as already inactive but not as a failure, so only that case
// asks for a reread.
TEST_F(SharingAreaTest, FailedJobsReportAndFreeTheArea) {
    struct Case {
        const char* name;
        command::Command command;
        ShareResponse response;
        std::string status;
        bool failed;
    };
    const Case cases[] = {
        {"refused", command::CreateShareLink{}, ShareRefused{ShareRefusal::LimitReached},
         i18n::tr_args("files-share-refused", i18n::Args().text("code", "LimitReached")), true},
        {"wrong_kind_for_the_link", command::CreateShareLink{}, Revoked{filled<16>(1), true},
         text("files-share-wrong-response"), true},
        {"already_inactive", command::RevokeShare{filled<16>(1)}, Revoked{filled<16>(1), false},
         text("files-share-inactive"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new server on the same socket path, whose constructor unlinks the
        // previous socket. The answer captures c by reference, and the server is destroyed at the
        // end of the iteration, after finish() has received the answer.
        sharing_test::TableShareServer server(socket_, [&](const ShareRequest&) { return c.response; });
        run(c.command);
        const ShareFinished done = finish();
        EXPECT_EQ(done.status, c.status);
        EXPECT_EQ(done.failed, c.failed);
        EXPECT_EQ(done.reread.has_value(), !c.failed);
        EXPECT_FALSE(done.link);
        EXPECT_FALSE(area_.pending());
    }
}

// Nothing listens on the socket path, so the job fails. The expected prefix is the unavailable
// message built with an empty error. The status must start with that prefix and be longer than it,
// which shows that real error text was filled in.
TEST_F(SharingAreaTest, NoServiceAtTheSocketIsAFailure) {
    run(command::CreateShareLink{});
    const ShareFinished done = finish();
    EXPECT_TRUE(done.failed);
    const std::string prefix = i18n::tr_args("files-share-unavailable-error", i18n::Args().text("error", ""));
    EXPECT_TRUE(done.status.starts_with(prefix)) << done.status;
    EXPECT_GT(done.status.size(), prefix.size());
}

// store_share_projection returns true only when it changes an entry. It returns false before the
// file has a user.vesk.share attribute, true once that JSON is stored into the entry with the
// matching path, and false again on a repeat with the same attribute. The entry for the other path
// gets no share.
TEST_F(SharingAreaTest, TheRereadStoresTheNewProjectionIntoItsEntry) {
    std::vector<file_explorer::model::FileEntry> entries(2);
    entries[0].path = plain_;
    entries[1].path = file_;
    EXPECT_FALSE(store_share_projection(entries, file_));
    const std::string share =
        R"({"schema_version":1,"record_id":"rec","observed_at_ms":1,"grants":[{"grant_id":"g","subject":{"kind":"bearer_link"},)"
        R"("permission":"View","expires_at_ms":null,"revoked":false,"expired":false,"used":false,"exhausted":false,)"
        R"("status":"active","redemptions":0,"max_redemptions":1}]})";
    ASSERT_TRUE(set_attribute(file_, "user.vesk.share", share));
    EXPECT_TRUE(store_share_projection(entries, file_));
    ASSERT_TRUE(entries[1].collab->share);
    EXPECT_EQ(entries[1].collab->share->grants.size(), 1u);
    EXPECT_FALSE(entries[0].collab->share);
    EXPECT_FALSE(store_share_projection(entries, file_));
}

}  // namespace
