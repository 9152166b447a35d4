/*
 * Tests the secret vault. A secret is written with owner-only permissions under any umask,
 * replaced whole, removed on request, and refused when empty or longer than kMaxSecretBytes. The
 * main table spoils one property of a freshly written vault at a time and checks which error, if
 * any, a fresh read gives. Problems with the secret file give unsafe, problems with the vault
 * folder give unavailable, and an absent file gives missing. Writes go through open_for_writing
 * and reads through open, each on a new vault object.
 */
#include "accounts/secret_vault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "accounts_test_support.h"
#include "support/scratch.h"

namespace {

using accounts::AccountId;
using accounts::SecretVault;
using accounts::VaultError;
using accounts_test::mode_of;
using accounts_test::write_file;
namespace fs = std::filesystem;

// The fixed id used by every test; secret_file() is derived from its hex.
const AccountId kAnna = *AccountId::from_text("anna@cloud");
// Any uid other than the runner's will do. Giving a file to it needs root, so the rows that use it
// are skipped otherwise.
constexpr uid_t kOtherUser = 54321;

class SecretVaultTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(tmp_.path()) / "accounts"; }
    fs::path vault_dir() const { return root() / "vault"; }
    fs::path secret_file() const { return vault_dir() / kAnna.hex(); }

    // ASSERTs in this helper end only the helper, not the calling test.
    void store_secret(const std::string& secret) {
        auto vault = SecretVault::open_for_writing(root());
        ASSERT_TRUE(vault) << vault.error();
        ASSERT_TRUE(vault->set(kAnna, secret));
    }

    // A failure to open the vault comes back as the same VaultError type as a failed get, so
    // callers handle one error type.
    std::expected<accounts::Secret, VaultError> read_secret() const {
        auto vault = SecretVault::open(root());
        if (!vault) return std::unexpected(vault.error());
        return vault->get(kAnna);
    }

    files_test::TempDir tmp_;
};

TEST_F(SecretVaultTest, KeepsTheSecretPrivateWhateverTheUmask) {
    // With umask 0, a default-mode file would be readable by everyone, so the 0700 and 0600 checks
    // below show that the modes do not depend on the umask.
    const mode_t old_mask = ::umask(0);
    store_secret("correct horse");
    ::umask(old_mask);
    EXPECT_EQ(mode_of(vault_dir()), 0700u);
    EXPECT_EQ(mode_of(secret_file()), 0600u);
    auto secret = read_secret();
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->reveal(), "correct horse");
    // A new secret replaces the old one whole.
    store_secret("x");
    EXPECT_EQ(read_secret()->reveal(), "x");
    // One file after two writes: the replacement leaves no temporary or older file behind.
    EXPECT_EQ(accounts_test::all_files(vault_dir()).size(), 1u);
}

TEST_F(SecretVaultTest, RemoveForgetsTheSecret) {
    store_secret("s3cret");
    auto vault = SecretVault::open(root());
    ASSERT_TRUE(vault);
    EXPECT_EQ(vault->remove(kAnna), true);
    // The second remove finds nothing to remove and returns false.
    EXPECT_EQ(vault->remove(kAnna), false);
    EXPECT_EQ(read_secret().error(), VaultError::missing);
}

TEST_F(SecretVaultTest, RefusesEmptyAndOversizedSecrets) {
    auto vault = SecretVault::open_for_writing(root());
    ASSERT_TRUE(vault);
    EXPECT_FALSE(vault->set(kAnna, ""));
    EXPECT_FALSE(vault->set(kAnna, std::string(accounts::kMaxSecretBytes + 1, 'a')));
    // open_for_writing has created the folder, since iterating it would otherwise throw, but
    // neither refused write left a file in it.
    EXPECT_TRUE(accounts_test::all_files(vault_dir()).empty());
}

// Each case starts from a vault holding a good secret and spoils one thing.
struct PermissionCase {
    const char* what;
    // Gets the vault folder and the secret file paths, and changes one of them after a good secret
    // was stored.
    std::function<void(const fs::path& vault, const fs::path& file)> spoil;
    std::optional<VaultError> error;  // none: the secret is given
    // Rows that give a file to another user need root, and without it they are skipped, not
    // failed.
    bool needs_root = false;
};

TEST_F(SecretVaultTest, GivesNoSecretFromAnUnsafeVault) {
    const fs::path elsewhere = fs::path(tmp_.path()) / "elsewhere";
    // Any group or other permission bit on the file makes it unsafe, while owner read-only 0400
    // still reads. Group or other access to the folder makes the whole vault unavailable. Links
    // are refused even when their target is private, and file sizes from 1 to kMaxSecretBytes are
    // accepted.
    const PermissionCase cases[] = {
        {"untouched", [](auto&, auto&) {}, std::nullopt},
        {"missing file", [](auto&, auto& file) { fs::remove(file); }, VaultError::missing},
        {"file mode 0644", [](auto&, auto& file) { ::chmod(file.c_str(), 0644); }, VaultError::unsafe},
        {"file mode 0640", [](auto&, auto& file) { ::chmod(file.c_str(), 0640); }, VaultError::unsafe},
        {"file mode 0602", [](auto&, auto& file) { ::chmod(file.c_str(), 0602); }, VaultError::unsafe},
        {"file mode 0400", [](auto&, auto& file) { ::chmod(file.c_str(), 0400); }, std::nullopt},
        {"file is a link to a private file",
         [&](auto&, auto& file) {
             // The link target is a private file holding a valid secret, so only the link itself
             // can cause the refusal.
             write_file(elsewhere, "s3cret", 0600);
             fs::remove(file);
             fs::create_symlink(elsewhere, file);
         },
         VaultError::unsafe},
        {"file belongs to another user",
         [](auto&, auto& file) { ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0); },
         VaultError::unsafe, true},
        {"file is a FIFO",
         [](auto&, auto& file) {
             // A FIFO with no writer must be refused, not read, or the read would block.
             fs::remove(file);
             ::mkfifo(file.c_str(), 0600);
         },
         VaultError::unsafe},
        {"file is a folder",
         [](auto&, auto& file) {
             fs::remove(file);
             fs::create_directory(file);
             ::chmod(file.c_str(), 0700);
         },
         VaultError::unsafe},
        {"file is empty", [](auto&, auto& file) { write_file(file, "", 0600); }, VaultError::unsafe},
        {"file at the bound",
         [](auto&, auto& file) { write_file(file, std::string(accounts::kMaxSecretBytes, 's'), 0600); },
         std::nullopt},
        {"file over the bound",
         [](auto&, auto& file) { write_file(file, std::string(accounts::kMaxSecretBytes + 1, 's'), 0600); },
         VaultError::unsafe},
        {"folder mode 0755", [](auto& vault, auto&) { ::chmod(vault.c_str(), 0755); }, VaultError::unavailable},
        {"folder mode 0710", [](auto& vault, auto&) { ::chmod(vault.c_str(), 0710); }, VaultError::unavailable},
        {"folder belongs to another user",
         [](auto& vault, auto&) { ASSERT_EQ(::chown(vault.c_str(), kOtherUser, kOtherUser), 0); },
         VaultError::unavailable, true},
        {"folder is a link to a private folder",
         [&](auto& vault, auto&) {
             // The real folder keeps its contents and its 0700 mode, and is reached only through
             // the link.
             fs::rename(vault, elsewhere);
             fs::create_symlink(elsewhere, vault);
         },
         VaultError::unavailable},
        {"no folder", [](auto& vault, auto&) { fs::remove_all(vault); }, VaultError::unavailable},
    };
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) {
            std::fprintf(stderr, "skipped (needs root to give a file away): %s\n", c.what);
            continue;
        }
        // Each row starts fresh: the root and any link target left by an earlier row are deleted,
        // and then a good secret is stored before the row spoils it.
        fs::remove_all(root());
        fs::remove_all(elsewhere);
        store_secret("s3cret");
        c.spoil(vault_dir(), secret_file());
        auto secret = read_secret();
        if (!c.error) {
            // Printing the error as an int shows which VaultError came back.
            ASSERT_TRUE(secret) << static_cast<int>(secret.error());
        } else {
            ASSERT_FALSE(secret);
            EXPECT_EQ(secret.error(), *c.error);
        }
    }
}

}  // namespace
