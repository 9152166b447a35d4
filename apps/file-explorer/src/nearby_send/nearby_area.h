// The Nearby Send area of the root widget: the client of the platform's
// nearby-transfer runtime. It queues requests for the toolkit's nearby
// channel, turns the replies into status lines, offer and failure sheets and
// the device picker, and publishes transfers and send operations to the
// action door. Everything runs on the UI thread; the toolkit carries the
// requests and hands each reply back.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "command/area.h"
#include "command/command.h"
#include "command/sheet.h"
#include "model/file_entry.h"
#include "nearby_send/nearby_texts.h"
#include "vesk_actions/resource.h"
#include "vesk_ui/nearby.h"
#include "vesk_ui/widget.h"

namespace file_explorer::nearby_send {

using vesk_ui::Clock;
namespace wire = vesk_ui::nearby;

// What the outstanding table remembers of a request.
enum class RequestKind : std::uint8_t { Poll = 0, ListDevices = 1, Send = 2, Decide = 3, Cancel = 4, Retry = 5 };

inline constexpr const char* kAppId = "ex.vesk.file-explorer";
inline constexpr auto kPollInterval = std::chrono::seconds(2);

// The end of a send the toolkit started as a long operation.
struct OperationEnd {
    bool success = false;
    std::string text;  // the failure text
};

// What a reply asks of the root, applied in this order: open the device
// picker at the last pointer (replacing any menu), open the sheet, set the
// status, end the waiting operation.
struct ReplyEffects {
    std::optional<std::vector<command::MenuEntry>> picker;
    std::optional<command::Sheet> sheet;
    std::optional<std::string> status;
    std::optional<OperationEnd> operation;
};

// A menu to open at the last pointer with the status it sets, or only a
// status when there is nothing to choose.
struct MenuOrStatus {
    std::optional<std::vector<command::MenuEntry>> menu;
    std::string status;
};

class NearbyArea {
public:
    // --- commands --------------------------------------------------------
    // send-nearby, send-nearby-to, accept-nearby, retry-nearby,
    // cancel-nearby; none for any other command.
    std::optional<command::Outcome> run(const command::Command& command, const command::Scope& scope);
    // show-nearby-destinations.
    MenuOrStatus destination_menu(const std::string& transfer) const;
    // decline-nearby-offer: declines the transfer of `open_sheet` when it is
    // the offer sheet this area opened last.
    void decline_offer(const std::optional<command::Sheet>& open_sheet);
    // The sheet is the offer sheet this area opened last.
    bool is_offer_sheet(const std::optional<command::Sheet>& sheet) const;
    // The sheet asks about a transfer that has moved on since: an offer no
    // longer awaiting a decision (decided at the door, cancelled by the
    // sender, lapsed) or a failure no longer failed (retried, cancelled).
    bool outlived(const std::optional<command::Sheet>& sheet) const;

    // --- the channel -----------------------------------------------------
    // Runs the poll step, then hands over every queued request in order.
    std::vector<wire::Request> take_requests(Clock::time_point now);
    // `offer_sheet_open`: the open sheet is an offer, which another sheet
    // must not replace.
    ReplyEffects deliver(const wire::Message& message, bool offer_sheet_open);
    // When the toolkit should take requests next: now while some wait,
    // else the next poll, else none (a poll is outstanding).
    std::optional<Clock::time_point> wake_deadline() const;

    // --- the action door -------------------------------------------------
    // One resource per transfer of the latest snapshot.
    void append_resources(std::vector<vesk_actions::Resource>& out) const;
    // The send operations of an entry resource.
    void append_entry_operations(const model::FileEntry& entry, std::vector<vesk_actions::Operation>& out) const;
    struct Answer {
        std::optional<std::string> failure;  // else success
        std::string status;
        // The send request queued, for a started operation to wait on.
        std::optional<std::uint64_t> send_request;
    };
    // "files.nearby-send", "files.nearby-decide", "files.nearby-retry",
    // "files.nearby-cancel"; none for other actions.
    std::optional<Answer> invoke(const std::string& action, const std::string& payload_json,
                                 const command::Scope& scope);
    // The started operation ends with the reply to `request`.
    void await_operation(std::uint64_t request) { awaited_send_ = request; }
    bool awaiting_operation() const { return awaited_send_.has_value(); }

    // --- read access (tests, scenes) -------------------------------------
    const wire::SnapshotReply& snapshot() const { return snapshot_; }
    const std::map<std::uint64_t, RequestKind>& outstanding() const { return outstanding_; }
    const std::optional<std::string>& source_path() const { return source_path_; }
    std::uint64_t next_request_id() const { return next_id_; }
    void set_next_request_id_for_test(std::uint64_t id) { next_id_ = id; }
    void set_snapshot_for_scene(wire::SnapshotReply snapshot) { snapshot_ = std::move(snapshot); }

    // The offer and failure sheets of a transfer.
    command::Sheet offer_sheet(const NearbyTransferStatus& transfer) const;
    static command::Sheet failure_sheet(const NearbyTransferStatus& transfer);
    // The picker's entries over the available devices; none without any.
    std::optional<std::vector<command::MenuEntry>> picker_entries() const;

private:
    std::uint64_t queue(RequestKind kind, wire::RequestBody body);
    // The send request queued, or the refusal of its path.
    std::expected<std::uint64_t, std::string> queue_send(const std::string& path, const Id16& device);
    void apply_snapshot(wire::SnapshotReply snapshot, bool for_picker, bool offer_sheet_open, ReplyEffects& fx);
    // A failed or refused request: its status (by the rule for polls) and
    // the waiting operation's end.
    void report_failure(std::uint64_t id, RequestKind kind, const std::string& text, ReplyEffects& fx);
    const NearbyTransferStatus* find_transfer(const Id16& id) const;

    std::deque<wire::Request> outgoing_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, RequestKind> outstanding_;
    std::optional<Clock::time_point> next_poll_;
    wire::SnapshotReply snapshot_;
    // Per transfer: the status (and, while sending, the percentage) last
    // reported, so each change shows once.
    std::map<Id16, std::pair<std::uint8_t, std::uint64_t>> last_reported_;
    // Incoming offers a sheet was opened for, while they are offered.
    std::set<Id16> offered_;
    std::optional<command::Sheet> offer_sheet_;
    std::optional<Id16> offer_transfer_;
    std::optional<std::string> source_path_;
    std::optional<std::uint64_t> awaited_send_;
    // The last poll was answered with a snapshot.
    bool last_poll_ok_ = false;
};

// The refusal of a path that is not valid UTF-8: its lossy form might name
// another item.
inline constexpr const char* kPathNotUtf8 = "Nearby Send: the item's path is not valid UTF-8";

}  // namespace file_explorer::nearby_send
