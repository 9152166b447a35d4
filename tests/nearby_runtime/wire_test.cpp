/*
 * Checks the nearby runtime's wire layer from outside. decode_request turns one JSON envelope into
 * a Request whose body alternative is chosen by "kind", and refuses anything off the exact shape.
 * encode_request, encode_snapshot and encode_error produce texts that decode or parse back to what
 * went in. FrameReader splits a stream of length-headed frames into bodies, whether they arrive
 * byte by byte or in large fills. The name helpers name_fault, relative_path_fault and
 * numbered_name get their own cases at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "nearby_runtime/names.h"
#include "nearby_runtime/wire.h"

namespace nearby_runtime {
namespace {

// Thirty-two lowercase hex digits, used as transfer, device and destination id alike; the refused
// cases show that upper case or a shorter string does not decode.
const std::string kTransfer = "00112233445566778899aabbccddeeff";

// The id is spliced in as raw text, so callers can pass quoted, negative, fractional or oversized
// numbers to exercise the id rules.
std::string request(const std::string& id, const std::string& body) {
    return R"({"app":"ex.vesk.file-explorer","id":)" + id + R"(,"body":)" + body + "}";
}

TEST(NearbyWire, DecodesEveryRequestKind) {
    auto snapshot = decode_request(request("1", R"({"kind":"snapshot"})"));
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_TRUE(std::holds_alternative<SnapshotRequest>(snapshot->body));

    // 18446744073709551615 is the largest uint64_t, so ids span the full unsigned 64-bit range;
    // the value one above it is among the refused cases.
    auto send = decode_request(request("18446744073709551615", R"({"kind":"send","path":"/a/b","device":")" + kTransfer + "\"}"));
    ASSERT_TRUE(send) << send.error();
    EXPECT_EQ(send->id, 18446744073709551615ull);
    EXPECT_EQ(std::get<SendRequest>(send->body).path, "/a/b");

    // A null accept decodes to an empty optional, which is a decline, but remember must still be
    // present as a boolean.
    auto decline = decode_request(request("2", R"({"kind":"decide","transfer":")" + kTransfer + R"(","accept":null,"remember":false})"));
    ASSERT_TRUE(decline) << decline.error();
    EXPECT_FALSE(std::get<DecideRequest>(decline->body).accept);

    // An accept carries a destination id as hex, and hex_of turns the decoded bytes back into the
    // same lowercase text.
    auto accept = decode_request(request("3", R"({"kind":"decide","transfer":")" + kTransfer + R"(","accept":")" + kTransfer +
                                                   R"(","remember":true})"));
    ASSERT_TRUE(accept) << accept.error();
    EXPECT_TRUE(std::get<DecideRequest>(accept->body).remember);
    EXPECT_EQ(hex_of(*std::get<DecideRequest>(accept->body).accept), kTransfer);

    // Cancel and retry bodies carry only the transfer id.
    EXPECT_TRUE(std::holds_alternative<CancelRequest>(
        decode_request(request("4", R"({"kind":"cancel","transfer":")" + kTransfer + "\"}"))->body));
    EXPECT_TRUE(std::holds_alternative<RetryRequest>(
        decode_request(request("5", R"({"kind":"retry","transfer":")" + kTransfer + "\"}"))->body));
}

TEST(NearbyWire, EncodedRequestsDecodeToThemselves) {
    // The second field is the optional accept destination and the third is remember; the round
    // trip must keep both the request id and the accept id.
    Request original{7, DecideRequest{*id_from_hex(kTransfer), id_from_hex(kTransfer), true}};
    auto decoded = decode_request(encode_request(original));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->id, 7u);
    EXPECT_EQ(std::get<DecideRequest>(decoded->body).accept, id_from_hex(kTransfer));
}

TEST(NearbyWire, RefusesMalformedRequests) {
    const std::string snapshot = R"({"kind":"snapshot"})";
    // Every text here must fail: empty, not an object, truncated, ids that are negative,
    // fractional, past uint64 or quoted, a wrong or missing app, an extra or repeated key at
    // either level, an unknown kind, missing or mistyped fields, ids in upper case or too short,
    // and a path byte that is not UTF-8.
    const std::string cases[] = {
        "",
        "[]",
        "{\"app\":\"ex.vesk.file-explorer\",\"id\":1,\"body\":{\"kind\":\"snapshot\"}",  // unterminated
        request("-1", snapshot),
        request("1.0", snapshot),
        request("18446744073709551616", snapshot),
        request("\"1\"", snapshot),
        R"({"app":"ex.other","id":1,"body":{"kind":"snapshot"}})",
        R"({"id":1,"body":{"kind":"snapshot"}})",
        R"({"app":"ex.vesk.file-explorer","id":1,"body":{"kind":"snapshot"},"extra":0})",
        R"({"app":"ex.vesk.file-explorer","id":1,"id":2,"body":{"kind":"snapshot"}})",
        request("1", R"({"kind":"snapshot","kind":"snapshot"})"),
        request("1", R"({"kind":"snapshot","x":1})"),
        request("1", R"({"kind":"teleport"})"),
        request("1", R"({"kind":"send","path":"/a"})"),
        request("1", R"({"kind":"send","path":7,"device":")" + kTransfer + "\"}"),
        request("1", R"({"kind":"send","path":"/a","device":"00112233445566778899AABBCCDDEEFF"})"),
        request("1", R"({"kind":"send","path":"/a","device":"0011"})"),
        request("1", R"({"kind":"decide","transfer":")" + kTransfer + R"(","accept":null})"),
        request("1", R"({"kind":"decide","transfer":")" + kTransfer + R"(","accept":null,"remember":1})"),
        request("1", R"({"kind":"decide","transfer":")" + kTransfer + R"(","accept":5,"remember":false})"),
        request("1", R"({"kind":"cancel"})"),
        "{\"app\":\"ex.vesk.file-explorer\",\"id\":1,\"body\":{\"kind\":\"send\",\"path\":\"\xff\",\"device\":\"" + kTransfer + "\"}}",
    };
    // The result tests false on failure, and the offending text is printed so the case that
    // slipped through can be found.
    for (const auto& text : cases) EXPECT_FALSE(decode_request(text)) << text;
}

TEST(NearbyWire, FramesAreCutAtTheirLengthAndBounded) {
    FrameReader reader;
    // framed prepends the length head; feeding one byte at a time makes the reader keep partial
    // heads and bodies between feeds.
    const std::string two = framed("{}") + framed("[1]");
    for (char c : two) reader.feed(&c, 1);  // byte by byte
    // next yields either an error for a bad head or an optional body, which is nullopt while the
    // current frame is still incomplete.
    EXPECT_EQ(reader.next().value(), std::optional<std::string>("{}"));
    EXPECT_EQ(reader.next().value(), std::optional<std::string>("[1]"));
    EXPECT_EQ(reader.next().value(), std::nullopt);

    // Heads are four bytes, big-endian. Size 0 and anything above 1048576 are refused as soon as
    // the head is complete, before any body arrives.
    for (std::uint32_t size : {0u, 1048577u, 0xFFFFFFFFu}) {
        FrameReader bad;
        const char head[4] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                              static_cast<char>(size)};
        bad.feed(head, 4);
        EXPECT_FALSE(bad.next()) << size;
    }
    FrameReader largest;
    // 0x00100000 is exactly 1048576, the largest size accepted.
    largest.feed("\x00\x10\x00\x00", 4);
    EXPECT_EQ(largest.next().value(), std::nullopt);  // 1 MiB is allowed, it just has not arrived
}

// The receiving loop reads straight into the reader and handles each body
// where it lies; a long stream of large frames, arriving in pieces that cut
// through heads and bodies, must come out whole and in order.
TEST(NearbyWire, FilledFramesComeOutWholeAndViewsLastUntilMoreArrives) {
    // Forty bodies of length 1 + (i * 7919) % 300000, each one repeated letter; for example i = 1
    // gives 7920 bytes of 'b'. Sizes and contents both differ, so a misplaced cut shows up.
    std::string stream;
    std::vector<std::string> bodies;
    for (int i = 0; i < 40; ++i) {
        bodies.push_back(std::string(1 + (i * 7919) % 300000, static_cast<char>('a' + i % 26)));
        stream += framed(bodies.back());
    }
    // Fills from one byte up to 1 MiB cut the stream in different places: heads split across
    // fills, bodies spanning many fills, and many frames arriving in one fill.
    for (std::size_t piece : {1u, 4093u, 16384u, 1u << 20}) {
        FrameReader reader;
        std::size_t at = 0, got = 0;
        while (at < stream.size()) {
            // fill hands the callback a place in the reader's own buffer and a room size, and
            // returns whatever count the callback returns.
            const long put = reader.fill(piece, [&](char* into, std::size_t room) {
                const std::size_t n = std::min(room, stream.size() - at);
                std::memcpy(into, stream.data() + at, n);
                at += n;
                return static_cast<long>(n);
            });
            ASSERT_GT(put, 0);
            // All views from one fill are gathered before any is compared. The check passes only
            // if taking later frames leaves earlier bodies in place until the next fill.
            std::vector<std::string_view> views;
            while (auto body = reader.next_view().value()) views.push_back(*body);
            // Every view is still intact after the later ones were cut.
            for (auto view : views) ASSERT_EQ(view, bodies.at(got++)) << piece;
        }
        // Each body came out exactly once and in order, whatever the fill size.
        EXPECT_EQ(got, bodies.size()) << piece;
        // A read that brings nothing adds nothing.
        EXPECT_EQ(reader.fill(64, [](char*, std::size_t) { return -1L; }), -1);
        // The stream ended exactly on a frame boundary, so nothing is pending.
        EXPECT_EQ(reader.next_view().value(), std::nullopt);
    }
}

TEST(NearbyWire, SnapshotReplyCarriesEveryField) {
    // The arguments are the request id, then devices (name, id, available), destinations (name,
    // id, remembered) and transfers; this transfer's name ends in byte 0xff, which is not UTF-8.
    auto text = encode_snapshot(9, {{"Laptop", *id_from_hex(kTransfer), true}}, {{"Inbox", *id_from_hex(kTransfer), false}},
                                {{"a\xff", "Laptop", *id_from_hex(kTransfer), 5, 10, true, kSending}});
    auto reply = nlohmann::json::parse(text);
    EXPECT_EQ(reply["id"], 9);
    EXPECT_EQ(reply["reply"], "snapshot");
    EXPECT_EQ(reply["devices"][0]["available"], true);
    EXPECT_EQ(reply["destinations"][0]["remembered"], false);
    // The invalid byte is encoded as U+FFFD (EF BF BD), so the reply remains valid JSON instead of
    // failing to encode.
    EXPECT_EQ(reply["transfers"][0]["name"], "a\xEF\xBF\xBD");
    // The transfer status goes out as its number; kSending is 3.
    EXPECT_EQ(reply["transfers"][0]["status"], 3);
    // An error reply has exactly the keys id, reply and text.
    EXPECT_EQ(nlohmann::json::parse(encode_error(4, "x")), (nlohmann::json{{"id", 4}, {"reply", "error"}, {"text", "x"}}));
}

TEST(NearbyNames, RefusesWhatCannotBeOneComponent) {
    // Refused: empty, "." and "..", anything with a slash, an embedded NUL, control bytes
    // including DEL and the C1 code U+0085, 256 bytes, invalid UTF-8, an encoded surrogate and an
    // overlong encoding of "/".
    const std::string cases[] = {"",      ".",       "..",    "a/b",          "../x",           "/abs",
                                 std::string("a\0b", 3), "a\x01", "a\x7f", "\xc2\x85", std::string(256, 'n'), "\xff\xfe",
                                 "\xed\xa0\x80" /* surrogate */, "\xc0\xaf" /* overlong "/" */};
    for (const auto& name : cases) EXPECT_TRUE(name_fault(name)) << name;
    // Accepted: a leading dot, non-ASCII UTF-8, a space, and exactly 255 bytes, so 255 is the
    // longest name allowed.
    for (const std::string& name : {std::string("report.txt"), std::string(".profile"), std::string("Grüße"), std::string(255, 'n'), std::string("a b")})
        EXPECT_FALSE(name_fault(name)) << name;
}

TEST(NearbyNames, RelativePathsStayInside) {
    // Refused: any "." or ".." component, a leading slash, an empty component from a doubled or
    // trailing slash, and the empty path.
    for (const std::string rel : {"../x", "a/../../x", "/x", "a//b", "a/", "", "a/./b"})
        EXPECT_TRUE(relative_path_fault(rel)) << rel;
    EXPECT_FALSE(relative_path_fault("a/b/c.txt"));
    EXPECT_TRUE(relative_path_fault(std::string(4097, 'a')));
}

TEST(NearbyNames, NumberedNamesKeepTheExtension) {
    // Copy 1 keeps the name. From 2 on, " n" goes before the last dot, so "archive.tar.gz" keeps
    // only ".gz". A name whose only dot is its first character counts as all stem, and a trailing
    // dot stays at the end.
    EXPECT_EQ(numbered_name("report.txt", 1), "report.txt");
    EXPECT_EQ(numbered_name("report.txt", 2), "report 2.txt");
    EXPECT_EQ(numbered_name("archive.tar.gz", 3), "archive.tar 3.gz");
    EXPECT_EQ(numbered_name(".profile", 2), ".profile 2");
    EXPECT_EQ(numbered_name("album", 2), "album 2");
    EXPECT_EQ(numbered_name("notes.", 4), "notes 4.");
}

}  // namespace
}  // namespace nearby_runtime
