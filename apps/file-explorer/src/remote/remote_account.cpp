/*
 * Turns the platform's stored accounts into the summaries the program lists, and builds the fixed
 * English texts shown for them. summarize_remote_account keeps only usable kinds, takes the host
 * from the https server_url, trims the label and falls back to the kind word, and combines the
 * enabled flag with the stored sync status. list_remote_accounts applies it to each stored account
 * up to the cap. The overloads without arguments read both stores again on every call. Label,
 * description and detail texts are all derived from the summary's kind and status.
 */
#include "remote/remote_account.h"

#include <algorithm>
#include <array>

#include <accounts/account_id.h>

#include "fileops/text.h"

namespace file_explorer::remote {

namespace {

constexpr std::string_view kHttps = "https://";

// The UTF-8 forms of the non-ASCII white space characters that are not
// controls (U+0085 is, and is refused as one).
constexpr std::array<std::string_view, 18> kWideWhiteSpace = {
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// ASCII white space is found in one scan; each wide form is then searched as a byte substring.
// url_host calls this only after the UTF-8 check has passed.
bool has_white_space(std::string_view text) {
    if (text.find_first_of(" \t\n\v\f\r") != std::string_view::npos) return true;
    return std::ranges::any_of(kWideWhiteSpace,
                               [&](std::string_view space) { return text.find(space) != std::string_view::npos; });
}

// Kinds must match exactly. A Nextcloud account is left out only when its use_files setting
// compares equal to false.
std::optional<RemoteAccountKind> usable_kind(const accounts::Account& account) {
    if (account.kind == "webdav") return RemoteAccountKind::WebDav;
    if (account.kind == "nextcloud" && account.bool_setting("use_files") != false)
        return RemoteAccountKind::Nextcloud;
    return std::nullopt;
}

// The host of an https "server_url", with its port, lowercased; none when
// the URL carries user information, a query, a fragment or a backslash, or
// the host is empty, too long or holds control characters or white space.
std::optional<std::string> url_host(const std::string* server_url) {
    if (!server_url || !server_url->starts_with(kHttps)) return std::nullopt;
    const std::string_view rest = std::string_view(*server_url).substr(kHttps.size());
    if (rest.empty() || rest.find_first_of("@?#\\") != std::string_view::npos) return std::nullopt;
    std::string host(rest.substr(0, rest.find('/')));
    if (host.empty() || host.size() > kMaxRemoteHostBytes) return std::nullopt;
    if (!accounts::is_clean_utf8(host) || has_white_space(host)) return std::nullopt;
    std::ranges::transform(host, host.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return host;
}

// The first `limit` characters of well-formed UTF-8 text.
std::string first_chars(std::string_view text, std::size_t limit) {
    // Only lead bytes are counted, so the cut never splits a character. With limit 2, "aéb" counts
    // "a" and the lead byte of "é", skips the continuation byte, and returns "aé" when it reaches
    // "b".
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == limit) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace

// A disabled account is Disabled whatever is stored. Otherwise a stored value n becomes n + 1; for
// example, 2 gives Ready (3).
RemoteAccountStatus remote_account_status(bool enabled, std::optional<accounts::AccountSyncStatus> stored) {
    if (!enabled) return RemoteAccountStatus::Disabled;
    if (!stored) return RemoteAccountStatus::NotChecked;
    return RemoteAccountStatus(1 + static_cast<unsigned>(*stored));
}

std::string_view remote_kind_word(RemoteAccountKind kind) {
    return kind == RemoteAccountKind::Nextcloud ? "Nextcloud" : "WebDAV";
}

// The switch names every enumerator. The trailing return only serves a value outside the enum,
// such as one produced by a cast.
std::string_view remote_status_label(RemoteAccountStatus status) {
    switch (status) {
    case RemoteAccountStatus::Disabled: return "Disabled";
    case RemoteAccountStatus::NotChecked: return "Not checked yet";
    case RemoteAccountStatus::Connecting: return "Connecting";
    case RemoteAccountStatus::Ready: return "Ready to mount";
    case RemoteAccountStatus::Offline: return "Offline";
    case RemoteAccountStatus::SignInRequired: return "Sign-in required";
    case RemoteAccountStatus::NeedsAttention: return "Needs attention";
    }
    return "Needs attention";
}

// Falls back the same way as remote_status_label, so the label and the description agree.
std::string_view remote_status_description(RemoteAccountStatus status) {
    switch (status) {
    case RemoteAccountStatus::Disabled: return "This account is disabled in Settings";
    case RemoteAccountStatus::NotChecked: return "The account has not been checked yet";
    case RemoteAccountStatus::Connecting: return "This account is connecting";
    case RemoteAccountStatus::Ready: return "The remote file account is ready";
    case RemoteAccountStatus::Offline: return "This account is waiting for a network connection";
    case RemoteAccountStatus::SignInRequired: return "Sign in again in Settings before opening files";
    case RemoteAccountStatus::NeedsAttention: return "This account needs attention in Settings";
    }
    return "This account needs attention in Settings";
}

// The checks run in order: kind, then host, then label. A blank label takes the kind word, and the
// result is cut to kMaxRemoteLabelChars characters.
std::optional<RemoteAccountSummary> summarize_remote_account(const accounts::Account& account,
                                                             std::optional<accounts::AccountSyncStatus> stored) {
    const auto kind = usable_kind(account);
    if (!kind) return std::nullopt;
    auto host = url_host(account.text_setting("server_url"));
    if (!host) return std::nullopt;
    std::string_view label = fileops::trim_white_space(account.label);
    if (label.empty()) label = remote_kind_word(*kind);
    return RemoteAccountSummary{account.id.text(), first_chars(label, kMaxRemoteLabelChars), std::move(*host),
                                *kind, remote_account_status(account.enabled, stored)};
}

// The cap is tested before each account, so accounts past the 64th usable one are never
// summarised. Unusable accounts do not count toward the cap.
std::vector<RemoteAccountSummary> list_remote_accounts(const accounts::AccountStore& store,
                                                       const accounts::AccountSyncStatusStore& statuses) {
    std::vector<RemoteAccountSummary> summaries;
    for (const accounts::Account& account : store.accounts()) {
        if (summaries.size() == kMaxRemoteAccounts) break;
        if (auto summary = summarize_remote_account(account, statuses.get(account.id)))
            summaries.push_back(std::move(*summary));
    }
    return summaries;
}

// Both stores are loaded from disk on every call.
std::vector<RemoteAccountSummary> list_remote_accounts() {
    return list_remote_accounts(accounts::AccountStore::load(), accounts::AccountSyncStatusStore::load());
}

// Linear search for an exact id; the first match wins.
std::optional<RemoteAccountSummary> find_remote_account(const std::vector<RemoteAccountSummary>& accounts,
                                                        std::string_view id) {
    const auto it = std::ranges::find(accounts, id, &RemoteAccountSummary::id);
    if (it == accounts.end()) return std::nullopt;
    return *it;
}

std::optional<RemoteAccountSummary> find_remote_account(std::string_view id) {
    return find_remote_account(list_remote_accounts(), id);
}

// Hex-encoding the id keeps any ":" in it from mixing with the ":" that remote_entry_control_id
// appends.
std::string remote_account_control_id(std::string_view id) {
    return "files.remote-account:" + accounts::hex_bytes(id);
}

std::string remote_entry_control_id(std::string_view account_id, std::string_view url) {
    return remote_account_control_id(account_id) + ":" + accounts::hex_bytes(url);
}

std::string remote_account_search_detail(const RemoteAccountSummary& account) {
    return std::string(remote_kind_word(account.kind)) + " · " + account.host + " · " +
           std::string(remote_status_label(account.status));
}

// The sign-in form changes the summary and adds a fourth line after the kind, status and
// description lines.
RemoteAccountDetails remote_account_details(const RemoteAccountSummary& account, bool reauthenticate) {
    RemoteAccountDetails details;
    details.summary = reauthenticate ? "Sign in again: " + account.label : account.label + " files";
    details.lines = {std::string(remote_kind_word(account.kind)) + " · " + account.host,
                     "Status: " + std::string(remote_status_label(account.status)),
                     std::string(remote_status_description(account.status))};
    if (reauthenticate)
        details.lines.emplace_back(
            "Open Settings → External Accounts and choose Sign in again. Credentials stay in the system vault "
            "and are never shown to Files.");
    return details;
}

}  // namespace file_explorer::remote
