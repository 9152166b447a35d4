/*
 * Builds the sync and thumbnails-fs scene folders, whose items carry extended attributes: sync
 * state, a record identifier, a content digest, and JSON availability, share and history records,
 * with fixed modified times. sync_fixture describes each file by a SyncItem, and make_sync_item
 * writes the content, sparse or repeated text, before any attribute, leaving the attributes off
 * when the file could not be made. thumbnails_fs_fixture makes sparse files and publishes a small
 * JPEG on each, shrinking size and quality until the file system takes it.
 */
#include "native_fixture/workspace_fixtures.h"

#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "native_fixture/fixture_files.h"
#include "native_fixture/pictures.h"
#include "vesk_ui/image_codec.h"

namespace file_explorer::native_fixture {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixed times, so that the Modified column reads the same on every run.
constexpr std::int64_t kMarch2026 = 1773655200;  // 2026-03-16 10:00 UTC
constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;
// The same instant as kMarch2026, in milliseconds.
constexpr std::uint64_t kObservedMs = 1773655200000;

std::string bytes_of(std::uint8_t seed, std::size_t count) {
    std::string out(count, '\0');
    // Byte i is seed*37 + i*11 + 5 modulo 256: seed 1 begins 42, 53, 64, the same on every run.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>((seed * 37u + i * 11u + 5u) & 0xffu);
    return out;
}

// Pads n to 8 and 12 hex digits in UUID shape: 0x301 gives 00000301-0000-4000-8000-000000000301.
std::string uuid_text(unsigned n) { return fmt::format("{:08x}-0000-4000-8000-{:012x}", n, n); }

std::string text_of(std::string_view line, std::size_t size) {
    std::string out;
    while (out.size() < size) out += line;
    // Repeats the line, then cuts it to exactly size bytes: a 20-byte line and size 50 give two
    // full lines and 10 bytes of a third.
    out.resize(size);
    return out;
}

// Every availability record shares the schema version, the record id "fixture" and the observation
// time; pinned picks the policy string.
json availability(json residency, json transfer, bool pinned, json replicas) {
    return {{"schema_version", 1},
            {"record_id", "fixture"},
            {"current_version", nullptr},
            {"residency", std::move(residency)},
            {"transfer", std::move(transfer)},
            {"policy", pinned ? "pinned" : "automatic"},
            {"policy_inherited", false},
            {"replicas", std::move(replicas)},
            {"freshness", {{"metadata_observed_at_ms", kObservedMs}}}};
}

json idle() { return {{"phase", "idle"}, {"error_truncated", false}}; }
json resident(std::uint64_t bytes) { return {{"state", "resident"}, {"bytes", bytes}}; }
json replicas(unsigned reachable, unsigned durable) {
    return {{"state", "known"}, {"reachable", reachable}, {"durable", durable}};
}

json share_with_two(const std::string& record) {
    json grant = {{"permission", "View"}, {"expires_at_ms", nullptr}, {"revoked", false}, {"expired", false},
                  {"used", true},        {"exhausted", false},       {"status", "active"}, {"redemptions", 1},
                  {"max_redemptions", nullptr}};
    // Both grants start from one active View grant; the person grant is raised to Edit, and the
    // link keeps View.
    json person = grant, link = grant;
    person["grant_id"] = "fixture-person";
    person["subject"] = {{"kind", "person"}, {"person", json(std::vector<int>(32, 7))}};
    person["permission"] = "Edit";
    link["grant_id"] = "fixture-link";
    link["subject"] = {{"kind", "bearer_link"}};
    return {{"schema_version", 1}, {"record_id", record}, {"observed_at_ms", kObservedMs}, {"grants", {person, link}}};
}

// Two heads of one record that nobody has reconciled yet.
json open_conflict(const std::string& record) {
    // Both versions have no parents and the same actor, so neither descends from the other and
    // both are heads.
    json actor = {{"person", json(std::vector<int>(32, 7))}, {"device", json(std::vector<int>(32, 9))}};
    json versions = json::array();
    json refs = json::array();
    for (unsigned n : {0x101u, 0x102u}) {
        // Timestamps step back n seconds: 0x101 is 257 s before the observation time, and 0x102 is
        // 258 s.
        versions.push_back({{"id", uuid_text(n)}, {"record_id", record}, {"parents", json::array()},
                            {"actor", actor}, {"timestamp_ms", kObservedMs - n * 1000},
                            {"content_hash", nullptr}, {"metadata_hash", json(std::vector<int>(32, 1))},
                            {"provenance", nullptr}});
        refs.push_back({{"record_id", record}, {"version_id", uuid_text(n)}});
    }
    return {{"schema_version", 1}, {"record_id", record}, {"total_versions", 2}, {"versions_truncated", false},
            {"heads", {uuid_text(0x101), uuid_text(0x102)}}, {"versions", versions}, {"conflicts_truncated", false},
            {"conflicts", {{{"id", uuid_text(0x201)}, {"record_id", record}, {"versions", refs}, {"status", "Open"},
                            {"resolution", nullptr}}}}};
}

struct SyncItem {
    const char* name;
    const char* sync;           // "user.vesk.sync"
    std::uint64_t size;
    bool sparse;                // the content is not on this device
    std::int64_t modified;
    json availability;          // null: none published
    bool shared;
    bool conflicted;
};

void publish(const fs::path& path, const char* name, const json& value) {
    // A null value publishes nothing, which keeps items without a record bare.
    if (!value.is_null()) set_attribute(path, name, value.dump());
}

void make_sync_item(const fs::path& dir, const SyncItem& item, std::uint8_t seed) {
    const fs::path path = dir / item.name;
    bool made = item.sparse ? write_sparse(path, item.size)
                            : write_file(path, text_of(fmt::format("{}: notes of the demonstration.\n", item.name),
                                                       item.size));
    // A file that was not made gets no attributes.
    if (!made) return;
    // The JSON records use this text UUID, while the record-id attribute gets 16 raw bytes from
    // the same seed; the two are different values.
    const std::string record = uuid_text(0x300u + seed);
    set_attribute(path, "user.vesk.sync", item.sync);
    set_attribute(path, "user.vesk.record-id", bytes_of(seed, 16));
    set_attribute(path, "user.vesk.content-hash", bytes_of(seed, 32));
    publish(path, "user.vesk.availability", item.availability);
    if (item.shared) publish(path, "user.vesk.share", share_with_two(record));
    if (item.conflicted) publish(path, "user.vesk.history", open_conflict(record));
    set_modified(path, item.modified);
}

}  // namespace

std::optional<std::string> sync_fixture() {
    auto dir = fresh_temp_folder("vesk-files-sync-demo");
    if (!dir) return std::nullopt;
    // 4194304 of 12582912 bytes is a third, the same as the partial residency given to
    // dataset.parquet below.
    json failed = {{"phase", "downloading"},
                   {"progress", {{"completed_bytes", 4194304}, {"total_bytes", 12582912}}},
                   {"last_error", "No replica holds the content of this file."},
                   {"last_error_at_ms", kObservedMs},
                   {"error_truncated", false}};
    // The files without an availability record show the sync-state badges;
    // the others a spread of availability badges, sharing and a conflict.
    const SyncItem items[] = {
        {"Design brief.md", "local", 2318, false, kMarch2026 - 2 * kHour, nullptr, false, true},
        {"meeting-notes.txt", "local", 5120, false, kMarch2026 - 1 * kDay,
         availability(resident(5120), idle(), false, replicas(3, 2)), true, false},
        {"Q3 budget.ods", "projected", 188416, true, kMarch2026 - 3 * kDay, nullptr, false, false},
        {"architecture.pdf", "local", 96256, false, kMarch2026 - 9 * kDay,
         availability(resident(96256), idle(), true, replicas(2, 1)), false, false},
        {"launch-video.mp4", "downloading", 52428800, true, kMarch2026 - 4 * kHour, nullptr, false, false},
        {"dataset.parquet", "projected", 12582912, true, kMarch2026 - 14 * kDay,
         availability({{"state", "partial"}, {"resident_bytes", 4194304}}, failed, false, {{"state", "unknown"}}),
         false, false},
    };
    // Seeds run 1 to 6 in array order, so each file gets its own record and digest.
    std::uint8_t seed = 1;
    for (const SyncItem& item : items) make_sync_item(*dir, item, seed++);

    const fs::path assets = *dir / "shared-assets";
    std::error_code ec;
    // The folder around it was just made afresh, so a false result here means the folder could not
    // be created.
    if (fs::create_directory(assets, ec)) {
        publish(assets, "user.vesk.availability", availability(resident(0), idle(), false, replicas(2, 0)));
        publish(assets, "user.vesk.share", share_with_two(uuid_text(0x3ff)));
        set_modified(assets, kMarch2026 - 6 * kDay);
    } else {
        report_failure("create", assets, ec.message());
    }
    return dir->string();
}

namespace {

// The largest rendering of `scene` that the file system takes as an
// attribute: ext4 keeps all of an item's attributes in one 4 KiB block.
bool publish_picture(const fs::path& path, Scene scene, float aspect) {
    std::string last_error = "no rendering was small enough";
    // Tries sides 160 down to 72 and, for each, qualities 80 down to 35, stopping at the first
    // JPEG the file system accepts.
    for (int side : {160, 128, 96, 72}) {
        // side bounds the longer edge: aspect 1.5 at 160 gives 160 by 106, and aspect 0.75 gives
        // 120 by 160.
        const int width = aspect >= 1 ? side : static_cast<int>(side * aspect);
        const int height = aspect >= 1 ? static_cast<int>(side / aspect) : side;
        const vesk_ui::Image picture = make_picture(scene, width, height);
        for (int quality : {80, 65, 50, 35}) {
            auto jpeg = vesk_ui::image_codec::encode_jpeg(picture, quality);
            if (!jpeg) {
                last_error = jpeg.error();
                continue;
            }
            // Calls lsetxattr directly rather than set_attribute, so errno can be read to decide
            // whether to shrink.
            if (::lsetxattr(path.c_str(), "user.vesk.thumb", jpeg->data(), jpeg->size(), 0) == 0) return true;
            last_error = fmt::format("{} ({} bytes at {}x{}, quality {})", std::strerror(errno), jpeg->size(), width,
                                     height, quality);
            // Only size errors lead to a lower quality; any other error ends this side's quality
            // loop, and the next smaller side is tried.
            if (errno != E2BIG && errno != ENOSPC && errno != ERANGE) break;
        }
    }
    // Reached only when no rendering was accepted; last_error holds the reason from the last
    // attempt.
    report_failure("publish a picture on", path, last_error);
    return false;
}

struct PublishedItem {
    Scene scene;
    float aspect;  // width / height
    std::uint64_t size;
};

}  // namespace

std::optional<std::string> thumbnails_fs_fixture() {
    auto dir = fresh_temp_folder("vesk-files-thumbnails-fs-demo");
    if (!dir) return std::nullopt;
    const PublishedItem items[] = {
        {Scene::Sunset, 1.5f, 4718592}, {Scene::Harbour, 1.5f, 3245116}, {Scene::Forest, 0.75f, 1893402},
        {Scene::Bloom, 1.0f, 2604001},  {Scene::Study, 1.6f, 5311287},
    };
    // Keeps this list and the shared names the same length, so index i names item i.
    static_assert(std::size(items) == std::size(kPublishedPictureNames));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const fs::path path = *dir / kPublishedPictureNames[i];
        // No picture in the content: what is shown must come from the attribute.
        if (!write_sparse(path, items[i].size)) continue;
        // Seeds from 0x40 upward keep these digests apart from the sync fixture's seeds 1 to 6.
        const auto seed = static_cast<std::uint8_t>(0x40 + i);
        set_attribute(path, "user.vesk.sync", "projected");
        set_attribute(path, "user.vesk.content-hash", bytes_of(seed, 32));
        publish_picture(path, items[i].scene, items[i].aspect);
        // Each picture is one day older than the one before it.
        set_modified(path, kMarch2026 - static_cast<std::int64_t>(i) * kDay);
    }
    return dir->string();
}

}  // namespace file_explorer::native_fixture
