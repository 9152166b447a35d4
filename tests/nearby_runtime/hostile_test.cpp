// Hostile peers and clients against a real receiving runtime: each case
// ends with one logged reason, and nothing outside the staging folder or
// under a final name.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

#include "nearby_runtime/pair.h"
#include "nearby_runtime/staging.h"
#include "nearby_runtime/tls.h"
#include "nearby_runtime/wire.h"

namespace nearby_test {
namespace {

namespace nr = nearby_runtime;

// Admits any device key, so the test peer never refuses the runtime and every refusal seen comes
// from the runtime.
class AnyPeer : public nr::PeerCheck {
public:
    bool admit(const nr::DeviceKey&) override { return true; }
};

// A peer speaking the link protocol by hand, with the key of device tag.
class TestPeer {
public:
    // Any failed step returns early and leaves connected_ false.
    TestPeer(std::uint16_t port, std::uint8_t tag) {
        // The runtime ends links while the peer still writes.
        std::signal(SIGPIPE, SIG_IGN);
        // Every seed byte is the tag, so each tag always gives the same seed.
        nr::DeviceSeed seed{};
        seed.fill(tag);
        auto ctx = nr::make_tls_context(seed, false);
        if (!ctx) return;
        ctx_ = std::move(*ctx);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // A ten-second receive timeout bounds each SSL_read, so a runtime that goes silent makes
        // next() return null instead of hanging.
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        ssl_ = SSL_new(ctx_.get());
        // The check is attached before the handshake so that it sees the runtime's certificate.
        nr::attach_peer_check(ssl_, &check_);
        SSL_set_fd(ssl_, fd_);
        connected_ = SSL_connect(ssl_) == 1;
    }
    ~TestPeer() {
        if (ssl_) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }

    bool raw(const std::string& bytes) { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0; }
    bool send(const NearbyJson& message) { return raw(nr::framed(message.dump())); }
    // A data frame is a framed body whose first byte is zero, followed by the raw bytes.
    bool data(const std::string& bytes) { return raw(nr::framed(std::string(1, '\0') + bytes)); }

    // The next message, or null once the runtime ended the link.
    NearbyJson next() {
        nr::FrameReader reader;
        while (true) {
            // An empty outer optional is a framing error; an empty inner optional means more bytes
            // are needed; otherwise a whole frame is buffered.
            auto body = reader.next();
            if (!body) return nullptr;
            if (*body) return NearbyJson::parse(**body, nullptr, false);
            char buffer[4096];
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            // A closed link, a TLS alert or the receive timeout all end here with null.
            if (n <= 0) return nullptr;
            reader.feed(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    nr::TlsContext ctx_;
    AnyPeer check_;
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    bool connected_ = false;
};

std::string sha256_of(const std::string& bytes) {
    // The hex SHA-256 of the bytes, in the form sent as an end message's sha256 field.
    auto ctx = nr::new_sha256();
    EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size());
    return nr::sha256_hex(ctx.get());
}

// Every offer in this file uses this one transfer identifier.
const std::string kTransfer = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// An offer announces the top-level name, the total byte count and the number of entries.
NearbyJson offer_of(const std::string& name, std::uint64_t total, std::uint64_t items) {
    return {{"t", "offer"}, {"transfer", kTransfer}, {"name", name}, {"total", total}, {"items", items}};
}
// An entry header gives its position, its path relative to the offered item ("" is the item
// itself), its kind and its size.
NearbyJson entry(std::uint64_t index, const std::string& path, const std::string& kind, std::uint64_t size) {
    return {{"t", "entry"}, {"index", index}, {"path", path}, {"kind", kind}, {"size", size}};
}

TEST(NearbyHostile, PeersWithoutAValidCertificateOfTheSameHumanAreRefused) {
    NearbyWorld world;
    auto desktop = world.runtime(kDesktop);
    // A stranger, another person's laptop, an expired phone and the desktop's own key are each
    // expected to be refused.
    for (std::uint8_t tag : {kStranger, kBobsLaptop, kExpiredPhone, kDesktop}) {
        TestPeer peer(world.port_of(kDesktop), tag);
        // TLS 1.3 lets the client finish first; the server's verdict arrives
        // as an alert on the first read.
        peer.send(offer_of("x", 0, 1));
        EXPECT_TRUE(peer.next().is_null()) << int(tag);
    }
    // No refused peer left a transfer behind.
    EXPECT_TRUE(desktop->snapshot()["transfers"].empty());
    EXPECT_NE(desktop->log().find("is not certified for this link"), std::string::npos) << desktop->log();
}

TEST(NearbyHostile, BadNamesAreRefusedBeforeAnOfferIsShown) {
    NearbyWorld world;
    auto desktop = world.runtime(kDesktop);
    // Empty and dot names, separators, a leading slash, an embedded NUL, a terminal escape
    // sequence and a 300-character name.
    const std::string names[] = {"", ".", "..", "a/b", "../x", "/etc", std::string("a\0b", 3), "a\x1b[31m", std::string(300, 'n')};
    for (const auto& name : names) {
        TestPeer peer(world.port_of(kDesktop), kLaptop);
        ASSERT_TRUE(peer.connected());
        peer.send(offer_of(name, 0, 1));
        NearbyJson answer = peer.next();
        // Each bad name gets a fail reply, sent over a link that stays up long enough to deliver
        // it.
        EXPECT_EQ(answer["t"], "fail") << name;
    }
    // Text that is not UTF-8 is not JSON at all: the link just ends.
    TestPeer peer(world.port_of(kDesktop), kLaptop);
    // The name is the single raw byte 0xff, framed by hand.
    peer.raw(nr::framed("{\"t\":\"offer\",\"transfer\":\"" + kTransfer + "\",\"name\":\"\xff\",\"total\":0,\"items\":1}"));
    EXPECT_TRUE(peer.next().is_null());
    EXPECT_TRUE(desktop->snapshot()["transfers"].empty());
    EXPECT_TRUE(names_in(desktop->inbox()).empty());
}

// One hostile script: the offer's declared total and item count, the messages sent after accept,
// and a fragment the runtime's log must contain.
struct HostileCase {
    const char* what;
    std::uint64_t total, items;
    std::function<void(TestPeer&)> script;
    const char* logged;
};

TEST(NearbyHostile, HostileEntriesFailTheTransferAndLeaveNothing) {
    const std::string abc = "abc";
    const HostileCase cases[] = {
        {"escaping entry", 0, 2, [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "../x", "file", 0)); },
         "the sender offered the name \"..\""},
        {"nested escape", 0, 3,
         [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "a", "dir", 0)); p.send(entry(2, "a/../../x", "file", 0)); },
         "the sender offered the name \"..\""},
        {"absolute entry", 0, 2, [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "/tmp/x", "file", 0)); },
         "the sender offered an empty name"},
        {"entry in a folder never sent", 0, 2,
         [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "nope/x", "file", 0)); }, "outside the offered folder"},
        {"entry below a file", 0, 2, [](TestPeer& p) { p.send(entry(0, "", "file", 0)); p.send(entry(1, "x", "file", 0)); },
         "entries arrived out of order"},
        {"link", 0, 2, [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "l", "link", 0)); },
         "the sender offered a link entry"},
        {"fifo", 0, 2, [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "f", "fifo", 0)); },
         "the sender offered a fifo entry"},
        {"twice the same entry", 0, 3,
         [](TestPeer& p) { p.send(entry(0, "", "dir", 0)); p.send(entry(1, "a", "dir", 0)); p.send(entry(2, "a", "dir", 0)); },
         "cannot create"},
        {"more bytes than declared", 3, 1, [](TestPeer& p) { p.send(entry(0, "", "file", 3)); p.data("abcd"); },
         "more bytes than declared"},
        {"a file larger than the total", 2, 1, [](TestPeer& p) { p.send(entry(0, "", "file", 3)); }, "more bytes than declared"},
        {"fewer bytes than declared", 5, 1,
         [&](TestPeer& p) { p.send(entry(0, "", "file", 5)); p.data(abc); p.send({{"t", "end"}, {"sha256", sha256_of(abc)}}); },
         "fewer bytes than declared"},
        {"fewer bytes than the total", 9, 1,
         [&](TestPeer& p) {
             // The file itself is complete and checksummed; only the done message shows that 3 of
             // the declared 9 bytes arrived.
             p.send(entry(0, "", "file", 3)); p.data(abc); p.send({{"t", "end"}, {"sha256", sha256_of(abc)}}); p.send({{"t", "done"}});
         },
         "fewer bytes or entries than declared"},
        {"wrong checksum", 3, 1,
         [&](TestPeer& p) { p.send(entry(0, "", "file", 3)); p.data(abc); p.send({{"t", "end"}, {"sha256", sha256_of("abd")}}); },
         "does not match"},
        {"more entries than declared", 0, 1,
         [&](TestPeer& p) {
             // The one declared entry ends cleanly, so the failure can only come from the extra
             // entry at index 1.
             p.send(entry(0, "", "file", 0)); p.send({{"t", "end"}, {"sha256", sha256_of("")}}); p.send(entry(1, "x", "file", 0));
         },
         "more entries than declared"},
        {"oversized frame", 3, 1, [](TestPeer& p) { p.send(entry(0, "", "file", 3)); p.raw(std::string("\x00\x20\x00\x00", 4)); },
         "an oversized frame"},
        {"unknown message", 0, 1, [](TestPeer& p) { p.send({{"t", "steal"}}); }, "an unknown message steal"},
        {"unknown key", 0, 1, [](TestPeer& p) { p.send({{"t", "entry"}, {"index", 0}, {"path", ""}, {"kind", "dir"}, {"size", 0}, {"mode", 7}}); },
         "a malformed entry"},
    };
    // One runtime serves every case and is restarted after each, so no transfer state carries
    // over.
    NearbyWorld world;
    auto desktop = world.runtime(kDesktop);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPeer peer(world.port_of(kDesktop), kLaptop);
        ASSERT_TRUE(peer.connected());
        peer.send(offer_of("item", c.total, c.items));
        // An acceptable offer is answered with offered before anything is decided.
        ASSERT_EQ(peer.next()["t"], "offered");
        // Accepting on the desktop makes the runtime send accept to the peer; only then does the
        // script run.
        ASSERT_EQ(accept(*desktop, kTransfer)["reply"], "done");
        ASSERT_EQ(peer.next()["t"], "accept");
        c.script(peer);
        // Every hostile case must drive the transfer to the same status 5.
        ASSERT_TRUE(desktop->wait_transfer(status_is(kTransfer, 5)).is_object());
        EXPECT_NE(desktop->log().find(c.logged), std::string::npos) << desktop->log();
        // The staging folder lives in the inbox, so an empty inbox means neither staging nor any
        // received item survived.
        EXPECT_TRUE(names_in(desktop->inbox()).empty());
        EXPECT_EQ(desktop->call({{"kind", "cancel"}, {"transfer", kTransfer}})["reply"], "done");
        // The next case reuses the identifier, so it starts as a fresh offer.
        desktop->stop();
        ASSERT_TRUE(desktop->start());
    }
}

TEST(NearbyHostile, AFalselyAnnouncedPeerFailsTheSend) {
    NearbyWorld world;
    auto laptop = world.runtime(kLaptop);
    auto desktop = world.runtime(kDesktop);
    // Waiting until the laptop sees the desktop ensures the desktop's port is announced before the
    // forged hint reuses it.
    ASSERT_TRUE(laptop->wait_available(desktop->device_id()));
    // The tablet is certified, but the address announced for it is the
    // desktop's, which proves the desktop's key.
    const auto tablet = files_test::identity_pair(kTablet).public_key;
    // The forged announcement pairs the tablet's public key with the desktop's port.
    NearbyJson hint = {{"device_key", nr::hex_of(tablet.data(), tablet.size())}, {"port", world.port_of(kDesktop)}};
    // Written under the tablet's device id in the shared announce folder, so the laptop takes it
    // as the tablet's announcement.
    std::ofstream(world.announce_dir() + "/" + NearbyRuntime::device_id_of(kTablet) + ".json") << hint.dump();
    ASSERT_TRUE(laptop->wait_available(NearbyRuntime::device_id_of(kTablet)));
    write_file(world.path("note.txt"), "hello");
    NearbyJson reply = laptop->call({{"kind", "send"}, {"path", world.path("note.txt")}, {"device", NearbyRuntime::device_id_of(kTablet)}});
    ASSERT_EQ(reply["reply"], "queued");
    // The send fails at the laptop, because the certificate presented at that port is the
    // desktop's and not the announced tablet key.
    EXPECT_TRUE(laptop->wait_transfer([](const NearbyJson& t) { return t["status"] == 5; }).is_object());
    EXPECT_TRUE(desktop->snapshot()["transfers"].empty());
    EXPECT_NE(laptop->log().find("is not certified for this link"), std::string::npos) << laptop->log();
}

// Runs a shell command and returns its stdout and stderr together; if popen fails, the result is
// empty.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(NearbyHostile, OpensslClientIsRefusedWithoutACertifiedKeyAndOnTls12) {
    NearbyWorld world;
    auto desktop = world.runtime(kDesktop);
    const std::string key = world.path("stranger.key"), cert = world.path("stranger.pem");
    run("openssl genpkey -algorithm ed25519 -out " + key);
    // A self-signed ed25519 certificate that appears in no identity projection.
    run("openssl req -x509 -new -key " + key + " -subj /CN=stranger -days 2 -out " + cert);
    // -ign_eof keeps the client reading until the runtime has given its verdict.
    const std::string target = "openssl s_client -ign_eof -connect 127.0.0.1:" + std::to_string(world.port_of(kDesktop)) + " ";
    // Each tries to send a frame; the runtime must never read it.
    const std::string attempts[] = {target + "-tls1_2", target + "-tls1_3", target + "-tls1_3 -cert " + cert + " -key " + key};
    for (const auto& attempt : attempts) {
        // The piped bytes are what each client tries to send after the handshake; timeout caps
        // each attempt at ten seconds.
        const std::string out = run("printf '\\000\\000\\000\\002{}' | timeout 10 " + attempt);
        // Each client must report a TLS alert instead of a completed exchange.
        EXPECT_NE(out.find("alert"), std::string::npos) << attempt << "\n" << out;
    }
    EXPECT_TRUE(desktop->snapshot()["transfers"].empty());
    const std::string log = desktop->log();
    EXPECT_NE(log.find("refused a peer"), std::string::npos) << log;
    // Refusals happen at the handshake, so no link is ever set up that could be dropped.
    EXPECT_EQ(log.find("dropped a peer link"), std::string::npos) << log;
}

TEST(NearbyHostile, LocalSocketClosesOnBadFramesAndAdmitsOnlyItsUser) {
    NearbyWorld world;
    auto desktop = world.runtime(kDesktop);
    // The local socket must close on each of these: two bad frame headers, a request with an extra
    // top-level key, and a body that is not JSON.
    const std::string bad[] = {std::string("\x00\x10\x00\x01", 4), std::string("\x00\x00\x00\x00", 4),
                               nr::framed(R"({"app":"ex.vesk.file-explorer","id":1,"body":{"kind":"snapshot"},"x":1})"),
                               nr::framed("not json")};
    for (const auto& bytes : bad) {
        files_test::NearbyClient client(desktop->socket_path());
        ASSERT_TRUE(client.write_raw(bytes));
        // The socket closes without answering, so no frame can be read.
        EXPECT_FALSE(client.read_frame());
    }
    // One connection carries several requests.
    files_test::NearbyClient client(desktop->socket_path());
    EXPECT_EQ(client.call({{"kind", "snapshot"}})["reply"], "snapshot");
    // Retrying a transfer that does not exist gives an error reply, not a closed connection.
    EXPECT_EQ(client.call({{"kind", "retry"}, {"transfer", kTransfer}})["reply"], "error");

    // Acting as another user needs root, so non-root runs end here after the same-user checks.
    if (::getuid() != 0) GTEST_SKIP() << "another user needs root to act as one";
    // Open the way to the socket, so that only the runtime's own check stands.
    for (const std::string& folder : {desktop->home(), desktop->home() + "/run", desktop->home() + "/run/vesk-nearby"})
        ::chmod(folder.c_str(), 0755);
    ::chmod(desktop->socket_path().c_str(), 0666);
    const pid_t child = ::fork();
    if (child == 0) {
        // Exit codes report back to the parent: 3 means the user switch failed, 2 the socket was
        // unreachable, 1 the runtime answered, and 0 it refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        files_test::NearbyClient other(desktop->socket_path());
        if (!other.connected()) ::_exit(2);
        ::_exit(other.call({{"kind", "snapshot"}}).is_object() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only exit 0 passes: the other user reached the socket but got no answer.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(desktop->log().find("refused a local client of another user"), std::string::npos);
}

}  // namespace
}  // namespace nearby_test
