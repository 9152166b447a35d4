// The sharing entries of the item menu and the Sharing sheet, from entries
// and directories made in the test.
#include "sharing/share_menu.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "sharing/identity_text.h"
#include "sharing/share_sheet.h"
#include "wire_bytes.h"

namespace {

using namespace file_explorer::sharing;
namespace command = file_explorer::command;
namespace model = file_explorer::model;
namespace i18n = file_explorer::i18n;
using sharing_test::filled;

// Expected labels come from the same translation table as the menu's.
std::string text(const char* id) { return i18n::tr(id); }

// Device keys start at key + 100 so they differ from the small person keys used here; the uint8_t
// cast wraps past 255.
HumanEntry human(std::string name, std::uint8_t key, std::size_t devices) {
    HumanEntry h{std::move(name), {}, filled<32>(key)};
    for (std::size_t i = 0; i < devices; ++i)
        h.devices.push_back(IdentityDevice{"device " + std::to_string(i), filled<32>(std::uint8_t(key + 100 + i)), {},
                                           1'700'000'000'000'000'000, std::nullopt});
    return h;
}

// People get keys 1 to n and one device each.
IdentityDirectory with_devices(std::size_t people) {
    IdentityDirectory out;
    for (std::size_t i = 0; i < people; ++i) out.push_back(human("Person " + std::to_string(i), std::uint8_t(i + 1), 1));
    return out;
}

// With a person key the grant is shared with that person; without one it is a link grant. Status
// defaults to Active.
model::ShareGrantProjection grant(std::string id, std::optional<model::PublicKey> person,
                                  model::ShareStatus status = model::ShareStatus::Active) {
    model::ShareGrantProjection g;
    g.grant_id = std::move(id);
    if (person) g.subject = model::SharedWithPerson{*person};
    else g.subject = model::SharedByLink{};
    g.status = status;
    return g;
}

// A share projection is attached only when shared is set or grants are given, so
// collaborative_file() has a record id but no projection.
model::FileEntry collaborative_file(std::vector<model::ShareGrantProjection> grants = {}, bool shared = false) {
    model::FileEntry e;
    e.name = "report.txt";
    e.path = "/ws/report.txt";
    e.collab.edit().record_id = filled<16>(0x42);
    if (shared || !grants.empty()) e.collab.edit().share = model::ShareProjection{1, "rec", 0, std::move(grants)};
    return e;
}

std::size_t count_of(const std::vector<command::MenuEntry>& entries, auto predicate) {
    return std::size_t(std::count_if(entries.begin(), entries.end(), predicate));
}

// Each person with at least one device adds nine entries and the links add thirteen; people
// without devices add none, and only the first sixteen people count. Three people give 3 * 9 + 13
// = 40.
TEST(ShareMenu, EachPersonWithADeviceGivesNineEntriesAndTheLinksThirteen) {
    IdentityDirectory three = with_devices(3);
    // A person with no devices is put second, between people who have one.
    three.insert(three.begin() + 1, human("Nodevice", 0x70, 0));
    struct Case {
        const char* name;
        IdentityDirectory directory;
        std::size_t entries;
    };
    const Case cases[] = {
        {"nobody", {}, 13},
        {"three_and_one_without_devices", three, 3 * 9 + 13},
        {"sixteen", with_devices(16), 16 * 9 + 13},
        {"twenty_shows_sixteen", with_devices(20), 16 * 9 + 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = share_menu_entries(collaborative_file(), c.directory, true);
        EXPECT_EQ(entries.size(), c.entries);
        // template is needed because e is a parameter of a generic lambda, so is<> is a dependent
        // member template. There is one ShareWith per listed person, so (40 - 13) / 9 = 3.
        EXPECT_EQ(count_of(entries, [](const auto& e) { return e.command && e.command->template is<command::ShareWith>(); }),
                  (c.entries - 13) / 9);
    }
}

// With a projection the menu ends with Sharing & Access, so one person gives 9 + 13 + 1 = 23
// entries. Ann's nine come first, starting with ShareWith; the one-time link is entry 9 and the
// last link composer is entry 21.
TEST(ShareMenu, EntriesCarryTheirChoices) {
    const IdentityDirectory directory{human("Ann", 1, 2)};
    const auto entries = share_menu_entries(collaborative_file({}, true), directory, true);
    ASSERT_EQ(entries.size(), 9u + 13u + 1u);
    EXPECT_EQ(entries[0].label, i18n::tr_args("files-share-with", i18n::Args().text("person", "Ann")));
    EXPECT_EQ(entries[0].command->get<command::ShareWith>()->person, filled<32>(1));

    // Edit, never: the last of the person's composer entries.
    const auto* named = entries[8].command->get<command::ComposeShare>();
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->options.link);
    // The composer entry carries all the person's devices, here two.
    EXPECT_EQ(named->options.permission, command::SharePermission::Edit);
    EXPECT_EQ(named->options.expiry, command::ShareExpiry::Never);
    EXPECT_EQ(named->options.uses, command::ShareUses::Unlimited);
    EXPECT_EQ(named->options.person, filled<32>(1));
    EXPECT_EQ(named->options.devices.size(), 2u);
    EXPECT_EQ(entries[8].label, i18n::tr_args("files-share-composer-named",
                                              i18n::Args()
                                                  .text("person", "Ann")
                                                  .text("permission", text("files-share-choice-edit"))
                                                  .text("expiry", text("files-share-choice-never"))));

    EXPECT_EQ(entries[9].label, text("files-copy-one-time-link"));
    EXPECT_TRUE(entries[9].command->is<command::CreateShareLink>());
    // View, 24 hours, up to 10 uses.
    const auto* bounded = entries[11].command->get<command::ComposeShare>();
    ASSERT_TRUE(bounded);
    EXPECT_TRUE(bounded->options.link);
    EXPECT_EQ(bounded->options.uses, command::ShareUses::Bounded);
    EXPECT_EQ(bounded->options.count, 10u);
    EXPECT_EQ(bounded->options.expiry, command::ShareExpiry::Day);
    // Edit, 30 days, up to 10 uses: the last link entry.
    const auto* last = entries[21].command->get<command::ComposeShare>();
    EXPECT_EQ(last->options.permission, command::SharePermission::Edit);
    EXPECT_EQ(last->options.expiry, command::ShareExpiry::Month);

    EXPECT_EQ(entries[22].label, text("files-sharing-access"));
    EXPECT_TRUE(entries[22].command->is<command::ShowSharing>());
}

// With the last argument false no share entry appears, and a file without a record id gets none. A
// folder with a projection, or a file whose last argument is false, keeps only Sharing & Access.
TEST(ShareMenu, OnlyCollaborativeFilesWithAChannelShare) {
    const IdentityDirectory directory = with_devices(1);
    model::FileEntry folder = collaborative_file({}, true);
    folder.is_dir = true;
    model::FileEntry no_record;
    no_record.path = "/ws/x";
    EXPECT_EQ(share_menu_entries(collaborative_file(), directory, false).size(), 0u);
    EXPECT_EQ(share_menu_entries(no_record, directory, true).size(), 0u);
    // Sharing & Access… stays: it only shows what is there.
    ASSERT_EQ(share_menu_entries(folder, directory, true).size(), 1u);
    EXPECT_EQ(share_menu_entries(collaborative_file({}, true), directory, false).size(), 1u);
}

// Revocation is offered only for Active grants whose id is a UUID, so "fixture-person" and the
// revoked and exhausted grants give no entry.
TEST(ShareMenu, RevocationsForActiveGrantsWithUuids) {
    const IdentityDirectory directory{human("Ann", 1, 1)};
    const std::string uuid_a = "11111111-2222-4333-8444-555555555555";
    const std::string uuid_b = "aaaaaaaa-2222-4333-8444-555555555555";
    const std::string uuid_c = "bbbbbbbb-2222-4333-8444-555555555555";
    const auto entry = collaborative_file({
        grant(uuid_a, filled<32>(1)),
        grant(uuid_b, std::nullopt),
        grant(uuid_c, filled<32>(0xcd)),
        grant("fixture-person", filled<32>(1)),
        grant("cccccccc-2222-4333-8444-555555555555", filled<32>(1), model::ShareStatus::Revoked),
        grant("dddddddd-2222-4333-8444-555555555555", std::nullopt, model::ShareStatus::Exhausted),
    });
    const auto revoke = revoke_menu_entries(entry, directory, true);
    const auto label = [](const std::string& subject) {
        return i18n::tr_args("files-revoke-subject", i18n::Args().text("subject", subject));
    };
    // Labels name a known person, the link, or an unknown key as six hex bytes.
    ASSERT_EQ(revoke.size(), 3u);
    EXPECT_EQ(revoke[0].label, label("Ann"));
    EXPECT_EQ(revoke[1].label, label(text("files-shared-link")));
    EXPECT_EQ(revoke[2].label, label("cdcdcdcdcdcd"));
    // The UUID text is sent as bytes: "11111111-…" begins with 0x11.
    EXPECT_EQ(revoke[0].command->get<command::RevokeShare>()->grant[0], 0x11);
    EXPECT_TRUE(revoke_menu_entries(entry, directory, false).empty());
}

// Only Ann's grant is Active, so the summary counts 1. Ann's line names her devices and is
// followed by a detail line for each. Bob has no devices and shows as a plain name, while the
// unknown key shows as hex. Only the link grant has an expiry, so the others say no expiry, and
// the sheet has no action.
TEST(SharingSheet, GrantLinesWithTheDevicesTheyReach) {
    IdentityDirectory directory{human("Ann", 1, 2), human("Bob", 2, 0)};
    auto g_ann = grant("a", filled<32>(1));
    g_ann.permission = model::SharePermission::Edit;
    auto g_link = grant("b", std::nullopt, model::ShareStatus::Exhausted);
    g_link.expires_at_ms = 1'700'000'000'000;
    const auto entry = collaborative_file({g_ann, grant("c", filled<32>(2), model::ShareStatus::Revoked), g_link,
                                           grant("d", filled<32>(0xee), model::ShareStatus::Expired)});
    const auto sheet = sharing_sheet(entry, directory);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, i18n::tr_args("files-sharing-title", i18n::Args().text("name", "report.txt")));
    EXPECT_EQ(sheet->summary, i18n::tr_args("files-sharing-summary", i18n::Args().number("count", 1)));
    const auto line = [](const std::string& subject, const char* permission, const char* status,
                         const std::string& expiry) {
        return i18n::tr_args("files-share-grant-line", i18n::Args()
                                                           .text("subject", subject)
                                                           .text("permission", text(permission))
                                                           .text("status", text(status))
                                                           .text("expiry", expiry));
    };
    const std::string ann = i18n::tr_args(
        "files-certified-devices", i18n::Args().text("person", "Ann").text("devices", "device 0, device 1"));
    const std::vector<std::string> expected{
        line(ann, "files-can-edit", "files-grant-active", text("files-no-expiry")),
        device_detail_line(directory[0].devices[0]),
        device_detail_line(directory[0].devices[1]),
        line("Bob", "files-can-view", "files-grant-revoked", text("files-no-expiry")),
        line(text("files-anyone-link"), "files-can-view", "files-grant-exhausted",
             i18n::tr_args("files-expires", i18n::Args().text("time", i18n::format_timestamp_ms(std::uint64_t{1'700'000'000'000})))),
        line("eeeeeeeeeeee", "files-can-view", "files-grant-expired", text("files-no-expiry")),
    };
    EXPECT_EQ(sheet->lines, expected);
    EXPECT_FALSE(sheet->action);
}

// A projection without grants gives one not-shared line; no projection gives no sheet at all.
TEST(SharingSheet, NoGrantsSaySoAndNoProjectionNoSheet) {
    const auto sheet = sharing_sheet(collaborative_file({}, true), {});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->lines, std::vector<std::string>{text("files-not-shared")});
    EXPECT_FALSE(sharing_sheet(collaborative_file(), {}));
}

}  // namespace
