// The nearby client's algorithms over a scripted channel: request numbering,
// the poll step, replies into status lines, sheets and the picker.
#include <gtest/gtest.h>

#include "nearby_fixture.h"

namespace file_explorer::nearby_send::test {
namespace {

// The largest uint64_t, used for overflow cases in percent and request ids.
constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

TEST(NearbyTexts, PercentSaturatesAndStatusLinesFollowTheTable) {
    struct Case {
        std::uint64_t completed, total, percent;
    };
    // A zero total gives 0 even with progress. Otherwise the result rounds down, so 1 of 3 gives
    // 33, and totals near the top of uint64 must still give a value rather than overflow.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{5, 10, 50}, Case{10, 10, 100}, Case{1, 3, 33},
                          Case{kMax, kMax, 1}, Case{kMax / 100, kMax / 100, 100}, Case{kMax / 50, kMax / 10, 10}})
        EXPECT_EQ(percent(c.completed, c.total), c.percent) << c.completed << "/" << c.total;

    struct Line {
        std::uint8_t status;
        std::optional<std::string> line;
    };
    // Statuses 0 and 1 give no line. Statuses 2 to 6 are queued, sending with a percent,
    // completed, failed with retry, and cancelled; unknown values 7 and 255 fall back to the
    // queued line.
    for (const Line& l : {Line{0, std::nullopt}, Line{1, std::nullopt}, Line{2, "Queued file-7.txt for Laptop"},
                          Line{3, "Sending file-7.txt · 50%"}, Line{4, "Nearby Send completed: file-7.txt"},
                          Line{5, "Nearby Send failed: file-7.txt · retry available"},
                          Line{6, "Nearby Send cancelled: file-7.txt"}, Line{7, "Queued file-7.txt for Laptop"},
                          Line{255, "Queued file-7.txt for Laptop"}})
        EXPECT_EQ(status_line(transfer(7, l.status, false, 5, 10)), l.line) << int(l.status);
}

TEST(NearbyTexts, LocatorsAndShortIdentifiers) {
    Id16 counting{};
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = std::uint8_t(i);
    // The locator depends on its kind argument, so the same bytes give different strings for a
    // transfer and a destination.
    EXPECT_EQ(locator("transfer", counting), "36937142709cf1e2256e1b7a9cf94da0");
    EXPECT_EQ(locator("destination", counting), "f5c74380be61e05c286ba52efa67fdba");
    // short_id is the hex of the first six bytes only.
    EXPECT_EQ(short_id(counting), "000102030405");
}

TEST(NearbyClient, RequestIdentifiersStartAtOneAndWrapToOne) {
    Channel ch;
    // Constructing the channel already queues the first poll, with id 1.
    EXPECT_EQ(ch.take().at(0).id, 1u);
    ch.area.set_next_request_id_for_test(kMax);
    // With the counter at the largest value, the next two requests take kMax and then wrap to 1,
    // skipping 0.
    ch.area.run(command::RetryNearby{hex(1)}, {});
    ch.area.run(command::RetryNearby{hex(1)}, {});
    const auto taken = ch.take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].id, kMax);
    EXPECT_EQ(taken[1].id, 1u);
    EXPECT_EQ(taken[0].app, "ex.vesk.file-explorer");
}

TEST(NearbyClient, AnOutstandingPollStopsFurtherPollsHoweverLong) {
    Channel ch;
    ASSERT_EQ(ch.take().size(), 1u);  // the first poll, at once
    EXPECT_TRUE(ch.take().empty());
    // While a poll is unanswered there is no wake deadline, so the loop has no reason to wake and
    // poll again.
    EXPECT_FALSE(ch.area.wake_deadline().has_value());
    ch.now += std::chrono::hours(5);
    EXPECT_TRUE(ch.take().empty());
    // Its answer lets the next poll go two seconds after the last one.
    ch.area.deliver({1, snapshot({})}, false);
    const auto due = ch.take();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<wire::SnapshotBody>(due[0].body));
    ch.area.deliver({due[0].id, snapshot({})}, false);
    // The second poll was answered at the same instant it went out, so 1999 ms is one short of the
    // two-second gap.
    ch.now += std::chrono::milliseconds(1999);
    EXPECT_TRUE(ch.take().empty());
    ch.now += std::chrono::milliseconds(1);
    EXPECT_EQ(ch.take().size(), 1u);
}

TEST(NearbyClient, AFailedPollTellsOnlyWhenThePreviousOneSucceeded) {
    Channel ch;
    const wire::ChannelFailure gone{"no nearby runtime"};
    // poll answers the outstanding poll with the given reply and returns its effects. Failures
    // stay silent until a snapshot succeeds; then only the first failure after it is shown,
    // whether a channel failure or a runtime error.
    EXPECT_FALSE(ch.poll(gone).status);  // never reached: the window keeps its status
    EXPECT_FALSE(ch.poll(gone).status);
    EXPECT_FALSE(ch.poll(snapshot({})).status);
    EXPECT_EQ(ch.poll(gone).status, "Nearby Send unavailable: no nearby runtime");
    EXPECT_FALSE(ch.poll(gone).status);
    EXPECT_FALSE(ch.poll(wire::ErrorReply{"busy"}).status);
    ch.poll(snapshot({}));
    EXPECT_EQ(ch.poll(wire::ErrorReply{"busy"}).status, "Nearby Send: busy");
}

TEST(NearbyClient, EachStatusChangeShowsOnceAndSendingAgainPerPercent) {
    Channel ch;
    struct Step {
        NearbyTransferStatus t;
        std::optional<std::string> status;
    };
    // Queued shows once. Sending shows again only when the rounded-down percent changes: 5 of 10
    // is 50 and 51 of 100 is 51, but 512 of 1000 is still 51. A zero total shows 0%.
    const Step steps[] = {
        {transfer(1, 2), "Queued file-1.txt for Laptop"},
        {transfer(1, 2), std::nullopt},
        {transfer(1, 3, false, 0, 0), "Sending file-1.txt · 0%"},
        {transfer(1, 3, false, 0, 0), std::nullopt},
        {transfer(1, 3, false, 5, 10), "Sending file-1.txt · 50%"},
        {transfer(1, 3, false, 51, 100), "Sending file-1.txt · 51%"},
        {transfer(1, 3, false, 512, 1000), std::nullopt},
        {transfer(1, 4, false, 10, 10), "Nearby Send completed: file-1.txt"},
        {transfer(1, 4, false, 10, 10), std::nullopt},
    };
    // None of these statuses of an outgoing transfer opens a sheet.
    for (const auto& s : steps) {
        const auto fx = ch.poll(snapshot({s.t}));
        EXPECT_EQ(fx.status, s.status) << int(s.t.status) << " " << s.t.completed;
        EXPECT_FALSE(fx.sheet);
    }
}

TEST(NearbyClient, OfferSheetsOnlyForIncomingOffersOncePerOfferNeverOverAnOpenOffer) {
    Channel ch;
    // An outgoing transfer waiting for the other side opens nothing here.
    EXPECT_FALSE(ch.poll(snapshot({transfer(1, 0, false)})).sheet);

    // Only transfer 2, incoming in status 1, opens an offer sheet, and is_offer_sheet recognises
    // that sheet as one of this area's offers.
    auto fx = ch.poll(snapshot({transfer(1, 0, false), transfer(2, 1, true)}));
    ASSERT_TRUE(fx.sheet);
    EXPECT_EQ(fx.sheet->summary, i18n::tr_args("files-nearby-offer-summary", i18n::Args().text("name", "file-2.txt")));
    EXPECT_TRUE(ch.area.is_offer_sheet(fx.sheet));
    // From here the area sees an offer sheet as showing, which holds back any new offer sheet.
    ch.offer_sheet_open = true;

    // A second offer waits while the first one's sheet is open, and the
    // first is not offered again.
    const auto both = snapshot({transfer(2, 1, true), transfer(3, 0, true)});
    EXPECT_FALSE(ch.poll(both).sheet);
    EXPECT_FALSE(ch.poll(both).sheet);
    ch.offer_sheet_open = false;
    // With the sheet closed, the waiting offer 3 gets its sheet, and transfer 2, already offered,
    // is skipped.
    fx = ch.poll(both);
    ASSERT_TRUE(fx.sheet);
    EXPECT_EQ(fx.sheet->summary, i18n::tr_args("files-nearby-offer-summary", i18n::Args().text("name", "file-3.txt")));
    EXPECT_FALSE(ch.poll(both).sheet);

    // An offer that went away and comes back is a new offer.
    ch.poll(snapshot({}));
    EXPECT_TRUE(ch.poll(both).sheet);
}

TEST(NearbyClient, OfferSheetContentsWithAndWithoutDestinations) {
    Channel ch;
    // The lines are consent text, destination count and size, and the size is the transfer's
    // total, here 2048 bytes. With destinations present, the action opens the destination chooser
    // for transfer 4.
    auto fx = ch.poll(snapshot({transfer(4, 0, true, 0, 2048)}, {{"Work", id(0xd1), false}, {"Home", id(0xd2), true}}));
    ASSERT_TRUE(fx.sheet);
    EXPECT_EQ(fx.sheet->title, i18n::tr_args("files-nearby-offer-title", i18n::Args().text("device", "Laptop")));
    ASSERT_EQ(fx.sheet->lines.size(), 3u);
    EXPECT_EQ(fx.sheet->lines[0], i18n::tr("files-nearby-consent-detail"));
    EXPECT_EQ(fx.sheet->lines[1], i18n::tr_args("files-nearby-destination-count", i18n::Args().number("count", 2)));
    EXPECT_EQ(fx.sheet->lines[2], i18n::tr_args("files-nearby-offer-size", i18n::Args().number("bytes", 2048)));
    ASSERT_TRUE(fx.sheet->action);
    EXPECT_EQ(fx.sheet->action->kind, command::SheetActionKind::ChooseNearbyDestination);
    EXPECT_EQ(fx.sheet->action->transfer, hex(4));

    Channel single;
    fx = single.poll(snapshot({transfer(4, 0, true, 0, 1)}));
    ASSERT_TRUE(fx.sheet);
    // The default destination list of snapshot has one entry, so the count line reads in the
    // singular.
    EXPECT_EQ(fx.sheet->lines[1], "Choose from 1 approved destination.");

    Channel bare;
    // With an explicit empty list, the count line says there are none and there is no action. A
    // total of kMax is shown as INT64_MAX bytes.
    fx = bare.poll(snapshot({transfer(4, 0, true, 0, kMax)}, {}));
    ASSERT_TRUE(fx.sheet);
    EXPECT_EQ(fx.sheet->lines[1], i18n::tr("files-nearby-no-destinations"));
    EXPECT_EQ(fx.sheet->lines[2],
              i18n::tr_args("files-nearby-offer-size", i18n::Args().number("bytes", double(INT64_MAX))));
    EXPECT_FALSE(fx.sheet->action);
    // The decline command still finds the offer it was opened for.
    bare.area.decline_offer(fx.sheet);
    const auto declined = bare.take();
    ASSERT_EQ(declined.size(), 1u);
    const auto* decide = std::get_if<wire::DecideBody>(&declined[0].body);
    ASSERT_TRUE(decide);
    EXPECT_EQ(decide->transfer, id(4));
    EXPECT_FALSE(decide->accept);
}

TEST(NearbyClient, AFailureOpensTheRetrySheetButNotOverAnOpenOffer) {
    Channel ch;
    // A failed transfer, status 5, opens a sheet titled for the failure and summarised by the file
    // name, whose action runs retry-nearby.
    auto fx = ch.poll(snapshot({transfer(5, 5)}));
    ASSERT_TRUE(fx.sheet);
    EXPECT_EQ(fx.sheet->title, i18n::tr("files-nearby-failed-title"));
    EXPECT_EQ(fx.sheet->summary, "file-5.txt");
    ASSERT_TRUE(fx.sheet->action);
    EXPECT_EQ(fx.sheet->action->command().name(), "retry-nearby");

    Channel busy;
    busy.offer_sheet_open = true;
    // While an offer sheet is open the failure sheet is held back, but its status line is still
    // shown.
    fx = busy.poll(snapshot({transfer(5, 5)}));
    EXPECT_FALSE(fx.sheet);
    EXPECT_EQ(fx.status, "Nearby Send failed: file-5.txt · retry available");
}

TEST(NearbyClient, ASheetOutlivesItsQuestionOnceTheTransferMovesOn) {
    struct Case {
        const char* what;
        NearbyTransferStatus opened;  // the transfer the sheet was opened for
        std::vector<NearbyTransferStatus> later;
        bool outlived;
    };
    // An offer sheet is outlived once the offer is declined, accepted or gone. A failure sheet is
    // outlived on retry or cancel, but not when the transfer drops out of the snapshot.
    const std::vector<Case> cases = {
        {"offer still waiting", transfer(1, 1, true), {transfer(1, 1, true)}, false},
        {"offer declined at the door", transfer(1, 1, true), {transfer(1, 6, true)}, true},
        {"offer accepted elsewhere", transfer(1, 1, true), {transfer(1, 3, true)}, true},
        {"offer gone", transfer(1, 1, true), {}, true},
        {"failure still failed", transfer(2, 5), {transfer(2, 5)}, false},
        {"failure retried at the door", transfer(2, 5), {transfer(2, 2)}, true},
        {"failure cancelled", transfer(2, 5), {transfer(2, 6)}, true},
        {"failure gone", transfer(2, 5), {}, false},
    };
    for (const auto& c : cases) {
        Channel ch;
        const auto opened = ch.poll(snapshot({c.opened})).sheet;
        ASSERT_TRUE(opened) << c.what;
        EXPECT_FALSE(ch.area.outlived(opened)) << c.what;
        // Tells the area whether the opened sheet is an offer sheet before the later snapshot, as
        // a window showing it would.
        ch.offer_sheet_open = ch.area.is_offer_sheet(opened);
        ch.poll(snapshot(c.later));
        EXPECT_EQ(ch.area.outlived(opened), c.outlived) << c.what;
    }
    // Sheets of other areas are never the nearby area's to close.
    Channel ch;
    ch.poll(snapshot({transfer(2, 6)}));
    // A sheet made elsewhere, and no sheet at all, are never outlived.
    command::Sheet other;
    other.title = "Properties";
    EXPECT_FALSE(ch.area.outlived(other));
    EXPECT_FALSE(ch.area.outlived(std::nullopt));
}

TEST(NearbyClient, PickerNeedsOneItemAndAvailableDevices) {
    const std::vector<model::FileEntry> entries{file_entry("/home/u/a.txt"), file_entry("/home/u/b.txt")};
    Channel ch;
    ch.take();
    // With two items selected the picker is refused and nothing is queued; with exactly one, it
    // reports loading until a snapshot answers.
    auto two = ch.area.run(command::SendNearby{}, scope_of(entries, {"/home/u/a.txt", "/home/u/b.txt"}));
    EXPECT_EQ(two->status, i18n::tr("files-nearby-select-one"));
    EXPECT_TRUE(ch.take().empty());

    auto one = ch.area.run(command::SendNearby{}, scope_of(entries, {"/home/u/a.txt"}));
    EXPECT_EQ(one->status, i18n::tr("files-nearby-loading-devices"));
    // When no device is available, no picker opens and the status says so.
    auto fx = ch.answer_all(snapshot({}, {}, {{"Phone", id(0xa2), false}}));
    EXPECT_FALSE(fx.picker);
    EXPECT_EQ(fx.status, i18n::tr("files-nearby-no-devices"));

    ch.area.run(command::SendNearby{}, scope_of(entries, {"/home/u/a.txt"}));
    // Only available devices are listed, each entry carrying a SendNearbyTo with the device's hex
    // id.
    fx = ch.answer_all(snapshot({}, {}, {{"Phone", id(0xa2), false}, {"Laptop", id(0xa1), true}}));
    ASSERT_TRUE(fx.picker);
    ASSERT_EQ(fx.picker->size(), 1u);
    EXPECT_EQ((*fx.picker)[0].label, i18n::tr_args("files-nearby-send-to-device", i18n::Args().text("device", "Laptop")));
    EXPECT_EQ((*fx.picker)[0].command->get<command::SendNearbyTo>()->device, hex(0xa1));
    EXPECT_EQ(fx.status, i18n::tr("files-nearby-choose-device"));
}

TEST(NearbyClient, ThePickerSendsTheItemItWasOpenedFor) {
    const std::vector<model::FileEntry> entries{file_entry("/home/u/a.txt"), file_entry("/home/u/b.txt")};
    Channel ch;
    ch.answer_all(snapshot({}));
    // Opening the picker keeps the item selected at that moment.
    ch.area.run(command::SendNearby{}, scope_of(entries, {"/home/u/a.txt"}));
    ch.answer_all(snapshot({}));
    // Meanwhile the door sends the other item, and the selection moves.
    auto door = ch.area.invoke("files.nearby-send", R"({"path":"/home/u/b.txt","device":")" + hex(0xa1) + "\"}",
                               scope_of(entries, {}));
    ASSERT_TRUE(door && !door->failure);
    ch.take();
    // The selection now holds b.txt, but this send goes to a.txt, the item kept when the picker
    // opened.
    ch.area.run(command::SendNearbyTo{hex(0xa1)}, scope_of(entries, {"/home/u/b.txt"}));
    const auto sent = ch.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<wire::SendBody>(sent[0].body).path, "/home/u/a.txt");
    // Taken once: the next choice goes by the selection.
    ch.area.run(command::SendNearbyTo{hex(0xa1)}, scope_of(entries, {"/home/u/b.txt"}));
    EXPECT_EQ(std::get<wire::SendBody>(ch.take().at(0).body).path, "/home/u/b.txt");
    // With no kept item and an empty selection, the send is refused with the select-one status.
    auto none = ch.area.run(command::SendNearbyTo{hex(0xa1)}, scope_of(entries, {}));
    EXPECT_EQ(none->status, i18n::tr("files-nearby-select-one"));
}

TEST(NearbyClient, APathThatIsNotUtf8IsRefused) {
    // Byte 0xe9 on its own is not UTF-8, so run refuses the path before anything is queued.
    const std::string raw = "/home/u/caf\xe9.txt";
    const std::vector<model::FileEntry> entries{file_entry(raw)};
    Channel ch;
    ch.answer_all(snapshot({}));
    auto out = ch.area.run(command::SendNearbyTo{hex(0xa1)}, scope_of(entries, {raw}));
    EXPECT_TRUE(out->failed);
    EXPECT_EQ(out->status, "Nearby Send: the item's path is not valid UTF-8");
    EXPECT_TRUE(ch.take().empty());
    // The door payload names the path with U+FFFD in place of the bad byte, and it is refused with
    // the same UTF-8 message, again queuing nothing.
    auto door = ch.area.invoke("files.nearby-send", R"({"path":"/home/u/caf\ufffd.txt","device":")" + hex(0xa1) + "\"}",
                               scope_of(entries, {}));
    ASSERT_TRUE(door && door->failure);
    EXPECT_EQ(*door->failure, "Nearby Send: the item's path is not valid UTF-8");
    EXPECT_TRUE(ch.take().empty());
}

TEST(NearbyClient, RepliesByRequestKind) {
    struct Case {
        const char* what;
        command::Command command;
        wire::Reply reply;
        std::optional<std::string> status;
    };
    const std::vector<model::FileEntry> entries{file_entry("/home/u/a.txt")};
    // A send expects a queued reply, while retry, cancel and accept expect done. The expected
    // reply gives its note or no status, and any other reply kind gives the unexpected-response
    // status.
    const Case cases[] = {
        {"send queued", command::SendNearbyTo{hex(0xa1)}, wire::QueuedReply{}, "Nearby Send queued securely"},
        {"send refused", command::SendNearbyTo{hex(0xa1)}, wire::ErrorReply{"device asleep"}, "Nearby Send: device asleep"},
        {"send not carried", command::SendNearbyTo{hex(0xa1)}, wire::ChannelFailure{"link dropped"},
         "Nearby Send unavailable: link dropped"},
        {"send done", command::SendNearbyTo{hex(0xa1)}, wire::DoneReply{}, "Nearby Send returned an unexpected response"},
        {"retry done", command::RetryNearby{hex(1)}, wire::DoneReply{}, std::nullopt},
        {"cancel done", command::CancelNearby{hex(1)}, wire::DoneReply{}, std::nullopt},
        {"accept done", command::AcceptNearby{hex(1), hex(0xd1), true}, wire::DoneReply{}, std::nullopt},
        {"retry queued", command::RetryNearby{hex(1)}, wire::QueuedReply{}, "Nearby Send returned an unexpected response"},
        {"cancel snapshot", command::CancelNearby{hex(1)}, snapshot({}), "Nearby Send returned an unexpected response"},
    };
    for (const auto& c : cases) {
        Channel ch;
        ch.answer_all(snapshot({}));
        ch.area.run(c.command, scope_of(entries, {"/home/u/a.txt"}));
        const auto taken = ch.take();
        ASSERT_EQ(taken.size(), 1u) << c.what;
        EXPECT_EQ(ch.area.deliver({taken[0].id, c.reply}, false).status, c.status) << c.what;
        // Delivering a reply removes its request from outstanding, which is why a repeat with the
        // same id finds nothing.
        EXPECT_TRUE(ch.area.outstanding().empty()) << c.what;
        // A second reply with the same identifier, or one never asked for, is dropped.
        EXPECT_FALSE(ch.area.deliver({taken[0].id, c.reply}, false).status) << c.what;
        // Id 9999 was never issued.
        EXPECT_FALSE(ch.area.deliver({9999, wire::ErrorReply{"x"}}, false).status) << c.what;
    }
}

TEST(NearbyClient, DestinationMenuOffersRememberOnlyForNewDestinations) {
    Channel ch;
    // Before any snapshot there are no destinations, so only a status comes back.
    EXPECT_FALSE(ch.area.destination_menu(hex(1)).menu);
    EXPECT_EQ(ch.area.destination_menu(hex(1)).status, i18n::tr("files-nearby-no-destinations"));
    ch.answer_all(snapshot({}, {{"Work", id(0xd1), true}, {"Home", id(0xd2), false}}));
    const auto menu = ch.area.destination_menu(hex(1));
    ASSERT_TRUE(menu.menu);
    EXPECT_EQ(menu.status, i18n::tr("files-nearby-choose-destination"));
    // Two destinations give three entries. Entry 0 saves to Work without remembering, and entry 2
    // saves to Home and remembers it; the remember choice appears only for Home, which is not yet
    // remembered.
    ASSERT_EQ(menu.menu->size(), 3u);
    const auto accept = [&](std::size_t i) { return *(*menu.menu)[i].command->get<command::AcceptNearby>(); };
    EXPECT_EQ((*menu.menu)[0].label, i18n::tr_args("files-nearby-save-to-destination", i18n::Args().text("destination", "Work")));
    EXPECT_EQ(accept(0).destination, hex(0xd1));
    EXPECT_FALSE(accept(0).remember);
    EXPECT_EQ((*menu.menu)[2].label, i18n::tr_args("files-nearby-save-and-remember", i18n::Args().text("destination", "Home")));
    EXPECT_EQ(accept(2).destination, hex(0xd2));
    EXPECT_TRUE(accept(2).remember);
    EXPECT_EQ(accept(2).transfer, hex(1));
}

}  // namespace
}  // namespace file_explorer::nearby_send::test
