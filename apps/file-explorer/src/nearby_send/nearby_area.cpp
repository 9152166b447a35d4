/*
 * Runs the file explorer's side of Nearby Send as a request queue and reply dispatcher. Commands
 * and sheet actions call queue(), which gives each request a fresh id, records its kind in
 * outstanding_ and appends it to outgoing_. take_requests() adds a periodic snapshot poll and
 * drains the queue for the toolkit. deliver() matches each reply to its outstanding kind and turns
 * it into ReplyEffects. Snapshots update snapshot_, which find_transfer, the menus and outlived()
 * read until the next one arrives.
 */
#include "nearby_send/nearby_area.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "fileops/text.h"
#include "i18n/i18n.h"

namespace file_explorer::nearby_send {

namespace {

using command::MenuEntry;
using command::Outcome;
using command::Sheet;

// Round-trips the bytes through the lossy conversion: any invalid sequence is replaced, so the
// result differs from the input exactly when the input is not valid UTF-8.
bool valid_utf8(const std::string& bytes) { return fileops::lossy_utf8(bytes) == bytes; }

std::string unavailable(const std::string& text) { return "Nearby Send unavailable: " + text; }

}  // namespace

// --- queueing and the channel ----------------------------------------------

std::uint64_t NearbyArea::queue(RequestKind kind, wire::RequestBody body) {
    // The id handed out is the current counter; the counter then moves on, skipping back to 1
    // instead of wrapping to 0. For example, at the largest 64-bit value that value is returned
    // and the next request gets 1.
    const std::uint64_t id = next_id_;
    next_id_ = (next_id_ == 0 || next_id_ == std::numeric_limits<std::uint64_t>::max()) ? 1 : next_id_ + 1;
    // Recorded before the request leaves, so deliver() can tell which kind the reply answers. A
    // reply whose id is not here is dropped.
    outstanding_[id] = kind;
    outgoing_.push_back(wire::Request{kAppId, id, std::move(body)});
    return id;
}

std::expected<std::uint64_t, std::string> NearbyArea::queue_send(const std::string& path, const Id16& device) {
    // The path is refused rather than converted, so a lossy form never names a different item.
    if (!valid_utf8(path)) return std::unexpected(std::string(kPathNotUtf8));
    return queue(RequestKind::Send, wire::SendBody{path, device});
}

std::vector<wire::Request> NearbyArea::take_requests(Clock::time_point now) {
    // At most one poll is in flight. A slow runtime delays the next poll instead of stacking them
    // up.
    const bool poll_outstanding = std::any_of(outstanding_.begin(), outstanding_.end(),
                                              [](const auto& e) { return e.second == RequestKind::Poll; });
    // The first call always polls, because next_poll_ starts empty. After that a poll is due once
    // now reaches the stored deadline.
    if ((!next_poll_ || now >= *next_poll_) && !poll_outstanding) {
        // The deadline is measured from when the poll is queued, not from when its reply arrives.
        next_poll_ = now + kPollInterval;
        queue(RequestKind::Poll, wire::SnapshotBody{});
    }
    // Requests are moved out in queue order and the queue is emptied, so each request is handed
    // over once.
    std::vector<wire::Request> out(std::make_move_iterator(outgoing_.begin()), std::make_move_iterator(outgoing_.end()));
    outgoing_.clear();
    return out;
}

std::optional<Clock::time_point> NearbyArea::wake_deadline() const {
    // Queued requests want an immediate wake.
    if (!outgoing_.empty()) return Clock::now();
    const bool poll_outstanding = std::any_of(outstanding_.begin(), outstanding_.end(),
                                              [](const auto& e) { return e.second == RequestKind::Poll; });
    // While a poll is in flight, the reply wakes the caller, so no timer is needed.
    if (poll_outstanding) return std::nullopt;
    // With no poll made yet, the next poll is due now, which matches take_requests' first-call
    // rule.
    return next_poll_.value_or(Clock::now());
}

void NearbyArea::report_failure(std::uint64_t id, RequestKind kind, const std::string& text, ReplyEffects& fx) {
    // A window without a runtime would otherwise lose whatever its status
    // says at every poll: only the poll that first finds it gone tells.
    if (kind == RequestKind::Poll) {
        // last_poll_ok_ starts false, so a poll that fails before any poll has succeeded sets no
        // status. Repeated failures stay quiet until a successful poll sets the flag again.
        if (last_poll_ok_) fx.status = text;
        last_poll_ok_ = false;
    } else {
        fx.status = text;
    }
    // Only the reply to the send a started operation waits on ends that operation. Other sends
    // just set the status.
    if (kind == RequestKind::Send && awaited_send_ == id) {
        fx.operation = OperationEnd{false, text};
        awaited_send_.reset();
    }
}

ReplyEffects NearbyArea::deliver(const wire::Message& message, bool offer_sheet_open) {
    ReplyEffects fx;
    auto found = outstanding_.find(message.id);
    // Late or repeated replies find no entry and change nothing.
    if (found == outstanding_.end()) return fx;
    const RequestKind kind = found->second;
    // The entry is erased before dispatch, so a second reply with the same id is ignored.
    outstanding_.erase(found);
    // Both polls and device listings expect a snapshot. Only ListDevices also opens the picker.
    const bool snapshot_kind = kind == RequestKind::Poll || kind == RequestKind::ListDevices;
    std::visit(
        command::overloaded{
            [&](const wire::ChannelFailure& f) { report_failure(message.id, kind, unavailable(f.text), fx); },
            [&](const wire::ErrorReply& e) { report_failure(message.id, kind, "Nearby Send: " + e.text, fx); },
            [&](const wire::QueuedReply&) {
                // A queued answer is valid only for a send. Any other kind is reported as a
                // failure under that kind's status rule.
                if (kind != RequestKind::Send) {
                    report_failure(message.id, kind, "Nearby Send returned an unexpected response", fx);
                    return;
                }
                fx.status = "Nearby Send queued securely";
                if (awaited_send_ == message.id) {
                    fx.operation = OperationEnd{true, {}};
                    awaited_send_.reset();
                }
            },
            [&](const wire::DoneReply&) {
                // Decide, cancel and retry succeed silently. Their effect shows in the next poll's
                // snapshot.
                if (kind == RequestKind::Decide || kind == RequestKind::Cancel || kind == RequestKind::Retry) return;
                report_failure(message.id, kind, "Nearby Send returned an unexpected response", fx);
            },
            [&](const wire::SnapshotReply& s) {
                if (!snapshot_kind) {
                    report_failure(message.id, kind, "Nearby Send returned an unexpected response", fx);
                    return;
                }
                // Restores the flag so the next failed poll sets the status again.
                if (kind == RequestKind::Poll) last_poll_ok_ = true;
                apply_snapshot(s, kind == RequestKind::ListDevices, offer_sheet_open, fx);
            },
        },
        message.reply);
    return fx;
}

void NearbyArea::apply_snapshot(wire::SnapshotReply snapshot, bool for_picker, bool offer_sheet_open,
                                ReplyEffects& fx) {
    // The whole snapshot is replaced, never merged, so transfers absent from it disappear from
    // every lookup.
    snapshot_ = std::move(snapshot);
    // Forgets offers no longer listed in the snapshot. If such a transfer reappears while awaiting
    // a decision, it gets a new sheet.
    std::erase_if(offered_, [&](const Id16& id) { return !find_transfer(id); });
    if (for_picker) {
        fx.picker = picker_entries();
        // The status is set here but can be overwritten by a transfer status line later in this
        // same call.
        fx.status = i18n::tr(fx.picker ? "files-nearby-choose-device" : "files-nearby-no-devices");
    }
    // Local copy so that opening an offer sheet in this loop blocks further offers and failure
    // sheets within the same snapshot.
    bool offer_open = offer_sheet_open;
    for (const auto& t : snapshot_.transfers) {
        // One sheet per incoming offer, and never over another offer: the
        // next one waits until that sheet is closed.
        if (t.incoming && awaits_decision(t.status) && !offered_.contains(t.id) && !offer_open) {
            offered_.insert(t.id);
            fx.sheet = offer_sheet(t);
            offer_sheet_ = fx.sheet;
            offer_transfer_ = t.id;
            offer_open = true;
        }
        // The percentage counts only while status is 3. For other statuses it is pinned to 0, so
        // byte counters changing there do not re-report.
        const std::uint64_t shown_percent = t.status == 3 ? percent(t.completed, t.total) : 0;
        const std::pair<std::uint8_t, std::uint64_t> now{t.status, shown_percent};
        // A transfer seen for the first time always reports. After that, only a change of status
        // or percentage reports. For example, 50 of 200 bytes gives {3,25}; 60 of 200 gives
        // {3,30}, which differs and so updates the line.
        auto [last, inserted] = last_reported_.try_emplace(t.id, now);
        if (!inserted && last->second == now) continue;
        last->second = now;
        // A failure sheet never replaces an open offer sheet. When several transfers change, the
        // last one in snapshot order sets the sheet and the status.
        if (t.status == 5 && !offer_open) fx.sheet = failure_sheet(t);
        if (auto line = status_line(t)) fx.status = std::move(*line);
    }
}

const NearbyTransferStatus* NearbyArea::find_transfer(const Id16& id) const {
    for (const auto& t : snapshot_.transfers)
        if (t.id == id) return &t;
    return nullptr;
}

// --- menus and sheets --------------------------------------------------------

std::optional<std::vector<MenuEntry>> NearbyArea::picker_entries() const {
    std::vector<MenuEntry> entries;
    for (const auto& d : snapshot_.devices) {
        // Unavailable devices are left out. If none remain, the caller gets no menu and shows the
        // no-devices status instead.
        if (!d.available) continue;
        entries.push_back(MenuEntry{i18n::tr_args("files-nearby-send-to-device", i18n::Args().text("device", d.label)),
                                    command::SendNearbyTo{wire::to_hex(d.id)}});
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

MenuOrStatus NearbyArea::destination_menu(const std::string& transfer) const {
    if (snapshot_.destinations.empty()) return {std::nullopt, i18n::tr("files-nearby-no-destinations")};
    std::vector<MenuEntry> entries;
    for (const auto& d : snapshot_.destinations) {
        const auto args = i18n::Args().text("destination", d.label);
        const std::string id = wire::to_hex(d.id);
        entries.push_back({i18n::tr_args("files-nearby-save-to-destination", args),
                           command::AcceptNearby{transfer, id, false}});
        // A destination already remembered gets only the plain save entry, so there is no
        // redundant remember choice.
        if (!d.remembered)
            entries.push_back({i18n::tr_args("files-nearby-save-and-remember", args),
                               command::AcceptNearby{transfer, id, true}});
    }
    return {std::move(entries), i18n::tr("files-nearby-choose-destination")};
}

Sheet NearbyArea::offer_sheet(const NearbyTransferStatus& t) const {
    Sheet s;
    s.title = i18n::tr_args("files-nearby-offer-title", i18n::Args().text("device", t.device_label));
    s.summary = i18n::tr_args("files-nearby-offer-summary", i18n::Args().text("name", t.name));
    s.lines.push_back(i18n::tr("files-nearby-consent-detail"));
    const auto count = snapshot_.destinations.size();
    s.lines.push_back(count ? i18n::tr_args("files-nearby-destination-count", i18n::Args().number("count", double(count)))
                            : i18n::tr("files-nearby-no-destinations"));
    // The byte count is clamped to the largest signed 64-bit value before it becomes a double for
    // the message argument.
    const auto bytes = std::min<std::uint64_t>(t.total, std::uint64_t(std::numeric_limits<std::int64_t>::max()));
    s.lines.push_back(i18n::tr_args("files-nearby-offer-size", i18n::Args().number("bytes", double(bytes))));
    // Without destinations the sheet only informs and offers no choose action.
    if (count) {
        command::SheetAction action;
        action.kind = command::SheetActionKind::ChooseNearbyDestination;
        action.transfer = wire::to_hex(t.id);
        s.action = std::move(action);
    }
    return s;
}

Sheet NearbyArea::failure_sheet(const NearbyTransferStatus& t) {
    Sheet s;
    s.title = i18n::tr("files-nearby-failed-title");
    s.summary = t.name;
    s.lines.push_back(i18n::tr_args("files-nearby-failed-device", i18n::Args().text("device", t.device_label)));
    s.lines.push_back(i18n::tr("files-nearby-retry-detail"));
    command::SheetAction action;
    action.kind = command::SheetActionKind::RetryNearbyTransfer;
    action.transfer = wire::to_hex(t.id);
    s.action = std::move(action);
    return s;
}

bool NearbyArea::is_offer_sheet(const std::optional<Sheet>& sheet) const {
    // The match is by full sheet equality against the last offer sheet opened. An older or edited
    // sheet does not count.
    return sheet && offer_sheet_ && *sheet == *offer_sheet_;
}

bool NearbyArea::outlived(const std::optional<Sheet>& sheet) const {
    if (is_offer_sheet(sheet)) {
        // The offer is outlived when its transfer has left the snapshot or has moved past statuses
        // 0 and 1.
        const auto* t = offer_transfer_ ? find_transfer(*offer_transfer_) : nullptr;
        return !t || !awaits_decision(t->status);
    }
    // Sheets that are neither the offer nor a retry sheet never count as outlived.
    if (!sheet || !sheet->action || sheet->action->kind != command::SheetActionKind::RetryNearbyTransfer) return false;
    const auto id = wire::parse_hex(sheet->action->transfer);
    const auto* t = id ? find_transfer(*id) : nullptr;
    // A retry sheet whose transfer is missing from the snapshot, or whose id does not parse, is
    // kept open. Only a transfer present and no longer in status 5 closes it.
    return t && t->status != 5;
}

void NearbyArea::decline_offer(const std::optional<Sheet>& open_sheet) {
    if (!is_offer_sheet(open_sheet) || !offer_transfer_) return;
    // Declining is a decide request with no destination and no remembering. The offer stays in
    // offered_, so no second sheet opens for it.
    queue(RequestKind::Decide, wire::DecideBody{*offer_transfer_, std::nullopt, false});
}

// --- commands ----------------------------------------------------------------

std::optional<Outcome> NearbyArea::run(const command::Command& c, const command::Scope& scope) {
    const auto id_of = [](const std::string& hex) { return wire::parse_hex(hex); };
    const auto refused = [](std::string text) { return Outcome::with_status(std::move(text), false, true); };
    if (c.is<command::SendNearby>()) {
        // Sending needs exactly one selected item. Zero or several are refused with a status.
        if (scope.selected.size() != 1) return refused(i18n::tr("files-nearby-select-one"));
        // Remembered so the later device choice sends this item even if the selection changes
        // while the picker is open.
        source_path_ = scope.selected.front();
        queue(RequestKind::ListDevices, wire::SnapshotBody{});
        return Outcome::with_status(i18n::tr("files-nearby-loading-devices"));
    }
    if (const auto* to = c.get<command::SendNearbyTo>()) {
        // The item the picker was opened for, whatever is selected now.
        std::optional<std::string> path = std::exchange(source_path_, std::nullopt);
        if (!path) {
            if (scope.selected.size() != 1) return refused(i18n::tr("files-nearby-select-one"));
            path = scope.selected.front();
        }
        const auto device = id_of(to->device);
        if (!device) return refused("Nearby Send: unknown device");
        // On a refused path, queue_send queues nothing, so no request id is consumed.
        if (auto sent = queue_send(*path, *device); !sent) return refused(sent.error());
        return Outcome::with_status(i18n::tr("files-nearby-queueing"));
    }
    if (const auto* accept = c.get<command::AcceptNearby>()) {
        const auto transfer = id_of(accept->transfer);
        const auto destination = id_of(accept->destination);
        if (!transfer || !destination) return refused("Nearby Send: unknown transfer or destination");
        queue(RequestKind::Decide, wire::DecideBody{*transfer, *destination, accept->remember});
        return Outcome::with_status(i18n::tr("files-nearby-accepted"));
    }
    if (const auto* retry = c.get<command::RetryNearby>()) {
        const auto transfer = id_of(retry->transfer);
        if (!transfer) return refused("Nearby Send: unknown transfer");
        queue(RequestKind::Retry, wire::RetryBody{*transfer});
        return Outcome::with_status(i18n::tr("files-nearby-retrying"));
    }
    if (const auto* cancel = c.get<command::CancelNearby>()) {
        const auto transfer = id_of(cancel->transfer);
        if (!transfer) return refused("Nearby Send: unknown transfer");
        queue(RequestKind::Cancel, wire::CancelBody{*transfer});
        return Outcome::with_status(i18n::tr("files-nearby-cancelled"));
    }
    // Commands this area does not handle yield no outcome, so the caller can route them elsewhere.
    return std::nullopt;
}

}  // namespace file_explorer::nearby_send
