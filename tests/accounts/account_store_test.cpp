/*
 * Tests the account store kept as accounts.json under a root. The store is checked for adding,
 * reading back in insertion order, typed lookups of settings, enabling, and removal that also
 * clears the account's sync status and vault secret. A table of damaged inputs checks that a
 * malformed, over-sized or schema-breaking file loads as an empty store, and that a later add
 * leaves it byte for byte as it was. Another test checks that only a regular file at the store
 * path is read. Each test works in a fresh temporary folder owned by the fixture.
 */
#include "accounts/account_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "accounts/secret_vault.h"
#include "accounts/sync_status.h"
#include "accounts_test_support.h"
#include "support/scratch.h"

namespace {

using accounts::Account;
using accounts::AccountId;
using accounts::AccountStore;
using accounts_test::read_file;
using accounts_test::write_file;
namespace fs = std::filesystem;

// Unwraps from_text without checking, so it must only be given ids the tests know to be valid.
AccountId id(const char* text) { return *AccountId::from_text(text); }

// Builds an enabled account whose settings mix text, boolean and unsigned integer values, so the
// typed accessors and the stored variant types can be checked after a round trip through the file.
Account nextcloud(const char* account_id) {
    return Account{id(account_id),
                   "nextcloud",
                   "Büro",
                   {{"server_url", std::string("https://cloud.example.org/")},
                    {"username", std::string("anna")},
                    {"use_files", false},
                    {"port_hint", std::uint64_t{8443}}},
                   true};
}

// root() does not exist before the first add, so these tests also show that add_account creates
// it.
class AccountStoreTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(tmp_.path()) / "accounts"; }
    fs::path store_file() const { return root() / "accounts.json"; }
    files_test::TempDir tmp_;
};

TEST_F(AccountStoreTest, KeepsAccountsInOrderWithTheirSettings) {
    // b is added before a, so the order check below shows that accounts keep insertion order and
    // are not sorted by id.
    ASSERT_TRUE(accounts::add_account(root(), nextcloud("b")));
    ASSERT_TRUE(accounts::add_account(root(), Account{id("a"), "webdav", "", {}, false}));
    // A second add with an existing id fails and does not replace the first entry: a stays
    // disabled below although this attempt asked for enabled.
    EXPECT_FALSE(accounts::add_account(root(), Account{id("a"), "webdav", "again", {}, true}));

    const AccountStore store = AccountStore::load(root());
    ASSERT_EQ(store.accounts().size(), 2u);
    EXPECT_EQ(store.accounts()[0].id, id("b"));
    EXPECT_EQ(store.accounts()[1].id, id("a"));
    const Account* b = store.get(id("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->label, "Büro");
    EXPECT_TRUE(b->enabled);
    EXPECT_EQ(*b->text_setting("server_url"), "https://cloud.example.org/");
    EXPECT_EQ(b->bool_setting("use_files"), false);
    // The accessors do not convert: a text lookup of a boolean setting gives null, and a boolean
    // lookup of a text setting gives nullopt.
    EXPECT_EQ(b->text_setting("use_files"), nullptr);
    EXPECT_EQ(b->bool_setting("username"), std::nullopt);
    EXPECT_EQ(std::get<std::uint64_t>(b->settings.at("port_hint")), 8443u);
    EXPECT_FALSE(store.get(id("a"))->enabled);
    EXPECT_EQ(store.get(id("c")), nullptr);
    // The store file has owner-only permissions.
    EXPECT_EQ(accounts_test::mode_of(store_file()), 0600u);

    ASSERT_TRUE(accounts::set_account_enabled(root(), id("a"), true));
    EXPECT_TRUE(AccountStore::load(root()).get(id("a"))->enabled);
}

// Removing an account drops its sync status and its vault secret, leaves the other account's
// status alone, and returns false once the id is gone.
TEST_F(AccountStoreTest, RemoveTakesStatusAndSecretAlong) {
    ASSERT_TRUE(accounts::add_account(root(), nextcloud("a")));
    ASSERT_TRUE(accounts::add_account(root(), nextcloud("b")));
    ASSERT_TRUE(accounts::set_sync_status(root(), id("a"), accounts::AccountSyncStatus::ready));
    ASSERT_TRUE(accounts::set_sync_status(root(), id("b"), accounts::AccountSyncStatus::offline));
    auto vault = accounts::SecretVault::open_for_writing(root());
    ASSERT_TRUE(vault);
    ASSERT_TRUE(vault->set(id("a"), "pw-a"));

    EXPECT_EQ(accounts::remove_account(root(), id("a")), true);
    EXPECT_EQ(accounts::remove_account(root(), id("a")), false);
    EXPECT_EQ(AccountStore::load(root()).get(id("a")), nullptr);
    // The vault handle opened before the removal reports missing afterwards.
    EXPECT_EQ(vault->get(id("a")).error(), accounts::VaultError::missing);
    const auto statuses = accounts::AccountSyncStatusStore::load(root());
    EXPECT_EQ(statuses.get(id("a")), std::nullopt);
    EXPECT_EQ(statuses.get(id("b")), accounts::AccountSyncStatus::offline);
}

// Wraps the JSON of one or more account objects in a schema version 1 store document.
std::string store_with(const std::string& account) {
    return R"({"schema_version": 1, "accounts": [)" + account + "]}";
}

const std::string kGood =
    R"({"id": "a", "kind": "webdav", "label": "A", "enabled": true, "settings": {"server_url": "https://h/"}})";

TEST_F(AccountStoreTest, ReadsADamagedOrHugeStoreAsEmpty) {
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    };
    // Pads a good store with spaces to exactly kMaxStoreBytes. Trailing whitespace is still valid
    // JSON, so only the size decides: the padded text loads, and one more space is refused.
    const std::string padded_to_bound = store_with(kGood) + std::string(accounts::kMaxStoreBytes - store_with(kGood).size(), ' ');
    // Each unreadable row breaks one rule: strict JSON with no duplicate keys, trailing text or
    // byte-order mark, schema version 1, no unknown keys at either level, and settings that are
    // only text, booleans or non-negative integers. The rows also require every account field to
    // be present, the id and kind to be valid and non-empty, and ids to be unique.
    const Case cases[] = {
        {"good", store_with(kGood), true},
        {"at the bound", padded_to_bound, true},
        {"over the bound", padded_to_bound + " ", false},
        {"empty file", "", false},
        {"truncated", store_with(kGood).substr(0, 40), false},
        {"not an object", "[]", false},
        {"other schema", R"({"schema_version": 2, "accounts": []})", false},
        {"unknown top key", R"({"schema_version": 1, "accounts": [], "x": 1})", false},
        {"duplicate key", R"({"schema_version": 1, "schema_version": 1, "accounts": []})", false},
        {"fraction", store_with(R"({"id": "a", "kind": "webdav", "label": "", "enabled": true, "settings": {"n": 1.5}})"), false},
        {"negative", store_with(R"({"id": "a", "kind": "webdav", "label": "", "enabled": true, "settings": {"n": -1}})"), false},
        {"nested setting", store_with(R"({"id": "a", "kind": "webdav", "label": "", "enabled": true, "settings": {"n": {}}})"), false},
        {"null setting", store_with(R"({"id": "a", "kind": "webdav", "label": "", "enabled": true, "settings": {"n": null}})"), false},
        {"missing enabled", store_with(R"({"id": "a", "kind": "webdav", "label": "", "settings": {}})"), false},
        {"unknown account key", store_with(R"({"id": "a", "kind": "webdav", "label": "", "enabled": true, "settings": {}, "password": "x"})"), false},
        {"control character in id", store_with(R"({"id": "a\u0001", "kind": "webdav", "label": "", "enabled": true, "settings": {}})"), false},
        {"empty kind", store_with(R"({"id": "a", "kind": "", "label": "", "enabled": true, "settings": {}})"), false},
        {"same id twice", store_with(kGood + "," + kGood), false},
        {"invalid UTF-8", store_with(R"({"id": "a", "kind": "webdav", "label": ")" + std::string("\xff") + R"(", "enabled": true, "settings": {}})"), false},
        {"byte-order mark", "\xef\xbb\xbf" + store_with(kGood), false},
        {"trailing text", store_with(kGood) + "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for the first row; later rows find the folder already there.
        fs::create_directories(root());
        write_file(store_file(), c.text);
        const AccountStore store = AccountStore::load(root());
        // A readable store holds its one account, while a damaged one is read as empty rather than
        // reported as an error.
        EXPECT_EQ(store.accounts().size(), c.readable ? 1u : 0u);
        // Settings' changes leave a damaged store as it is, for a person to look at.
        EXPECT_EQ(accounts::add_account(root(), nextcloud("new")).has_value(), c.readable);
        // Comparing the bytes shows that the refused add wrote nothing over the damaged file.
        if (!c.readable) {
            EXPECT_EQ(read_file(store_file()), c.text);
        }
        // Removed so the next row does not see the account added by a readable row.
        fs::remove(store_file());
    }
}

// load reads only a regular file. A symlink to a good store, a FIFO, a folder and a missing root
// all load as empty.
TEST_F(AccountStoreTest, ReadsOnlyARegularFile) {
    fs::create_directories(root());
    const fs::path real = fs::path(tmp_.path()) / "real.json";
    write_file(real, store_with(kGood));
    // The link target holds a valid store, so an empty result can only come from the link being
    // refused.
    fs::create_symlink(real, store_file());
    EXPECT_TRUE(AccountStore::load(root()).accounts().empty());
    fs::remove(store_file());
    // A FIFO must not stall the reader (nobody ever writes into it).
    ASSERT_EQ(::mkfifo(store_file().c_str(), 0600), 0);
    EXPECT_TRUE(AccountStore::load(root()).accounts().empty());
    fs::remove(store_file());
    fs::create_directory(store_file());
    EXPECT_TRUE(AccountStore::load(root()).accounts().empty());
    EXPECT_TRUE(AccountStore::load(fs::path(tmp_.path()) / "missing").accounts().empty());
}

}  // namespace
