// A scripted channel for the nearby area: the test takes what the area
// queued and feeds it the replies a runtime would give.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "model/file_entry.h"
#include "nearby_send/nearby_area.h"

namespace file_explorer::nearby_send::test {

namespace wire = vesk_ui::nearby;

inline Id16 id(std::uint8_t n) {
    Id16 out{};
    out.fill(n);
    return out;
}
inline std::string hex(std::uint8_t n) { return wire::to_hex(id(n)); }

inline NearbyTransferStatus transfer(std::uint8_t n, std::uint8_t status, bool incoming = false,
                                     std::uint64_t completed = 0, std::uint64_t total = 0) {
    return {"file-" + std::to_string(n) + ".txt", "Laptop", id(n), completed, total, incoming, status};
}

inline wire::SnapshotReply snapshot(std::vector<NearbyTransferStatus> transfers,
                                    std::vector<wire::Destination> destinations = {{"Work", id(0xd1), false}},
                                    std::vector<wire::Device> devices = {{"Laptop", id(0xa1), true}}) {
    return {std::move(devices), std::move(destinations), std::move(transfers)};
}

struct Channel {
    NearbyArea area;
    Clock::time_point now = Clock::now();
    bool offer_sheet_open = false;

    // What the toolkit would take now.
    std::vector<wire::Request> take() { return area.take_requests(now); }
    // Answers every request the area hands over with `reply` and returns
    // the effects of the last one.
    ReplyEffects answer_all(const wire::Reply& reply) {
        ReplyEffects last;
        for (const auto& r : take()) last = area.deliver({r.id, reply}, offer_sheet_open);
        return last;
    }
    // One poll round, two seconds after the last.
    ReplyEffects poll(const wire::Reply& reply) {
        now += std::chrono::seconds(2);
        return answer_all(reply);
    }
};

inline command::Scope scope_of(const std::vector<model::FileEntry>& entries, std::vector<std::string> selected) {
    command::Scope s;
    s.location = "/home/u";
    s.selected = std::move(selected);
    s.entries = entries;
    return s;
}

inline model::FileEntry file_entry(std::string path) {
    model::FileEntry e;
    e.name = path.substr(path.rfind('/') + 1);
    e.path = std::move(path);
    return e;
}

}  // namespace file_explorer::nearby_send::test
