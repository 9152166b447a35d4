// The strict WebDAV client of one remote account, used for one operation on
// one worker thread and then dropped.
//
// It speaks HTTPS only, verifies the peer and its host name against the
// system's trust store (or the bundle named by SSL_CERT_FILE), sends Basic
// credentials with every request, never follows a redirect, never leaves the
// account's root, and bounds every body it reads.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/dav_entry.h"
#include "remote/dav_error.h"
#include "remote/dav_url.h"

namespace file_explorer::remote {

inline constexpr std::size_t kListingBound = 4 * 1024 * 1024;
inline constexpr std::size_t kDownloadBound = 64 * 1024 * 1024;
inline constexpr long kRequestSeconds = 20;
inline constexpr const char* kUserAgent = "Vesk-Files/0.2";

// What the client needs of a stored account; the secret comes from the
// vault, not from here.
struct DavAccount {
    std::string id;
    std::string kind;  // "webdav" or "nextcloud"
    bool enabled = false;
    nlohmann::json settings;  // "server_url", "username", "use_files"
};

// Told the outcome of each request, for the account's status in Settings.
using DavReporter = std::function<void(DavReport)>;

// One request as the client sends it. `sink` gets the body of a 2xx answer
// in pieces (at most `bound` bytes in all) and answers false to stop.
struct DavRequest {
    std::string method;
    std::string url;
    std::vector<std::string> headers{};
    std::string body{};
    std::size_t bound = kListingBound;
    std::function<bool(std::string_view)> sink{};
};

class DavClient {
public:
    DavClient(std::string account_id, DavUrl root, std::string user, std::string password, DavReporter reporter);
    ~DavClient();
    DavClient(DavClient&&) noexcept;
    DavClient& operator=(DavClient&&) noexcept;

    const std::string& account_id() const { return account_id_; }
    const DavUrl& root() const { return root_; }
    std::string root_url() const { return root_.text(); }
    const std::string& user_name() const { return user_; }

    // Sends one request and gives the final status, or the error the
    // exchange stands for: offline (reported) when it could not be sent or
    // its body not read, redirected for any 3xx, too_large for a body above
    // the bound, declared or not. Other statuses are left to the operation,
    // which knows what each means for it; only a 2xx body reaches the sink.
    std::expected<long, DavError> send(const DavRequest& request);
    bool ready() const;
    void report(DavReport what) const {
        if (reporter_) reporter_(what);
    }

    struct Http;

private:
    std::string account_id_;
    DavUrl root_;
    std::string user_;
    std::string password_;
    DavReporter reporter_;
    std::unique_ptr<Http> http_;
};

// The client for an account: unavailable for another kind, a Nextcloud
// account with files off, or a disabled account; needs_attention for a
// "server_url" that is not a plain https URL (or a bad Nextcloud user name);
// sign_in without a secret.
std::expected<DavClient, DavError> open_dav_client(const DavAccount& account, const std::optional<std::string>& secret,
                                                   DavReporter reporter = {});

// What the status of a request whose body is read means: 2xx goes on;
// 401/403 report needs_authentication and give sign_in; others give failed
// with nothing reported.
std::expected<void, DavError> dav_body_status(const DavClient& client, long status);

// The URL of a path relative to the root ("" is the root): segments that
// are empty, dot segments or not names give needs_attention.
std::expected<DavUrl, DavError> dav_url_for(const DavClient& client, std::string_view path);

// An absolute URL when it lies under the root, else needs_attention.
std::expected<DavUrl, DavError> dav_check_href(const DavClient& client, std::string_view url);

std::expected<std::vector<DavEntry>, DavError> dav_list(DavClient& client, std::string_view path);
std::expected<void, DavError> dav_make_folder(DavClient& client, std::string_view path);
std::expected<void, DavError> dav_rename(DavClient& client, std::string_view url, std::string_view name,
                                         const std::optional<std::string>& etag = std::nullopt);
std::expected<void, DavError> dav_delete(DavClient& client, std::string_view url,
                                         const std::optional<std::string>& etag = std::nullopt);

// Downloads the item into `folder` under the decoded last segment of its
// URL and gives the new file's path. The name must be one the file
// operations accept, else invalid_response; a taken name (a dangling link
// too) is changed, before and after the transfer. The body is written to an
// unnamed (or, where the file system has none, hidden) temporary file that
// only gets its name once complete, so no failure leaves a partial file.
std::expected<std::string, DavError> dav_download(DavClient& client, std::string_view url, const std::string& folder);

}  // namespace file_explorer::remote
