// The secret vault: the credential of each account, kept apart from the
// store. The vault is the folder "vault" in the configuration root, mode
// 0700, holding one file of mode 0600 per account, named by the account
// identifier in hexadecimal.
//
// A secret is given only from a vault the process's user owns and nobody else
// can read: a vault folder or secret file that is a symbolic link, belongs to
// another user or has any group or other permission bit gives no secret; so
// does anything but a regular file, an empty file or one over kMaxSecretBytes.
// A secret is never logged and is wiped from memory when dropped.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "accounts/account_id.h"

namespace accounts {

inline constexpr std::size_t kMaxSecretBytes = 64 * 1024;

class Secret {
public:
    explicit Secret(std::string bytes) : bytes_(std::move(bytes)) {}
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // Deliberately named: every use of the secret text is visible at the call.
    std::string_view reveal() const { return bytes_; }

private:
    void wipe();
    std::string bytes_;
};

enum class VaultError {
    // No vault folder, or one that is not safe (link, foreign, open to others).
    unavailable,
    // No secret stored for the account.
    missing,
    // The secret file is a link, foreign, open to others, not a regular file,
    // empty or too large.
    unsafe,
    // Reading failed.
    unreadable,
};

class SecretVault {
public:
    static std::expected<SecretVault, VaultError> open();
    static std::expected<SecretVault, VaultError> open(const std::filesystem::path& root);
    // Settings' side: opens the vault, making the folder (0700) when missing.
    static std::expected<SecretVault, std::string> open_for_writing(const std::filesystem::path& root);

    ~SecretVault();
    SecretVault(SecretVault&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    SecretVault& operator=(SecretVault&& other) noexcept;
    SecretVault(const SecretVault&) = delete;
    SecretVault& operator=(const SecretVault&) = delete;

    std::expected<Secret, VaultError> get(const AccountId& id) const;

    // Writes the whole secret file anew (0600, by rename).
    std::expected<void, std::string> set(const AccountId& id, std::string_view secret) const;
    // False when there was no secret.
    std::expected<bool, std::string> remove(const AccountId& id) const;

private:
    explicit SecretVault(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace accounts
