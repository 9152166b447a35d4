/*
 * Sends HTTPS WebDAV requests over one reusable libcurl handle per client and maps the results to
 * DavError values. open_dav_client validates an account's settings into a root URL and
 * credentials. The dav_* operations build URLs confined under that root and pass a DavRequest to
 * DavClient::send. The header and body callbacks fill an Exchange with the status, size limits and
 * sink failures, and send() turns that into a status code or error. Outcomes are also passed to
 * the client's reporter as DavReport values.
 */
#include "remote/dav_client.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>

#include "remote/dav_multistatus.h"

namespace file_explorer::remote {

// Owns the easy handle and frees it on destruction. Holding it behind a pointer keeps DavClient
// movable.
struct DavClient::Http {
    CURL* handle = nullptr;
    ~Http() {
        if (handle) curl_easy_cleanup(handle);
    }
};

namespace {

constexpr std::string_view kPropfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:displayname/><D:getcontentlength/><D:getcontenttype/>"
    "<D:getetag/><D:resourcetype/></D:prop></D:propfind>";
// Pins the body's length, so any edit to the request body is caught at compile time.
static_assert(kPropfindBody.size() == 181);

// What one exchange saw, filled by libcurl's callbacks.
struct Exchange {
    CURL* handle;
    const DavRequest& request;
    // 0 until a final header block ends, so 0 after perform means no answer arrived.
    long status = 0;
    std::size_t received = 0;
    bool over_bound = false;
    bool sink_failed = false;
};

// At the end of the final header block: only a 2xx answer has its body
// read, and a declared length above the bound stops before any of it.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    // Every header line passes. Work is done only on the blank line that ends a block.
    if (line != "\r\n" && line != "\n") return length;
    long code = 0;
    curl_easy_getinfo(ex.handle, CURLINFO_RESPONSE_CODE, &code);
    // Interim 1xx blocks are skipped so that only the final response's code is recorded.
    if (code < 200) return length;
    ex.status = code;
    // Returning a count other than the line length makes libcurl abort the transfer, so a non-2xx
    // answer's body is never read.
    if (code > 299) return 0;
    curl_off_t declared = -1;
    curl_easy_getinfo(ex.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    // An unknown length reads as -1 and passes. The running count in on_body still enforces the
    // bound.
    if (declared > static_cast<curl_off_t>(ex.request.bound)) {
        ex.over_bound = true;
        return 0;
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    if (ex.status < 200 || ex.status > 299) return 0;
    // Counts every byte, so the bound also holds when no length was declared or the declared one
    // was understated.
    ex.received += length;
    if (ex.received > ex.request.bound) {
        ex.over_bound = true;
        return 0;
    }
    // A sink refusing a piece stops the transfer, and send() reports it as failed rather than too
    // large.
    if (ex.request.sink && !ex.request.sink(std::string_view(data, length))) {
        ex.sink_failed = true;
        return 0;
    }
    return length;
}

// The user's own no-proxy list, with loopback always reached directly.
std::string no_proxy_list() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        // The lowercase variable wins when both are set and non-empty. Loopback is appended either
        // way.
        if (const char* value = std::getenv(name); value && *value) {
            list = std::string(value) + "," + list;
            break;
        }
    }
    return list;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const std::string& header) {
        // On failure, curl_slist_append leaves the old list intact, which the destructor still
        // frees.
        curl_slist* next = curl_slist_append(list, header.c_str());
        if (!next) return false;
        list = next;
        return true;
    }
};

bool configure(CURL* h, const DavRequest& request, Exchange& ex, curl_slist* headers, const std::string& user,
               const std::string& password, const std::string& no_proxy) {
    bool ok = true;
    // Once one option fails, the && skips every later setopt call, and configure reports false.
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_TIMEOUT, kRequestSeconds);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, kUserAgent);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // A user CA bundle replaces the default store entirely, with the default CA directory cleared.
    if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle) {
        set(CURLOPT_CAINFO, bundle);
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    set(CURLOPT_NOPROXY, no_proxy.c_str());
    set(CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
    set(CURLOPT_USERNAME, user.c_str());
    set(CURLOPT_PASSWORD, password.c_str());
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // libcurl does not copy POSTFIELDS, so request.body must outlive the perform; send() keeps the
    // request alive by reference throughout.
    if (!request.body.empty()) {
        set(CURLOPT_POSTFIELDS, request.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &ex);
    // Large pieces: a download is written as it arrives, one write per piece.
    set(CURLOPT_BUFFERSIZE, 512L * 1024L);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &ex);
    return ok;
}

// What a request without a body to read ends in.
std::expected<void, DavError> bodyless_outcome(const DavClient& client, long status) {
    if (status >= 200 && status <= 299) {
        client.report(DavReport::succeeded);
        return {};
    }
    if (status == 401 || status == 403) {
        client.report(DavReport::needs_authentication);
        return std::unexpected(DavError::sign_in);
    }
    // A failed If-Match precondition is not reported to the reporter.
    if (status == 412) return std::unexpected(DavError::changed);
    client.report(DavReport::failed);
    return std::unexpected(DavError::failed);
}

std::expected<void, DavError> send_bodyless(DavClient& client, DavRequest request) {
    // Any reply body is held to the listing bound.
    request.bound = kListingBound;
    const auto status = client.send(request);
    if (!status) return std::unexpected(status.error());
    return bodyless_outcome(client, *status);
}

std::optional<std::string> if_match(const std::optional<std::string>& etag, bool& bad) {
    // bad is set only when an etag is present and fails the text check. The caller must test it,
    // since both a missing and a bad etag return no header.
    bad = etag && !is_clean_text(*etag, kMaxEtagChars);
    if (!etag || bad) return std::nullopt;
    return "If-Match: " + *etag;
}

std::string parent_path(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    return std::string(path.substr(0, path.rfind('/') + 1));
}

}  // namespace

std::expected<void, DavError> dav_body_status(const DavClient& client, long status) {
    // Only authentication failures are reported here. Success is reported by the caller once the
    // body is understood.
    if (status >= 200 && status <= 299) return {};
    if (status == 401 || status == 403) {
        client.report(DavReport::needs_authentication);
        return std::unexpected(DavError::sign_in);
    }
    return std::unexpected(DavError::failed);
}

DavClient::DavClient(std::string account_id, DavUrl root, std::string user, std::string password,
                     DavReporter reporter)
    : account_id_(std::move(account_id)),
      root_(std::move(root)),
      user_(std::move(user)),
      password_(std::move(password)),
      reporter_(std::move(reporter)),
      http_(std::make_unique<Http>()) {
    static std::once_flag once;
    // libcurl's global setup runs once per process, before the first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // May leave the handle null; ready() reports that, and send() then fails.
    http_->handle = curl_easy_init();
}

bool DavClient::ready() const { return http_ && http_->handle; }

DavClient::~DavClient() {
    // Wipes the password from memory before the string releases it.
    if (!password_.empty()) OPENSSL_cleanse(password_.data(), password_.size());
}
DavClient::DavClient(DavClient&&) noexcept = default;
DavClient& DavClient::operator=(DavClient&&) noexcept = default;

std::expected<long, DavError> DavClient::send(const DavRequest& request) {
    if (!http_ || !http_->handle) return std::unexpected(DavError::failed);
    CURL* h = http_->handle;
    // Reset clears every option from the previous request, so nothing carries over between calls.
    curl_easy_reset(h);
    HeaderList headers;
    for (const auto& header : request.headers)
        if (!headers.add(header)) return std::unexpected(DavError::failed);
    Exchange ex{h, request};
    if (!configure(h, request, ex, headers.list, user_, password_, no_proxy_list()))
        return std::unexpected(DavError::failed);
    const CURLcode result = curl_easy_perform(h);
    // Clears the password option from the handle once the request is done.
    curl_easy_setopt(h, CURLOPT_PASSWORD, "");
    // The checks run in order: size overrun, sink failure, redirect, then no answer. A non-2xx
    // answer aborted by on_header still returns its status.
    if (ex.over_bound) return std::unexpected(DavError::too_large);
    if (ex.sink_failed) return std::unexpected(DavError::failed);
    if (ex.status >= 300 && ex.status <= 399) return std::unexpected(DavError::redirected);
    const bool body_expected = ex.status >= 200 && ex.status <= 299;
    // A 2xx answer that then failed mid-transfer counts as offline, like no answer at all.
    if (ex.status == 0 || (result != CURLE_OK && body_expected)) {
        report(DavReport::offline);
        return std::unexpected(DavError::offline);
    }
    return ex.status;
}

std::expected<DavClient, DavError> open_dav_client(const DavAccount& account, const std::optional<std::string>& secret,
                                                   DavReporter reporter) {
    const bool nextcloud = account.kind == "nextcloud";
    // Only the two kinds handled here are served. Any other kind is unavailable, not an error.
    if (!nextcloud && account.kind != "webdav") return std::unexpected(DavError::unavailable);
    // Non-object settings are read as empty, so every lookup misses.
    static const nlohmann::json kNone = nlohmann::json::object();
    const auto& settings = account.settings.is_object() ? account.settings : kNone;
    const auto setting = [&](const char* key) -> const nlohmann::json* {
        const auto it = settings.find(key);
        return it == settings.end() ? nullptr : &*it;
    };
    if (nextcloud) {
        const auto* use_files = setting("use_files");
        // Only an explicit false disables Files. A missing or non-boolean value leaves it on.
        if (use_files && use_files->is_boolean() && !use_files->get<bool>())
            return std::unexpected(DavError::unavailable);
    }
    const auto* server_url = setting("server_url");
    if (!server_url || !server_url->is_string()) return std::unexpected(DavError::needs_attention);
    auto root = parse_dav_url(server_url->get_ref<const std::string&>());
    if (!root) return std::unexpected(DavError::needs_attention);
    const auto* username = setting("username");
    const std::string user = username && username->is_string() ? username->get<std::string>() : std::string();
    std::string path = root->path;
    if (nextcloud) {
        if (user.empty() || user.size() > 256) return std::unexpected(DavError::needs_attention);
        if (path.ends_with('/')) path.pop_back();
        // Builds the Files path from encoded segments. For example, server path "/cloud/" and user
        // "me" give "/cloud/remote.php/dav/files/me/".
        for (std::string_view segment : {std::string_view("remote.php"), std::string_view("dav"),
                                         std::string_view("files"), std::string_view(user)})
            path += "/" + encode_segment(segment);
    }
    // The root always ends in '/', which dav_url_for relies on when joining the first segment.
    if (!path.ends_with('/')) path += '/';
    auto normal = normalize_path(path);
    if (!normal) return std::unexpected(DavError::needs_attention);
    root->path = std::move(*normal);
    // Enabled and secret are checked only after the URL is validated, so a malformed account
    // reports needs_attention even when disabled.
    if (!account.enabled) return std::unexpected(DavError::unavailable);
    if (!secret || secret->empty()) return std::unexpected(DavError::sign_in);
    DavClient client(account.id, std::move(*root), user, *secret, std::move(reporter));
    if (!client.ready()) return std::unexpected(DavError::failed);
    return client;
}

std::expected<DavUrl, DavError> dav_url_for(const DavClient& client, std::string_view path) {
    DavUrl url = client.root();
    if (path.empty()) return url;
    // Paths are relative to the root. A leading '/' is refused.
    if (path.starts_with('/')) return std::unexpected(DavError::needs_attention);
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const auto segment = path.substr(start, end - start);
        if (!is_dav_name(segment)) return std::unexpected(DavError::needs_attention);
        // The root ends in '/', so the first segment joins directly and later ones get a
        // separator.
        url.path += (start == 0 ? "" : "/") + encode_segment(segment);
        start = end + 1;
    }
    auto normal = normalize_path(url.path);
    if (!normal) return std::unexpected(DavError::needs_attention);
    url.path = std::move(*normal);
    // A final origin check keeps the result on the root's scheme, host and port after
    // normalization.
    if (!url.same_origin(client.root())) return std::unexpected(DavError::redirected);
    return url;
}

std::expected<DavUrl, DavError> dav_check_href(const DavClient& client, std::string_view text) {
    auto url = parse_dav_url(text);
    // Hrefs from replies or callers are accepted only under the client's root.
    if (!url || !lies_under(client.root(), *url)) return std::unexpected(DavError::needs_attention);
    return *url;
}

std::expected<std::vector<DavEntry>, DavError> dav_list(DavClient& client, std::string_view path) {
    auto url = dav_url_for(client, path);
    if (!url) return std::unexpected(url.error());
    std::string body;
    DavRequest request{.method = "PROPFIND",
                       .url = url->path.ends_with('/') ? url->text() : url->text() + "/",
                       .headers = {"Depth: 1", "Content-Type: application/xml; charset=utf-8"},
                       .body = std::string(kPropfindBody),
                       .bound = kListingBound,
                       .sink = [&body](std::string_view piece) {
                           body.append(piece);
                           return true;
                       }};
    const auto status = client.send(request);
    if (!status) return std::unexpected(status.error());
    if (auto ok = dav_body_status(client, *status); !ok) return std::unexpected(ok.error());
    // The listed folder answers for itself too; it is no item of its own.
    auto entries = parse_multistatus(body, client.root(), *url);
    // Success is reported only when the listing parses.
    if (entries) client.report(DavReport::succeeded);
    return entries;
}

std::expected<void, DavError> dav_make_folder(DavClient& client, std::string_view path) {
    // An empty path would address the root, which always exists.
    if (path.empty()) return std::unexpected(DavError::needs_attention);
    auto url = dav_url_for(client, path);
    if (!url) return std::unexpected(url.error());
    return send_bodyless(client, {.method = "MKCOL", .url = url->text() + "/"});
}

std::expected<void, DavError> dav_rename(DavClient& client, std::string_view url, std::string_view name,
                                         const std::optional<std::string>& etag) {
    if (!is_dav_name(name)) return std::unexpected(DavError::needs_attention);
    auto source = dav_check_href(client, url);
    if (!source) return std::unexpected(source.error());
    // A folder keeps its "/" so that source and destination are both
    // collections; it moves beside itself, never into itself.
    const bool folder = source->path.ends_with('/');
    auto path = normalize_path(parent_path(source->path) + encode_segment(name) + (folder ? "/" : ""));
    if (!path) return std::unexpected(DavError::needs_attention);
    DavUrl destination = *source;
    destination.path = std::move(*path);
    // The destination must stay under the root, and the root itself, or anything no longer than
    // it, cannot be moved.
    if (!lies_under(client.root(), destination) || source->path.size() <= client.root().path.size())
        return std::unexpected(DavError::needs_attention);
    bool bad_etag = false;
    DavRequest request{.method = "MOVE",
                       .url = source->text(),
                       .headers = {"Destination: " + destination.text(), "Overwrite: F"}};
    if (auto header = if_match(etag, bad_etag)) request.headers.push_back(std::move(*header));
    // A malformed etag refuses the move before anything is sent.
    if (bad_etag) return std::unexpected(DavError::needs_attention);
    return send_bodyless(client, std::move(request));
}

std::expected<void, DavError> dav_delete(DavClient& client, std::string_view url,
                                         const std::optional<std::string>& etag) {
    auto target = dav_check_href(client, url);
    if (!target) return std::unexpected(target.error());
    // The root and anything no longer than it are never deleted.
    if (target->path.size() <= client.root().path.size()) return std::unexpected(DavError::needs_attention);
    bool bad_etag = false;
    DavRequest request{.method = "DELETE", .url = target->text()};
    if (auto header = if_match(etag, bad_etag)) request.headers.push_back(std::move(*header));
    if (bad_etag) return std::unexpected(DavError::needs_attention);
    return send_bodyless(client, std::move(request));
}

}  // namespace file_explorer::remote
