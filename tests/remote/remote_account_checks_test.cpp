/*
 * Exercises the two gates that run before a remote action starts. check_remote_operation takes the
 * action's texts (operation, account id, then the operation's own arguments), the start state, the
 * account list and the URLs of the last listing. It returns the first failure message, or nullopt
 * when the action may start. check_remote_account_invocation routes account-sheet actions and
 * returns an error text, a view request, or a marker saying the action is not its own. Both tests
 * share the same two accounts and one listed file URL.
 */
#include "remote/remote_account_checks.h"

#include <gtest/gtest.h>

namespace {

using file_explorer::remote::RemoteAccountKind;
using file_explorer::remote::RemoteAccountStatus;
using file_explorer::remote::RemoteAccountSummary;
using file_explorer::remote::RemoteStartState;
namespace remote = file_explorer::remote;

// One ready and one disabled account. The id "gone" is absent on purpose.
const std::vector<RemoteAccountSummary> kAccounts = {
    {"on", "On", "h", RemoteAccountKind::WebDav, RemoteAccountStatus::Ready},
    {"off", "Off", "h", RemoteAccountKind::WebDav, RemoteAccountStatus::Disabled},
};
// The single URL in the listing when a row is browsed. File operations must name exactly this URL.
const std::string kListed = "https://h/dav/report.pdf";

TEST(RemoteOperationChecks, RefuseInTheirOrder) {
    // The rows show what each flag does. All three set (other) refuses with "another file
    // operation". Only the second set (remote_running) passes the account checks and then refuses
    // a file operation. The third cleared (view) refuses because the action is not an effect
    // action.
    const RemoteStartState idle{false, false, true};
    const RemoteStartState other{true, true, true};
    const RemoteStartState remote_running{false, true, true};
    const RemoteStartState view{false, false, false};
    struct Case {
        std::vector<std::string> texts;
        RemoteStartState state;
        bool browsed;
        const char* failure;  // null: starts
    };
    // The checks run in this order. First the state: another operation running, then not an effect
    // action. Then the texts: operation, then account id. Then the account: present, then enabled.
    // Then any remote operation already running. Then the file URL against the listing. Last come
    // arity and known operation. For example, rename without a new name passes the file check and
    // only then fails as invalid, and a download with no URL fails as an unavailable file.
    const Case cases[] = {
        {{"browse", "on"}, idle, false, nullptr},
        {{"create-folder", "on", "New Folder"}, idle, false, nullptr},
        {{"download", "on", kListed}, idle, true, nullptr},
        {{"delete", "on", kListed}, idle, true, nullptr},
        {{"rename", "on", kListed, "new.pdf"}, idle, true, nullptr},
        // Each check wins over every later one.
        {{}, other, false, "another file operation is still running"},
        {{}, view, false, "remote file operations must be effect actions"},
        {{}, idle, false, "missing remote DAV operation"},
        {{"browse"}, idle, false, "missing remote account id"},
        {{"browse", "gone"}, remote_running, false, "remote account is no longer available"},
        {{"browse", "off"}, remote_running, false, "remote account is disabled"},
        {{"delete", "on", "https://h/dav/other"}, remote_running, true, "a remote operation is already running"},
        {{"delete", "on", "https://h/dav/other"}, idle, true, "remote file is no longer available"},
        {{"delete", "on", kListed}, idle, false, "remote file is no longer available"},
        {{"download", "on"}, idle, true, "remote file is no longer available"},
        {{"rename", "on", kListed}, idle, true, "invalid remote file operation"},
        {{"delete", "on", kListed, "extra"}, idle, true, "invalid remote file operation"},
        {{"browse", "on", "extra"}, idle, false, "invalid remote file operation"},
        {{"create-folder", "on"}, idle, false, "invalid remote file operation"},
        {{"mount", "on"}, idle, false, "invalid remote file operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.texts));
        // An unbrowsed row passes no listing at all, so even kListed is refused as unavailable.
        const remote::RemoteListingUrls listing =
            c.browsed ? remote::RemoteListingUrls(std::vector<std::string>{kListed}) : std::nullopt;
        const auto failure = remote::check_remote_operation(c.texts, c.state, kAccounts, listing);
        if (c.failure)
            EXPECT_EQ(failure, c.failure);
        else
            EXPECT_EQ(failure, std::nullopt);
    }
}

// Missing or unknown ids give error texts. Details and reauthenticate give a view request carrying
// the account, whatever its status. Any other operation, such as browse, is marked not handled so
// that the operation gate can take it.
TEST(RemoteAccountInvocation, OpensTheSheetEvenForADisabledAccount) {
    using remote::RemoteAccountView;
    using remote::RemoteAccountViewRequest;
    // Takes the vector by value so that each call can pass a braced list.
    const auto answer = [](std::vector<std::string> texts) {
        return remote::check_remote_account_invocation(texts, kAccounts);
    };
    EXPECT_EQ(std::get<std::string>(answer({})), "missing remote account operation");
    EXPECT_EQ(std::get<std::string>(answer({"details"})), "missing remote account id");
    EXPECT_EQ(std::get<std::string>(answer({"details", "gone"})), "remote account is no longer available");
    const auto details = answer({"details", "off"});
    ASSERT_TRUE(std::holds_alternative<RemoteAccountViewRequest>(details));
    EXPECT_EQ(std::get<RemoteAccountViewRequest>(details).view, RemoteAccountView::Details);
    EXPECT_EQ(std::get<RemoteAccountViewRequest>(details).account.id, "off");
    EXPECT_EQ(std::get<RemoteAccountViewRequest>(answer({"reauthenticate", "on"})).view,
              RemoteAccountView::Reauthenticate);
    EXPECT_TRUE(std::holds_alternative<remote::RemoteAccountNotHandled>(answer({"browse", "on"})));
}

}  // namespace
