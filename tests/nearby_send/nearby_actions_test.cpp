// Nearby Send at the action door: resources over the latest snapshot, and
// the checks each action makes before it queues anything.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nearby_fixture.h"

namespace file_explorer::nearby_send::test {
namespace {

using nlohmann::json;

// Flattens a resource's operations to their names, so the offered set and its order can be
// compared in one expectation.
std::vector<std::string> operation_names(const vesk_actions::Resource& r) {
    std::vector<std::string> out;
    for (const auto& op : r.operations) out.push_back(op.name);
    return out;
}

TEST(NearbyActions, OneResourcePerTransferWithTheOperationsItsStatusAllows) {
    Channel ch;
    // The transfer statuses are 0, 0, 5, 3 and 4. That gives an incoming offer, an outgoing offer,
    // a failure, a send in progress and a completion; each destination is name, id, remembered.
    ch.answer_all(snapshot({transfer(1, 0, true), transfer(2, 0, false), transfer(3, 5), transfer(4, 3), transfer(5, 4)},
                           {{"Work", id(0xd1), false}, {"Home", id(0xd2), true}}));
    std::vector<vesk_actions::Resource> out;
    ch.area.append_resources(out);
    ASSERT_EQ(out.size(), 5u);
    // Resource ids are a fixed prefix plus locator("transfer", id), not the raw hex id.
    EXPECT_EQ(out[0].id, "nearby-transfer:" + locator("transfer", id(1)));
    EXPECT_EQ(out[0].kind, "files.nearby-transfer");
    EXPECT_EQ(out[0].label, "file-1.txt");
    // An incoming offer gets one accept per destination, in snapshot order, followed by decline;
    // operation names use the destination's locator.
    EXPECT_EQ(operation_names(out[0]),
              (std::vector<std::string>{"accept-" + locator("destination", id(0xd1)),
                                        "accept-" + locator("destination", id(0xd2)), "decline"}));
    EXPECT_EQ(out[0].operations[0].action, "files.nearby-decide");
    // The payload carries the raw hex ids. remember is false even though Home is already
    // remembered.
    EXPECT_EQ(json::parse(out[0].operations[1].payload_json),
              json({{"transfer", hex(1)}, {"accept", hex(0xd2)}, {"remember", false}}));
    EXPECT_EQ(out[0].operations[2].title, i18n::tr("files-nearby-declined"));
    EXPECT_TRUE(operation_names(out[1]).empty());  // outgoing: the other side decides
    // A failed transfer offers only retry, a sending one only cancel, and a completed one nothing.
    EXPECT_EQ(operation_names(out[2]), std::vector<std::string>{"retry"});
    EXPECT_EQ(operation_names(out[3]), std::vector<std::string>{"cancel"});
    EXPECT_TRUE(operation_names(out[4]).empty());
}

TEST(NearbyActions, EntriesOfferThePickerAndOneSendPerAvailableDevice) {
    Channel ch;
    Id16 device{};
    // Bytes a0, a1, a2 and onward make the six-byte short id visible in the operation name.
    for (std::size_t i = 0; i < device.size(); ++i) device[i] = std::uint8_t(0xa0 + i);
    ch.answer_all(snapshot({}, {}, {{"Laptop", device, true}, {"Phone", id(0xb1), false}}));
    std::vector<vesk_actions::Operation> ops;
    // The picker entry comes first, then one send per available device; the unavailable Phone gets
    // none.
    ch.area.append_entry_operations(file_entry("/home/u/a.txt"), ops);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].name, "send-nearby");
    EXPECT_EQ(ops[0].operation_class, vesk_actions::OperationClass::View);
    EXPECT_EQ(ops[1].name, "send-nearby-a0a1a2a3a4a5");
    EXPECT_EQ(ops[1].action, "files.nearby-send");
    EXPECT_EQ(ops[1].title, i18n::tr_args("files-action-send-nearby-device", i18n::Args().text("device", "Laptop")));
    // The payload carries the entry's path and the device's full hex id, not the short form used
    // in the name.
    EXPECT_EQ(json::parse(ops[1].payload_json), json({{"path", "/home/u/a.txt"}, {"device", wire::to_hex(device)}}));
}

TEST(NearbyActions, InvocationsAreCheckedAgainstTheSnapshot) {
    // Each case gets a fresh channel and the same snapshot. Transfer 1 is an incoming offer in
    // status 1, 2 an outgoing offer, 3 sending, 4 failed and 5 queued; destination d1 and device
    // a1 exist, a2 exists but is unavailable.
    const std::vector<model::FileEntry> entries{file_entry("/home/u/a.txt")};
    const auto scope = scope_of(entries, {});
    struct Case {
        const char* action;
        std::string payload;
        // A set failure means the action is refused and nothing is queued; otherwise exactly one
        // request goes out and status is shown.
        std::optional<std::string> failure;
        std::string status;
    };
    const auto decide = [](std::uint8_t transfer, std::optional<std::uint8_t> dest) {
        return json({{"transfer", hex(transfer)}, {"accept", dest ? json(hex(*dest)) : json(nullptr)}, {"remember", true}})
            .dump();
    };
    const auto of = [](std::uint8_t transfer) { return json({{"transfer", hex(transfer)}}).dump(); };
    const auto send = [](const char* path, std::uint8_t device) {
        return json({{"path", path}, {"device", hex(device)}}).dump();
    };
    // Unknown device a9 and unavailable a2 get the same refusal. Decide needs an incoming offer
    // still waiting, retry needs a failure, and cancel is allowed for sending or queued transfers.
    // Payload shape errors are reported before any snapshot check.
    const Case cases[] = {
        {"files.nearby-send", send("/home/u/a.txt", 0xa1), std::nullopt, i18n::tr("files-nearby-queueing")},
        {"files.nearby-send", send("/home/u/gone.txt", 0xa1), "file entry is no longer visible", ""},
        {"files.nearby-send", send("/home/u/a.txt", 0xa2), "nearby device is no longer available", ""},
        {"files.nearby-send", send("/home/u/a.txt", 0xa9), "nearby device is no longer available", ""},
        {"files.nearby-decide", decide(1, 0xd1), std::nullopt, i18n::tr("files-nearby-accepted")},
        {"files.nearby-decide", decide(1, std::nullopt), std::nullopt, i18n::tr("files-nearby-declined")},
        {"files.nearby-decide", decide(1, 0xd9), "nearby destination is no longer available", ""},
        {"files.nearby-decide", decide(9, 0xd1), "nearby transfer is no longer available", ""},
        {"files.nearby-decide", decide(2, 0xd1), "nearby transfer no longer awaits a receiver decision", ""},
        {"files.nearby-decide", decide(3, 0xd1), "nearby transfer no longer awaits a receiver decision", ""},
        {"files.nearby-retry", of(4), std::nullopt, i18n::tr("files-nearby-retrying")},
        {"files.nearby-retry", of(3), "nearby transfer is not retryable", ""},
        {"files.nearby-cancel", of(3), std::nullopt, i18n::tr("files-nearby-cancelled")},
        {"files.nearby-cancel", of(5), std::nullopt, i18n::tr("files-nearby-cancelled")},
        {"files.nearby-cancel", of(4), "nearby transfer is not cancellable", ""},
        {"files.nearby-cancel", "[1]", "nearby payload lacks \"transfer\"", ""},
        {"files.nearby-cancel", R"({"transfer":"ABC"})", "nearby payload has an invalid \"transfer\"", ""},
        {"files.nearby-retry", "{", "nearby payload is not JSON", ""},
    };
    for (const auto& c : cases) {
        Channel ch;
        ch.answer_all(snapshot({transfer(1, 1, true), transfer(2, 0, false), transfer(3, 3, false),
                                transfer(4, 5, false), transfer(5, 2, false)},
                               {{"Work", id(0xd1), false}},
                               {{"Laptop", id(0xa1), true}, {"Phone", id(0xa2), false}}));
        const auto answer = ch.area.invoke(c.action, c.payload, scope);
        ASSERT_TRUE(answer) << c.action;
        EXPECT_EQ(answer->failure, c.failure) << c.action << " " << c.payload;
        // take drains what the area queued, so on success exactly one request must have been sent
        // for the action.
        EXPECT_EQ(ch.take().size(), c.failure ? 0u : 1u) << c.action << " " << c.payload;
        if (!c.failure) {
            EXPECT_EQ(answer->status, c.status) << c.action << " " << c.payload;
        }
    }
    Channel ch;
    // An action outside the nearby set gives an empty result, distinct from an answer carrying a
    // failure.
    EXPECT_FALSE(ch.area.invoke("files.share-link", "null", scope));
}

TEST(NearbyActions, AStartedSendEndsWithTheReplyToItsOwnRequest) {
    const std::vector<model::FileEntry> entries{file_entry("/home/u/a.txt")};
    struct Case {
        wire::Reply reply;
        bool success;
        std::string text;
    };
    // Only a queued reply ends the send successfully. A runtime error and a channel failure end it
    // with the same prefixed texts used for status lines.
    for (const Case& c : {Case{wire::QueuedReply{}, true, ""}, Case{wire::ErrorReply{"full"}, false, "Nearby Send: full"},
                          Case{wire::ChannelFailure{"gone"}, false, "Nearby Send unavailable: gone"}}) {
        Channel ch;
        ch.answer_all(snapshot({}));
        auto answer = ch.area.invoke("files.nearby-send", R"({"path":"/home/u/a.txt","device":")" + hex(0xa1) + "\"}",
                                     scope_of(entries, {}));
        // The answer carries the id of the request it queued, and await_operation ties the pending
        // operation to that id.
        ASSERT_TRUE(answer && answer->send_request);
        ch.area.await_operation(*answer->send_request);
        // Another send's reply does not end it.
        ch.area.run(command::SendNearbyTo{hex(0xa1)}, scope_of(entries, {"/home/u/a.txt"}));
        const auto taken = ch.take();
        ASSERT_EQ(taken.size(), 2u);
        // taken[1] is the SendNearbyTo run's request; a reply to it yields no operation result.
        EXPECT_FALSE(ch.area.deliver({taken[1].id, wire::QueuedReply{}}, false).operation);
        // Only the reply matching the awaited request id finishes the operation.
        const auto fx = ch.area.deliver({taken[0].id, c.reply}, false);
        ASSERT_TRUE(fx.operation);
        EXPECT_EQ(fx.operation->success, c.success);
        EXPECT_EQ(fx.operation->text, c.text);
    }
}

}  // namespace
}  // namespace file_explorer::nearby_send::test
