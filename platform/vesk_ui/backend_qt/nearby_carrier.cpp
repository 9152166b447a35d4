/*
 * Sends the root's nearby requests over a non-blocking local stream socket and hands each answer
 * back through the deliver callback. carry() frames requests into `outgoing_` and records each
 * one's deadline in `pending_`. Socket notifiers drive flush() and read_available(), and
 * read_available() splits `incoming_` into length-prefixed replies. Link errors, bad replies and
 * expired deadlines all become channel failures. Every result goes through post() into `ready_`,
 * and a zero-delay timer hands out one message per loop turn, so the callback never runs inside
 * carry() or a notifier.
 */
#include "nearby_carrier.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace vesk_ui::qt {

namespace {

std::chrono::milliseconds reply_bound_from_env(std::chrono::milliseconds fallback) {
    const char* text = std::getenv("VESK_NEARBY_REPLY_BOUND_MS");
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    if (*end != '\0' || ms < 1 || ms > 3'600'000) return fallback;
    return std::chrono::milliseconds(ms);
}

// Reads the four-byte big-endian length prefix, so bytes 00 00 01 02 give 258. The caller makes
// sure at least four bytes are buffered.
std::uint32_t frame_length(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]);
}

}  // namespace

NearbyCarrier::NearbyCarrier(Deliver deliver)
    : deliver_(std::move(deliver)), reply_bound_(reply_bound_from_env(kDefaultReplyBound)) {
    stall_timer_.setSingleShot(true);
    QObject::connect(&stall_timer_, &QTimer::timeout, [this] { fail_stalled(); });
    deliver_timer_.setSingleShot(true);
    QObject::connect(&deliver_timer_, &QTimer::timeout, [this] { deliver_one(); });
}

NearbyCarrier::~NearbyCarrier() { close_link(); }

// The link is tried once for the whole batch. Without it, each request fails with the same reason.
// An oversized request fails alone and never enters `pending_`. A deadline counts from queuing,
// not from sending.
void NearbyCarrier::carry(std::vector<nearby::Request> requests) {
    if (requests.empty()) return;
    std::string why;
    const bool linked = ensure_link(why);
    for (auto& request : requests) {
        if (!linked) {
            post({request.id, nearby::ChannelFailure{why}});
            continue;
        }
        const std::string body = nearby::encode_request(request);
        if (body.size() > nearby::kMaxFrame) {
            post({request.id, nearby::ChannelFailure{"the request is too large for the nearby runtime"}});
            continue;
        }
        outgoing_ += nearby::frame(body);
        pending_[request.id] = Clock::now() + reply_bound_;
    }
    // Whatever the socket does not take now waits for the write notifier. The stall timer is
    // re-aimed at what may now be an earlier deadline.
    if (linked) {
        flush();
        arm_stall_timer();
    }
}

bool NearbyCarrier::ensure_link(std::string& why) {
    if (fd_ >= 0) return true;
    auto path = nearby::runtime_socket_path();
    if (!path) {
        why = "no nearby runtime: " + path.error();
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // `>=` leaves room for the terminating NUL copied below.
    if (path->size() >= sizeof(addr.sun_path)) {
        why = "no nearby runtime: its socket path is too long";
        return false;
    }
    std::memcpy(addr.sun_path, path->c_str(), path->size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = fmt::format("no nearby runtime: {}", std::strerror(errno));
        return false;
    }
    // A local stream socket connects at once or not at all.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        why = fmt::format("no nearby runtime at {}: {}", *path, std::strerror(errno));
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Reads are always watched. The write notifier starts disabled, because a writable socket
    // would make it fire on every loop turn.
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] { read_available(); });
    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { flush(); });
    return true;
}

void NearbyCarrier::close_link() {
    // The link may end inside a notifier's own signal: the notifiers go
    // once the loop is back.
    for (auto* notifier : {&readable_, &writable_}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        notifier->release()->deleteLater();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A new link must not inherit half a frame from the old one.
    outgoing_.clear();
    incoming_.clear();
}

// Only the sent prefix is dropped after a partial send. MSG_NOSIGNAL turns a closed peer into an
// error here instead of a SIGPIPE. The write notifier stays on exactly while bytes remain.
void NearbyCarrier::flush() {
    while (fd_ >= 0 && !outgoing_.empty()) {
        const ssize_t n = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outgoing_.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        fail_link(fmt::format("the link to the nearby runtime broke: {}", std::strerror(errno)));
        return;
    }
    if (writable_) writable_->setEnabled(!outgoing_.empty());
}

// Drains the socket until it would block. `fd_` is rechecked on each turn because take_frames() or
// fail_link() may have closed the link.
void NearbyCarrier::read_available() {
    char chunk[65536];
    for (;;) {
        if (fd_ < 0) return;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            incoming_.append(chunk, std::size_t(n));
            if (!take_frames()) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        fail_link(n == 0 ? std::string("the nearby runtime closed the link")
                         : fmt::format("the link to the nearby runtime broke: {}", std::strerror(errno)));
        return;
    }
}

// False when the link was ended.
bool NearbyCarrier::take_frames() {
    // With ten buffered bytes after a prefix of 10, one reply is decoded and erased. With six,
    // parsing waits for more. A length of zero or above kMaxFrame ends the link.
    while (incoming_.size() >= 4) {
        const std::uint32_t length = frame_length(incoming_);
        if (length == 0 || length > nearby::kMaxFrame) {
            fail_link(fmt::format("the nearby runtime sent a reply of {} bytes", length));
            return false;
        }
        if (incoming_.size() < 4 + std::size_t(length)) return true;
        auto message = nearby::decode_reply(std::string_view(incoming_).substr(4, length));
        incoming_.erase(0, 4 + std::size_t(length));
        if (!message) {
            fail_link("the nearby runtime sent a malformed reply: " + message.error());
            return false;
        }
        // A reply to nothing asked (or already failed as stalled) is dropped.
        if (pending_.erase(message->id) == 0) continue;
        post(std::move(*message));
    }
    // Answered requests may have held the earliest deadline.
    arm_stall_timer();
    return true;
}

// The link closes before the failures are posted. Because `pending_` is cleared, a later link
// starts with nothing outstanding.
void NearbyCarrier::fail_link(const std::string& text) {
    close_link();
    for (const auto& [id, due] : pending_) post({id, nearby::ChannelFailure{text}});
    pending_.clear();
    stall_timer_.stop();
}

// Only requests whose due time has passed fail. `{:g}` prints a 15000 ms bound as "15" and 2500 ms
// as "2.5".
void NearbyCarrier::fail_stalled() {
    const auto now = Clock::now();
    const auto seconds = std::chrono::duration<double>(reply_bound_).count();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second > now) {
            ++it;
            continue;
        }
        post({it->first, nearby::ChannelFailure{fmt::format("the nearby runtime did not answer within {:g} s", seconds)}});
        it = pending_.erase(it);
    }
    arm_stall_timer();
}

void NearbyCarrier::arm_stall_timer() {
    if (pending_.empty()) {
        stall_timer_.stop();
        return;
    }
    auto first = std::min_element(pending_.begin(), pending_.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
    // Rounding up keeps the timer from firing a fraction early and finding nothing due. A reply
    // due in 1200.3 ms waits 1201 ms, and an overdue one gets 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first->second - Clock::now());
    // The clamp keeps the count within int and never negative.
    stall_timer_.start(int(std::clamp<long long>(wait.count(), 0, 24LL * 3600 * 1000)));
}

void NearbyCarrier::post(nearby::Message message) {
    ready_.push_back(std::move(message));
    // An active timer is left running so queued messages are not delayed.
    if (!deliver_timer_.isActive()) deliver_timer_.start(0);
}

// The message leaves the queue and the timer is rearmed before the callback runs. Anything posted
// from inside the callback then lines up behind the rest, and each message gets its own loop turn.
void NearbyCarrier::deliver_one() {
    if (ready_.empty()) return;
    nearby::Message message = std::move(ready_.front());
    ready_.pop_front();
    if (!ready_.empty()) deliver_timer_.start(0);
    if (deliver_) deliver_(std::move(message));
}

}  // namespace vesk_ui::qt
