/*
 * Writes the history scene's Markdown file and attaches two recorded versions to it as extended
 * attributes, in two forms: a JSON projection listing both versions with their parent link, and a
 * serialized history page, newest first. Each version's text is also stored under its own content
 * attribute. Keys and hashes come from small fixed functions, so every run publishes the same
 * bytes. The modified time is set last.
 */
#include "native_fixture/history_fixture.h"

#include <array>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "collab_types/history.h"
#include "native_fixture/fixture_files.h"

namespace file_explorer::native_fixture {

namespace {

namespace ct = collab_types;
using nlohmann::json;

constexpr const char* kRecord = "33333333-3333-4333-8333-333333333333";
constexpr std::uint64_t kCreatedMs = 1773568800000;  // 2026-03-15 10:00 UTC
constexpr std::uint64_t kEditedMs = 1773655200000;   // a day later
constexpr std::int64_t kEditedSeconds = 1773655200;

constexpr std::string_view kFirstText = "# Launch brief\n\nDraft plan\n- Collect the open questions\n- Book the hall\n";
constexpr std::string_view kCurrentText = "# Launch brief\n\nCurrent plan";

ct::PublicKey key_of(std::uint8_t seed) {
    ct::PublicKey key{};
    // Byte i is seed*29 + i*7 cut to 8 bits: seed 1 begins 29, 36, 43, so the person key (seed 1)
    // and the device keys (seeds 2 and 3) differ.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed * 29u + i * 7u);
    return key;
}

// A content identity that differs per version; the scene never checks it.
ct::PublicKey hash_of(std::string_view text) {
    ct::PublicKey hash{};
    // Each byte plus its index is XORed into the array; texts longer than the array wrap round and
    // fold into earlier bytes.
    for (std::size_t i = 0; i < text.size(); ++i) hash[i % hash.size()] ^= static_cast<std::uint8_t>(text[i] + i);
    return hash;
}

// In JSON a key is an array of small integers, one per byte.
json key_json(const ct::PublicKey& key) { return json(std::vector<int>(key.begin(), key.end())); }

struct Version {
    const char* id;
    std::uint64_t at;
    ct::PublicKey device;
    std::string_view text;
    const char* provenance;
};

json projection_version(const Version& v, const std::vector<std::string>& parents) {
    return {{"id", v.id},
            {"record_id", kRecord},
            {"parents", parents},
            {"actor", {{"person", key_json(key_of(1))}, {"device", key_json(v.device)}}},
            {"timestamp_ms", v.at},
            {"content_hash", key_json(hash_of(v.text))},
            {"metadata_hash", key_json(key_of(5))},
            {"provenance", v.provenance}};
}

ct::FileHistoryEntryV1 page_entry(const Version& v, std::vector<ct::Uuid> parents) {
    ct::FileHistoryEntryV1 e;
    e.version_id = *ct::parse_uuid(v.id);
    e.parents = std::move(parents);
    e.actor = {key_of(1), v.device};
    e.timestamp_ms = v.at;
    e.content_hash = hash_of(v.text);
    e.provenance = v.provenance;
    return e;
}

}  // namespace

std::optional<std::string> history_fixture() {
    auto dir = fresh_temp_folder("vesk-files-history-demo");
    if (!dir) return std::nullopt;
    const std::filesystem::path file = *dir / "Launch brief.md";
    // A file that cannot be written still returns the folder, so the scene opens it rather than
    // its own start path.
    if (!write_file(file, kCurrentText)) return dir->string();
    const Version first{kHistoryFirstVersion, kCreatedMs, key_of(2), kFirstText, "Create"};
    const Version second{kHistorySecondVersion, kEditedMs, key_of(3), kCurrentText, "Edit"};

    // The second version is the only head and names the first as its parent; the first has no
    // parents.
    json projection = {{"schema_version", 1},
                       {"record_id", kRecord},
                       {"total_versions", 2},
                       {"versions_truncated", false},
                       {"heads", {second.id}},
                       {"versions", {projection_version(first, {}), projection_version(second, {first.id})}},
                       {"conflicts_truncated", false},
                       {"conflicts", json::array()}};
    ct::FileHistoryReadResponseV1 page;
    page.record_id = *ct::parse_uuid(kRecord);
    // The page lists the entries newest first, the reverse of the projection's order.
    page.entries = {page_entry(second, {*ct::parse_uuid(first.id)}), page_entry(first, {})};
    const auto record = *ct::parse_uuid(kRecord);

    set_attribute(file, "user.vesk.sync", "local");
    // The raw hash bytes of the current text go in, not a text form.
    set_attribute(file, "user.vesk.content-hash", std::string_view(reinterpret_cast<const char*>(hash_of(kCurrentText).data()), 32));
    set_attribute(file, "user.vesk.history", projection.dump());
    // The page is stored under the attribute name its query with value 0 gives, so a reader
    // forming that same query finds it.
    set_attribute(file, ct::FileHistoryReadQueryV1{0}.xattr_name().c_str(), ct::serialize(page));
    for (const Version& v : {first, second})
        set_attribute(file, ct::content_xattr_name({record, *ct::parse_uuid(v.id)}).c_str(), v.text);
    // Matches the second version's time, in seconds.
    set_modified(file, kEditedSeconds);
    return dir->string();
}

}  // namespace file_explorer::native_fixture
