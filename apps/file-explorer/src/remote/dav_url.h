// URLs of a WebDAV account: only https, compared in one normal form.
//
// Paths are kept percent-encoded with upper-case hex, with the unreserved
// characters, "@" and ":" decoded and every other byte outside the path
// characters encoded, so "me%40example.org" and "me@example.org" are the
// same folder. An encoded "/" or a "." or ".." segment (plain or encoded) is
// never accepted: servers disagree on what they mean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace file_explorer::remote {

struct DavUrl {
    std::string host;  // lower case; an IPv6 literal keeps its brackets
    std::uint16_t port = 443;
    std::string path = "/";  // normal form, begins with "/"

    std::string origin() const;  // "https://host" plus ":port" unless 443
    std::string text() const { return origin() + path; }
    bool same_origin(const DavUrl& other) const { return host == other.host && port == other.port; }
    bool operator==(const DavUrl&) const = default;
};

// An absolute "https" URL with a host and no user name, password, query or
// fragment, whose path has the normal form above.
std::optional<DavUrl> parse_dav_url(std::string_view text);

// A server's href resolved against `base`: an absolute URL, a path from the
// origin's root, or a path relative to `base`'s path.
std::optional<DavUrl> resolve_href(const DavUrl& base, std::string_view href);

// The normal form of a percent-encoded path, or none for an encoded "/",
// a broken escape, a dot segment, white space or a control character.
std::optional<std::string> normalize_path(std::string_view path);

// Whether `url` has `root`'s origin and its path begins with `root`'s path
// (which ends in "/").
bool lies_under(const DavUrl& root, const DavUrl& url);

// `name` as one path segment: everything but the unreserved characters is
// percent-encoded, so "a:b", "x?y" and "#1" stay names.
std::string encode_segment(std::string_view name);

// The bytes a path segment stands for.
std::string decode_segment(std::string_view segment);

// The last segment of a path ("" when the path ends in "/").
std::string_view last_segment(std::string_view path);

}  // namespace file_explorer::remote
