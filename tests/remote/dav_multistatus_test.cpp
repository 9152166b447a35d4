/*
 * Checks parse_multistatus, which turns a PROPFIND multistatus body into entries under a root URL
 * or fails with a DavError. The helpers wrap response fragments in the DAV: namespace, so each
 * test only spells out hrefs and properties. The tests cover which hrefs are kept and how their
 * names are decoded, how properties are read, how the listed folder leaves itself out, the cap of
 * 512 entries, and refusal of bodies that are not well-formed UTF-8 XML or that use a DTD or an
 * unknown entity.
 */
#include "remote/dav_multistatus.h"

#include <gtest/gtest.h>

#include "remote/dav_test_support.h"

#include <string>

using namespace file_explorer::remote;
using files_test::fail_code;

namespace {

// The root is given with %40 while kRootPath holds the decoded "@", so hrefs built from kRootPath
// must still match the encoded root.
const DavUrl kRoot = *parse_dav_url("https://dav.example/remote.php/dav/files/me%40example.org/");
const std::string kRootPath = "/remote.php/dav/files/me@example.org/";

// Builds one response with a single propstat. The default props mark a plain file, because
// resourcetype has no collection child.
std::string response(const std::string& href, const std::string& props = "<d:resourcetype/>") {
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
           "</d:prop></d:propstat></d:response>";
}

std::string multistatus(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:multistatus xmlns:d=\"DAV:\">" + inner +
           "</d:multistatus>";
}

// Returns the names in body order. A failed parse records a test failure and yields an empty list.
std::vector<std::string> names(const std::string& body) {
    auto entries = parse_multistatus(body, kRoot);
    EXPECT_TRUE(entries) << body;
    std::vector<std::string> out;
    if (entries)
        for (const auto& e : *entries) out.push_back(e.name);
    return out;
}

// Of twenty responses only five survive. The dropped ones are the root with or without its slash,
// a second report.pdf, a foreign host, a path above the root, an encoded newline, a 256-byte name,
// an encoded slash, raw or encoded dot segments, a displayname with DEL, invalid UTF-8 in %FF%FE,
// a query, and an encoded backslash.
TEST(DavMultistatus, KeepsOnlyCleanItemsUnderTheRoot) {
    const std::string p = kRootPath;
    const std::string body = multistatus(
        response(p, "<d:resourcetype><d:collection/></d:resourcetype>") +
        response("/remote.php/dav/files/me%40example.org") +  // the root without its "/"
        response(p + "report.pdf") + response("https://dav.example" + p + "Sub%20Dir/",
                                              "<d:resourcetype><d:collection/></d:resourcetype>") +
        response("https://other.example" + p + "foreign.txt") + response("/remote.php/dav/files/above.txt") +
        response(p + "report.pdf", "<d:displayname>again</d:displayname>") + response(p + "bad%0Aname") +
        response(p + std::string(256, 'n')) + response(p + std::string(255, 'm')) + response(p + "a%2Fb") +
        response(p + "../x") + response(p + "%2E%2E/x") + response(p + "x/%2e/y") +
        response(p + "ctl", "<d:displayname>dirty\x7Fname</d:displayname>") +
        response(p + "%C3%A9t%C3%A9.txt") + response(p + "shown", "<d:displayname>Shown Name</d:displayname>") +
        response(p + "%FF%FE") + response(p + "q?x=1") + response(p + "back%5Cslash"));
    // Names are decoded, so "Sub%20Dir/" gives "Sub Dir". A displayname replaces the name taken
    // from the href, and 255 bytes is the longest name kept.
    EXPECT_EQ(names(body), (std::vector<std::string>{"report.pdf", "Sub Dir", std::string(255, 'm'),
                                                     "\xC3\xA9t\xC3\xA9.txt", "Shown Name"}));
}

// Property values are trimmed and checked: " 1234 " reads as 1234 and the quoted etag keeps its
// quotes. A negative length, a 256-byte content type and an etag with a tab each become empty,
// while the entry itself is kept.
TEST(DavMultistatus, ReadsTheProperties) {
    const std::string body = multistatus(
        response(kRootPath + "a.txt",
                 "<d:getcontentlength> 1234 </d:getcontentlength><d:getcontenttype>text/plain</d:getcontenttype>"
                 "<d:getetag>\"e1\"</d:getetag><d:resourcetype/>") +
        response(kRootPath + "b/",
                 "<d:getcontentlength>-1</d:getcontentlength><d:getcontenttype>" + std::string(256, 't') +
                     "</d:getcontenttype><d:getetag>bad\ttag</d:getetag>"
                     "<d:resourcetype><d:collection/></d:resourcetype>"));
    const auto entries = parse_multistatus(body, kRoot);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    const auto& a = (*entries)[0];
    // The url carries the decoded "@", not the root's %40.
    EXPECT_EQ(a.url, "https://dav.example/remote.php/dav/files/me@example.org/a.txt");
    EXPECT_FALSE(a.folder);
    EXPECT_EQ(a.size, 1234u);
    EXPECT_EQ(a.content_type, "text/plain");
    EXPECT_EQ(a.etag, "\"e1\"");
    const auto& b = (*entries)[1];
    // The trailing slash of a folder's href is removed from its name.
    EXPECT_EQ(b.name, "b");
    EXPECT_TRUE(b.folder);
    EXPECT_EQ(b.size, std::nullopt);
    EXPECT_EQ(b.content_type, std::nullopt);
    EXPECT_EQ(b.etag, std::nullopt);
}

// When Sub is listed, its own response is skipped both with and without the trailing slash. Its
// child and an entry beside it are still returned.
TEST(DavMultistatus, ASubfolderLeavesItselfOut) {
    // resolve_href turns the relative "Sub/" into the URL of the folder being listed.
    const auto listed = *resolve_href(kRoot, "Sub/");
    const std::string body = multistatus(response(kRootPath + "Sub/") + response(kRootPath + "Sub") +
                                         response(kRootPath + "Sub/a.txt") + response(kRootPath + "other.txt"));
    const auto entries = parse_multistatus(body, kRoot, listed);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "a.txt");
    EXPECT_EQ((*entries)[1].name, "other.txt");
}

// Of 600 responses the first 512 are kept in order, so the last is f511, and the parse still
// counts as a success.
TEST(DavMultistatus, StopsAfter512Entries) {
    std::string inner;
    for (int i = 0; i < 600; ++i) inner += response(kRootPath + "f" + std::to_string(i));
    const auto entries = parse_multistatus(multistatus(inner), kRoot);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 512u);
    EXPECT_EQ(entries->back().name, "f511");
}

// Each of these bodies must fail as a whole: a truncated document, a raw 0xE9 byte that is not
// UTF-8, empty text, non-XML, an entity that expands into other entities, an external entity, an
// external DTD, and the undeclared &nbsp;.
TEST(DavMultistatus, RefusesBodiesThatAreNotPlainUtf8Xml) {
    const std::string good = multistatus(response(kRootPath + "a.txt"));
    const std::string cases[] = {
        good.substr(0, good.size() - 20),
        multistatus(response(kRootPath + "caf\xE9")),
        "",
        "not xml",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
        "<d:multistatus xmlns:d=\"DAV:\">" + response(kRootPath + "x", "<d:displayname>&b;</d:displayname>") +
            "</d:multistatus>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<d:multistatus xmlns:d=\"DAV:\">" + response(kRootPath + "x", "<d:displayname>&x;</d:displayname>") +
            "</d:multistatus>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE m SYSTEM \"http://127.0.0.1:1/dtd\"><m/>",
        "<d:multistatus xmlns:d=\"DAV:\">" + response(kRootPath + "x", "<d:displayname>&amp;&lt;&nbsp;</d:displayname>") +
            "</d:multistatus>",
    };
    for (const auto& body : cases)
        EXPECT_EQ(fail_code(parse_multistatus(body, kRoot)), DavError::invalid_response) << body;
    // The predefined &amp; and &lt; still decode, giving "&<".
    EXPECT_EQ(names(multistatus(response(kRootPath + "x", "<d:displayname>&amp;&lt;</d:displayname>"))),
              std::vector<std::string>{"&<"});
}

}  // namespace
