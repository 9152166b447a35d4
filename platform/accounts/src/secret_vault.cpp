/*
 * Stores one secret per account in a file named by the hex of the account id, inside the root's
 * vault folder. SecretVault holds an open descriptor to that folder. The folder must be a
 * directory owned by the effective user with no group or other permission bits, and get, set and
 * remove all work relative to it. Secret holds the bytes and overwrites its buffer when destroyed
 * or moved from.
 */
#include "accounts/secret_vault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <openssl/crypto.h>

#include "accounts/config_root.h"
#include "file_io.h"

namespace accounts {

namespace {

constexpr const char* kVaultFolder = "vault";

// Owned by this process's user and closed to everybody else.
bool private_to_user(const struct stat& st) { return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0; }

}  // namespace

// The buffer is wiped on destruction, and a move also wipes the source, so a moved-from Secret
// keeps no bytes.
Secret::~Secret() { wipe(); }

Secret::Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) { other.wipe(); }

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.wipe();
    }
    return *this;
}

void Secret::wipe() {
    // The whole capacity: a short string may still hold an older, longer value.
    bytes_.resize(bytes_.capacity());
    // OPENSSL_cleanse zeroes memory in a way the compiler does not drop as a dead store.
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

std::expected<SecretVault, VaultError> SecretVault::open() { return open(config_root()); }

std::expected<SecretVault, VaultError> SecretVault::open(const std::filesystem::path& root) {
    const std::filesystem::path dir = root / kVaultFolder;
    detail::Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Every failure, including a missing folder, reads as unavailable. open never creates the
    // folder.
    if (!fd) return std::unexpected(VaultError::unavailable);
    struct stat st {};
    // Checked on the open descriptor, not the path, so the folder that is checked is the one that
    // is later used.
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || !private_to_user(st))
        return std::unexpected(VaultError::unavailable);
    return SecretVault(fd.release());
}

std::expected<SecretVault, std::string> SecretVault::open_for_writing(const std::filesystem::path& root) {
    // make_folders leaves an existing folder's mode alone, so open below still refuses a folder
    // that is not private rather than changing it.
    auto made = detail::make_folders(root / kVaultFolder, 0700);
    if (!made) return std::unexpected(made.error());
    auto vault = open(root);
    if (!vault) return std::unexpected("the secret vault is not private to this user: " + (root / kVaultFolder).string());
    return std::move(*vault);
}

SecretVault::~SecretVault() {
    if (fd_ >= 0) ::close(fd_);
}

SecretVault& SecretVault::operator=(SecretVault&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::expected<Secret, VaultError> SecretVault::get(const AccountId& id) const {
    // A hex name has only characters from 0-9 and a-f, so no id can name a path outside the
    // folder. O_NONBLOCK keeps a FIFO from hanging the open.
    detail::Fd fd(::openat(fd_, id.hex().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        if (errno == ENOENT) return std::unexpected(VaultError::missing);
        // ELOOP is what O_NOFOLLOW gives when the final name is a symbolic link.
        if (errno == ELOOP) return std::unexpected(VaultError::unsafe);
        return std::unexpected(VaultError::unreadable);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(VaultError::unreadable);
    // A file that is not regular, is open to others or is empty is reported as unsafe and not
    // read.
    if (!S_ISREG(st.st_mode) || !private_to_user(st) || st.st_size == 0) return std::unexpected(VaultError::unsafe);
    auto bytes = detail::read_all_bounded(fd.get(), kMaxSecretBytes);
    // Checked again after reading, because the file may have been emptied or grown past
    // kMaxSecretBytes after fstat.
    if (!bytes || bytes->empty()) return std::unexpected(VaultError::unsafe);
    return Secret(std::move(*bytes));
}

std::expected<void, std::string> SecretVault::set(const AccountId& id, std::string_view secret) const {
    if (secret.empty()) return std::unexpected(std::string("the secret is empty"));
    if (secret.size() > kMaxSecretBytes) return std::unexpected(std::string("the secret is too long"));
    return detail::replace_file(fd_, id.hex(), secret, 0600);
}

std::expected<bool, std::string> SecretVault::remove(const AccountId& id) const {
    // A secret that does not exist gives false, not an error.
    if (::unlinkat(fd_, id.hex().c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    return std::unexpected(detail::errno_text("cannot remove the secret"));
}

}  // namespace accounts
