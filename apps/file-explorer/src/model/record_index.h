// The record index scan: which workspace roots carry a record index, and
// their records read a little at a time (one projection or page per step),
// each checked against the rules of its version before any of it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/attribute_source.h"
#include "model/collab_fields.h"
#include "model/record_index_format.h"

namespace file_explorer::model {

// A record joined onto its root.
struct ResolvedRecord {
    RecordId id{};
    std::string path;  // absolute, raw bytes
    std::string name;  // the file name as text, ill-formed bytes shown as U+FFFD
    bool is_dir = false;
    bool operator==(const ResolvedRecord&) const = default;
};

struct RecordBatch {
    std::vector<ResolvedRecord> records;  // ascending ids, each once
    bool restart = false;                 // replaces every record published before
    bool done = false;                    // every indexed root read
    bool needs_refresh = false;
};

// SHA-256 over the root's path and its index attributes (or, without a
// version 3 manifest, its status and the version 2 and 1 attributes), as
// 64 lower-case hexadecimal digits.
std::string generation_fingerprint(AttributeSource& source, const std::string& root);

// The roots the record index is read from: with `env_value` (the value of
// VESK_WORKSPACE_ROOTS, when set) its non-empty pieces that exist, else
// "/var/workspace" when it exists.
std::vector<std::string> record_index_roots(const std::optional<std::string>& env_value);

class RecordIndex {
public:
    // Roots fingerprinted per check, and queued roots looked at per step.
    static constexpr std::size_t kRootsPerStep = 8;

    RecordIndex(std::vector<std::string> roots, AttributeSource& source);

    // Fingerprints the next roots in turn; when one changed since it was last
    // fingerprinted, the scan starts again from the first root. True then.
    bool check_generations();
    // One step of the scan.
    RecordBatch next_batch();
    // Starts the scan again when the last one ended needing a refresh.
    bool refresh();

    bool scanning() const { return !done_; }
    // "watching" once fingerprints were taken, else empty.
    const std::string& status() const { return status_; }
    const std::vector<std::string>& roots() const { return roots_; }

private:
    struct CursorV2 {
        std::string revision;
        std::uint64_t offset = 0;
        std::optional<RecordId> last;  // none until a page had records
    };
    struct CursorV3 {
        std::string revision;
        RecordId next{};
        RecordId last{};
    };
    enum class Step { Returned, Next, Restarted };

    void rescan();
    bool examine_queue();
    bool is_indexed(const std::string& root, bool& read_projection);
    Step step_root(const std::string& root, RecordBatch& batch);
    Step step_v3(const std::string& root, const ManifestV3& manifest, RecordBatch& batch);
    Step step_v2(const std::string& root, const ManifestV2& manifest, RecordBatch& batch);
    Step step_v1(const std::string& root, const ProjectionV1& projection, RecordBatch& batch);
    Step fail_root(RecordBatch& batch);
    void finish_root();
    void restart_scan();

    std::vector<std::string> roots_;
    AttributeSource& source_;
    std::vector<std::size_t> queue_;    // roots still to examine, in order
    std::vector<std::size_t> indexed_;  // roots carrying a valid index, in queue order
    std::size_t position_ = 0;
    std::variant<std::monostate, CursorV2, CursorV3> cursor_;
    std::map<std::string, std::string, std::less<>> fingerprints_;
    std::size_t round_robin_ = 0;
    std::string status_;
    bool fingerprinted_ = false;
    bool examined_ = false;
    bool restart_ = true;
    bool done_ = false;
    bool needed_refresh_ = false;  // some batch of this scan needed a refresh
};

}  // namespace file_explorer::model
