/*
 * Checks the DAV URL helpers against tables of inputs and expected results. It covers how request
 * paths are brought to one normal form, which server URLs parse, how hrefs from a folder listing
 * resolve against that folder's URL, and how a single file name is encoded as one path segment.
 * Each table row streams its input into the failure message, so a failing row names itself.
 */
#include "remote/dav_url.h"

#include <gtest/gtest.h>

using namespace file_explorer::remote;

namespace {

// Escapes of characters that may stand bare are decoded (%40 to @, %3a to :, %7E to ~). Escapes
// that must remain are upper-cased (%c3 to %C3), and raw bytes above 0x7F become escapes. Anything
// that would change the segment structure, or that is malformed, gives no path instead of a
// rewritten one: an encoded slash, a dot segment (even one spelled %2E%2e), a truncated or non-hex
// escape, or a bare space or newline.
TEST(DavUrl, PathsCompareInOneNormalForm) {
    const struct {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"/files/me%40example.org/", "/files/me@example.org/"},
        {"/files/me@example.org/", "/files/me@example.org/"},
        {"/a%3ab%7E%2d", "/a:b~-"},
        {"/%c3%a9t%C3%A9", "/%C3%A9t%C3%A9"},
        {"/\xC3\xA9t\xC3\xA9", "/%C3%A9t%C3%A9"},
        {"/a%20b%23c%3F", "/a%20b%23c%3F"},
        {"/a%2Fb", std::nullopt},
        {"/a%2fb", std::nullopt},
        {"/a/./b", std::nullopt},
        {"/a/../b", std::nullopt},
        {"/a/%2E%2e/b", std::nullopt},
        {"/a/%2e", std::nullopt},
        {"/a%2", std::nullopt},
        {"/a%zz", std::nullopt},
        {"/a b", std::nullopt},
        {"/a\nb", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_path(c.in), c.out) << c.in;
}

// Only an https URL without user information, query or fragment is accepted. The scheme may be in
// any case, and the host may be a bracketed IPv6 literal with a port from 1 to 65535. An encoded
// slash anywhere in the path rejects the whole URL.
TEST(DavUrl, OnlyPlainHttpsUrlsParse) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"https://Example.ORG", true},        {"https://example.org:8443/dav/", true},
        {"HTTPS://example.org/a", true},      {"https://[::1]:8443/", true},
        {"http://example.org/", false},       {"https://me@example.org/", false},
        {"https://me:pw@example.org/", false}, {"https://example.org/?q=1", false},
        {"https://example.org/#frag", false}, {"https:///path", false},
        {"https://example.org:0/", false},    {"https://example.org:99999/", false},
        {"https://exa mple.org/", false},     {"https://example.org/a%2Fb/", false},
        {"ftp://example.org/", false},        {"example.org/dav", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_dav_url(c.text).has_value(), c.ok) << c.text;
    // Text is canonical: the host is lower-cased, the default port 443 is dropped and an empty
    // path becomes "/". A port such as 8443 stays in the text.
    const auto url = parse_dav_url("https://Example.ORG:443");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->text(), "https://example.org/");
    EXPECT_EQ(parse_dav_url("https://example.org:8443/x")->text(), "https://example.org:8443/x");
}

// A network-path href like "//other.example/..." keeps the https scheme but takes the new host
// with no port. An http href, a query or a dot segment resolves to nothing.
TEST(DavUrl, HrefsResolveAgainstTheListedFolder) {
    const auto base = *parse_dav_url("https://h.example:8443/dav/dir/");
    const struct {
        const char* href;
        std::optional<std::string> url;
    } cases[] = {
        {"/dav/dir/a.txt", "https://h.example:8443/dav/dir/a.txt"},
        {"a.txt", "https://h.example:8443/dav/dir/a.txt"},
        {"https://H.example:8443/dav/dir/b/", "https://h.example:8443/dav/dir/b/"},
        {"//other.example/dav/dir/c", "https://other.example/dav/dir/c"},
        {"http://h.example:8443/dav/dir/a.txt", std::nullopt},
        {"/dav/dir/a.txt?x=1", std::nullopt},
        {"/dav/dir/../a.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = resolve_href(base, c.href);
        EXPECT_EQ(url ? std::optional(url->text()) : std::nullopt, c.url) << c.href;
    }
    // An href can resolve and still point outside the base. lies_under rejects a sibling path and
    // a different host with the same path.
    EXPECT_TRUE(lies_under(base, *resolve_href(base, "x")));
    EXPECT_FALSE(lies_under(base, *resolve_href(base, "/dav/other")));
    EXPECT_FALSE(lies_under(base, *resolve_href(base, "//other.example/dav/dir/x")));
}

// encode_segment escapes ':', '?', '#', '/' and ' ' so that a name can never become a separator,
// query or fragment. Decoding reverses encoding exactly, even for a literal '%' as in "50% off".
TEST(DavUrl, NamesStayOneSegment) {
    EXPECT_EQ(encode_segment("a:b"), "a%3Ab");
    EXPECT_EQ(encode_segment("x?y"), "x%3Fy");
    EXPECT_EQ(encode_segment("#1"), "%231");
    EXPECT_EQ(encode_segment("a/b c"), "a%2Fb%20c");
    EXPECT_EQ(encode_segment("\xC3\xA9"), "%C3%A9");
    for (const char* name : {"a:b", "x?y", "#1", "50% off", "\xC3\xA9t\xC3\xA9", "me@example.org"})
        EXPECT_EQ(decode_segment(encode_segment(name)), name);
    EXPECT_EQ(last_segment("/a/b.txt"), "b.txt");
    // A path ending in '/' names a folder, so its last segment is empty.
    EXPECT_EQ(last_segment("/a/b/"), "");
}

}  // namespace
