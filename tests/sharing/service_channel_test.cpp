/*
 * Tests for the two service channels. run_share_request connects to a socket path, writes one
 * request framed by a 4-byte length, reads one framed response within a size bound and decodes it.
 * Each failing step maps to its own translated message carrying the error. run_received_request
 * instead takes a descriptor through a ServiceLookup, preferring vesk-fs over fs, and leaves the
 * looked-up descriptor open. Its failures map to message ids without detail. Peers run scripts
 * from service_peer.h.
 */
#include "sharing/service_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "service_peer.h"
#include "support/scratch.h"
#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
namespace i18n = file_explorer::i18n;
using sharing_test::frame;
using sharing_test::hex;
using sharing_test::receive_exactly;
using sharing_test::receive_frame;
using sharing_test::send_byte_by_byte;
using sharing_test::send_bytes;
using sharing_test::wire_uuid;

// Expectations are built through the same catalog lookups as the code under test, so they follow
// whatever the catalog says.
std::string text(std::string_view id) { return i18n::tr(id); }
std::string text(std::string_view id, const std::string& error) {
    return i18n::tr_args(id, i18n::Args().text("error", error));
}

const ShareRequest kRevoke = RevokeGrant{sharing_test::filled<16>(0x22)};
const std::string kRevokeBytes = hex("02 02") + wire_uuid(0x22);
// A version-2 link response carrying the text "vesk:x", used as the expected success in several
// cases.
const std::string kLinkResponse = hex("02 01 06") + "vesk:x";

// Peers, by what they do once connected.
sharing_test::PeerScript answer(std::string reply) {
    // The peer reads the whole request frame before replying, so the client's write has finished
    // before any answer arrives.
    return [reply](int fd) {
        receive_frame(fd);
        send_bytes(fd, reply);
    };
}

sharing_test::PeerScript answer_byte_by_byte(std::string reply) {
    return [reply](int fd) {
        receive_frame(fd);
        send_byte_by_byte(fd, reply);
    };
}

// Closing with the request still unread makes the client's end reset.
sharing_test::PeerScript reset_after_header() {
    // Only the 4-byte length is read, then the script returns and the connection closes with
    // request bytes still unread.
    return [](int fd) { receive_exactly(fd, 4); };
}

struct ShareCase {
    const char* name;
    sharing_test::PeerScript peer;
    std::string expected;  // the message, or empty for the link response
};

TEST(ShareChannel, EachStepFailsWithItsMessage) {
    // The 4-byte header of a real response, used to build a frame whose payload is cut short.
    const std::string length_header = frame(kLinkResponse).substr(0, 4);
    const ShareCase cases[] = {
        {"answer", answer(frame(kLinkResponse)), ""},
        {"answer_byte_by_byte", answer_byte_by_byte(frame(kLinkResponse)), ""},
        {"length_0", answer(hex("00 00 00 00")), text("files-share-response-too-large")},
        {"length_131073", answer(hex("00 02 00 01") + std::string(64, 'x')), text("files-share-response-too-large")},
        {"length_ffffffff", answer(hex("ff ff ff ff")), text("files-share-response-too-large")},
        {"closes_without_answer", answer(""), text("files-share-no-response", "connection closed by the service")},
        {"closes_inside_length", answer(hex("00 00")), text("files-share-no-response", "connection closed by the service")},
        {"closes_inside_payload", answer(length_header + kLinkResponse.substr(0, 3)),
         text("files-share-response-truncated", "connection closed by the service")},
        {"resets", reset_after_header(), text("files-share-no-response", std::strerror(ECONNRESET))},
        {"trailing_byte", answer(frame(kLinkResponse + hex("00"))),
         text("files-share-response-invalid", "1 trailing bytes after value")},
        {"version_1", answer(frame(hex("01 01 00"))),
         text("files-share-response-invalid", "protocol version 1, expected 2")},
        {"bad_utf8", answer(frame(hex("02 01 01 ff"))),
         text("files-share-response-invalid", "text is not valid UTF-8")},
    };
    // Each case gets a fresh folder and socket, so a peer left over from one case cannot answer
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_test::TempDir dir;
        const std::string socket = dir / "share.sock";
        sharing_test::ListeningPeer peer(socket, c.peer);
        ASSERT_TRUE(peer.listening());
        // Zero, 131073 and all-ones lengths all get the too-large message. A close before or
        // inside the header is "no response", while a close inside the payload is "truncated".
        auto response = run_share_request(socket, kRevoke);
        if (c.expected.empty()) {
            ASSERT_TRUE(response) << response.error();
            EXPECT_EQ(*response, ShareResponse(ShareLink{"vesk:x"}));
        } else {
            ASSERT_FALSE(response);
            EXPECT_EQ(response.error(), c.expected);
        }
    }
}

TEST(ShareChannel, SendsOneFramedRequestAndNothingMore) {
    files_test::TempDir dir;
    const std::string socket = dir / "share.sock";
    std::string received, after;
    {
        sharing_test::ListeningPeer peer(socket, [&](int fd) {
            received = receive_frame(fd);
            // A revoke response echoing the request's UUID with the flag set.
            send_bytes(fd, frame(hex("02 02") + wire_uuid(0x22) + hex("01")));
            after = receive_exactly(fd, 1);  // ends when the client closes
        });
        auto response = run_share_request(socket, kRevoke);
        ASSERT_TRUE(response) << response.error();
        EXPECT_EQ(*response, ShareResponse(Revoked{sharing_test::filled<16>(0x22), true}));
    }
    // The request is one frame holding exactly the encoded revoke, and the single byte read
    // afterwards is empty because the client closes without sending more.
    EXPECT_EQ(received, kRevokeBytes);
    EXPECT_EQ(after, "");
}

TEST(ShareChannel, PeerThatClosesBeforeReadingIsAFailureNotASignal) {
    files_test::TempDir dir;
    const std::string socket = dir / "share.sock";
    sharing_test::ListeningPeer peer(socket, [](int) {});
    // A large request, so that some of it may still be on its way when the
    // peer has gone; which step notices depends on that race.
    ShareWithPerson many{sharing_test::filled<16>(1), sharing_test::filled<32>(2), {}, Permission::View, {}};
    // 4000 devices still fit in a frame, unlike the 4097 in the next test, so the request is
    // actually sent. Reaching the assertions at all shows the write to a closed peer did not end
    // the process by signal.
    many.devices.resize(4000, sharing_test::filled<32>(3));
    auto response = run_share_request(socket, many);
    ASSERT_FALSE(response);
    const std::string allowed[] = {
        text("files-share-request-failed", std::strerror(EPIPE)),
        text("files-share-request-failed", std::strerror(ECONNRESET)),
        text("files-share-no-response", std::strerror(ECONNRESET)),
        text("files-share-no-response", "connection closed by the service"),
    };
    // Which of the four messages appears depends on whether the peer's close is noticed while
    // writing or while reading.
    EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), response.error()), std::end(allowed))
        << response.error();
}

TEST(ShareChannel, RequestsOverTheFrameBoundAreNotSent) {
    files_test::TempDir dir;
    const std::string socket = dir / "share.sock";
    std::string received = "unset";
    {
        // The peer must see the stream end with no bytes, so nothing of the oversized request went
        // out.
        sharing_test::ListeningPeer peer(socket, [&](int fd) { received = receive_exactly(fd, 1); });
        ShareWithPerson huge{sharing_test::filled<16>(1), sharing_test::filled<32>(2), {}, Permission::View, {}};
        huge.devices.resize(4097, sharing_test::filled<32>(3));
        auto response = run_share_request(socket, huge);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error(), text("files-share-request-too-large"));
    }
    EXPECT_EQ(received, "");
}

TEST(ShareChannel, UnreachableSocketsAreUnavailable) {
    files_test::TempDir dir;
    std::ofstream(dir / "plain") << "x";
    // A missing socket and a missing folder give ENOENT; a regular file at the path gives
    // ECONNREFUSED.
    const std::pair<std::string, int> cases[] = {
        {dir / "missing.sock", ENOENT},
        {dir / "plain", ECONNREFUSED},
        {dir / "missing-folder/share.sock", ENOENT},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        auto response = run_share_request(path, kRevoke);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error(), text("files-share-unavailable-error", std::strerror(error)));
    }
}

TEST(ShareChannel, SocketPathsLongerThanAnAddressAreReachedThroughTheirFolder) {
    files_test::TempDir dir;
    std::string deep = dir.path();
    while (deep.size() < 200) deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    const std::string short_path = dir / "s";
    const std::string long_path = deep + "/share.sock";
    // The path exceeds the 108 bytes a Unix socket address can hold. The socket is therefore bound
    // at a short path and then moved, and the client must reach it through its folder.
    ASSERT_GT(long_path.size(), 108u);
    sharing_test::ListeningPeer peer(short_path, answer(frame(kLinkResponse)));
    std::filesystem::rename(short_path, long_path);
    auto response = run_share_request(long_path, kRevoke);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(*response, ShareResponse(ShareLink{"vesk:x"}));

    // A name too long even inside its folder fails cleanly.
    auto too_long = run_share_request(deep + "/" + std::string(100, 'n'), kRevoke);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), text("files-share-unavailable-error", std::strerror(ENAMETOOLONG)));
}

// --- received-file service ------------------------------------------------

const ReceivedRequest kAdmit = AdmitLink{"vesk+share://x"};
const std::string kAdmitBytes = hex("01 00 0e") + "vesk+share://x";
// An Admitted response with the single-file flag set and the location "/r".
const std::string kAdmittedResponse =
    hex("01 00 01") + wire_uuid(0x41) + wire_uuid(0x42) + hex("00 00 00 01 02") + "/r" + hex("00");

ServiceLookup table(std::map<std::string, int> fds) {
    // Gives a ServiceLookup that resolves only the names in the map, and std::nullopt for any
    // other.
    return [fds](std::string_view name) -> std::optional<int> {
        auto it = fds.find(std::string(name));
        if (it == fds.end()) return std::nullopt;
        return it->second;
    };
}

TEST(ReceivedChannel, AdmitsOverTheFsDescriptorWhenVeskFsIsUnknown) {
    std::string received;
    sharing_test::PairPeer peer([&](int fd) {
        received = receive_frame(fd);
        send_bytes(fd, frame(kAdmittedResponse));
    });
    // Only fs is offered, so it is used when vesk-fs is absent.
    auto response = run_received_request(kAdmit, table({{"fs", peer.client()}}));
    ASSERT_TRUE(response) << response.error();
    const auto* admitted = std::get_if<Admitted>(&*response);
    ASSERT_NE(admitted, nullptr);
    EXPECT_TRUE(admitted->single_file);
    ASSERT_TRUE(admitted->details.location);
    EXPECT_EQ(admitted->details.location->path, "/r");
    // The peer is joined before received is read, since the script writes it from its own thread.
    peer.join();
    EXPECT_EQ(received, kAdmitBytes);
    // The portal's own descriptor stays open.
    EXPECT_NE(::fcntl(peer.client(), F_GETFD), -1);
}

TEST(ReceivedChannel, PrefersVeskFs) {
    // Only the vesk-fs peer answers, with a Collision refusal. Getting that answer shows the fs
    // descriptor was not used.
    sharing_test::PairPeer preferred(answer(frame(hex("01 02 03"))));
    sharing_test::PairPeer other([](int) {});
    auto response = run_received_request(kAdmit, table({{"fs", other.client()}, {"vesk-fs", preferred.client()}}));
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(*response, ReceivedResponse(ReceivedRefused{ReceivedRefusal::Collision}));
}

TEST(ReceivedChannel, BadDescriptorsAreRefusedBeforeAnyWrite) {
    files_test::TempDir dir;
    const int file = ::open((dir / "regular").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    // A number far above those in use, as a freed low one would be reused by
    // the request's own descriptors.
    const int closed = static_cast<int>(::sysconf(_SC_OPEN_MAX)) - 1;
    ASSERT_EQ(::fcntl(closed, F_GETFD), -1);
    // No usable name gives not-available, a closed number fails when it is cloned, and a regular
    // file is refused as an invalid descriptor.
    const std::pair<std::map<std::string, int>, const char*> cases[] = {
        {{}, "files-received-not-available"},
        {{{"other", file}}, "files-received-not-available"},
        {{{"fs", closed}}, "files-received-fd-clone-failed"},
        {{{"vesk-fs", file}}, "files-received-fd-invalid"},
    };
    for (const auto& [fds, id] : cases) {
        SCOPED_TRACE(id);
        auto response = run_received_request(kAdmit, table(fds));
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error(), text(id));
    }
    // The regular file is still empty, so no request bytes were written to it.
    EXPECT_EQ(std::filesystem::file_size(dir / "regular"), 0u);
    ::close(file);
}

struct ReceivedCase {
    const char* name;
    sharing_test::PeerScript peer;
    const char* expected;
};

TEST(ReceivedChannel, EachStepFailsWithItsMessage) {
    // Unlike the share channel, each failure here is a bare message id with no error detail.
    const ReceivedCase cases[] = {
        {"closed_before_request", [](int) {}, "files-received-unavailable"},
        {"closes_without_answer", answer(""), "files-received-no-response"},
        {"resets", reset_after_header(), "files-received-no-response"},
        {"length_0", answer(hex("00 00 00 00")), "files-received-response-too-large"},
        {"length_131073", answer(hex("00 02 00 01")), "files-received-response-too-large"},
        {"closes_inside_payload", answer(hex("00 00 00 09 01 02")), "files-received-response-truncated"},
        {"version_2", answer(frame(hex("02 02 03"))), "files-received-response-invalid"},
        {"trailing_byte", answer(frame(hex("01 02 03 00"))), "files-received-response-invalid"},
        {"relative_location", answer(frame(hex("01 00 01") + wire_uuid(1) + wire_uuid(2) + hex("00 00 00 01 01 72 00"))),
         "files-received-response-invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sharing_test::PairPeer peer(c.peer);
        // The peer that closes at once is gone before the request is written.
        if (std::string_view(c.name) == "closed_before_request") peer.join();
        auto response = run_received_request(kAdmit, table({{"fs", peer.client()}}));
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error(), text(c.expected));
    }
}

TEST(ReceivedChannel, AnswersArrivingByteByByteAreWhole) {
    sharing_test::PairPeer peer(answer_byte_by_byte(frame(kAdmittedResponse)));
    auto response = run_received_request(kAdmit, table({{"fs", peer.client()}}));
    ASSERT_TRUE(response) << response.error();
    // The reply arrives one byte at a time, and the reader must gather the whole frame before it
    // decodes.
    EXPECT_TRUE(std::holds_alternative<Admitted>(*response));
}

}  // namespace
