/*
 * Reads record indexes stored as attributes on each workspace root and hands them out in bounded
 * batches. RecordIndex keeps a queue of roots to examine, the roots found indexed, a position
 * among them and a cursor into the current root's pages. next_batch first examines queued roots,
 * then steps through indexed roots one page at a time. A root is read as a version 3 or version 2
 * paged index, or as a version 1 projection, with order checks and a full restart if a revision
 * changes mid-scan. check_generations hashes each root's index state with SHA-256 and rescans
 * everything when a hash changes.
 */
#include "model/record_index.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "fileops/text.h"
#include "model/record_index_format.h"

namespace file_explorer::model {
namespace {

// The tags end in a backslash and a zero, not a NUL byte.
constexpr std::string_view kGenerationTag = "vesk.files.record-index-root-generation.v2\\0";
constexpr std::string_view kOpaqueV3Tag = "opaque-v3\\0";
constexpr std::string_view kMissingTag = "missing\\0";
constexpr std::string_view kMetadataTag = "metadata\\0";
static_assert(kGenerationTag.size() == 44 && kOpaqueV3Tag.size() == 11 && kMissingTag.size() == 9 &&
              kMetadataTag.size() == 10);

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
    void bytes(std::string_view b) { EVP_DigestUpdate(ctx_.get(), b.data(), b.size()); }
    template <class Unsigned>
    void big_endian(Unsigned value) {
        std::array<unsigned char, sizeof(Unsigned)> out{};
        // Writes the most significant byte first, so a uint32 of 0x01020304 feeds bytes 01 02 03
        // 04.
        for (std::size_t i = 0; i < out.size(); ++i) out[out.size() - 1 - i] = static_cast<unsigned char>(value >> (8 * i));
        EVP_DigestUpdate(ctx_.get(), out.data(), out.size());
    }
    void sized(std::string_view b) {
        // The 8-byte length prefix keeps adjacent fields apart, so "ab" followed by "c" hashes
        // differently from "a" followed by "bc".
        big_endian<std::uint64_t>(b.size());
        bytes(b);
    }
    std::string hex() {
        std::array<unsigned char, 32> digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length);
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out;
        out.reserve(64);
        for (unsigned char c : digest) {
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0xF]);
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

std::string join_root(const std::string& root, std::string_view relative) {
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") path.clear();
    path.append(relative);
    return path;
}

// The records of one page or projection that have a valid path, joined
// onto the root, ascending and each id once.
void resolve(const std::string& root, const std::vector<IndexRecord>& records, RecordBatch& batch) {
    for (const IndexRecord& r : records) {
        // An invalid path skips only that record, but it flags the batch for refresh.
        if (!valid_record_path(r.path)) {
            batch.needs_refresh = true;
            continue;
        }
        ResolvedRecord out;
        out.id = r.id;
        out.path = join_root(root, r.path);
        // The name is the part after the last slash; with no slash rfind gives npos, which wraps
        // to 0 when 1 is added, so the whole path is the name.
        out.name = fileops::lossy_utf8(std::string_view(r.path).substr(r.path.rfind('/') + 1));
        out.is_dir = r.is_dir;
        batch.records.push_back(std::move(out));
    }
    auto by_id = [](const ResolvedRecord& a, const ResolvedRecord& b) { return id_less(a.id, b.id); };
    // Stable sort followed by unique keeps the first record of each id in page order and drops
    // later duplicates.
    std::stable_sort(batch.records.begin(), batch.records.end(), by_id);
    auto same = [](const ResolvedRecord& a, const ResolvedRecord& b) { return a.id == b.id; };
    batch.records.erase(std::unique(batch.records.begin(), batch.records.end(), same), batch.records.end());
}

}  // namespace

std::string generation_fingerprint(AttributeSource& source, const std::string& root) {
    Sha256 h;
    h.bytes(kGenerationTag);
    h.sized(root);
    // A present version 3 attribute alone decides the fingerprint; the root's status and the older
    // attributes are then not read.
    const AttributeValue v3 = source.read(root, kRecordIndexV3, kLargestAttribute);
    if (v3.present()) {
        h.bytes(kOpaqueV3Tag);
        h.sized(v3.bytes);
        return h.hex();
    }
    if (auto status = source.status(root)) {
        h.bytes(kMetadataTag);
        h.big_endian<std::uint64_t>(status->size);
        if (status->modified) {
            h.big_endian<std::uint64_t>(status->modified->first);
            h.big_endian<std::uint32_t>(status->modified->second);
        }
    } else {
        h.bytes(kMissingTag);
    }
    // Each name is hashed even when its value is absent, so absence and presence produce different
    // input.
    for (std::string_view name : {kRecordIndexV2, kRecordIndexV1}) {
        h.sized(name);
        const AttributeValue value = source.read(root, name, kLargestAttribute);
        if (value.present()) h.sized(value.bytes);
    }
    return h.hex();
}

std::vector<std::string> record_index_roots(const std::optional<std::string>& env_value) {
    auto exists = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0;
    };
    std::vector<std::string> roots;
    if (!env_value) {
        if (exists("/var/workspace")) roots.emplace_back("/var/workspace");
        return roots;
    }
    std::string_view rest = *env_value;
    // Splits on colons and drops empty pieces and paths that do not exist. For example, "a::b"
    // gives "a", "" and "b", and the empty piece is skipped.
    for (;;) {
        const std::size_t colon = rest.find(':');
        std::string piece(rest.substr(0, colon));
        if (!piece.empty() && exists(piece)) roots.push_back(std::move(piece));
        if (colon == std::string_view::npos) return roots;
        rest.remove_prefix(colon + 1);
    }
}

RecordIndex::RecordIndex(std::vector<std::string> roots, AttributeSource& source)
    : roots_(std::move(roots)), source_(source) {
    rescan();
}

void RecordIndex::rescan() {
    queue_.clear();
    for (std::size_t i = 0; i < roots_.size(); ++i) queue_.push_back(i);
    indexed_.clear();
    position_ = 0;
    cursor_ = std::monostate{};
    examined_ = false;
    // fingerprints_ and round_robin_ are not reset, so change detection carries on across rescans.
    restart_ = true;
    done_ = false;
    needed_refresh_ = false;
}

bool RecordIndex::check_generations() {
    fingerprinted_ = true;
    status_ = "watching";
    bool changed = false;
    // Checks at most kRootsPerStep roots per call, continuing where the last call stopped. With 10
    // roots and a limit of 8, one call takes 0 to 7 and the next takes 8, 9 and 0 to 5.
    const std::size_t count = std::min(kRootsPerStep, roots_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& root = roots_[round_robin_];
        round_robin_ = (round_robin_ + 1) % roots_.size();
        std::string fingerprint = generation_fingerprint(source_, root);
        auto [at, inserted] = fingerprints_.try_emplace(root, fingerprint);
        // A root's first fingerprint is only stored; the root counts as changed only when a later
        // fingerprint differs.
        if (inserted || at->second == fingerprint) continue;
        at->second = std::move(fingerprint);
        changed = true;
    }
    // Any change rescans every root, not just the one that changed.
    if (changed) rescan();
    return changed;
}

bool RecordIndex::refresh() {
    // Honored only after the scan finished and some batch needed a refresh; otherwise nothing is
    // reset.
    if (!done_ || !needed_refresh_) return false;
    rescan();
    return true;
}

bool RecordIndex::is_indexed(const std::string& root, bool& read_projection) {
    const AttributeValue v3 = source_.read(root, kRecordIndexV3, kManifestBound);
    // A version 3 manifest that fails to parse is ignored and older versions are tried, unlike an
    // unusable version 2.
    if (v3.present() && parse_manifest_v3(v3.bytes)) return true;
    const AttributeValue v2 = source_.read(root, kRecordIndexV2, kManifestBound);
    // A version 2 manifest that is there but unusable hides version 1.
    if (v2.exists()) return v2.present() && parse_manifest_v2(v2.bytes).has_value();
    const AttributeValue v1 = source_.read(root, kRecordIndexV1, kProjectionBound);
    // read_projection is set whenever a version 1 value was read, valid or not, and that ends the
    // current examine_queue call.
    read_projection = v1.present();
    return v1.present() && parse_projection_v1(v1.bytes).has_value();
}

// At most eight roots, and no more once a projection was read.
bool RecordIndex::examine_queue() {
    std::size_t taken = 0;
    bool read_projection = false;
    while (taken < queue_.size() && taken < kRootsPerStep && !read_projection) {
        const std::size_t root = queue_[taken++];
        if (is_indexed(roots_[root], read_projection)) indexed_.push_back(root);
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
    examined_ = queue_.empty();
    // Reading may begin in this call only when the queue emptied and no projection was read now;
    // otherwise reading waits for the next step.
    return examined_ && !read_projection;
}

RecordBatch RecordIndex::next_batch() {
    // The first batch records initial fingerprints, so later polls have something to compare
    // against.
    if (!fingerprinted_) check_generations();
    RecordBatch batch;
    if (done_) {
        batch.done = true;
        return batch;
    }
    bool may_read = examined_ || examine_queue();
    // Roots with no records and one restart go on within the step; the bound
    // keeps a step short whatever the roots hold.
    bool restarted = false;
    // The loop runs at most kRootsPerStep + 1 times; a second restart in one step ends it.
    for (std::size_t skipped = 0; may_read && position_ < indexed_.size() && skipped <= kRootsPerStep; ++skipped) {
        const Step step = step_root(roots_[indexed_[position_]], batch);
        if (step == Step::Returned) break;
        if (step == Step::Restarted) {
            if (restarted) break;
            restarted = true;
        }
    }
    // Done only when every queued root was examined and every indexed root is finished.
    batch.done = examined_ && position_ >= indexed_.size();
    batch.restart = restart_;
    // restart is handed out once and then cleared, so only the first batch after a rescan or
    // restart carries it.
    restart_ = false;
    done_ = batch.done;
    // needed_refresh_ stays set until the next rescan, and refresh() checks it.
    if (batch.needs_refresh) needed_refresh_ = true;
    return batch;
}

RecordIndex::Step RecordIndex::step_root(const std::string& root, RecordBatch& batch) {
    const AttributeValue v3 = source_.read(root, kRecordIndexV3, kManifestBound);
    if (v3.present())
        if (auto manifest = parse_manifest_v3(v3.bytes)) return step_v3(root, *manifest, batch);
    const AttributeValue v2 = source_.read(root, kRecordIndexV2, kManifestBound);
    if (v2.exists()) {
        auto manifest = v2.present() ? parse_manifest_v2(v2.bytes) : std::nullopt;
        // A version 2 attribute that exists but is unusable fails the root rather than falling
        // back to version 1.
        return manifest ? step_v2(root, *manifest, batch) : fail_root(batch);
    }
    const AttributeValue v1 = source_.read(root, kRecordIndexV1, kProjectionBound);
    auto projection = v1.present() ? parse_projection_v1(v1.bytes) : std::nullopt;
    if (!projection) return fail_root(batch);
    // A root that was paged when the scan began was rewritten since.
    if (!std::holds_alternative<std::monostate>(cursor_)) return restart_scan(), Step::Restarted;
    return step_v1(root, *projection, batch);
}

RecordIndex::Step RecordIndex::step_v3(const std::string& root, const ManifestV3& manifest, RecordBatch& batch) {
    RecordId cursor = manifest.initial_cursor;
    std::optional<RecordId> last;
    if (auto* stored = std::get_if<CursorV3>(&cursor_)) {
        // A cursor from another revision means the root was rewritten during paging, so the whole
        // scan restarts from the first indexed root.
        if (stored->revision != manifest.revision) return restart_scan(), Step::Restarted;
        cursor = stored->next;
        last = stored->last;
    } else if (!std::holds_alternative<std::monostate>(cursor_)) {
        return restart_scan(), Step::Restarted;
    }
    const AttributeValue bytes = source_.read(root, page_v3_name(manifest.revision, cursor), kPageBound);
    auto page = bytes.present() ? parse_page_v3(bytes.bytes) : std::nullopt;
    if (!page || page->revision != manifest.revision) return fail_root(batch);
    // Ids must rise strictly across pages: this page's first id has to exceed the last id of the
    // page before it.
    if (last && !page->records.empty() && !id_less(*last, page->records.front().id)) return fail_root(batch);
    // A page without records that names another would let two such pages
    // send the scan round in a circle for ever.
    if (page->records.empty() && page->next_cursor) return fail_root(batch);
    // When next_cursor is set the page has records, since an empty page naming a next one failed
    // above, so back() is valid.
    resolve(root, page->records, batch);
    if (!page->next_cursor)
        finish_root();
    else
        cursor_ = CursorV3{manifest.revision, *page->next_cursor, page->records.back().id};
    return Step::Returned;
}

RecordIndex::Step RecordIndex::step_v2(const std::string& root, const ManifestV2& manifest, RecordBatch& batch) {
    std::uint64_t offset = 0;
    std::optional<RecordId> last;
    if (auto* stored = std::get_if<CursorV2>(&cursor_)) {
        if (stored->revision != manifest.revision) return restart_scan(), Step::Restarted;
        offset = stored->offset;
        last = stored->last;
    } else if (!std::holds_alternative<std::monostate>(cursor_)) {
        return restart_scan(), Step::Restarted;
    } else if (manifest.records == 0) {
        finish_root();
        return Step::Next;
    }
    const AttributeValue bytes = source_.read(root, page_v2_name(manifest.revision, offset), kPageBound);
    auto page = bytes.present() ? parse_page_v2(bytes.bytes) : std::nullopt;
    if (!page || page->revision != manifest.revision || page->offset != offset) return fail_root(batch);
    if (page->records.size() > manifest.page_entries) return fail_root(batch);
    if (last && !page->records.empty() && !id_less(*last, page->records.front().id)) return fail_root(batch);
    if (page->next_offset) {
        const std::uint64_t next = *page->next_offset;
        // The next offset must move forward, stay within the record count and fall on a page
        // boundary. With 100 entries per page and 250 records, 100 and 200 pass while 300 fails.
        if (next <= offset || next > manifest.records || next % manifest.page_entries != 0) return fail_root(batch);
    } else if (offset >= manifest.records) {
        return fail_root(batch);
    }
    resolve(root, page->records, batch);
    if (!page->next_offset) {
        finish_root();
        return Step::Returned;
    }
    // A page without records keeps the last id of the page before it.
    cursor_ = CursorV2{manifest.revision, *page->next_offset,
                       page->records.empty() ? last : std::optional(page->records.back().id)};
    return Step::Returned;
}

RecordIndex::Step RecordIndex::step_v1(const std::string& root, const ProjectionV1& projection, RecordBatch& batch) {
    resolve(root, projection.records, batch);
    // A truncated projection still publishes its records, but it flags the batch for refresh.
    if (projection.truncated) batch.needs_refresh = true;
    finish_root();
    return Step::Returned;
}

RecordIndex::Step RecordIndex::fail_root(RecordBatch& batch) {
    // The failed root adds no records and is skipped, and the scan is marked as needing a refresh.
    batch.records.clear();
    batch.needs_refresh = true;
    finish_root();
    return Step::Returned;
}

void RecordIndex::finish_root() {
    ++position_;
    cursor_ = std::monostate{};
}

void RecordIndex::restart_scan() {
    // Paging starts over from the first indexed root without examining roots again; restart_ tells
    // the next batch's consumer to start over.
    position_ = 0;
    cursor_ = std::monostate{};
    restart_ = true;
}

}  // namespace file_explorer::model
