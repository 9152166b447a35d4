/*
 * Finds the accounts configuration folder. VESK_ACCOUNTS_DIR is used when it is an absolute path;
 * otherwise the result is XDG_CONFIG_HOME, or the home folder's .config, followed by
 * vesk/accounts.
 */
#include "accounts/config_root.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace accounts {

namespace {

std::filesystem::path absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all count as unset.
    if (!value || *value != '/') return {};
    return value;
}

std::filesystem::path home_folder() {
    if (auto home = absolute_env("HOME"); !home.empty()) return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    // Last resort when neither HOME nor the password entry gives a folder.
    return "/";
}

}  // namespace

std::filesystem::path config_root() {
    if (auto dir = absolute_env("VESK_ACCOUNTS_DIR"); !dir.empty()) return dir;
    auto config = absolute_env("XDG_CONFIG_HOME");
    if (config.empty()) config = home_folder() / ".config";
    return config / "vesk" / "accounts";
}

}  // namespace accounts
