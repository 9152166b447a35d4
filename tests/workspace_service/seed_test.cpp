/*
 * Checks `parse_seed`, which turns seed JSON and a base folder into a list of `SeedItem`, each a
 * relative path with its `Item`, blob flag and faults. Attribute values may be text, `{"hex":
 * ...}` decoded to raw bytes, or `{"file": ...}` read relative to the base folder, up to
 * `kAttributeBound` bytes. A seeded error is cut like any other. Unknown keys, wrong types,
 * unknown enum words and unsafe paths fail the whole parse.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/scratch.h"
#include "workspace_service/seed.h"

namespace workspace_service {
namespace {

// The "" key seeds the root. It comes first in the result, ahead of "Docs/a.pdf".
TEST(WorkspaceSeed, ReadsEveryKey) {
    const auto seed = parse_seed(R"({"items": {"Docs/a.pdf": {
        "residency": "partial", "resident_bytes": 10, "policy": "pinned", "phase": "downloading",
        "progress": {"completed_bytes": 3, "total_bytes": 9}, "last_error": "lost",
        "last_error_at_ms": 77, "replicas": {"reachable": 3, "durable": 2},
        "record_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "current_version": "v2",
        "write_errno": 13, "blob": true, "hold": true,
        "attributes": {"user.vesk.share": "{}", "user.vesk.record-id": {"hex": "00ff10"}}},
      "": {"replicas": "unknown"}}})", ".");
    ASSERT_TRUE(seed) << seed.error();
    ASSERT_EQ(seed->size(), 2u);
    const SeedItem& root = (*seed)[0];
    EXPECT_EQ(root.path, "");
    ASSERT_TRUE(root.item.replicas);
    // "unknown" replicas give an engaged outer optional holding an empty inner one, while a counts
    // object fills the inner one (see `**i.replicas` below).
    EXPECT_FALSE(*root.item.replicas);
    const SeedItem& s = (*seed)[1];
    const Item& i = s.item;
    EXPECT_EQ(s.path, "Docs/a.pdf");
    EXPECT_TRUE(s.blob);
    EXPECT_TRUE(s.item.hold);
    EXPECT_EQ(i.residency, Residency::Partial);
    EXPECT_EQ(i.resident_bytes, 10u);
    EXPECT_EQ(i.policy, Policy::Pinned);
    EXPECT_EQ(i.phase, Phase::Downloading);
    // A downloading phase implies fetch work.
    EXPECT_EQ(i.work, Work::Fetch);
    ASSERT_TRUE(i.progress);
    EXPECT_EQ(i.progress->completed, 3u);
    EXPECT_EQ(i.progress->total, 9u);
    ASSERT_TRUE(i.error);
    EXPECT_EQ(i.error->text, "lost");
    EXPECT_EQ(i.error->at_ms, 77u);
    EXPECT_EQ((**i.replicas).durable, 2u);
    EXPECT_EQ(i.record_id, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(i.current_version, "v2");
    EXPECT_EQ(i.write_errno, 13);
    EXPECT_EQ(i.raw.at("user.vesk.share"), "{}");
    // The hex form decodes to raw bytes, including a NUL.
    EXPECT_EQ(i.raw.at("user.vesk.record-id"), std::string("\x00\xff\x10", 3));
}

// Faults are keyed by attribute name. A number is an errno with `hold` false, and the word "hold"
// sets `hold` instead.
TEST(WorkspaceSeed, FaultsByAttribute) {
    const auto seed = parse_seed(
        R"({"items": {"a": {"faults": {"user.kiv.history-review": 16, "user.vesk.history-control": "hold"}}}})", ".");
    ASSERT_TRUE(seed) << seed.error();
    const auto& faults = seed->at(0).item.faults;
    EXPECT_EQ(faults.at("user.kiv.history-review").error, 16);
    EXPECT_FALSE(faults.at("user.kiv.history-review").hold);
    EXPECT_TRUE(faults.at("user.vesk.history-control").hold);
}

// Uploading, or queued on a resident item, means upload work. Queued on a not-resident item means
// a fetch.
TEST(WorkspaceSeed, UploadingAndQueuedResidentItemsUpload) {
    const auto seed = parse_seed(R"({"items": {"a": {"phase": "uploading"}, "b": {"phase": "queued"},
                                               "c": {"phase": "queued", "residency": "not_resident"}}})", ".");
    ASSERT_TRUE(seed) << seed.error();
    EXPECT_EQ((*seed)[0].item.work, Work::Upload);
    EXPECT_EQ((*seed)[1].item.work, Work::Upload);
    EXPECT_EQ((*seed)[2].item.work, Work::Fetch);
}

// The file name is taken relative to the folder passed as the second argument, and its bytes, NUL
// included, become the value.
TEST(WorkspaceSeed, AttributeFromAFileBesideTheSeed) {
    files_test::TempDir dir;
    std::ofstream(dir / "thumb.png", std::ios::binary) << std::string("\x89PNG\0x", 6);
    const auto seed = parse_seed(R"({"items": {"a": {"attributes": {"user.vesk.thumb": {"file": "thumb.png"}}}}})", dir.path());
    ASSERT_TRUE(seed) << seed.error();
    EXPECT_EQ((*seed)[0].item.raw.at("user.vesk.thumb"), std::string("\x89PNG\0x", 6));
}

// A value of exactly `kAttributeBound` bytes is accepted, and one byte more fails the parse.
TEST(WorkspaceSeed, AttributesUpTo64KiB) {
    const std::string at_bound(kAttributeBound, 'x');
    auto seed = parse_seed(R"({"items": {"a": {"attributes": {"user.vesk.share": ")" + at_bound + "\"}}}}", ".");
    ASSERT_TRUE(seed) << seed.error();
    EXPECT_EQ((*seed)[0].item.raw.at("user.vesk.share").size(), kAttributeBound);
    seed = parse_seed(R"({"items": {"a": {"attributes": {"user.vesk.share": ")" + at_bound + "x\"}}}}", ".");
    EXPECT_FALSE(seed);
}

TEST(WorkspaceSeed, MistakesAreErrors) {
    // In order: empty text, a non-object, a misspelled top-level key, items not an object, an
    // unknown item key, unknown enum words (case matters, so "Idle" fails), a negative or
    // fractional count, errno 0, progress without completed bytes, the wrong forms for replicas,
    // non-bool flags, a zero or unknown fault word, faults not an object, a non-string error, odd
    // or non-hex digits, a number attribute, an unreadable file, and paths that climb, are
    // absolute or hold a "." segment.
    const char* bad[] = {
        "",
        "[]",
        R"({"item": {}})",
        R"({"items": []})",
        R"({"items": {"a": {"residence": "partial"}}})",
        R"({"items": {"a": {"residency": "gone"}}})",
        R"({"items": {"a": {"phase": "Idle"}}})",
        R"({"items": {"a": {"policy": "kept"}}})",
        R"({"items": {"a": {"resident_bytes": -1}}})",
        R"({"items": {"a": {"resident_bytes": 1.5}}})",
        R"({"items": {"a": {"write_errno": 0}}})",
        R"({"items": {"a": {"progress": {"total_bytes": 3}}}})",
        R"({"items": {"a": {"replicas": "known"}}})",
        R"({"items": {"a": {"replicas": {"reachable": 1}}}})",
        R"({"items": {"a": {"blob": 1}}})",
        R"({"items": {"a": {"hold": "yes"}}})",
        R"({"items": {"a": {"faults": {"user.kiv.history-review": 0}}}})",
        R"({"items": {"a": {"faults": {"user.kiv.history-review": "wait"}}}})",
        R"({"items": {"a": {"faults": []}}})",
        R"({"items": {"a": {"last_error": 5}}})",
        R"({"items": {"a": {"attributes": {"user.vesk.x": {"hex": "abc"}}}}})",
        R"({"items": {"a": {"attributes": {"user.vesk.x": {"hex": "zz"}}}}})",
        R"({"items": {"a": {"attributes": {"user.vesk.x": 5}}}})",
        R"({"items": {"a": {"attributes": {"user.vesk.x": {"file": "/nonexistent/x"}}}}})",
        R"({"items": {"../a": {}}})",
        R"({"items": {"/a": {}}})",
        R"({"items": {"a/./b": {}}})",
    };
    for (const char* text : bad) EXPECT_FALSE(parse_seed(text, ".")) << text;
    // ".." inside a name is not a path segment, so it is accepted, and a seed with no items is
    // valid.
    EXPECT_TRUE(parse_seed(R"({"items": {"a..b": {}}})", "."));
    EXPECT_TRUE(parse_seed("{}", "."));
}

// A seeded error of 3000 bytes is cut to 1024 and flagged, the same as `make_error` does.
TEST(WorkspaceSeed, LongSeededErrorIsCut) {
    const auto seed = parse_seed(R"({"items": {"a": {"last_error": ")" + std::string(3000, 'e') +
                                     R"(", "last_error_at_ms": 1}}})", ".");
    ASSERT_TRUE(seed) << seed.error();
    EXPECT_EQ((*seed)[0].item.error->text.size(), 1024u);
    EXPECT_TRUE((*seed)[0].item.error->truncated);
}

}  // namespace
}  // namespace workspace_service
