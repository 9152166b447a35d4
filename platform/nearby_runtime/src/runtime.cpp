/*
 * Runs one single-threaded poll loop that serves local clients, TLS peer links and file transfers
 * together. A send request reads a manifest, connects to a sibling's announced loopback port and
 * offers the transfer once the handshake has admitted the pinned key. The receiver asks its user,
 * then accepts from a resume point, after which the sender streams entry, byte and end frames and
 * finally done. Links and transfers refer to each other only by identifier and look each other up
 * every time, so either can be freed at any moment without leaving a dangling pointer. Outgoing
 * transfers are saved on each status change and come back as failed after a restart, ready to be
 * retried.
 */
#include "nearby_runtime/runtime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "nearby_runtime/manifest.h"
#include "nearby_runtime/names.h"
#include "nearby_runtime/staging.h"
#include "nearby_runtime/wire.h"
#include "vesk_user_identity/device_trust.h"

namespace nearby_runtime {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace vui = vesk_user_identity;

// kReadChunk is the unit for socket reads and for hashing a resumed file's prefix; kSendChunk caps
// the file bytes put in one frame.
constexpr std::size_t kReadChunk = 1 << 16;
constexpr std::size_t kSendChunk = 1 << 18;
// How much a link may hold unsent before the sender stops reading its file.
constexpr std::size_t kSendWindow = 1 << 20;
// How many bytes of records go to the socket in one write.
constexpr int kRecordBatch = 1 << 18;
// How long a closing link keeps reading and discarding the peer's bytes before it is dropped
// anyway.
constexpr auto kDrainFor = std::chrono::seconds(2);
// A local client that does not read its replies is dropped past this.
constexpr std::size_t kClientBacklog = 64u << 20;
// Announcements are rewritten every second and count as current for five, so a few missed rewrites
// do not hide a device.
constexpr auto kAnnounceEvery = milliseconds(1000);
constexpr auto kAnnouncementFresh = std::chrono::seconds(5);
// The identity projection is reread this often, so certificate changes take effect within about a
// second.
constexpr auto kTrustEvery = milliseconds(1000);
// Finished transfers kept for the snapshot; older ones are forgotten.
constexpr std::size_t kFinishedKept = 200;

void log_line(const std::string& text) { std::fprintf(stderr, "vesk-nearby-runtime: %s\n", text.c_str()); }

// A fresh 16-byte identifier for an outgoing transfer, drawn from OpenSSL's random generator.
Id16 random_id() {
    Id16 id{};
    RAND_bytes(id.data(), static_cast<int>(id.size()));
    return id;
}

// A device's identifier in snapshots and send requests is the first 16 bytes of its public key.
Id16 fingerprint_of(const DeviceKey& key) {
    Id16 id{};
    std::copy_n(key.begin(), id.size(), id.begin());
    return id;
}

// The identifier of a workspace root is the first 16 bytes of the SHA-256 of its path text, so the
// same path maps to the same identifier in every run.
Id16 destination_id(const std::string& root) {
    unsigned char digest[32];
    unsigned size = 0;
    EVP_Digest(root.data(), root.size(), digest, &size, EVP_sha256(), nullptr);
    Id16 id{};
    std::copy_n(digest, id.size(), id.begin());
    return id;
}

// Gives the last path component after dropping trailing slashes. For example, "/home/u/work/"
// gives "work", while "/" gives an empty label.
std::string base_name(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Writes a temporary file beside path and renames it over path, so a reader sees either the old
// contents or the new ones, never a half-written file. The pid suffix keeps two processes from
// sharing a temporary.
bool write_file_atomically(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Statuses 0 to 3 are still in progress. Completed, failed and cancelled are finished, though a
// failed transfer can still be retried or cancelled.
bool active(std::uint8_t status) {
    return status == kAwaitingReceiver || status == kAwaitingDecision || status == kQueued || status == kSending;
}

struct Link;

// One transfer in either direction. The sending fields track the position in the manifest and the
// open source file. The receiving fields hold the chosen destination and the staging area that
// collects the bytes.
struct Transfer {
    Id16 id{};
    bool incoming = false;
    std::uint8_t status = kQueued;
    std::string name, device_label;
    DeviceKey peer{};
    std::uint64_t completed = 0, total = 0;
    // The id of the Link currently carrying the transfer, or -1; link_of resolves it and gives
    // null once that link is dead or freed.
    int link = -1;
    // last_progress drives the stall timeout; offered_at starts the clock for the user's decision.
    Clock::time_point last_progress{}, offered_at{};

    // Sending.
    Manifest manifest;
    // The manifest entry being sent and the byte offset within it; an accept message sets both to
    // resume mid-transfer.
    std::size_t next_entry = 0;
    std::uint64_t file_offset = 0;
    int source_fd = -1;
    // Taken when the file is opened, so send_chunk can tell whether the file changed while it was
    // being read.
    struct stat source_stat {};
    Sha256 source_hash;
    // Set once done has been queued, which stops fill and lets a complete message be believed.
    bool all_sent = false;

    // Receiving.
    std::uint64_t items = 0;
    // Chosen by the user's accept and kept across retries, so a later offer of the same transfer
    // resumes into the same place.
    std::optional<Id16> destination;
    // Present only while bytes are being or may be received; it is suspended when the link ends
    // and discarded on failure or cancellation.
    std::unique_ptr<Staging> staging;

    // A transfer forgotten or freed while sending still releases its open source file.
    ~Transfer() {
        if (source_fd >= 0) ::close(source_fd);
    }
};

struct Runtime;

// One TCP connection carrying TLS, and at most one transfer over it. Every frame in both
// directions passes through reader and out.
struct Link {
    struct Check : PeerCheck {
        Runtime* runtime = nullptr;
        // For outgoing links, the only key the handshake may admit: the key of the device the
        // transfer is addressed to.
        std::optional<DeviceKey> pinned;
        bool admit(const DeviceKey& key) override;
    };

    // Taken from next_link and never reused, so a stale Transfer::link cannot match a newer link.
    int id = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    bool outgoing = false;
    bool connecting = false;
    bool handshaken = false;
    // Set when OpenSSL or the socket needs POLLOUT before it can make progress, even if nothing is
    // queued.
    bool want_write = false;
    BIO* wbio = nullptr;  // owned by ssl
    bool closing = false;  // close once everything queued is written
    // After our last word, what the peer still sends is read and dropped until it
    // closes too: closing with unread bytes would reset the link, and the peer could
    // lose that last word to the reset.
    std::optional<Clock::time_point> draining_until;
    // Dead links are skipped by the loop and freed in reap, which also settles their transfer.
    bool dead = false;
    FrameReader reader;
    // Plaintext frames waiting for SSL_write; out_at marks how far they have been written.
    std::string out;
    std::size_t out_at = 0;
    // The transfer this link carries, by identifier. release_link clears it, so frames arriving
    // afterwards no longer reach that transfer.
    std::optional<Id16> transfer;
    Check check;
    // When the link was made, for the handshake stall check.
    Clock::time_point started = Clock::now();
    // Empty when the link ended by drop or draining; reap then falls back to a generic reason.
    std::string gone_reason;

    // SSL_free also frees both BIOs given to SSL_set_bio. Those were made with BIO_NOCLOSE, so the
    // socket is closed here separately.
    ~Link() {
        if (ssl) SSL_free(ssl);
        if (fd >= 0) ::close(fd);
    }
    // Bytes queued but not yet taken by SSL_write. Records that were encrypted but not yet flushed
    // are counted by unflushed instead.
    std::size_t unsent() const { return out.size() - out_at; }
    // Records written by TLS but still in the batch buffer.
    bool unflushed() const { return BIO_wpending(wbio) > 0; }
    // Queues one JSON message as a frame; it goes out on the next write_link.
    void send(const Json& message) { out += framed(dump(message)); }
};

// A local connection from the same user. Requests come in as frames and replies are queued in out
// until the socket takes them.
struct Client {
    int fd = -1;
    FrameReader reader;
    std::string out;
    std::size_t out_at = 0;
    bool dead = false;
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
};

// A device certified for the same identity as this one. port is set only while its announcement is
// fresh and names its key.
struct Sibling {
    vui::DeviceCert cert;
    std::optional<std::uint16_t> port;  // from a fresh announcement
};

// The whole runtime state, shared by every handler in the loop.
struct Runtime {
    Config config;
    DeviceKey own_key{};
    TlsContext server_ctx, client_ctx;
    int listen_fd = -1, local_fd = -1;
    std::uint16_t port = 0;
    std::string announcement;
    std::optional<vui::TrustedIdentityProjectionV2> projection;
    std::vector<Sibling> siblings;
    // Ordered by id, so links are pumped in the order they were made.
    std::map<int, std::unique_ptr<Link>> links;
    int next_link = 1;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::unique_ptr<Transfer>> transfers;
    std::set<Id16> remembered;
    Clock::time_point next_announce{}, next_trust{};
    // The throttle's token bucket: bytes that may still be sent, refilled at the configured rate
    // since throttle_at.
    double throttle_tokens = 0;
    Clock::time_point throttle_at = Clock::now();

    // Frees links first, which closes their TLS sessions and sockets, then closes both listeners.
    // Removing the announcement file makes siblings' scans stop finding a port for this device.
    ~Runtime() {
        links.clear();
        if (listen_fd >= 0) ::close(listen_fd);
        if (local_fd >= 0) ::close(local_fd);
        if (!announcement.empty()) ::unlink(announcement.c_str());
        if (!config.socket_path.empty()) ::unlink(config.socket_path.c_str());
    }

    // ---- setup -------------------------------------------------------------

    std::expected<void, std::string> start() {
        // Both contexts present the same device key; they differ only in whether they accept or
        // connect.
        own_key = device_key_of(config.device_seed);
        auto server = make_tls_context(config.device_seed, true);
        auto client = make_tls_context(config.device_seed, false);
        if (!server || !client) return std::unexpected("TLS: " + (server ? client.error() : server.error()));
        server_ctx = std::move(*server);
        client_ctx = std::move(*client);
        // The listener must exist first, because its kernel-chosen port goes into the
        // announcement.
        if (auto opened = open_listener(); !opened) return opened;
        if (auto opened = open_local_socket(); !opened) return opened;
        std::error_code ec;
        std::filesystem::create_directories(config.announce_dir, ec);
        std::filesystem::create_directories(config.state_dir, ec);
        // Named by this device's key fingerprint, the same name scan_announcements builds for a
        // sibling.
        announcement = config.announce_dir + "/" + vui::device_fingerprint(own_key) + ".json";
        // Siblings must be known before any link can be admitted; load_outgoing then brings back
        // saved transfers as failed.
        refresh_trust();
        announce();
        load_outgoing();
        return {};
    }

    std::expected<void, std::string> open_listener() {
        // Binds port 0 on loopback, so the kernel picks a free port and getsockname reports it.
        // Peers are only ever reached on this host.
        listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listen_fd < 0 || ::bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_fd, 16) != 0 || ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return std::unexpected(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
        port = ntohs(address.sin_port);
        return {};
    }

    std::expected<void, std::string> open_local_socket() {
        const std::string& path = config.socket_path;
        sockaddr_un address{};
        // sun_path also needs room for the terminating NUL, so the path must be strictly shorter
        // than the array.
        if (path.size() >= sizeof address.sun_path) return std::unexpected(path + ": the path is too long");
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
        ::unlink(path.c_str());
        // Any stale socket file was removed above so bind can succeed. The folder is limited to
        // its owner, and the socket to mode 0600 once bound.
        local_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (local_fd < 0 || ::bind(local_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(local_fd, 16) != 0)
            return std::unexpected(path + ": " + std::strerror(errno));
        ::chmod(path.c_str(), 0600);
        return {};
    }

    // ---- trust and discovery ------------------------------------------------

    void refresh_trust() {
        // A projection that cannot be read clears siblings and the projection, and with no
        // projection admit refuses every key. The log line appears only when a usable projection
        // is lost, not on every failed reread.
        const std::uint64_t now = vui::now_unix_ns();
        auto read = vui::read_projection_file(config.trusted_identities, now);
        if (auto* error = std::get_if<vui::DecodeError>(&read)) {
            if (projection) log_line("identity projection unusable: " + error->text);
            projection.reset();
            siblings.clear();
            return;
        }
        projection = std::get<vui::TrustedIdentityProjectionV2>(std::move(read));
        std::vector<Sibling> fresh;
        // Rebuilt from scratch each time, with ports unknown until scan_announcements fills them
        // in.
        for (auto& cert : vui::sibling_devices(*projection, own_key, now)) fresh.push_back({std::move(cert), std::nullopt});
        siblings = std::move(fresh);
        scan_announcements();
    }

    // Announcements only say where a device might listen; the handshake
    // decides who it is.
    void scan_announcements() {
        // Only siblings' files are read, each named by the sibling's key fingerprint. A file older
        // than kAnnouncementFresh, or a missing one, leaves that sibling unavailable.
        const auto now = std::filesystem::file_time_type::clock::now();
        for (auto& sibling : siblings) {
            sibling.port.reset();
            const std::string path =
                config.announce_dir + "/" + vui::device_fingerprint(sibling.cert.device_public_key) + ".json";
            std::error_code ec;
            const auto written = std::filesystem::last_write_time(path, ec);
            if (ec || now - written > kAnnouncementFresh) continue;
            std::ifstream in(path, std::ios::binary);
            // At most 4096 bytes are read, so a huge file cannot make the loop read without bound.
            std::string text(4096, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            auto document = parse_strict(text);
            if (!document || check_keys(*document, {"device_key", "port"})) continue;
            auto key = text_field(*document, "device_key");
            auto port_number = unsigned_field(*document, "port");
            if (!key || !port_number || *port_number == 0 || *port_number > 65535) continue;
            const DeviceKey& expected = sibling.cert.device_public_key;
            // The announced key must equal the certified key for that file name. Any other
            // content, or a port outside 1 to 65535, is ignored.
            if (*key != hex_of(expected.data(), expected.size())) continue;
            sibling.port = static_cast<std::uint16_t>(*port_number);
        }
    }

    void announce() {
        // Rewritten on every round, so its modification time keeps it fresh for siblings.
        Json body = {{"device_key", hex_of(own_key.data(), own_key.size())}, {"port", port}};
        if (!write_file_atomically(announcement, dump(body))) log_line("cannot write " + announcement);
    }

    bool admit(const DeviceKey& key, const std::optional<DeviceKey>& pinned) {
        // Refuses everything without a projection, refuses this device's own key, and refuses any
        // key but the pinned one on outgoing links. An offered key must belong to a current
        // sibling and still be certified at this moment.
        if (!projection || key == own_key) return false;
        if (pinned && key != *pinned) return false;
        for (const auto& sibling : siblings)
            if (sibling.cert.device_public_key == key)
                return vui::certified_device(*projection, key, vui::now_unix_ns()).has_value();
        return false;
    }

    const Sibling* sibling_of(const DeviceKey& key) const {
        for (const auto& sibling : siblings)
            if (sibling.cert.device_public_key == key) return &sibling;
        return nullptr;
    }

    // ---- transfers ------------------------------------------------------------

    Transfer* find_transfer(const Id16& id) {
        for (auto& transfer : transfers)
            if (transfer->id == id) return transfer.get();
        return nullptr;
    }

    Link* link_of(const Transfer& transfer) {
        // Gives null for a freed link and for a dead one, so callers never queue to a link about
        // to be reaped.
        auto found = links.find(transfer.link);
        return found == links.end() || found->second->dead ? nullptr : found->second.get();
    }

    void set_status(Transfer& transfer, std::uint8_t status) {
        // Every status change of an outgoing transfer rewrites the saved list, so a restart sees
        // the latest state.
        transfer.status = status;
        if (!transfer.incoming) save_outgoing();
    }

    void forget_old_transfers() {
        // Counts finished transfers, failed ones included, and removes the oldest completed or
        // cancelled ones until at most kFinishedKept remain. For example, with 205 finished of
        // which 10 failed, the 5 oldest non-failed ones go. Failed transfers are never removed
        // here, since they can be retried.
        std::size_t finished = 0;
        for (const auto& transfer : transfers) finished += active(transfer->status) ? 0 : 1;
        for (auto it = transfers.begin(); finished > kFinishedKept && it != transfers.end();) {
            if (active((*it)->status) || (*it)->status == kFailed) {
                ++it;
                continue;
            }
            it = transfers.erase(it);
            --finished;
        }
    }

    // Ends the transfer's link after what is queued has been written.
    void release_link(Transfer& transfer, const std::optional<Json>& last_word) {
        // The optional last word is queued before closing is set, so write_link sends it and only
        // then shuts the link down.
        if (Link* link = link_of(transfer)) {
            if (last_word) link->send(*last_word);
            link->closing = true;
            // Detaching both sides means later frames on this link find no transfer, and a later
            // link can take the transfer over.
            link->transfer.reset();
        }
        transfer.link = -1;
        if (transfer.source_fd >= 0) ::close(transfer.source_fd);
        transfer.source_fd = -1;
        // Staging is suspended, not discarded, so the bytes received so far remain for a resume.
        if (transfer.staging) transfer.staging->suspend();
    }

    // A failure that leaves nothing worth resuming.
    void fail(Transfer& transfer, const std::string& reason) {
        log_line("transfer " + hex_of(transfer.id) + " (" + transfer.name + ") failed: " + reason);
        release_link(transfer, Json{{"t", "fail"}, {"text", reason}});
        // A failed incoming transfer keeps nothing, so its progress goes back to zero. An outgoing
        // one keeps its count until an accept recomputes it.
        if (transfer.staging) transfer.staging->discard();
        if (transfer.incoming) transfer.completed = 0;
        set_status(transfer, kFailed);
    }

    // A broken or stalled link: what arrived stays for a retry to resume.
    void interrupt(Transfer& transfer, const std::string& reason) {
        log_line("transfer " + hex_of(transfer.id) + " (" + transfer.name + ") interrupted: " + reason);
        release_link(transfer, std::nullopt);
        // An offer that lost its link before the user decided becomes cancelled. attach_offer
        // therefore answers a later offer of the same transfer with decline.
        set_status(transfer, transfer.status == kAwaitingDecision ? kCancelled : kFailed);
    }

    void cancel(Transfer& transfer, const char* word) {
        // word is the message the peer receives: cancel, decline or lapse.
        release_link(transfer, Json{{"t", word}});
        if (transfer.staging) transfer.staging->discard();
        set_status(transfer, kCancelled);
    }

    // ---- sending ---------------------------------------------------------------

    std::expected<void, std::string> start_send(const SendRequest& request) {
        const Sibling* target = nullptr;
        // Matches the requested identifier against each sibling's key prefix; the last match wins.
        for (const auto& sibling : siblings)
            if (fingerprint_of(sibling.cert.device_public_key) == request.device) target = &sibling;
        if (!target) return std::unexpected(std::string("unknown device"));
        // A sibling without a fresh announcement has no port to reach it on.
        if (!target->port) return std::unexpected(target->cert.device_label + " is not available");
        auto manifest = read_manifest(request.path);
        if (!manifest) return std::unexpected(manifest.error());
        auto transfer = std::make_unique<Transfer>();
        transfer->id = random_id();
        transfer->name = manifest->name;
        transfer->total = manifest->total;
        transfer->manifest = std::move(*manifest);
        transfer->device_label = target->cert.device_label;
        transfer->peer = target->cert.device_public_key;
        Transfer& added = *transfers.emplace_back(std::move(transfer));
        // Saved as queued before connecting. If connect_to fails it immediately turns the transfer
        // into failed, which is then saved too.
        set_status(added, kQueued);
        connect_to(added);
        return {};
    }

    void connect_to(Transfer& transfer) {
        const Sibling* sibling = sibling_of(transfer.peer);
        if (!sibling || !sibling->port) return interrupt(transfer, transfer.device_label + " is not available");
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(*sibling->port);
        // The socket is non-blocking, so EINPROGRESS is the usual result; pump reads SO_ERROR once
        // the socket reports ready.
        if (fd < 0 || (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
            const std::string reason = std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return interrupt(transfer, "cannot reach " + transfer.device_label + ": " + reason);
        }
        Link& link = add_link(fd, true);
        link.connecting = true;
        // Pins the handshake to the addressee's key, so a different sibling listening on that port
        // is refused.
        link.check.pinned = transfer.peer;
        link.transfer = transfer.id;
        transfer.link = link.id;
        transfer.last_progress = Clock::now();
    }

    // Records go to the socket through a buffer: one write of many records
    // instead of one per 16 KiB record, so a bulk send costs far fewer
    // system calls and loopback segments. write_link flushes it.
    static BIO* batched_socket_writer(int fd) {
        // The buffer BIO sits in front of a socket BIO that does not close the fd; the fd is
        // closed by the Link.
        BIO* buffer = BIO_new(BIO_f_buffer());
        BIO_set_write_buffer_size(buffer, kRecordBatch);
        return BIO_push(buffer, BIO_new_socket(fd, BIO_NOCLOSE));
    }

    Link& add_link(int fd, bool outgoing) {
        auto link = std::make_unique<Link>();
        link->id = next_link++;
        link->fd = fd;
        link->outgoing = outgoing;
        link->ssl = SSL_new(outgoing ? client_ctx.get() : server_ctx.get());
        link->wbio = batched_socket_writer(fd);
        // Reads go straight to the socket, while writes go through the batching buffer that flush
        // empties. The SSL then owns both BIOs.
        SSL_set_bio(link->ssl, BIO_new_socket(fd, BIO_NOCLOSE), link->wbio);
        link->check.runtime = this;
        attach_peer_check(link->ssl, &link->check);
        if (outgoing) SSL_set_connect_state(link->ssl);
        else SSL_set_accept_state(link->ssl);
        // Disables Nagle's delay, so a flushed batch or a small control frame is sent at once.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The returned reference stays valid, because links holds unique_ptrs that do not move
        // when the map changes.
        return *links.emplace(link->id, std::move(link)).first->second;
    }

    // The outgoing link finished its handshake: make the offer.
    void offer(Link& link, Transfer& transfer) {
        // items counts every manifest entry, including the root's own entry, and the receiver
        // checks entry indexes against it.
        link.send({{"t", "offer"},
                   {"transfer", hex_of(transfer.id)},
                   {"name", transfer.name},
                   {"total", transfer.total},
                   {"items", transfer.manifest.entries.size()}});
    }

    std::size_t throttle_allowance() {
        // Unthrottled sends may always take a full kSendChunk.
        if (config.throttle_bytes_per_second == 0) return kSendChunk;
        const auto now = Clock::now();
        const double rate = static_cast<double>(config.throttle_bytes_per_second);
        // Refills the bucket at the configured rate and caps it at a tenth of a second's worth
        // plus kReadChunk. For example, at 1,000,000 bytes per second, 20 ms adds 20,000 tokens,
        // and the cap is 165,536.
        throttle_tokens = std::min(rate / 10 + kReadChunk,
                                   throttle_tokens + rate * std::chrono::duration<double>(now - throttle_at).count());
        throttle_at = now;
        // Gives nothing below one token; otherwise it gives the whole tokens, capped at
        // kSendChunk. send_chunk spends the bytes it actually read.
        return throttle_tokens < 1 ? 0 : std::min<std::size_t>(kSendChunk, static_cast<std::size_t>(throttle_tokens));
    }

    // Queues file bytes while the link has room; false when the transfer failed.
    bool fill(Link& link, Transfer& transfer) {
        // Stops once kSendWindow bytes wait unsent, so a slow receiver limits how far ahead the
        // file is read.
        while (transfer.status == kSending && !transfer.all_sent && link.unsent() < kSendWindow) {
            if (transfer.source_fd < 0) {
                if (transfer.next_entry == transfer.manifest.entries.size()) {
                    link.send({{"t", "done"}});
                    transfer.all_sent = true;
                    return true;
                }
                // Each pass either sends done after the last entry, starts the next entry, or
                // sends one chunk of the current file.
                if (auto opened = begin_source_entry(link, transfer); !opened) {
                    fail(transfer, opened.error());
                    return false;
                }
                continue;
            }
            const std::size_t allowance = throttle_allowance();
            // With no tokens left, fill waits for a later round; with a throttle set, poll then
            // sleeps up to 50 ms.
            if (allowance == 0) return true;
            if (auto sent = send_chunk(link, transfer, allowance); !sent) {
                fail(transfer, sent.error());
                return false;
            }
        }
        return true;
    }

    std::expected<void, std::string> begin_source_entry(Link& link, Transfer& transfer) {
        const ManifestEntry& entry = transfer.manifest.entries[transfer.next_entry];
        // The entry header goes out before the file is opened. A directory needs nothing more and
        // moves straight on.
        link.send({{"t", "entry"},
                   {"index", transfer.next_entry},
                   {"path", entry.rel},
                   {"kind", entry.dir ? "dir" : "file"},
                   {"size", entry.size}});
        if (entry.dir) {
            ++transfer.next_entry;
            return {};
        }
        const std::string path = source_path(transfer.manifest.root, entry.rel);
        // O_NOFOLLOW refuses a link that has replaced the file since the manifest was read.
        transfer.source_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (transfer.source_fd < 0) return std::unexpected(path + ": " + std::strerror(errno));
        // The file must still be a regular file of exactly the size the manifest and offer
        // declared.
        if (::fstat(transfer.source_fd, &transfer.source_stat) != 0 || !S_ISREG(transfer.source_stat.st_mode) ||
            static_cast<std::uint64_t>(transfer.source_stat.st_size) != entry.size)
            return std::unexpected(path + " changed during the send");
        transfer.source_hash = new_sha256();
        std::string buffer(kReadChunk, '\0');
        // A resumed file: the receiver hashes what it holds, so must we.
        for (std::uint64_t at = 0; at < transfer.file_offset;) {
            const ssize_t n = ::pread(transfer.source_fd, buffer.data(),
                                      std::min<std::uint64_t>(buffer.size(), transfer.file_offset - at), static_cast<off_t>(at));
            // A short or failed read of the prefix means the file no longer holds what was already
            // sent.
            if (n <= 0) return std::unexpected(path + " changed during the send");
            EVP_DigestUpdate(transfer.source_hash.get(), buffer.data(), static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
        return {};
    }

    // Reads up to size bytes of the current file straight into a frame at
    // the end of the link's queue, where they are also hashed: one copy from
    // the page cache, none between buffers. Gives what pread gave (and its
    // errno).
    ssize_t queue_file_bytes(Link& link, Transfer& transfer, std::size_t size) {
        const std::size_t at = link.out.size();
        // The frame is laid out as a 4-byte length, one zero byte and then the file bytes. For
        // example, with the queue at 100 bytes, the data starts at byte 105.
        const std::size_t body_at = at + kFrameHeadBytes + 1;
        ssize_t n = 0;
        int error = 0;
        link.out.resize_and_overwrite(body_at + size, [&](char* data, std::size_t) {
            n = ::pread(transfer.source_fd, data + body_at, size, static_cast<off_t>(transfer.file_offset));
            error = errno;
            // Returning at cuts off the space reserved for the frame, leaving the queue exactly as
            // it was.
            if (n <= 0) return at;
            put_frame_head(data + at, 1 + static_cast<std::size_t>(n));
            data[at + kFrameHeadBytes] = '\0';  // marks a body of file bytes
            EVP_DigestUpdate(transfer.source_hash.get(), data + body_at, static_cast<std::size_t>(n));
            return body_at + static_cast<std::size_t>(n);
        });
        // errno is captured right after pread and restored here, so the caller reports pread's
        // error and not one from a later call.
        errno = error;
        return n;
    }

    std::expected<void, std::string> send_chunk(Link& link, Transfer& transfer, std::size_t allowance) {
        const ManifestEntry& entry = transfer.manifest.entries[transfer.next_entry];
        const std::string path = source_path(transfer.manifest.root, entry.rel);
        // Never negative, because file_offset never passes the entry's size.
        const std::uint64_t left = entry.size - transfer.file_offset;
        if (left > 0) {
            const ssize_t n = queue_file_bytes(link, transfer, std::min<std::uint64_t>(left, allowance));
            if (n < 0) return std::unexpected(path + ": " + std::strerror(errno));
            // Reading nothing before the declared size means the file has shrunk.
            if (n == 0) return std::unexpected(path + " changed during the send");
            transfer.file_offset += static_cast<std::uint64_t>(n);
            transfer.completed += static_cast<std::uint64_t>(n);
            // Spends exactly the bytes read, which may be fewer than the allowance.
            if (config.throttle_bytes_per_second) throttle_tokens -= static_cast<double>(n);
        }
        if (transfer.file_offset < entry.size) return {};
        struct stat now {};
        char probe = 0;
        // After the last byte, the file must keep the size and modification time it had when
        // opened, and a one-byte read at its end must find nothing. Otherwise the hash may not
        // describe what was sent.
        if (::fstat(transfer.source_fd, &now) != 0 || now.st_size != transfer.source_stat.st_size ||
            now.st_mtim.tv_sec != transfer.source_stat.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != transfer.source_stat.st_mtim.tv_nsec ||
            ::pread(transfer.source_fd, &probe, 1, static_cast<off_t>(entry.size)) != 0)
            return std::unexpected(path + " changed during the send");
        // The digest covers the whole file, including any prefix hashed for a resume, so the
        // receiver can compare it with what it staged.
        link.send({{"t", "end"}, {"sha256", sha256_hex(transfer.source_hash.get())}});
        ::close(transfer.source_fd);
        transfer.source_fd = -1;
        transfer.file_offset = 0;
        ++transfer.next_entry;
        return {};
    }

    // ---- peer messages ------------------------------------------------------

    void on_peer_frame(Link& link, std::string_view body) {
        Transfer* transfer = link.transfer ? find_transfer(*link.transfer) : nullptr;
        // Frames are never empty, since the frame reader refuses a length of 0. A leading zero
        // byte marks raw file bytes, as laid out by queue_file_bytes.
        if (body[0] == '\0') {
            // File bytes are accepted only for an incoming transfer that is receiving into
            // staging.
            if (!transfer || !transfer->incoming || transfer->status != kSending || !transfer->staging)
                return drop(link, "bytes outside a transfer");
            if (auto written = transfer->staging->write(body.substr(1)); !written)
                return fail(*transfer, written.error());
            transfer->completed += body.size() - 1;
            transfer->last_progress = Clock::now();
            // Checked after the write, so a sender sending more than it declared fails the
            // transfer.
            if (transfer->completed > transfer->total) return fail(*transfer, "more bytes than declared");
            return;
        }
        auto message = parse_strict(body);
        // A bad message fails the transfer the link carries. With no transfer attached, only the
        // link is dropped.
        if (!message || !message->is_object() || !message->contains("t") || !message->at("t").is_string())
            return transfer ? fail(*transfer, "a malformed message") : drop(link, "a malformed message");
        const std::string kind = message->at("t").get<std::string>();
        if (!transfer) {
            // Only a link accepted from a peer may start a transfer, and only with an offer.
            if (link.outgoing || kind != "offer") return drop(link, "a message outside a transfer");
            return on_offer(link, *message);
        }
        auto refused = transfer->incoming ? on_sender_message(link, *transfer, kind, *message)
                                          : on_receiver_message(link, *transfer, kind, *message);
        // Any refusal from the handlers fails the transfer, which tells the peer why.
        if (!refused) fail(*transfer, refused.error());
    }

    void drop(Link& link, const std::string& reason) {
        log_line("dropped a peer link: " + reason);
        // No gone_reason is set, so reap reports the link as having simply ended.
        link.dead = true;
    }

    void on_offer(Link& link, const Json& message) {
        // An offer must have exactly these keys, and its item count must lie between 1 and
        // kMaxManifestEntries.
        if (check_keys(message, {"t", "transfer", "name", "total", "items"})) return drop(link, "a malformed offer");
        auto id = id_field(message, "transfer");
        auto name = text_field(message, "name");
        auto total = unsigned_field(message, "total");
        auto items = unsigned_field(message, "items");
        if (!id || !name || !total || !items || *items == 0 || *items > kMaxManifestEntries)
            return drop(link, "a malformed offer");
        // A bad name is answered with fail rather than a silent drop, so the sender learns the
        // reason.
        if (auto fault = name_fault(*name)) {
            link.send({{"t", "fail"}, {"text", "the receiver refuses " + *fault}});
            link.closing = true;
            return log_line("refused an offer of " + *fault);
        }
        // The sender is identified by the key it proved in the handshake, not by anything it
        // claims in the offer.
        const Sibling* sibling = sibling_of(link.check.peer_key);
        if (!sibling) return drop(link, "an offer from an unknown device");
        Transfer* known = find_transfer(*id);
        // A known identifier is only accepted again from the same sender for an incoming transfer;
        // that is a retry of the same transfer.
        if (known && (!known->incoming || known->peer != link.check.peer_key))
            return drop(link, "an offer that reuses another transfer's identifier");
        if (!known) {
            auto transfer = std::make_unique<Transfer>();
            transfer->id = *id;
            transfer->incoming = true;
            transfer->peer = link.check.peer_key;
            known = transfers.emplace_back(std::move(transfer)).get();
        }
        known->device_label = sibling->cert.device_label;
        return attach_offer(link, *known, *name, *total, *items);
    }

    void attach_offer(Link& link, Transfer& transfer, const std::string& name, std::uint64_t total, std::uint64_t items) {
        // A retry may arrive while an older link still carries the transfer; the older one is
        // closed and the new one takes over.
        if (Link* previous = link_of(transfer)) previous->closing = true;
        link.transfer = transfer.id;
        transfer.link = link.id;
        transfer.last_progress = Clock::now();
        // A transfer already cancelled or completed here answers the retried offer at once and
        // goes no further.
        if (transfer.status == kCancelled) return release_link(transfer, Json{{"t", "decline"}});
        if (transfer.status == kCompleted) return release_link(transfer, Json{{"t", "complete"}});
        // An offer that differs in name, total or item count cannot resume, so its staged bytes
        // are thrown away.
        const bool changed = transfer.name != name || transfer.total != total || transfer.items != items;
        if (transfer.staging) transfer.staging->suspend();
        if (changed && transfer.staging) {
            transfer.staging->discard();
            transfer.staging.reset();
        }
        transfer.name = name;
        transfer.total = total;
        transfer.items = items;
        // Without an earlier accept, the user is asked first and the offered message tells the
        // sender to wait.
        if (!transfer.destination) {
            transfer.offered_at = Clock::now();
            link.send({{"t", "offered"}});
            return set_status(transfer, kAwaitingDecision);
        }
        // Accepted before: a retry, which resumes into the same destination.
        start_receiving(transfer);
    }

    void start_receiving(Transfer& transfer) {
        const std::string root = destination_root(*transfer.destination);
        // The destination must still be an existing, writable workspace root.
        if (root.empty()) return fail(transfer, "the destination is no longer available");
        if (!transfer.staging) {
            // A new staging area starts counting from zero; a kept one keeps the progress it had
            // reached.
            transfer.staging = std::make_unique<Staging>(root, transfer.id, transfer.name);
            transfer.completed = 0;
        }
        if (auto opened = transfer.staging->open(); !opened) return fail(transfer, opened.error());
        // The accept names the entry and byte where staging ends, so the sender skips everything
        // already held.
        const ResumePoint point = transfer.staging->resume_point();
        if (point.entry > 0 || point.offset > 0)
            log_line("resuming " + transfer.name + " at entry " + std::to_string(point.entry) + ", byte " +
                     std::to_string(point.offset));
        transfer.last_progress = Clock::now();
        // The accept goes out only if the sender is still connected; the status becomes sending
        // either way.
        if (Link* link = link_of(transfer)) link->send({{"t", "accept"}, {"entry", point.entry}, {"offset", point.offset}});
        set_status(transfer, kSending);
    }

    std::expected<void, std::string> on_sender_message(Link&, Transfer& transfer, const std::string& kind,
                                                       const Json& message) {
        // Cancel and fail are honoured in any status; every other message needs an active staging
        // area.
        if (kind == "cancel") {
            cancel(transfer, "cancel");
            return {};
        }
        if (kind == "fail") {
            auto text = message.contains("text") ? text_field(message, "text") : std::expected<std::string, std::string>("");
            log_line("the sender of " + hex_of(transfer.id) + " failed: " + text.value_or("?"));
            release_link(transfer, std::nullopt);
            if (transfer.staging) transfer.staging->discard();
            set_status(transfer, kFailed);
            return {};
        }
        if (transfer.status != kSending || !transfer.staging) return std::unexpected("an unexpected " + kind + " message");
        transfer.last_progress = Clock::now();
        if (kind == "entry") {
            if (check_keys(message, {"t", "index", "path", "kind", "size"})) return std::unexpected(std::string("a malformed entry"));
            auto index = unsigned_field(message, "index");
            auto path = text_field(message, "path");
            auto entry_kind = text_field(message, "kind");
            auto size = unsigned_field(message, "size");
            if (!index || !path || !entry_kind || !size) return std::unexpected(std::string("a malformed entry"));
            if (*entry_kind != "dir" && *entry_kind != "file")
                return std::unexpected("the sender offered a " + *entry_kind + " entry");
            if (*index >= transfer.items) return std::unexpected(std::string("more entries than declared"));
            // A resumed file declares its whole size, part of which is staged.
            const ResumePoint point = transfer.staging->resume_point();
            // A resumed entry declares its full size, so its already-staged bytes do not count
            // against what is left.
            const std::uint64_t staged = *index == point.entry ? std::min(point.offset, *size) : 0;
            // What this entry still needs must fit in what the total has left. For example, with a
            // total of 1000, 600 completed, size 500 and 200 staged, the 300 needed fits in the
            // 400 left.
            if (*size - staged > transfer.total - std::min(transfer.total, transfer.completed))
                return std::unexpected(std::string("more bytes than declared"));
            return transfer.staging->begin_entry(*index, *path, *entry_kind == "dir", *size);
        }
        if (kind == "end") {
            if (check_keys(message, {"t", "sha256"})) return std::unexpected(std::string("a malformed end"));
            auto digest = text_field(message, "sha256");
            if (!digest) return std::unexpected(digest.error());
            return transfer.staging->end_file(*digest);
        }
        if (kind == "done") {
            // Every declared entry must be finished and every declared byte received before the
            // staged files are placed.
            if (transfer.staging->entries_done() != transfer.items || transfer.completed != transfer.total)
                return std::unexpected(std::string("fewer bytes or entries than declared"));
            auto placed = transfer.staging->finish();
            if (!placed) return std::unexpected(placed.error());
            log_line("received " + transfer.name + " as " + *placed);
            transfer.staging.reset();
            // The complete message tells the sender its data arrived. Staging was reset first, so
            // release_link has nothing to suspend.
            release_link(transfer, Json{{"t", "complete"}});
            set_status(transfer, kCompleted);
            return {};
        }
        return std::unexpected("an unknown message " + kind);
    }

    std::expected<void, std::string> on_receiver_message(Link& link, Transfer& transfer, const std::string& kind,
                                                         const Json& message) {
        // Each reply from the receiver is honoured only in the statuses it can follow.
        if (kind == "offered" && transfer.status == kQueued) {
            set_status(transfer, kAwaitingReceiver);
            return {};
        }
        // An accept is valid from queued, when no offered came first, or from awaiting-receiver.
        if (kind == "accept" && (transfer.status == kQueued || transfer.status == kAwaitingReceiver)) {
            if (check_keys(message, {"t", "entry", "offset"})) return std::unexpected(std::string("a malformed accept"));
            auto entry = unsigned_field(message, "entry");
            auto offset = unsigned_field(message, "offset");
            const auto& entries = transfer.manifest.entries;
            // The resume point may be just past the last entry, and it may carry an offset only
            // inside a file entry, no larger than that file's size.
            if (!entry || !offset || *entry > entries.size() ||
                (*offset > 0 && (*entry == entries.size() || entries[*entry].dir || *offset > entries[*entry].size)))
                return std::unexpected(std::string("the receiver asked to resume at an impossible place"));
            transfer.next_entry = *entry;
            transfer.file_offset = *offset;
            transfer.completed = *offset;
            // Progress is recomputed as the sizes of all earlier entries plus the offset. For
            // entry sizes 0, 100 and 50, entry 2 at offset 20 gives 120.
            for (std::size_t i = 0; i < *entry; ++i) transfer.completed += entries[i].size;
            transfer.all_sent = false;
            transfer.last_progress = Clock::now();
            set_status(transfer, kSending);
            // Starts sending right away instead of waiting for the next pump.
            fill(link, transfer);
            return {};
        }
        // Any of these ends the transfer as cancelled in whatever status it is in.
        if (kind == "decline" || kind == "lapse" || kind == "cancel") {
            log_line("transfer " + hex_of(transfer.id) + ": the receiver sent " + kind);
            release_link(transfer, std::nullopt);
            set_status(transfer, kCancelled);
            return {};
        }
        // Completion is believed only after this side has queued done.
        if (kind == "complete" && transfer.status == kSending && transfer.all_sent) {
            transfer.completed = transfer.total;
            release_link(transfer, std::nullopt);
            set_status(transfer, kCompleted);
            return {};
        }
        if (kind == "fail") {
            auto text = message.contains("text") ? text_field(message, "text") : std::expected<std::string, std::string>("");
            log_line("the receiver of " + hex_of(transfer.id) + " failed: " + text.value_or("?"));
            release_link(transfer, std::nullopt);
            set_status(transfer, kFailed);
            return {};
        }
        return std::unexpected("an unexpected " + kind + " message");
    }

    // ---- destinations ---------------------------------------------------------

    std::vector<DestinationInfo> destinations() const {
        std::vector<DestinationInfo> out;
        for (const auto& root : config.workspace_roots) {
            struct stat st {};
            // Only roots that exist as directories and are writable now are offered; the others
            // are skipped on each snapshot.
            if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(root.c_str(), W_OK) != 0) continue;
            const Id16 id = destination_id(root);
            out.push_back({base_name(root), id, remembered.contains(id)});
        }
        return out;
    }

    std::string destination_root(const Id16& id) const {
        for (const auto& root : config.workspace_roots)
            if (destination_id(root) == id) {
                // The root must match the identifier and also still qualify as a destination right
                // now.
                for (const auto& d : destinations())
                    if (d.id == id) return root;
            }
        return "";
    }

    // ---- local requests -------------------------------------------------------

    std::string answer(const Request& request) {
        // Picks the answer overload matching the request's type.
        return std::visit([&](const auto& body) { return answer(request.id, body); }, request.body);
    }

    std::string answer(std::uint64_t id, const SnapshotRequest&) {
        std::vector<DeviceInfo> devices;
        for (const auto& sibling : siblings)
            devices.push_back({sibling.cert.device_label, fingerprint_of(sibling.cert.device_public_key),
                               sibling.port.has_value()});
        // Progress is clamped to the total so a client never sees more than 100 percent.
        std::vector<TransferInfo> list;
        for (const auto& t : transfers)
            list.push_back({t->name, t->device_label, t->id, std::min(t->completed, t->total), t->total, t->incoming,
                            t->status});
        return encode_snapshot(id, devices, destinations(), list);
    }

    std::string answer(std::uint64_t id, const SendRequest& send) {
        auto started = start_send(send);
        return started ? encode_queued(id) : encode_error(id, started.error());
    }

    std::string answer(std::uint64_t id, const DecideRequest& decide) {
        Transfer* transfer = find_transfer(decide.transfer);
        // Only an incoming transfer that is still waiting for this user can be decided.
        if (!transfer || !transfer->incoming || transfer->status != kAwaitingDecision)
            return encode_error(id, "the transfer does not await a decision");
        if (!decide.accept) {
            cancel(*transfer, "decline");
            return encode_done(id);
        }
        if (destination_root(*decide.accept).empty()) return encode_error(id, "the destination is not available");
        // Accepting needs the sender's link, which the accept message must travel over.
        if (!link_of(*transfer)) return encode_error(id, "the sender is no longer connected");
        transfer->destination = decide.accept;
        // Remembered only in this process's set, which the snapshot reports as remembered
        // destinations.
        if (decide.remember) remembered.insert(*decide.accept);
        start_receiving(*transfer);
        return encode_done(id);
    }

    std::string answer(std::uint64_t id, const CancelRequest& request) {
        Transfer* transfer = find_transfer(request.transfer);
        // Finished transfers other than failed ones cannot be cancelled; a failed one can, which
        // discards its staging.
        if (!transfer || !(active(transfer->status) || transfer->status == kFailed))
            return encode_error(id, "the transfer cannot be cancelled");
        cancel(*transfer, "cancel");
        return encode_done(id);
    }

    std::string answer(std::uint64_t id, const RetryRequest& request) {
        Transfer* transfer = find_transfer(request.transfer);
        if (!transfer || transfer->status != kFailed) return encode_error(id, "the transfer cannot be retried");
        // Only the sender holds the manifest and can reconnect, so an incoming transfer cannot be
        // retried here.
        if (transfer->incoming) return encode_error(id, "only the sending device can retry");
        // The receiver's accept supplies the resume point, so the retry continues where its
        // staging ends.
        set_status(*transfer, kQueued);
        connect_to(*transfer);
        return encode_done(id);
    }

    // ---- persistence of outgoing transfers -------------------------------------

    std::string outgoing_path() const { return config.state_dir + "/outgoing.json"; }

    void save_outgoing() {
        Json list = Json::array();
        for (const auto& t : transfers) {
            // Only outgoing transfers that are active or failed are saved, which is what a restart
            // can still retry.
            if (t->incoming || (!active(t->status) && t->status != kFailed)) continue;
            Json entries = Json::array();
            for (const auto& e : t->manifest.entries) entries.push_back({e.rel, e.dir, e.size});
            list.push_back({{"id", hex_of(t->id)},
                            {"root", t->manifest.root},
                            {"name", t->name},
                            {"device", hex_of(t->peer.data(), t->peer.size())},
                            {"device_label", t->device_label},
                            {"entries", std::move(entries)}});
        }
        // Rewritten in full with write_file_atomically, so a crash leaves either the old list or
        // the new one.
        if (!write_file_atomically(outgoing_path(), dump(list))) log_line("cannot write " + outgoing_path());
    }

    // Outgoing transfers of an earlier run come back as failed, so that a
    // retry resumes them where the receiver's staging ends.
    void load_outgoing() {
        std::ifstream in(outgoing_path(), std::ios::binary);
        if (!in) return;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto list = parse_strict(text);
        // A missing file is normal on a first run and passes silently; a malformed one is logged
        // and ignored.
        if (!list || !list->is_array()) return log_line(outgoing_path() + " is unreadable; ignored");
        try {
            for (const auto& item : *list) {
                auto transfer = std::make_unique<Transfer>();
                auto id = id_from_hex(item.at("id").get<std::string>());
                const std::string device = item.at("device").get<std::string>();
                // The device key is stored as 64 hex digits and decoded as two 16-byte halves, the
                // same way config reads the seed.
                auto high = id_from_hex(device.substr(0, 32)), low = id_from_hex(device.size() == 64 ? device.substr(32) : "");
                if (!id || !high || !low) continue;
                transfer->id = *id;
                std::copy(high->begin(), high->end(), transfer->peer.begin());
                std::copy(low->begin(), low->end(), transfer->peer.begin() + 16);
                transfer->manifest.root = item.at("root").get<std::string>();
                transfer->name = transfer->manifest.name = item.at("name").get<std::string>();
                transfer->device_label = item.at("device_label").get<std::string>();
                // Entries are [path, is-directory, size] triples, as save_outgoing writes them,
                // and the total is summed again from them.
                for (const auto& e : item.at("entries")) {
                    transfer->manifest.entries.push_back({e.at(0).get<std::string>(), e.at(1).get<bool>(), e.at(2).get<std::uint64_t>()});
                    transfer->manifest.total += transfer->manifest.entries.back().size;
                }
                transfer->total = transfer->manifest.total;
                // Every loaded transfer starts as failed, since no link survives a restart;
                // retrying it reconnects.
                transfer->status = kFailed;
                transfers.push_back(std::move(transfer));
            }
        } catch (const Json::exception& error) {
            // A bad item stops the reading, while transfers already loaded stay.
            log_line(outgoing_path() + " is unreadable: " + error.what());
        }
    }

    // ---- the loop ---------------------------------------------------------------

    void accept_peers() {
        while (true) {
            // The listener is non-blocking, so this accepts every pending connection and stops
            // once none is left.
            const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            add_link(fd, false);
        }
    }

    void accept_clients() {
        while (true) {
            const int fd = ::accept4(local_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            ucred cred{};
            socklen_t size = sizeof cred;
            // The socket's mode already limits who can connect; SO_PEERCRED checks the uid of each
            // connection as well.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != ::getuid()) {
                log_line("refused a local client of another user");
                ::close(fd);
                continue;
            }
            auto client = std::make_unique<Client>();
            client->fd = fd;
            clients.push_back(std::move(client));
        }
    }

    void serve(Client& client, short revents) {
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[kReadChunk];
            // Reads until the socket has nothing more, then answers every complete request that
            // was read.
            while (true) {
                const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
                if (n > 0) {
                    client.reader.feed(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                // End of stream, or any error other than EAGAIN or EINTR, marks the client for
                // removal in reap.
                if (n == 0 || (errno != EAGAIN && errno != EINTR)) client.dead = true;
                break;
            }
            // Each request gets exactly one reply frame, in the order the requests arrived.
            while (!client.dead) {
                auto body = client.reader.next();
                if (!body) {
                    log_line("closed a local connection: " + body.error());
                    client.dead = true;
                } else if (!*body) {
                    break;
                } else if (auto request = decode_request(**body)) {
                    // Replies pile up in out, and flush then writes as much as the socket takes.
                    client.out += framed(answer(*request));
                } else {
                    log_line("closed a local connection: " + request.error());
                    client.dead = true;
                }
            }
        }
        flush(client);
    }

    void flush(Client& client) {
        while (!client.dead && client.out_at < client.out.size()) {
            // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE.
            const ssize_t n = ::send(client.fd, client.out.data() + client.out_at, client.out.size() - client.out_at, MSG_NOSIGNAL);
            if (n > 0) client.out_at += static_cast<std::size_t>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            else client.dead = true;
        }
        // Once everything is written, the buffer is cleared so it does not grow without bound.
        if (client.out_at == client.out.size()) client.out.clear(), client.out_at = 0;
        // A client that leaves more than kClientBacklog unread is dropped rather than buffered
        // forever.
        if (client.out.size() - client.out_at > kClientBacklog) client.dead = true;
    }

    void pump(Link& link) {
        // A draining link only discards input; its TLS session is already shut down.
        if (link.draining_until) return drain(link);
        if (link.connecting) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(link.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            // A refused or failed connect shows up in SO_ERROR once poll reports the socket ready.
            if (error != 0) return lose(link, std::strerror(error));
            link.connecting = false;
        }
        // Cleared before each attempt; whichever step still needs POLLOUT sets it again.
        link.want_write = false;
        if (!link.handshaken) {
            const int r = SSL_do_handshake(link.ssl);
            if (r != 1) {
                const int error = SSL_get_error(link.ssl, r);
                // The handshake continues on a later round once the socket is readable or
                // writable.
                if (error == SSL_ERROR_WANT_READ) return;
                if (error == SSL_ERROR_WANT_WRITE) {
                    link.want_write = true;
                    return;
                }
                // If the peer presented a key that admit refused, the error names the key;
                // otherwise the TLS error text is used.
                return lose(link, link.check.presented && !link.check.admitted
                                      ? "the peer's key " + vui::device_fingerprint(link.check.peer_key) +
                                            " is not certified for this link"
                                                       : "TLS handshake failed: " + tls_error_text());
            }
            link.handshaken = true;
            // The offer goes out only after the handshake has proved the peer is the pinned
            // device.
            if (link.outgoing) {
                if (Transfer* transfer = link.transfer ? find_transfer(*link.transfer) : nullptr) offer(link, *transfer);
            }
        }
        read_link(link);
        if (link.dead) return;
        // Outgoing transfers are topped up before writing, so new chunks go out in the same round.
        if (Transfer* transfer = link.transfer ? find_transfer(*link.transfer) : nullptr)
            if (!transfer->incoming && !fill(link, *transfer)) return;
        write_link(link);
    }

    void read_link(Link& link) {
        // Reading stops once the link is closing; from then on only drain reads, and it discards
        // everything.
        while (!link.dead && !link.closing) {
            // SSL_read decrypts straight into the frame reader's buffer, sparing one copy.
            const int n = link.reader.fill(kReadChunk, [&](char* into, std::size_t room) {
                return SSL_read(link.ssl, into, static_cast<int>(room));
            });
            if (n > 0) {
                drain_frames(link);
                continue;
            }
            const int error = SSL_get_error(link.ssl, n);
            if (error == SSL_ERROR_WANT_READ) return;
            if (error == SSL_ERROR_WANT_WRITE) {
                link.want_write = true;
                return;
            }
            // The OpenSSL error queue is cleared so old errors do not show up in a later
            // tls_error_text.
            ERR_clear_error();
            return lose(link, error == SSL_ERROR_ZERO_RETURN ? "the peer closed the link" : "the link broke");
        }
    }

    void drain_frames(Link& link) {
        while (!link.dead && !link.closing) {
            // Views stay valid only until the next fill, so every complete frame is handled before
            // reading more.
            auto body = link.reader.next_view();
            if (!body) {
                Transfer* transfer = link.transfer ? find_transfer(*link.transfer) : nullptr;
                if (transfer) return fail(*transfer, "an oversized frame");
                return drop(link, "an oversized frame");
            }
            if (!*body) return;
            on_peer_frame(link, **body);
        }
    }

    void write_link(Link& link) {
        // Hands at most 1 MiB to SSL_write at a time, which keeps the length within SSL_write's
        // int.
        while (!link.dead && link.unsent() > 0) {
            const int n = SSL_write(link.ssl, link.out.data() + link.out_at, static_cast<int>(std::min<std::size_t>(link.unsent(), 1 << 20)));
            if (n > 0) {
                link.out_at += static_cast<std::size_t>(n);
                if (Transfer* transfer = link.transfer ? find_transfer(*link.transfer) : nullptr)
                    transfer->last_progress = Clock::now();
                continue;
            }
            const int error = SSL_get_error(link.ssl, n);
            if (error == SSL_ERROR_WANT_WRITE) {
                link.want_write = true;
                break;
            }
            if (error == SSL_ERROR_WANT_READ) break;
            ERR_clear_error();
            return lose(link, "the link broke");
        }
        // Keeps a long send from holding everything it ever queued.
        if (link.out_at == link.out.size() || link.out_at > kSendWindow) {
            link.out.erase(0, link.out_at);
            link.out_at = 0;
        }
        // When the batch cannot be flushed yet, closing waits for a later round, so close_notify
        // is never sent ahead of data.
        if (link.dead || !flush(link)) return;
        // Once nothing is left to send, close_notify and a TCP half-close follow, and then the
        // link drains for at most kDrainFor.
        if (link.closing && link.unsent() == 0 && !link.draining_until) {
            SSL_shutdown(link.ssl);
            flush(link);
            ::shutdown(link.fd, SHUT_WR);
            link.draining_until = Clock::now() + kDrainFor;
        }
    }

    // Writes out the batch buffer; false while the socket takes no more (or
    // the link broke).
    bool flush(Link& link) {
        // Succeeds when nothing is buffered or the whole batch went out. A would-block asks for
        // POLLOUT, and any other failure loses the link.
        if (!link.unflushed() || BIO_flush(link.wbio) > 0) return true;
        if (BIO_should_retry(link.wbio)) link.want_write = true;
        else lose(link, "the link broke");
        return false;
    }

    void drain(Link& link) {
        char buffer[kReadChunk];
        for (;;) {
            // Discards whatever the peer still sends. EAGAIN waits for more, while end of stream
            // or an error ends the link.
            const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, 0);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            link.dead = true;
            return;
        }
    }

    void lose(Link& link, const std::string& reason) {
        // The reason is kept for reap, which reports it or hands it to the transfer.
        link.dead = true;
        link.gone_reason = reason;
    }

    // Settles transfers whose links died and frees the links.
    void reap() {
        for (auto it = links.begin(); it != links.end();) {
            Link& link = *it->second;
            if (!link.dead) {
                ++it;
                continue;
            }
            Transfer* transfer = link.transfer ? find_transfer(*link.transfer) : nullptr;
            // Only a transfer still pointing at this link is interrupted, so a link replaced by a
            // retry's new link leaves the transfer alone.
            if (transfer && transfer->link == link.id && active(transfer->status)) {
                transfer->link = -1;
                interrupt(*transfer, link.gone_reason.empty() ? "the link ended" : link.gone_reason);
            } else if (!link.gone_reason.empty() && !link.handshaken) {
                log_line("refused a peer: " + link.gone_reason);
            }
            it = links.erase(it);
        }
        // Clients marked dead are removed here, after the loop's round, so no handler holds a
        // dangling one.
        std::erase_if(clients, [](const auto& client) { return client->dead; });
        forget_old_transfers();
    }

    void check_timers() {
        const auto now = Clock::now();
        const auto stall = milliseconds(config.stall_timeout_ms);
        // Sending transfers stall without progress. Queued ones with a link stall while waiting
        // for the receiver's first reply, and offers lapse after offer_timeout_ms.
        for (auto& transfer : transfers) {
            if (transfer->status == kSending && now - transfer->last_progress > stall)
                interrupt(*transfer, "the link stalled");
            else if (transfer->status == kQueued && transfer->link >= 0 && now - transfer->last_progress > stall)
                interrupt(*transfer, "the receiver did not answer");
            else if (transfer->status == kAwaitingDecision && now - transfer->offered_at > milliseconds(config.offer_timeout_ms)) {
                log_line("the offer of " + transfer->name + " lapsed");
                cancel(*transfer, "lapse");
            }
        }
        for (auto& [id, link] : links) {
            // The stall timeout also limits how long a handshake may take.
            if (!link->handshaken && now - link->started > stall) lose(*link, "the handshake stalled");
            if (link->draining_until && now > *link->draining_until) link->dead = true;
        }
        // The trust reread also rescans announcements, so ports follow siblings within a second.
        if (now >= next_trust) {
            refresh_trust();
            next_trust = now + kTrustEvery;
        }
        if (now >= next_announce) {
            announce();
            next_announce = now + kAnnounceEvery;
        }
    }

    void run(const volatile std::sig_atomic_t& stop) {
        std::vector<pollfd> fds;
        std::vector<int> link_ids;
        // Rebuilds the poll set each round: first the peer listener, then the local listener, then
        // one slot per client, then one per link.
        while (!stop) {
            fds.clear();
            link_ids.clear();
            fds.push_back({listen_fd, POLLIN, 0});
            fds.push_back({local_fd, POLLIN, 0});
            for (auto& client : clients)
                fds.push_back({client->fd, static_cast<short>(POLLIN | (client->out.empty() ? 0 : POLLOUT)), 0});
            bool busy = false;
            for (auto& [id, link] : links) {
                // A link counts as sending while its outgoing transfer still has file bytes to
                // queue.
                const bool sending = link->transfer && [&] {
                    Transfer* t = find_transfer(*link->transfer);
                    return t && !t->incoming && t->status == kSending && !t->all_sent;
                }();
                // Such a link, or one holding decrypted bytes that poll cannot see, makes poll
                // return at once unless a throttle is set.
                busy = busy || (!link->draining_until && ((sending && link->unsent() < kSendWindow) || SSL_pending(link->ssl) > 0));
                // POLLOUT is asked for only when there is something to write, a connect to finish
                // or a retry OpenSSL asked for.
                const bool write = link->connecting || link->want_write || link->unsent() > 0 || link->unflushed();
                fds.push_back({link->fd, static_cast<short>(POLLIN | (write ? POLLOUT : 0)), 0});
                link_ids.push_back(id);
            }
            // Counted before accept_clients can add clients, so the slots examined match the fds
            // polled.
            const std::size_t client_count = clients.size();
            ::poll(fds.data(), fds.size(), busy && config.throttle_bytes_per_second == 0 ? 0 : 50);
            if (fds[0].revents) accept_peers();
            if (fds[1].revents) accept_clients();
            // A client with replies still pending is served even without events, so its queue
            // keeps draining.
            for (std::size_t i = 0; i < client_count && i + 2 < fds.size(); ++i)
                if (fds[2 + i].revents || !clients[i]->out.empty()) serve(*clients[i], fds[2 + i].revents);
            for (std::size_t i = 0; i < link_ids.size(); ++i) {
                // Links are looked up by id, because handlers earlier in the round may have added
                // or killed links.
                auto found = links.find(link_ids[i]);
                if (found != links.end() && !found->second->dead) pump(*found->second);
            }
            // Timers run after the I/O, and reap runs last, so nothing is freed while a handler
            // may still use it.
            check_timers();
            reap();
        }
    }
};

// Forwards the handshake's question to the runtime with this link's pin.
bool Link::Check::admit(const DeviceKey& key) { return runtime->admit(key, pinned); }

}  // namespace

std::expected<void, std::string> run_runtime(const Config& config, const volatile std::sig_atomic_t& stop,
                                             const std::function<void()>& ready) {
    // The Runtime's destructor does all the cleanup, whether start fails or the loop ends.
    Runtime runtime;
    runtime.config = config;
    if (auto started = runtime.start(); !started) return started;
    // Signalled only after setup has fully succeeded, before the loop begins.
    ready();
    runtime.run(stop);
    return {};
}

}  // namespace nearby_runtime
