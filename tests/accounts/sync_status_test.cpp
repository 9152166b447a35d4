/*
 * Tests the sync status store kept as status.json under the accounts root. It checks which JSON
 * values read as a status, that a damaged file reads as no status and is replaced by the next
 * write, and that each reporter outcome is recorded. It also checks that writers in several
 * processes at once lose no update and never leave a half-written file. Reads go through
 * AccountSyncStatusStore::load, and writes go through set_sync_status or through an
 * AccountSyncReporter bound to one account.
 */
#include "accounts/sync_status.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts_test_support.h"
#include "support/scratch.h"

namespace {

using accounts::AccountId;
using accounts::AccountSyncReporter;
using accounts::AccountSyncStatus;
using accounts::AccountSyncStatusStore;
using accounts_test::write_file;
namespace fs = std::filesystem;

// Unwraps from_text unchecked, so it must only get ids known to be valid.
AccountId id(const std::string& text) { return *AccountId::from_text(text); }

class SyncStatusTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(tmp_.path()) / "accounts"; }
    fs::path status_file() const { return root() / "status.json"; }
    files_test::TempDir tmp_;
};

TEST_F(SyncStatusTest, ReadsZeroToFiveAndNothingElse) {
    fs::create_directories(root());
    // Only the integers 0 to 5 are statuses. 6, the largest unsigned 64-bit value, a string, a
    // boolean and null read as no status for their id, while the other entries still load.
    write_file(status_file(), R"({"schema_version": 1, "statuses": {
        "s0": 0, "s1": 1, "s2": 2, "s3": 3, "s4": 4, "s5": 5, "s6": 6, "big": 18446744073709551615,
        "text": "2", "flag": true, "nothing": null}})");
    const auto store = AccountSyncStatusStore::load(root());
    // Builds each expected status from its number, so the enum values must be 0 to 5.
    for (unsigned n = 0; n <= 5; ++n) EXPECT_EQ(store.get(id("s" + std::to_string(n))), AccountSyncStatus(n));
    for (const char* none : {"s6", "big", "text", "flag", "nothing", "absent"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(store.get(id(none)), std::nullopt);
    }
}

TEST_F(SyncStatusTest, ReadsADamagedFileAsNoStatusAndTheReporterReplacesIt) {
    // Each text breaks one rule: empty, duplicate key, a float where an integer belongs, another
    // schema version, an unknown top key, trailing text, or a valid document padded past
    // kMaxStatusBytes.
    const std::string damaged[] = {
        "",
        R"({"schema_version": 1, "statuses": {"a": 2, "a": 3}})",
        R"({"schema_version": 1, "statuses": {"a": 2.0}})",
        R"({"schema_version": 2, "statuses": {"a": 2}})",
        R"({"schema_version": 1, "statuses": {"a": 2}, "more": {}})",
        R"({"schema_version": 1, "statuses": {"a": 2}} trailing)",
        R"({"schema_version": 1, "statuses": {"a": 2}})" + std::string(accounts::kMaxStatusBytes, ' '),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 80));
        fs::create_directories(root());
        write_file(status_file(), text);
        // A damaged file gives no status at all, even for the id it names.
        EXPECT_EQ(AccountSyncStatusStore::load(root()).get(id("a")), std::nullopt);
        // The reporter must write over a damaged file instead of failing, and afterwards only its
        // own entry exists.
        ASSERT_TRUE(AccountSyncReporter(root(), id("b")).offline());
        const auto store = AccountSyncStatusStore::load(root());
        EXPECT_EQ(store.get(id("b")), AccountSyncStatus::offline);
        EXPECT_EQ(store.get(id("a")), std::nullopt);
    }
}

TEST_F(SyncStatusTest, ReporterRecordsEachOutcome) {
    // The root is not created first, so the first report has to create it.
    const AccountSyncReporter reporter(root(), id("acct"));
    // Member pointers let one loop call each report method and compare the result with the status
    // that method should record.
    const std::pair<std::expected<void, std::string> (AccountSyncReporter::*)() const, AccountSyncStatus> reports[] = {
        {&AccountSyncReporter::succeeded, AccountSyncStatus::ready},
        {&AccountSyncReporter::offline, AccountSyncStatus::offline},
        {&AccountSyncReporter::needs_authentication, AccountSyncStatus::needs_authentication},
        {&AccountSyncReporter::failed, AccountSyncStatus::failed},
    };
    for (const auto& [report, status] : reports) {
        ASSERT_TRUE((reporter.*report)());
        EXPECT_EQ(AccountSyncStatusStore::load(root()).get(id("acct")), status);
    }
    // nullopt clears the account's entry instead of writing a value.
    ASSERT_TRUE(accounts::set_sync_status(root(), id("acct"), std::nullopt));
    EXPECT_EQ(AccountSyncStatusStore::load(root()).get(id("acct")), std::nullopt);
    EXPECT_EQ(accounts_test::mode_of(status_file()), 0600u);
}

// Several processes write statuses of their own accounts at once while the
// parent keeps reading: no update may be lost and no read may see a torn file.
TEST_F(SyncStatusTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    // Six writers and six status values, so (w + r) % 6 cycles through every status.
    constexpr int kWriters = 6;
    constexpr int kRounds = 40;
    fs::create_directories(root());
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int r = 0; r < kRounds; ++r) {
                // The last round, r = kRounds - 1, sets the final value: for writer 2 that is (2 +
                // 39) % 6 = 5, which the check below expects.
                const auto status = AccountSyncStatus(static_cast<unsigned>((w + r) % 6));
                // After the first failure ok stays false and && skips the remaining writes; the
                // exit code carries the result to the parent.
                ok = ok && accounts::set_sync_status(root(), id("writer-" + std::to_string(w)), status).has_value();
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    int torn = 0;
    int reads = 0;
    std::vector<int> exit_codes;
    while (!children.empty()) {
        // Polls without blocking so the parent keeps reading while children run. A reaped child
        // leaves the list and its exit code is kept, or -1 if it did not exit normally.
        std::erase_if(children, [&](pid_t pid) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != pid) return false;
            exit_codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return true;
        });
        const std::string text = accounts_test::read_file(status_file());
        // An empty read is allowed because the file may not exist before the first write; any
        // other content must be complete JSON.
        if (!text.empty() && !nlohmann::json::accept(text)) ++torn;
        ++reads;
    }
    EXPECT_EQ(exit_codes, std::vector<int>(kWriters, 0));
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const auto store = AccountSyncStatusStore::load(root());
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(store.get(id("writer-" + std::to_string(w))),
                  AccountSyncStatus(static_cast<unsigned>((w + kRounds - 1) % 6)))
            << "writer " << w;
    // No temporary file outlives the writers.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root())) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"lock", "status.json"}));
}

}  // namespace
