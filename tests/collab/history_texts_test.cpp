/*
 * Checks the history text helpers: provenance labels, device text and hue, version previews, the
 * choice of version to restore, and the history menu built for a file entry. The helpers build
 * HistoryVersion and FileEntry values in memory, with one record, two head versions A and B, and
 * one conflict between them. This lets menu entries be checked by label and by command without any
 * service.
 */
#include <gtest/gtest.h>

#include "collab/history_menu.h"
#include "collab/history_texts.h"
#include "i18n/i18n.h"

using namespace file_explorer;
using namespace file_explorer::collab;
namespace ct = collab_types;

namespace {

constexpr const char* kRecord = "33333333-3333-4333-8333-333333333333";
constexpr const char* kA = "55555555-5555-4555-8555-555555555555";
constexpr const char* kB = "66666666-6666-4666-8666-666666666666";
constexpr const char* kConflict = "77777777-7777-4777-8777-777777777777";

// Every device byte is set to device; a content hash is set only when hash is given; provenance is
// stored as JSON text.
model::HistoryVersion version(const std::string& id, std::optional<std::uint8_t> hash, std::uint8_t device = 0xab) {
    model::HistoryVersion v;
    v.id = id;
    v.record_id = kRecord;
    v.actor.device.fill(device);
    if (hash) {
        model::Digest d{};
        d.fill(*hash);
        v.content_hash = d;
    }
    v.provenance = "\"Edit\"";
    return v;
}

// local fills the file's current content hash, and hash_a and hash_b fill the versions'. A comes
// from device 0x11 and B from 0x22, so B's device text is "222222222222".
model::FileEntry conflicted(const std::string& name, std::uint8_t local, std::uint8_t hash_a, std::uint8_t hash_b) {
    model::FileEntry e;
    e.name = name;
    e.path = "/w/" + name;
    model::HistoryProjection h;
    h.record_id = kRecord;
    h.versions = {version(kA, hash_a, 0x11), version(kB, hash_b, 0x22)};
    h.heads = {kA, kB};
    ct::FileConflictV1 c;
    c.id = *ct::parse_uuid(kConflict);
    c.record_id = *ct::parse_uuid(kRecord);
    c.versions = {{c.record_id, *ct::parse_uuid(kA)}, {c.record_id, *ct::parse_uuid(kB)}};
    h.conflicts = {c};
    model::ContentHash content{};
    content.fill(local);
    e.collab.edit().history = h;
    e.collab.edit().content_hash = content;
    return e;
}

std::vector<std::string> labels(const std::vector<command::MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.label);
    return out;
}

}  // namespace

// Provenance is parsed as JSON. Bare strings match only with exact case, and a Restore object is
// known by its key. Lower case, other objects, null and non-JSON all fall back to "changed".
TEST(HistoryTexts, VersionLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("Create")", "files-history-action-created"},
        {R"("Edit")", "files-history-action-edited"},
        {R"("Rename")", "files-history-action-renamed"},
        {R"("Move")", "files-history-action-moved"},
        {R"("Delete")", "files-history-action-deleted"},
        {R"("ConflictResolution")", "files-history-action-conflict-resolved"},
        {R"({"Restore":{"from":"x"}})", "files-history-action-restored"},
        {R"("create")", "files-history-action-changed"},
        {R"({"Other":1})", "files-history-action-changed"},
        {"null", "files-history-action-changed"},
        {"not json", "files-history-action-changed"},
    };
    for (auto [provenance, id] : cases) EXPECT_STREQ(version_label_id(provenance), id) << provenance;
}

// The key bytes run 0xab, 0xac and onward. device_text shows the first six bytes as lowercase hex,
// "abacadaeafb0". key_hex and key_from_hex round-trip, and upper-case hex is refused.
TEST(HistoryTexts, DeviceTextAndHue) {
    model::PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xab + i);
    EXPECT_EQ(device_text(key), "abacadaeafb0");
    EXPECT_EQ(key_from_hex(key_hex(key)), key);
    EXPECT_FALSE(key_from_hex("AB" + key_hex(key).substr(2)));
    EXPECT_EQ(device_hue("abcdef012345"), 317u);
}

// The title is always "File revision " plus the id. Text keeps its bytes, including CR and tabs,
// and UTF-8 passes. Binary data, control characters and malformed byte sequences get the media
// message. Absent content and read errors get their own bodies.
TEST(HistoryTexts, Preview) {
    const ct::Uuid id = *ct::parse_uuid(kA);
    using Content = std::optional<std::expected<std::string, ct::FileHistoryReadErrorV1>>;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::pair<Content, std::string> cases[] = {
        {std::string("line one\r\n\tline two\n"), "line one\r\n\tline two\n"},
        {std::string("Grüße"), "Grüße"},
        {std::string(""), "Empty recorded content"},
        {png, "This historical media format has no read-only Files preview"},
        {std::string("bell\x07"), "This historical media format has no read-only Files preview"},
        {std::string("c1 \xC2\x85"), "This historical media format has no read-only Files preview"},
        {std::string("\xC3("), "This historical media format has no read-only Files preview"},
        {std::nullopt, "This version has no recorded content reference"},
        {std::unexpected(ct::FileHistoryReadErrorV1::TooLarge), "Historical content unavailable: TooLarge"},
    };
    for (const auto& [content, body] : cases) {
        const HistoryPreview p = preview_version(id, content);
        EXPECT_EQ(p.title, std::string("File revision ") + kA);
        EXPECT_EQ(p.body, body);
    }
}

// The pick is the last listed version that parses as a UUID, is not a head and has a content hash.
// With no heads that is B. Once B is a head it is A, and when A loses its hash there is none.
TEST(HistoryMenu, RestorePreviousTakesTheNewestRestorableVersion) {
    model::HistoryProjection h;
    h.versions = {version(kA, 1), version(kB, 2), version("not-a-uuid", 3)};
    EXPECT_EQ(restorable_version(h), kB);
    h.heads = {kB};
    EXPECT_EQ(restorable_version(h), kA);
    h.versions[0].content_hash.reset();
    EXPECT_FALSE(restorable_version(h));
}

// The conflict shows the first eight characters of its id. The local content fill 1 matches A's
// hash, so A is the current version and B, from device 0x22, is the other.
TEST(HistoryMenu, ConflictEntries) {
    const std::string conflict = std::string(kConflict).substr(0, 8);
    const std::string device = "222222222222";
    auto entries = history_menu_entries(conflicted("notes.TXT", 1, 1, 2));
    EXPECT_EQ(labels(entries),
              (std::vector<std::string>{
                  i18n::tr("files-version-history"),
                  i18n::tr_args("files-resolve-keep-current", i18n::Args().text("conflict", conflict)),
                  i18n::tr_args("files-resolve-use-other", i18n::Args().text("conflict", conflict).text("device", device)),
                  i18n::tr("files-merge-review-menu") + " · " + device,
                  i18n::tr("files-strategy-keep-both") + " · " + device}));
    const auto* keep = entries[1].command->get<command::ResolveConflict>();
    ASSERT_TRUE(keep);
    // The upper-case ".TXT" name still gets a merge entry, so the text-kind check ignores case.
    EXPECT_EQ(std::tie(keep->strategy, keep->version, keep->path), std::tie("KeepCurrent", kA, "/w/notes.TXT"));
    const auto* merge = entries[3].command->get<command::ReviewMerge>();
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->version, kB);
    // The merge command carries the full 64-character device hex, while labels show only twelve.
    EXPECT_EQ(merge->device, std::string(64, '2'));

    // Not a reviewable text kind: no merge entry.
    EXPECT_EQ(history_menu_entries(conflicted("notes.md", 1, 1, 2)).size(), 4u);
    // Both versions carry the local content, or neither: no resolution.
    EXPECT_EQ(history_menu_entries(conflicted("notes.txt", 1, 1, 1)).size(), 1u);
    EXPECT_EQ(history_menu_entries(conflicted("notes.txt", 9, 1, 2)).size(), 1u);
    // Without a history projection nothing is offered.
    EXPECT_TRUE(history_menu_entries(model::FileEntry{}).empty());
}
