// The stand-in share service driven by the program's own clients: what it
// answers, what it publishes on the item before answering, how it refuses
// broken frames, and the received-file service redeeming its links.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <future>

#include "model/collab_fields.h"
#include "service_peer.h"
#include "sharing/service_channel.h"
#include "support/share_service.h"
#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
using file_explorer::model::ShareStatus;
using sharing_test::filled;
using sharing_test::hex;
using sharing_test::repeat;
using sharing_test::wire_uuid;

// kRecord is the record SetUp puts on the item. The device keys are listed out of order in one
// test.
const Uuid kRecord = filled<16>(0x11);
const Key kPerson = filled<32>(0xAA);
const Key kDeviceA = filled<32>(0xB1);
const Key kDeviceB = filled<32>(0xB2);

// Milliseconds since the epoch, 24 hours from now. The service refuses past expiries, as the
// link_expired case with 1000 shows.
std::uint64_t in_a_day() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>((system_clock::now() + hours(24)).time_since_epoch()).count());
}

// Formats 16 bytes as lowercase hex in 8-4-4-4-12 groups, the form in which read_share reports
// record and grant ids. Example: 16 bytes of 0x11 give "11111111-1111-1111-1111-111111111111".
std::string uuid_text(const Uuid& id) {
    std::string h;
    char two[3];
    for (auto b : id) {
        std::snprintf(two, sizeof two, "%02x", b);
        h += two;
    }
    // h holds 32 hex digits. The cuts at 8, 12, 16 and 20 insert the four hyphens.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

class ShareServiceTest : public ::testing::Test {
protected:
    // Each test gets a fresh service holding Docs/report.txt with the text "quarterly" under
    // kRecord.
    void SetUp() override {
        service.put("Docs/report.txt", "quarterly", kRecord);
        auto started = service.start(true);
        ASSERT_TRUE(started) << started.error();
    }
    // The item's path under the service root. read_share reads the published share state from it.
    std::string item() const { return service.root("Docs/report.txt"); }
    std::expected<ShareResponse, std::string> send(const ShareRequest& r) {
        return run_share_request(service.socket(), r);
    }
    // Redeems a link through the program's received-file client. The callback resolves the
    // descriptor name "fs" to the service's received folder and no other name.
    std::expected<ReceivedResponse, std::string> admit(const std::string& link) {
        return run_received_request(AdmitLink{link}, [&](std::string_view name) -> std::optional<int> {
            if (name == "fs") return service.received_fd();
            return std::nullopt;
        });
    }
    // A View link that expires in a day, with an optional use limit. Returns its text, or "" after
    // recording a failure.
    std::string create_link(std::optional<std::uint32_t> uses) {
        auto r = send(CreateLink{kRecord, Permission::View, in_a_day(), uses});
        EXPECT_TRUE(r && std::holds_alternative<ShareLink>(*r));
        return r && std::holds_alternative<ShareLink>(*r) ? std::get<ShareLink>(*r).text : "";
    }

    files_test::ShareService service;
};

TEST_F(ShareServiceTest, NamesItsSocketOnTheWorkspaceRoot) {
    char value[4096];
    // lgetxattr reads the attribute without following a symlink. n counts bytes with no
    // terminator, so the string is built from n.
    const ssize_t n = ::lgetxattr(service.root().c_str(), "user.vesk.share-control", value, sizeof value);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(n)), service.socket());
}

TEST_F(ShareServiceTest, PersonShareIsPublishedBeforeTheAnswer) {
    const auto expiry = in_a_day();
    // Devices are given as B then A, yet the answer names kDeviceA.
    auto r = send(ShareWithPerson{kRecord, kPerson, {kDeviceB, kDeviceA}, Permission::Edit, expiry});
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(std::holds_alternative<Shared>(*r));
    const Shared& shared = std::get<Shared>(*r);
    EXPECT_EQ(shared.record, kRecord);
    EXPECT_EQ(shared.person, kPerson);
    EXPECT_EQ(shared.device, kDeviceA);
    EXPECT_EQ(shared.expires_at_ms, expiry);
    EXPECT_EQ(shared.delivery, Delivery::Delivered);

    // Read at once: the grant is there as soon as the answer is.
    const auto projection = file_explorer::model::read_share(item());
    ASSERT_TRUE(projection);
    // Ids are compared in the uuid_text form.
    EXPECT_EQ(projection->record_id, uuid_text(kRecord));
    ASSERT_EQ(projection->grants.size(), 1u);
    const auto& grant = projection->grants[0];
    EXPECT_EQ(grant.grant_id, uuid_text(shared.grant));
    ASSERT_TRUE(std::holds_alternative<file_explorer::model::SharedWithPerson>(grant.subject));
    EXPECT_EQ(std::get<file_explorer::model::SharedWithPerson>(grant.subject).person, kPerson);
    EXPECT_EQ(grant.permission, file_explorer::model::SharePermission::Edit);
    EXPECT_EQ(grant.status, ShareStatus::Active);
}

TEST_F(ShareServiceTest, CreatesListsAndRevokesGrants) {
    // No expiry, which later shows as a nullopt expires_at_ms on grants[0].
    ASSERT_TRUE(send(ShareWithPerson{kRecord, kPerson, {kDeviceA}, Permission::View, std::nullopt}));
    const std::string link = create_link(10);
    EXPECT_TRUE(link.starts_with("vesk://share/")) << link;

    // Grants are listed in creation order: the person grant at index 0, the link grant at index 1.
    auto listed = file_explorer::model::read_share(item());
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->grants.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<file_explorer::model::SharedByLink>(listed->grants[1].subject));
    EXPECT_EQ(listed->grants[1].max_redemptions, 10u);
    EXPECT_EQ(listed->grants[0].expires_at_ms, std::nullopt);

    const std::string link_grant = listed->grants[1].grant_id;
    Uuid grant{};
    // Parses the grant id text back into bytes, two hex digits per byte, stepping over a hyphen
    // where it falls. For "11111111-…", bytes 0–3 read i=0,2,4,6, and byte 4 finds '-' at i=8 and
    // reads from 9.
    for (std::size_t i = 0, b = 0; b < 16; ++b, i += 2) {
        if (link_grant[i] == '-') ++i;
        grant[b] = static_cast<std::uint8_t>(std::stoi(link_grant.substr(i, 2), nullptr, 16));
    }
    auto revoked = send(RevokeGrant{grant});
    ASSERT_TRUE(revoked) << revoked.error();
    // The first revoke reports true. A second revoke of the same grant reports false, and only the
    // link grant changes status.
    EXPECT_EQ(std::get<Revoked>(*revoked), (Revoked{grant, true}));
    listed = file_explorer::model::read_share(item());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->grants[1].status, ShareStatus::Revoked);
    EXPECT_EQ(listed->grants[0].status, ShareStatus::Active);

    auto again = send(RevokeGrant{grant});
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<Revoked>(*again), (Revoked{grant, false}));
    // A revoked link no longer redeems. It is refused as InvalidLink.
    EXPECT_EQ(admit(link).value(), ReceivedResponse(ReceivedRefused{ReceivedRefusal::InvalidLink}));
}

TEST_F(ShareServiceTest, RefusesWhatItCannotDo) {
    struct Case {
        const char* name;
        ShareRequest request;
        ShareRefusal reason;
    };
    // Covers an unknown record, an empty device list, a past expiry, zero uses and an unknown
    // grant.
    const Case cases[] = {
        {"unknown_record", ShareWithPerson{filled<16>(0x99), kPerson, {kDeviceA}, Permission::View, {}},
         ShareRefusal::RecordNotFound},
        {"no_devices", ShareWithPerson{kRecord, kPerson, {}, Permission::View, {}}, ShareRefusal::InvalidRequest},
        {"link_expired", CreateLink{kRecord, Permission::View, 1000, 1}, ShareRefusal::InvalidRequest},
        {"link_no_uses", CreateLink{kRecord, Permission::View, in_a_day(), 0}, ShareRefusal::InvalidRequest},
        {"unknown_grant", RevokeGrant{filled<16>(0x77)}, ShareRefusal::RecordNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = send(c.request);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, ShareResponse(ShareRefused{c.reason}));
    }
    // No refused request published anything on the item.
    EXPECT_FALSE(file_explorer::model::read_share(item()));
}

// The raw answer to raw bytes, read as the program reads it.
ShareResponse answer_to(const std::string& socket, const std::string& bytes) {
    // A bare socket skips the client's encoder, so malformed bytes reach the service as written.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zero-filled and at most size minus one bytes are copied, so sun_path stays
    // terminated.
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    sharing_test::send_bytes(fd, bytes);
    const std::string payload = sharing_test::receive_frame(fd);
    ::close(fd);
    auto decoded = decode_share_response(payload);
    EXPECT_TRUE(decoded) << decoded.error;
    // If decoding fails, an Internal refusal comes back, which no case expects, so the comparison
    // fails too.
    return decoded ? *decoded.value : ShareResponse(ShareRefused{ShareRefusal::Internal});
}

TEST_F(ShareServiceTest, MalformedFramesGetTheirRefusal) {
    using sharing_test::frame;
    struct Case {
        const char* name;
        std::string bytes;
        ShareRefusal reason;
    };
    // The first three cases are headers alone. The service answers the length check without a
    // payload ever arriving.
    const Case cases[] = {
        {"length_0", hex("00 00 00 00"), ShareRefusal::InvalidRequest},
        {"length_131073", hex("00 02 00 01"), ShareRefusal::FrameTooLarge},
        {"length_ffffffff", hex("ff ff ff ff"), ShareRefusal::FrameTooLarge},
        {"version_1", frame(hex("01 02") + wire_uuid(0x22)), ShareRefusal::UnsupportedVersion},
        {"variant_3", frame(hex("02 03")), ShareRefusal::InvalidRequest},
        {"trailing_byte", frame(hex("02 02") + wire_uuid(0x22) + hex("00")), ShareRefusal::InvalidRequest},
        {"uuid_17", frame(hex("02 02 11") + repeat(17, 0x22)), ShareRefusal::InvalidRequest},
        {"devices_2_60", frame(hex("02 00") + wire_uuid(0x11) + repeat(32, 0xAA) + hex("80 80 80 80 80 80 80 80 10")),
         ShareRefusal::InvalidRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer_to(service.socket(), c.bytes), ShareResponse(ShareRefused{c.reason}));
    }
}

TEST_F(ShareServiceTest, ServesTwoClientsAtOnce) {
    // The first client sends half a frame and waits; the second is answered
    // meanwhile, and then the first.
    const int slow = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, service.socket().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The frame is a four-byte length plus payload. Seven bytes send the whole header and part of
    // the payload.
    const std::string request = sharing_test::frame(*encode_share_request(RevokeGrant{filled<16>(0x77)}).value);
    sharing_test::send_bytes(slow, request.substr(0, 7));

    // Answered while the slow connection holds a partial frame, so one client does not block the
    // service.
    auto fast = send(ShareWithPerson{kRecord, kPerson, {kDeviceA}, Permission::View, std::nullopt});
    ASSERT_TRUE(fast) << fast.error();
    EXPECT_TRUE(std::holds_alternative<Shared>(*fast));

    sharing_test::send_bytes(slow, request.substr(7));
    // The rest of the frame completes the revoke. The grant is unknown, so the answer is
    // RecordNotFound.
    auto slow_answer = decode_share_response(sharing_test::receive_frame(slow));
    ::close(slow);
    ASSERT_TRUE(slow_answer);
    EXPECT_EQ(*slow_answer.value, ShareResponse(ShareRefused{ShareRefusal::RecordNotFound}));
}

TEST_F(ShareServiceTest, StalledRequestsWaitUntilResumed) {
    // stall holds requests until resume. The 200 ms timeout shows the request still waiting.
    service.stall();
    auto pending = std::async(std::launch::async, [&] { return send(RevokeGrant{filled<16>(0x77)}); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    service.resume();
    auto r = pending.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, ShareResponse(ShareRefused{ShareRefusal::RecordNotFound}));
}

TEST_F(ShareServiceTest, LinksAreRedeemedIntoTheReceivedFolder) {
    // A single-use link. Redemption copies the item into the received folder under its own name
    // with its content.
    const std::string link = create_link(1);
    auto first = admit(link);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(std::holds_alternative<Admitted>(*first));
    const Admitted& admitted = std::get<Admitted>(*first);
    EXPECT_TRUE(admitted.single_file);
    ASSERT_TRUE(admitted.details.location);
    EXPECT_EQ(admitted.details.location->path, service.received() + "/report.txt");
    std::ifstream copy(admitted.details.location->path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "quarterly");

    const auto listed = file_explorer::model::read_share(item());
    ASSERT_TRUE(listed);
    // One redemption exhausts it, and the next attempt is refused with LimitReached.
    EXPECT_EQ(listed->grants[0].redemptions, 1u);
    EXPECT_EQ(listed->grants[0].status, ShareStatus::Exhausted);

    EXPECT_EQ(admit(link).value(), ReceivedResponse(ReceivedRefused{ReceivedRefusal::LimitReached}));
}

TEST_F(ShareServiceTest, RefusesLinksItCannotAdmit) {
    // Two uses. The first admit already placed report.txt in the received folder.
    const std::string twice = create_link(2);
    ASSERT_TRUE(admit(twice));
    struct Case {
        const char* name;
        std::string link;
        ReceivedRefusal reason;
    };
    const Case cases[] = {
        {"same_name_received", twice, ReceivedRefusal::Collision},
        {"not_a_link", "hello", ReceivedRefusal::InvalidLink},
        {"wrong_secret", twice.substr(0, twice.size() - 1) + (twice.back() == '0' ? "1" : "0"),
         ReceivedRefusal::InvalidLink},
        {"unknown_grant", "vesk://share/00000000-0000-4000-8000-000000000000/00", ReceivedRefusal::InvalidLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = admit(c.link);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, ReceivedResponse(ReceivedRefused{c.reason}));
    }
    // The refused collision used nothing up.
    EXPECT_EQ(file_explorer::model::read_share(item())->grants[0].redemptions, 1u);
}

}  // namespace
