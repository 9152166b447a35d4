/*
 * Decides which attribute names the service publishes and answers writes to its two control
 * attributes, pin and availability control. answer_control takes the Control that control_of found
 * for the name and turns the value into a Request with request_of. It then checks the item's state
 * and either changes the policy at once or queues a transfer, which the service carries out in
 * steps. A queued transfer leaves the phase non-idle, so every later control write answers
 * EINPROGRESS for as long as it stays that way.
 */
#include "workspace_service/control.h"

#include <array>
#include <cerrno>

namespace workspace_service {
namespace {

constexpr std::array<std::string_view, 9> kPublished{
    "user.vesk.sync",     "user.vesk.content-hash", "user.vesk.record-id",
    "user.vesk.availability", "user.vesk.share",    "user.vesk.history",
    "user.vesk.metadata", "user.vesk.thumb",        "user.vesk.share-control"};

// Any name that starts with one of these counts as published, so the record-index attributes and
// each merge-preflight attribute are covered by a single entry.
constexpr std::array<std::string_view, 2> kPublishedPrefixes{"user.vesk.record-index",
                                                             "user.vesk.merge-preflight."};

// Progress is dropped so that the new transfer starts with none. Leaving Idle is what makes
// answer_control refuse further requests.
void queue(Item& item, Work work, std::uint64_t now_ms) {
    item.phase = Phase::Queued;
    item.work = work;
    item.progress.reset();
    item.changed_at_ms = now_ms;
}

// Order of checks: a pin refuses even an already evicted item, and a non-resident item answers 0
// with nothing queued. A plain evict needs a durable copy. For example, if a resident, unpinned
// item has durable false, "evict" answers EBUSY while "evict-destructive" queues a Discard.
int evict(Item& item, bool confirmed, const ControlFacts& facts, std::uint64_t now_ms) {
    if (facts.pinned) return EPERM;
    if (item.residency == Residency::NotResident) return 0;
    if (!confirmed && !facts.durable) return EBUSY;
    queue(item, confirmed ? Work::Discard : Work::Evict, now_ms);
    return 0;
}

}  // namespace

bool is_published_name(std::string_view name) {
    for (auto n : kPublished)
        if (name == n) return true;
    for (auto p : kPublishedPrefixes)
        if (name.starts_with(p)) return true;
    return false;
}

std::optional<Control> control_of(std::string_view name) {
    if (name == "user.vesk.pin") return Control::Pin;
    if (name == "user.vesk.availability-control") return Control::Availability;
    return std::nullopt;
}

// Values must match exactly; "pinned\n" gives nullopt and so EINVAL. Any control other than Pin is
// read as availability control.
std::optional<Request> request_of(Control control, std::string_view value) {
    if (control == Control::Pin) {
        if (value == "pinned") return Request::Pin;
        if (value == "automatic") return Request::Unpin;
        return std::nullopt;
    }
    if (value == "evict") return Request::Evict;
    if (value == "evict-destructive") return Request::EvictDestructive;
    if (value == "retry") return Request::Retry;
    return std::nullopt;
}

int answer_control(Item& item, Control control, std::string_view value, const ControlFacts& facts,
                   std::uint64_t now_ms) {
    // A folder's availability write answers EISDIR before its value is looked at, and a malformed
    // value answers EINVAL even when write_errno is set.
    if (control == Control::Availability && facts.folder) return EISDIR;
    const auto request = request_of(control, value);
    if (!request) return EINVAL;
    if (item.write_errno != 0) return item.write_errno;
    if (item.phase != Phase::Idle) return EINPROGRESS;
    switch (*request) {
    case Request::Pin:
        item.policy = Policy::Pinned;
        item.changed_at_ms = now_ms;
        // A folder only changes its policy. A non-resident or partial file also queues a fetch, so
        // the pin brings its bytes in.
        if (!facts.folder && item.residency != Residency::Resident) queue(item, Work::Fetch, now_ms);
        return 0;
    case Request::Unpin:
        // A pin that comes only from a parent folder cannot be lifted here.
        if (item.policy == Policy::Automatic && facts.pinned) return EPERM;
        item.policy = Policy::Automatic;
        item.changed_at_ms = now_ms;
        return 0;
    case Request::Evict: return evict(item, false, facts, now_ms);
    case Request::EvictDestructive: return evict(item, true, facts, now_ms);
    case Request::Retry:
        item.error.reset();
        item.changed_at_ms = now_ms;
        // A resident item only loses its error; anything else is fetched again.
        if (item.residency != Residency::Resident) queue(item, Work::Fetch, now_ms);
        return 0;
    }
    return EINVAL;
}

}  // namespace workspace_service
