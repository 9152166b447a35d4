// Nearby Send at the action door: one resource per transfer, the send
// operations of entries, and the handlers that check an invocation against
// the latest snapshot before queueing anything.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "fileops/text.h"
#include "i18n/i18n.h"
#include "nearby_send/nearby_area.h"

namespace file_explorer::nearby_send {

namespace {

using nlohmann::json;
using vesk_actions::Operation;
using vesk_actions::OperationClass;

// Every operation built here is an Effect; a caller changes the class where needed, as the picker
// does. When the payload is dumped, invalid UTF-8 is replaced instead of raising an error.
Operation operation(std::string name, std::string title, std::string action, json payload) {
    Operation op;
    op.name = std::move(name);
    op.title = std::move(title);
    op.action = std::move(action);
    op.payload_json = payload.dump(-1, ' ', false, json::error_handler_t::replace);
    op.operation_class = OperationClass::Effect;
    return op;
}

// The payload's identifier field `key`, or the reader's complaint.
std::optional<Id16> read_id(const json& payload, const char* key, std::string& error) {
    // A payload that is not an object, a missing key and a non-string value all give the same
    // "lacks" message; a string that parse_hex rejects gives "invalid".
    if (!payload.is_object() || !payload.contains(key) || !payload[key].is_string()) {
        error = std::string("nearby payload lacks \"") + key + "\"";
        return std::nullopt;
    }
    auto id = wire::parse_hex(payload[key].get<std::string>());
    if (!id) error = std::string("nearby payload has an invalid \"") + key + "\"";
    return id;
}

// The first field carries the failure text; successful answers below leave it empty and put a
// status line in the second.
NearbyArea::Answer failed(std::string text) { return {std::move(text), {}, std::nullopt}; }

}  // namespace

// Each transfer in the current snapshot becomes one resource. Its operations appear only in the
// states that invoke also accepts, so a listed operation passes invoke's state check while the
// snapshot is unchanged.
void NearbyArea::append_resources(std::vector<vesk_actions::Resource>& out) const {
    for (const auto& t : snapshot_.transfers) {
        vesk_actions::Resource r;
        r.id = "nearby-transfer:" + locator("transfer", t.id);
        r.kind = "files.nearby-transfer";
        r.label = t.name;
        const std::string transfer = wire::to_hex(t.id);
        if (t.incoming && awaits_decision(t.status)) {
            // An incoming transfer that awaits a decision gets one accept per known destination
            // plus a decline, whose null accept means decline.
            for (const auto& d : snapshot_.destinations)
                r.operations.push_back(operation(
                    "accept-" + locator("destination", d.id),
                    i18n::tr_args("files-nearby-save-to-destination", i18n::Args().text("destination", d.label)),
                    "files.nearby-decide",
                    {{"transfer", transfer}, {"accept", wire::to_hex(d.id)}, {"remember", false}}));
            r.operations.push_back(operation("decline", i18n::tr("files-nearby-declined"), "files.nearby-decide",
                                             {{"transfer", transfer}, {"accept", nullptr}, {"remember", false}}));
        }
        // Status 5 is the only one offering retry; invoke checks the same value.
        if (t.status == 5)
            r.operations.push_back(
                operation("retry", i18n::tr("files-nearby-retry"), "files.nearby-retry", {{"transfer", transfer}}));
        if (t.status == 2 || t.status == 3)
            r.operations.push_back(
                operation("cancel", i18n::tr("files-nearby-cancelled"), "files.nearby-cancel", {{"transfer", transfer}}));
        out.push_back(std::move(r));
    }
}

void NearbyArea::append_entry_operations(const model::FileEntry& entry, std::vector<Operation>& out) const {
    // The picker's payload is the bare string send-nearby rather than an object, and it is a View
    // operation, not an Effect.
    Operation picker = operation("send-nearby", i18n::tr("files-menu-send-nearby"), "files.entry-command", "send-nearby");
    picker.operation_class = OperationClass::View;
    out.push_back(std::move(picker));
    // Only available devices get a direct send; the path is the lossy UTF-8 form, which invoke
    // matches back to an entry.
    for (const auto& d : snapshot_.devices) {
        if (!d.available) continue;
        out.push_back(operation("send-nearby-" + short_id(d.id),
                                i18n::tr_args("files-action-send-nearby-device", i18n::Args().text("device", d.label)),
                                "files.nearby-send",
                                {{"path", fileops::lossy_utf8(entry.path)}, {"device", wire::to_hex(d.id)}}));
    }
}

std::optional<NearbyArea::Answer> NearbyArea::invoke(const std::string& action, const std::string& payload_json,
                                                     const command::Scope& scope) {
    // Any other action returns nothing: it is not one of this area's.
    if (action != "files.nearby-send" && action != "files.nearby-decide" && action != "files.nearby-retry" &&
        action != "files.nearby-cancel")
        return std::nullopt;
    // Parses without exceptions; malformed text gives a discarded value, checked next.
    const json payload = json::parse(payload_json, nullptr, false);
    if (payload.is_discarded()) return failed("nearby payload is not JSON");
    std::string error;
    if (action == "files.nearby-send") {
        if (!payload.is_object() || !payload.contains("path") || !payload["path"].is_string())
            return failed("nearby payload lacks \"path\"");
        const auto device = read_id(payload, "device", error);
        if (!device) return failed(error);
        // The payload holds the shown form of the path; the listed entry
        // holds its bytes.
        const std::string shown = payload["path"].get<std::string>();
        const model::FileEntry* entry = nullptr;
        // Matches either the exact bytes or their lossy UTF-8 form; when several entries match,
        // the last one wins.
        for (const auto& e : scope.entries)
            if (e.path == shown || fileops::lossy_utf8(e.path) == shown) entry = &e;
        if (!entry) return failed("file entry is no longer visible");
        // The device must still be listed and available in the latest snapshot, not only when the
        // operation was built.
        const bool available = std::any_of(snapshot_.devices.begin(), snapshot_.devices.end(),
                                           [&](const auto& d) { return d.id == *device && d.available; });
        if (!available) return failed("nearby device is no longer available");
        auto sent = queue_send(entry->path, *device);
        if (!sent) return failed(sent.error());
        // The picker's own item stays as it was: a send through the door
        // names its item itself.
        return Answer{std::nullopt, i18n::tr("files-nearby-queueing"), *sent};
    }
    // The remaining three actions all need a transfer id; t is null when the snapshot no longer
    // lists it, and each branch fails on that.
    const auto transfer = read_id(payload, "transfer", error);
    if (!transfer) return failed(error);
    const NearbyTransferStatus* t = find_transfer(*transfer);
    if (action == "files.nearby-decide") {
        if (!t) return failed("nearby transfer is no longer available");
        if (!t->incoming || !awaits_decision(t->status))
            return failed("nearby transfer no longer awaits a receiver decision");
        // accept must be present: null declines, and a string names the destination.
        if (!payload.contains("accept") || !(payload["accept"].is_null() || payload["accept"].is_string()))
            return failed("nearby payload lacks \"accept\"");
        if (!payload.contains("remember") || !payload["remember"].is_boolean())
            return failed("nearby payload lacks \"remember\"");
        std::optional<Id16> destination;
        if (!payload["accept"].is_null()) {
            destination = read_id(payload, "accept", error);
            if (!destination) return failed(error);
            // A destination not in the current snapshot is refused rather than queued.
            const bool known = std::any_of(snapshot_.destinations.begin(), snapshot_.destinations.end(),
                                           [&](const auto& d) { return d.id == *destination; });
            if (!known) return failed("nearby destination is no longer available");
        }
        queue(RequestKind::Decide, wire::DecideBody{*transfer, destination, payload["remember"].get<bool>()});
        return Answer{std::nullopt, i18n::tr(destination ? "files-nearby-accepted" : "files-nearby-declined"),
                      std::nullopt};
    }
    if (action == "files.nearby-retry") {
        if (!t || t->status != 5) return failed("nearby transfer is not retryable");
        queue(RequestKind::Retry, wire::RetryBody{*transfer});
        return Answer{std::nullopt, i18n::tr("files-nearby-retrying"), std::nullopt};
    }
    // Only files.nearby-cancel reaches this point; status 2 or 3 is required, as in
    // append_resources.
    if (!t || (t->status != 2 && t->status != 3)) return failed("nearby transfer is not cancellable");
    queue(RequestKind::Cancel, wire::CancelBody{*transfer});
    return Answer{std::nullopt, i18n::tr("files-nearby-cancelled"), std::nullopt};
}

}  // namespace file_explorer::nearby_send
