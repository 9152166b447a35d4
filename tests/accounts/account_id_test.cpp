/*
 * Checks which texts become account ids and what file names they produce, that the vault keeps
 * path-like ids inside its folder, and how the accounts root is picked from the environment. An id
 * is accepted only if it is non-empty, within kMaxAccountIdBytes, valid UTF-8 and free of control
 * characters. An accepted id keeps its exact text and has a lowercase hex form. The vault names
 * each secret file by that hex form, so slashes and dots in an id never act as path parts. The
 * table tests use SCOPED_TRACE so that a failing row names its case.
 */
#include "accounts/account_id.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "accounts/config_root.h"
#include "accounts/secret_vault.h"
#include "accounts_test_support.h"
#include "support/scratch.h"

namespace {

using accounts::AccountId;

// Builds the expected hex of the longest id: an id of kMaxAccountIdBytes '0' bytes must give that
// many copies of "30".
std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// One row of the id table: a label for the trace, the candidate text, whether from_text must
// accept it, and the expected hex, which is compared only for accepted rows.
struct IdCase {
    const char* what;
    std::string text;
    bool accepted;
    std::string hex;
};

TEST(AccountId, AcceptsCleanUtf8AndNamesFilesByHex) {
    // Each limit has a passing and a failing row: exactly kMaxAccountIdBytes passes and one more
    // byte fails. The NUL row is built with an explicit length of 3 because a plain literal would
    // end at the NUL.
    const IdCase cases[] = {
        {"plain", "abc", true, "616263"},
        {"slash", "a/b", true, "612f62"},
        {"parent", "..", true, "2e2e"},
        {"climbing", "../../x", true, "2e2e2f2e2e2f78"},
        {"umlaut", "\xc3\xbc", true, "c3bc"},
        {"longest", std::string(accounts::kMaxAccountIdBytes, '0'), true,
         repeated("30", accounts::kMaxAccountIdBytes)},
        {"empty", "", false, ""},
        {"too long", std::string(accounts::kMaxAccountIdBytes + 1, 'a'), false, ""},
        {"invalid byte", "a\xff", false, ""},
        {"overlong slash", "\xc0\xaf", false, ""},
        {"surrogate", "\xed\xa0\x80", false, ""},
        {"truncated", "\xe2\x82", false, ""},
        {"line feed", "a\nb", false, ""},
        {"NUL", std::string("a\0b", 3), false, ""},
        {"DEL", "a\x7f", false, ""},
        {"C1 control", "a\xc2\x85", false, ""},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = AccountId::from_text(c.text);
        // ASSERT stops the whole test on a mismatch, because dereferencing an empty optional below
        // would be undefined.
        ASSERT_EQ(id.has_value(), c.accepted);
        if (!id) continue;
        EXPECT_EQ(id->text(), c.text);
        EXPECT_EQ(id->hex(), c.hex);
    }
}

// Stores a secret for ids shaped like relative and absolute paths, then checks that each one is a
// regular file named by its hex, directly inside the vault folder.
TEST(AccountId, SecretsOfClimbingIdsStayInsideTheVault) {
    files_test::TempDir tmp;
    // The root sits two levels below the temporary folder, so an id that climbed out with .. would
    // leave entries that the final listing catches.
    const std::filesystem::path root = tmp / "deep/accounts";
    auto vault = accounts::SecretVault::open_for_writing(root);
    ASSERT_TRUE(vault) << vault.error();
    for (const char* text : {"..", "../..", "../../escape", "a/b", "/etc/passwd", "."}) {
        SCOPED_TRACE(text);
        const auto id = AccountId::from_text(text);
        ASSERT_TRUE(id);
        ASSERT_TRUE(vault->set(*id, std::string("s-") + text));
        EXPECT_TRUE(std::filesystem::is_regular_file(root / "vault" / id->hex()));
        EXPECT_EQ(vault->get(*id)->reveal(), std::string("s-") + text);
    }
    // Only the vault folder exists in the root, and nothing above it.
    std::vector<std::string> names;
    // Walks the whole temporary folder rather than only the root. The paths are made relative and
    // sorted so the comparison is stable.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path()))
        names.push_back(std::filesystem::relative(entry.path(), tmp.path()).string());
    std::ranges::sort(names);
    // Three folders plus one file for each of the six ids, and nothing else.
    EXPECT_EQ(names, (std::vector<std::string>{"deep", "deep/accounts", "deep/accounts/vault",
                                               "deep/accounts/vault/2e", "deep/accounts/vault/2e2e",
                                               "deep/accounts/vault/2e2e2f2e2e",
                                               "deep/accounts/vault/2e2e2f2e2e2f657363617065",
                                               "deep/accounts/vault/2f6574632f706173737764",
                                               "deep/accounts/vault/612f62"}));
}

// Precedence of config_root: VESK_ACCOUNTS_DIR if it is absolute and non-empty, else
// XDG_CONFIG_HOME if it is absolute, with the program folder appended, else HOME's .config. A
// relative or empty value falls through to the next source.
TEST(ConfigRoot, FollowsTheEnvironment) {
    struct Case {
        const char* what;
        const char* accounts_dir;
        const char* config_home;
        const char* expected;
    };
    const Case cases[] = {
        {"explicit", "/srv/accounts", "/cfg", "/srv/accounts"},
        {"relative explicit ignored", "rel/accounts", "/cfg", "/cfg/vesk/accounts"},
        {"empty explicit ignored", "", "/cfg", "/cfg/vesk/accounts"},
        {"XDG", nullptr, "/cfg", "/cfg/vesk/accounts"},
        {"relative XDG ignored", nullptr, "cfg", "/home/anna/.config/vesk/accounts"},
        {"home", nullptr, nullptr, "/home/anna/.config/vesk/accounts"},
    };
    // HOME is set once, outside the loop, so every row that falls through to it resolves against
    // the same value.
    files_test::ScopedEnv home("HOME", "/home/anna");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files_test::ScopedEnv dir("VESK_ACCOUNTS_DIR", c.accounts_dir);
        files_test::ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
        EXPECT_EQ(accounts::config_root(), std::filesystem::path(c.expected));
    }
}

}  // namespace
