// Carries the root's nearby requests to the runtime's local socket and its
// replies back, on the UI thread and without ever blocking it: the socket is
// non-blocking, reads and writes wait for socket notifiers, and replies are
// handed over from the event loop, one per loop turn.
//
// Every request handed to carry() gets exactly one message back: the
// runtime's reply with its identifier, or a channel failure when there is
// no runtime, the link drops, a reply is malformed or oversized, or no
// reply comes within the reply bound.
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vesk_ui/nearby.h"
#include "vesk_ui/widget.h"

namespace vesk_ui::qt {

class NearbyCarrier {
public:
    using Deliver = std::function<void(nearby::Message)>;
    // How long a request may wait for its reply, unless
    // VESK_NEARBY_REPLY_BOUND_MS says otherwise.
    static constexpr std::chrono::milliseconds kDefaultReplyBound{15000};

    explicit NearbyCarrier(Deliver deliver);
    ~NearbyCarrier();
    NearbyCarrier(const NearbyCarrier&) = delete;
    NearbyCarrier& operator=(const NearbyCarrier&) = delete;

    void carry(std::vector<nearby::Request> requests);
    void set_reply_bound(std::chrono::milliseconds bound) { reply_bound_ = bound; }
    // Requests sent and not yet answered.
    std::size_t in_flight() const { return pending_.size(); }

private:
    bool ensure_link(std::string& why);
    void close_link();
    void flush();
    void read_available();
    bool take_frames();
    // Ends the link: every request still waiting fails with `text`.
    void fail_link(const std::string& text);
    void fail_stalled();
    void arm_stall_timer();
    void post(nearby::Message message);
    void deliver_one();

    Deliver deliver_;
    std::chrono::milliseconds reply_bound_ = kDefaultReplyBound;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::string outgoing_;
    std::string incoming_;
    // Request identifier → when its reply is due.
    std::map<std::uint64_t, Clock::time_point> pending_;
    QTimer stall_timer_;
    std::deque<nearby::Message> ready_;
    QTimer deliver_timer_;
};

}  // namespace vesk_ui::qt
