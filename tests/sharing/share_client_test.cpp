/*
 * Tests the share client's pure steps, with no socket. composed_job checks composer options and
 * turns them into a CreateLink or ShareWithPerson request whose expiry counts from a fixed now.
 * expiry_instant adds a span and saturates, and the one-time link, plain share and revoke jobs
 * build fixed requests. accept_response then keeps only the responses a job's kind allows, turning
 * a refusal into a translated message. outcome_text describes the result and names a person from
 * the directory when it knows their key.
 */
#include "sharing/share_client.h"

#include <limits>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
namespace command = file_explorer::command;
namespace i18n = file_explorer::i18n;
using command::ShareExpiry;
using command::ShareOptions;
using command::SharePermission;
using command::ShareUses;
using sharing_test::filled;

// A fixed now in milliseconds, so expected expiries are plain sums: a day adds 86'400'000, a week
// 604'800'000 and 30 days 2'592'000'000.
constexpr std::uint64_t kNow = 1'700'000'000'000;
const Uuid kRecord = filled<16>(0x11);
const Key kPerson = filled<32>(0xa0);

// Expected messages are looked up through the same translation table the code uses, so the tests
// do not depend on the wording.
std::string text(const char* id) { return i18n::tr(id); }

// Link options always carry Edit and no person or devices; count is passed on with the uses and
// defaults to 0.
ShareOptions link(ShareExpiry expiry, ShareUses uses, std::uint32_t count = 0) {
    return ShareOptions{true, SharePermission::Edit, expiry, uses, count, std::nullopt, {}};
}

// Person options default to Unlimited and a week, so each case changes only the choice it tests.
ShareOptions person(std::vector<Key> devices, ShareUses uses = ShareUses::Unlimited,
                    ShareExpiry expiry = ShareExpiry::Week) {
    return ShareOptions{false, SharePermission::View, expiry, uses, 0, kPerson, std::move(devices)};
}

// Keys filled with 1, 2, … n, so they differ and are already in ascending order; the uint8_t cast
// wraps after 255, so n must stay below 256 for the keys to stay distinct.
std::vector<Key> distinct_devices(std::size_t n) {
    std::vector<Key> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(filled<32>(static_cast<std::uint8_t>(i + 1)));
    return out;
}

struct OptionCase {
    const char* name;
    ShareOptions options;
    // The request sent, or the refusal when none.
    std::optional<ShareRequest> request;
    // A translation id, compared after lookup through text.
    const char* refusal = nullptr;
};

// The table pins the rules: Bounded counts from 2 to 1000 pass and 0, 1 and 1001 are refused.
// OneUse goes out as a count of 1, and a link must expire and may not be Unlimited or name anyone.
// A person share keeps 1 to 32 devices after sorting and removing repeats, and refuses OneUse.
TEST(ShareClient, ComposedOptionsAreCheckedBeforeAnythingIsSent) {
    // Options that mix a link with person fields, and person options with no person, each break
    // one rule.
    ShareOptions link_with_person = link(ShareExpiry::Day, ShareUses::OneUse);
    link_with_person.person = kPerson;
    ShareOptions link_with_device = link(ShareExpiry::Day, ShareUses::OneUse);
    link_with_device.devices = distinct_devices(1);
    ShareOptions nobody = person(distinct_devices(1));
    nobody.person.reset();
    // b sorts after a, so the list {b, a, b} must come out as {a, b}.
    const Key a = filled<32>(1), b = filled<32>(2);
    const OptionCase cases[] = {
        {"one_use_sent_as_1", link(ShareExpiry::Day, ShareUses::OneUse),
         CreateLink{kRecord, Permission::Edit, kNow + 86'400'000, 1}},
        {"bounded_2", link(ShareExpiry::Week, ShareUses::Bounded, 2),
         CreateLink{kRecord, Permission::Edit, kNow + 604'800'000, 2}},
        {"bounded_1000", link(ShareExpiry::Month, ShareUses::Bounded, 1000),
         CreateLink{kRecord, Permission::Edit, kNow + 2'592'000'000, 1000}},
        {"bounded_1", link(ShareExpiry::Day, ShareUses::Bounded, 1), std::nullopt, "files-share-invalid-uses"},
        {"bounded_1001", link(ShareExpiry::Day, ShareUses::Bounded, 1001), std::nullopt, "files-share-invalid-uses"},
        {"bounded_0", link(ShareExpiry::Day, ShareUses::Bounded, 0), std::nullopt, "files-share-invalid-uses"},
        {"link_unlimited", link(ShareExpiry::Day, ShareUses::Unlimited), std::nullopt, "files-share-invalid-uses"},
        {"link_never_expires", link(ShareExpiry::Never, ShareUses::OneUse), std::nullopt,
         "files-share-link-needs-expiry"},
        {"link_with_person", link_with_person, std::nullopt, "files-share-invalid-options"},
        {"link_with_device", link_with_device, std::nullopt, "files-share-invalid-options"},
        {"person_devices_sorted_once", person({b, a, b}),
         ShareWithPerson{kRecord, kPerson, {a, b}, Permission::View, kNow + 604'800'000}},
        {"person_never_expires", person({a}, ShareUses::Unlimited, ShareExpiry::Never),
         ShareWithPerson{kRecord, kPerson, {a}, Permission::View, std::nullopt}},
        {"person_32_devices", person(distinct_devices(32)),
         ShareWithPerson{kRecord, kPerson, distinct_devices(32), Permission::View, kNow + 604'800'000}},
        // 33 keys of which two are one: 32 after dedupe.
        {"person_33_with_a_repeat",
         person([&] { auto d = distinct_devices(32); d.push_back(d.front()); return d; }()),
         ShareWithPerson{kRecord, kPerson, distinct_devices(32), Permission::View, kNow + 604'800'000}},
        {"person_33_devices", person(distinct_devices(33)), std::nullopt, "files-share-invalid-options"},
        {"person_no_devices", person({}), std::nullopt, "files-share-invalid-options"},
        {"person_one_use", person({a}, ShareUses::OneUse), std::nullopt, "files-share-invalid-options"},
        {"person_missing", nobody, std::nullopt, "files-share-invalid-options"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The job is built from the options and now alone; nothing is sent, so a refusal is only
        // an error value.
        auto job = composed_job(kRecord, c.options, kNow);
        if (c.request) {
            // Asserting first keeps the dereference of job below from touching an error result.
            ASSERT_TRUE(job) << job.error();
            EXPECT_EQ(job->kind, ShareJobKind::Composed);
            EXPECT_EQ(job->request, *c.request);
        } else {
            ASSERT_FALSE(job);
            EXPECT_EQ(job.error(), text(c.refusal));
        }
    }
}

TEST(ShareClient, ExpiryCountsFromNowAndSaturates) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // From zero a day ends exactly at 86'400'000 ms.
    EXPECT_EQ(expiry_instant(ShareExpiry::Day, 0), 86'400'000u);
    // kMax - 5 plus 30 days would wrap; the sum clamps to kMax instead.
    EXPECT_EQ(expiry_instant(ShareExpiry::Month, kMax - 5), kMax);
    EXPECT_EQ(expiry_instant(ShareExpiry::Never, kNow), std::nullopt);
}

// A one-time link is View for a day with one use. A plain share sends the person's directory
// devices sorted and once each (3, 1, 3, 2 gives 1, 2, 3) with View and no expiry. A revoke sends
// the grant id unchanged.
TEST(ShareClient, FixedJobsSendWhatTheirCommandsPromise) {
    EXPECT_EQ(one_time_link_job(kRecord, kNow).request,
              ShareRequest(CreateLink{kRecord, Permission::View, kNow + 86'400'000, 1}));
    HumanEntry ann{"Ann", {}, kPerson};
    for (std::uint8_t k : {3, 1, 3, 2}) ann.devices.push_back(IdentityDevice{"d", filled<32>(k), {}, 0, std::nullopt});
    const ShareJob plain = plain_share_job(kRecord, ann);
    EXPECT_EQ(plain.kind, ShareJobKind::PlainShare);
    EXPECT_EQ(plain.request, ShareRequest(ShareWithPerson{kRecord, kPerson, {filled<32>(1), filled<32>(2), filled<32>(3)},
                                                          Permission::View, std::nullopt}));
    EXPECT_EQ(revoke_job(filled<16>(0x33)).request, ShareRequest(RevokeGrant{filled<16>(0x33)}));
}

// A one-time link takes only ShareLink, a plain share only Shared and a revoke only Revoked, while
// a composed job takes all three. For every kind a refusal becomes files-share-refused with the
// refusal's enum name as code, never wrong-response.
TEST(ShareClient, EachJobTakesOnlyTheResponsesItExpects) {
    const ShareResponse shared = Shared{filled<16>(1), kRecord, filled<16>(2), kPerson, Permission::View,
                                        std::nullopt, filled<32>(9), Delivery::Delivered};
    const ShareResponse linked = ShareLink{"vesk-share:abc"};
    const ShareResponse revoked = Revoked{filled<16>(1), true};
    const ShareResponse refused = ShareRefused{ShareRefusal::RecordNotFound};
    const std::string wrong = text("files-share-wrong-response");
    const std::string refusal =
        i18n::tr_args("files-share-refused", i18n::Args().text("code", "RecordNotFound"));
    struct Case {
        ShareJobKind kind;
        ShareResponse response;
        std::string failure;  // empty: taken
    };
    const Case cases[] = {
        {ShareJobKind::OneTimeLink, linked, ""},     {ShareJobKind::OneTimeLink, shared, wrong},
        {ShareJobKind::OneTimeLink, revoked, wrong}, {ShareJobKind::OneTimeLink, refused, refusal},
        {ShareJobKind::PlainShare, shared, ""},      {ShareJobKind::PlainShare, linked, wrong},
        {ShareJobKind::PlainShare, refused, refusal}, {ShareJobKind::Composed, linked, ""},
        {ShareJobKind::Composed, shared, ""},        {ShareJobKind::Composed, revoked, ""},
        {ShareJobKind::Composed, refused, refusal},  {ShareJobKind::Revoke, revoked, ""},
        {ShareJobKind::Revoke, refused, refusal},
    };
    for (const auto& c : cases) {
        // The kind is traced by its number.
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto taken = accept_response(c.kind, c.response);
        if (c.failure.empty()) {
            ASSERT_TRUE(taken);
            // A taken response is passed through unchanged.
            EXPECT_EQ(*taken, c.response);
        } else {
            ASSERT_FALSE(taken);
            EXPECT_EQ(taken.error(), c.failure);
        }
    }
}

TEST(ShareClient, OutcomesNameThePersonTheDirectoryKnows) {
    // The directory knows only kPerson, as Ann.
    const IdentityDirectory directory{HumanEntry{"Ann", {}, kPerson}};
    const auto shared = [](Key person, Delivery delivery) {
        return ShareResponse(Shared{filled<16>(1), kRecord, filled<16>(2), person, Permission::View, std::nullopt,
                                    filled<32>(9), delivery});
    };
    const auto named = [](const char* id, const std::string& person) {
        return i18n::tr_args(id, i18n::Args().text("person", person));
    };
    EXPECT_EQ(outcome_text(shared(kPerson, Delivery::Delivered), directory),
              named("files-share-created-delivered", "Ann"));
    EXPECT_EQ(outcome_text(shared(kPerson, Delivery::Pending), directory), named("files-share-created-pending", "Ann"));
    // A key the directory lacks is named by its first six bytes in hex: 0xbe repeated gives
    // "bebebebebebe".
    EXPECT_EQ(outcome_text(shared(filled<32>(0xbe), Delivery::Pending), directory),
              named("files-share-created-pending", "bebebebebebe"));
    // The flag of Revoked picks the text: true says access was revoked, false that the share was
    // already inactive.
    EXPECT_EQ(outcome_text(Revoked{filled<16>(1), true}, directory), text("files-access-revoked"));
    EXPECT_EQ(outcome_text(Revoked{filled<16>(1), false}, directory), text("files-share-inactive"));
    EXPECT_EQ(outcome_text(ShareLink{"x"}, directory), text("files-link-copied"));
}

}  // namespace
