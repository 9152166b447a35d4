// Sharing through the root widget: the item menu's entries for the trusted
// people, the one-time link as a long operation of the action door, a share
// with a person ending in the sheet, all against a share service on a real
// socket in a thread of the test.
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "command/local_key.h"
#include "overlay_fixture.h"
#include "sharing/share_table_server.h"
#include "support/identity_mint.h"
#include "vesk_ui/services.h"
#include "vesk_user_identity/records_json.h"

namespace overlay_test {
namespace {

namespace command = file_explorer::command;
namespace sharing = file_explorer::sharing;
namespace i18n = file_explorer::i18n;
namespace vui = vesk_user_identity;

// kRecord is written in SetUp as the record id of report.txt, and kGrant is the grant id in the
// share attribute built below.
constexpr std::uint64_t kIssuedNs = 1'700'000'000'000'000'000;
const std::array<std::uint8_t, 16> kRecord{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const char* kGrant = "0a0b0c0d-0000-4000-8000-000000000001";

// Ann, Bob and Carol with one device each, Dan with none.
std::string identities() {
    vui::TrustedIdentityProjectionV2 projection;
    const std::pair<const char*, int> people[] = {{"Ann", 1}, {"Bob", 1}, {"Carol", 1}, {"Dan", 0}};
    // The tag advances by one per person, and each device key uses tag + 100; the first person is
    // tag 1, so that person's device is identity_pair(101), which the sheet test looks for.
    std::uint8_t tag = 1;
    for (const auto& [name, devices] : people) {
        const auto root = files_test::identity_pair(tag);
        vui::GovernedHumanIdentityV2 human{root.public_key, name, {}};
        // Only people with a device count get one; the fourth person gets none and so is given no
        // person entries in the item menu.
        if (devices)
            human.devices.push_back(
                files_test::minted_device(root, std::uint8_t(tag + 100), std::string(name) + "'s laptop", kIssuedNs,
                                          std::nullopt));
        projection.humans.push_back(std::move(human));
        ++tag;
    }
    return vui::to_json(projection).dump();
}

std::string share_attribute(const sharing::Key& person) {
    const nlohmann::json grant = {{"grant_id", kGrant},
                                  {"subject", {{"kind", "person"}, {"person", std::vector<int>(person.begin(), person.end())}}},
                                  {"permission", "View"}, {"expires_at_ms", nullptr}, {"revoked", false},
                                  {"expired", false}, {"used", false}, {"exhausted", false}, {"status", "active"},
                                  {"redemptions", 0}, {"max_redemptions", nullptr}};
    return nlohmann::json{{"schema_version", 1}, {"record_id", "0102"}, {"observed_at_ms", 1}, {"grants", {grant}}}
        .dump();
}

class SharingWidgetTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // The socket path is set on the work folder's share-control attribute, which is how the
        // widget finds the share service.
        socket_ = (root_ / "s.sock").string();
        write(work("report.txt"), "report");
        write(root_ / "identities.json", identities());
        identities_env_ = std::make_unique<ScopedEnv>("VESK_TRUSTED_IDENTITIES", (root_ / "identities.json").string());
        const std::string record(kRecord.begin(), kRecord.end());
        // If the first attribute cannot be set, the second is not tried, and the whole test is
        // skipped.
        if (!set(work(), "user.vesk.share-control", socket_) || !set(work("report.txt"), "user.vesk.record-id", record))
            GTEST_SKIP() << "no user attributes here";
        ExplorerConfig config;
        config.config_dir = (root_ / "config").string();
        config.home = root_.string();
        config.fixed_workspace_roots = std::vector<std::string>{work()};
        // The widget is built here instead of through open(), because these tests need work() as a
        // workspace root, while open() gives an empty list.
        widget_ = std::make_unique<FileExplorerWidget>(std::move(config), work());
        layout(1000, 700);
        select({"report.txt"});
    }
    static bool set(const std::string& path, const char* name, const std::string& value) {
        return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
    }
    // Syncs until the share job's result is taken.
    void wait_for_result() {
        // Up to 5000 rounds of 2 ms, about 10 seconds, give the server thread time to answer; each
        // sync lets the widget take the job's result.
        for (int i = 0; i < 5000 && widget_->share_pending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            widget_->sync();
        }
        EXPECT_FALSE(widget_->share_pending());
    }
    std::vector<command::Command> sharing_commands() {
        // The menu is opened only to read its commands and is closed again, so later steps start
        // with no menu open.
        widget_->open_item_menu(10, 10);
        std::vector<command::Command> out;
        for (const auto& c : widget_->main_menu_commands())
            if (c && (c->is<command::ShareWith>() || c->is<command::ComposeShare>() ||
                      c->is<command::CreateShareLink>()))
                out.push_back(*c);
        widget_->close_menus();
        return out;
    }

    std::string socket_;
    std::unique_ptr<ScopedEnv> identities_env_;
};

TEST_F(SharingWidgetTest, TheItemMenuOffersNineEntriesPerPersonWithADeviceAndThirteenForLinks) {
    // Three people with a device give 3 × 9 = 27 entries, plus 13 link entries, 40 in all, while
    // the identity directory still holds all four people.
    EXPECT_EQ(sharing_commands().size(), 3u * 9u + 13u);
    EXPECT_EQ(widget_->identity_directory().size(), 4u);
}

TEST_F(SharingWidgetTest, AOneTimeLinkStartedThroughTheDoorEndsOnTheClipboard) {
    // The server answers every request with the same link, so the clipboard text can be checked
    // exactly.
    sharing_test::TableShareServer server(socket_, [](const sharing::ShareRequest&) {
        return sharing::ShareLink{"vesk-share:link-1"};
    });
    vesk_actions::Invocation inv;
    inv.action = "files.share-link";
    inv.resource_id = command::entry_resource_id(work("report.txt"));
    inv.payload_json = nlohmann::json(work("report.txt")).dump();
    const auto started = widget_->invoke_resource_operation_v2(inv);
    // The link is a long operation, so the invocation reports Started and the status shows
    // progress before any answer arrives.
    EXPECT_EQ(started.kind, vesk_actions::InvokeOutcome::Kind::Started) << started.failure;
    EXPECT_EQ(widget_->status_message(), i18n::tr("files-creating-one-use-link"));
    // A second link while the first runs starts nothing.
    const auto second = widget_->invoke_resource_operation_v2(inv);
    EXPECT_EQ(second.failure, i18n::tr("files-share-link-pending"));

    wait_for_result();
    EXPECT_EQ(widget_->status_message(), i18n::tr("files-link-copied"));
    EXPECT_EQ(vesk_ui::platform_services().clipboard_text(), "vesk-share:link-1");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SharingWidgetTest, SharingWithAPersonShowsTheGrantAndItsDeviceInTheSheet) {
    const auto ann = files_test::identity_pair(1).public_key;
    const std::string file = work("report.txt");
    sharing_test::TableShareServer server(socket_, [&](const sharing::ShareRequest& r) {
        // Like the service: the grant is published before the answer.
        set(file, "user.vesk.share", share_attribute(ann));
        const auto& with = std::get<sharing::ShareWithPerson>(r);
        // The answer names the request's first device and a Pending delivery, which gives the
        // pending form of the status message.
        return sharing::Shared{{}, with.record, {}, with.person, with.permission, std::nullopt, with.devices.front(),
                               sharing::Delivery::Pending};
    });
    widget_->execute(command::ShareWith{ann});
    wait_for_result();
    EXPECT_EQ(widget_->status_message(),
              i18n::tr_args("files-share-created-pending", i18n::Args().text("person", "Ann")));
    ASSERT_TRUE(widget_->entries()[*index_of("report.txt")].collab->share);

    widget_->execute(command::ShowSharing{});
    ASSERT_TRUE(widget_->sheet());
    const auto& lines = widget_->sheet()->lines;
    // The sheet shows two lines, both naming the device label; the second also carries the short
    // form of the device key, identity_pair(101).
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Ann's laptop"), std::string::npos);
    EXPECT_NE(lines[1].find("Ann's laptop"), std::string::npos);
    EXPECT_NE(lines[1].find(sharing::short_key(files_test::identity_pair(101).public_key)), std::string::npos);
    widget_->close_sheet();

    // Its revocation is offered now.
    widget_->open_item_menu(10, 10);
    const auto& commands = widget_->main_menu_commands();
    // Once the grant exists, the item menu offers exactly one revoke command for it.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const auto& c) { return c && c->template is<command::RevokeShare>(); }),
              1);
}

}  // namespace
}  // namespace overlay_test
