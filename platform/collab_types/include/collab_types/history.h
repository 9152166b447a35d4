// The version-history records the workspace service exchanges with the
// program through extended attributes of an open file, and the control
// request that resolves conflicts and restores versions.
//
// Attributes (all on the file itself):
// - "user.kiv.history-page." + page number (decimal, no leading zeros): one
//   page of the file's history, `FileHistoryReadResponseV1`, newest first;
//   page 0 is the newest. The page to read next is the response's
//   "next_page".
// - "user.kiv.history-content." + version UUID (lower-case hyphenated): the
//   raw bytes of that version's content.
// - "user.kiv.history-review": `CheckedHistoryReviewResponseV1`, the state a
//   restore must be checked against.
// - "user.kiv.history-restore": written, one `FileRestoreIntentV1`.
// - "user.kiv.history-result." + intent UUID: `CheckedHistoryResponseV1`,
//   the outcome of that intent.
// - "user.vesk.history-control": written, one `HistoryControlRequestV1`.
//
// Parsing goes through parse_strict_json: a duplicate key, a signed or
// fractional number, ill-formed UTF-8 or trailing bytes make a record
// absent, and every record refuses keys it does not name. Encoding writes
// the keys in the order the records declare them, UUIDs in lower case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "collab_types/file_conflict.h"
#include "collab_types/strict_json.h"
#include "collab_types/uuid.h"

namespace collab_types {

inline constexpr std::string_view kHistoryPagePrefix = "user.kiv.history-page.";
inline constexpr std::string_view kHistoryContentPrefix = "user.kiv.history-content.";
inline constexpr std::string_view kHistoryReviewAttribute = "user.kiv.history-review";
inline constexpr std::string_view kHistoryRestoreAttribute = "user.kiv.history-restore";
inline constexpr std::string_view kHistoryResultPrefix = "user.kiv.history-result.";
inline constexpr std::string_view kHistoryControlAttribute = "user.vesk.history-control";

// Wire bounds: a longer value is refused unread (reads) or unwritten (writes).
inline constexpr std::size_t kHistoryPageBound = 61440;
inline constexpr std::size_t kHistoryContentBound = 49152;
inline constexpr std::size_t kHistoryReviewBound = 61440;
inline constexpr std::size_t kHistoryResultBound = 61440;
inline constexpr std::size_t kHistoryRequestBound = 1024;

// Deepest nesting a history record may use ("provenance" included).
inline constexpr std::size_t kMaxHistoryRecordDepth = 16;
inline constexpr std::size_t kMaxHistoryPageEntries = 64;

// --- reading the history ---

// Which page to read.
struct FileHistoryReadQueryV1 {
    std::uint32_t page = 0;
    std::string xattr_name() const;
};

// The attribute holding a version's content.
std::string content_xattr_name(const VersionRefV1& version);

struct HistoryEntryActorV1 {
    PublicKey person{};
    PublicKey device{};
    bool operator==(const HistoryEntryActorV1&) const = default;
};

struct FileHistoryEntryV1 {
    Uuid version_id{};
    std::vector<Uuid> parents;
    HistoryEntryActorV1 actor;
    std::uint64_t timestamp_ms = 0;
    std::optional<PublicKey> content_hash;  // none: the version has no content
    Json provenance;                        // kept as given
    bool operator==(const FileHistoryEntryV1&) const = default;
};

struct FileHistoryReadResponseV1 {
    std::uint16_t schema_version = 1;
    Uuid record_id{};
    std::uint32_t page = 0;
    std::optional<std::uint32_t> next_page;
    std::vector<FileHistoryEntryV1> entries;
    bool operator==(const FileHistoryReadResponseV1&) const = default;
};

enum class FileHistoryReadErrorV1 : std::uint8_t {
    Stale, NotVisible, MissingVersion, InvalidRequest, Unavailable, TooLarge, NoContent,
};
std::string_view error_name(FileHistoryReadErrorV1);

// --- review, restore and results ---

struct FileRestoreReviewV1 {
    std::uint16_t schema_version = 1;
    Uuid workspace_id{};
    Uuid mount_lifetime{};
    Uuid record_id{};
    std::vector<Uuid> frontier;  // the head versions the review saw
    // Schema 1 and no nil identifier; the length is bounded by the wire.
    bool valid() const;
    bool operator==(const FileRestoreReviewV1&) const = default;
};

struct FileRestoreReceiptV1 {
    Uuid intent_id{};
    Uuid record_id{};
    Uuid restored_version{};  // the version whose content came back
    Uuid new_version{};       // the history entry the restore made
    std::uint64_t timestamp_ms = 0;
    bool operator==(const FileRestoreReceiptV1&) const = default;
};

namespace outcome {
struct Applied { FileRestoreReceiptV1 receipt; bool operator==(const Applied&) const = default; };
struct Unchanged {
    Uuid intent_id{};
    FileRestoreReviewV1 review;
    bool operator==(const Unchanged&) const = default;
};
struct RecoveryPending { Uuid intent_id{}; bool operator==(const RecoveryPending&) const = default; };
struct ReviewRequired { bool operator==(const ReviewRequired&) const = default; };
struct NotVisible { bool operator==(const NotVisible&) const = default; };
struct ReadOnly { bool operator==(const ReadOnly&) const = default; };
struct PendingWrites { bool operator==(const PendingWrites&) const = default; };
struct UnsupportedOwner { std::string mapping; bool operator==(const UnsupportedOwner&) const = default; };
struct Unavailable { bool operator==(const Unavailable&) const = default; };
struct InvalidRequest { bool operator==(const InvalidRequest&) const = default; };
}  // namespace outcome

// Tagged by the key "outcome"; the variant names in declaration order are
// "applied", "unchanged", "recovery_pending", "review_required",
// "not_visible", "read_only", "pending_writes", "unsupported_owner",
// "unavailable", "invalid_request".
using CheckedHistoryOutcomeV1 =
    std::variant<outcome::Applied, outcome::Unchanged, outcome::RecoveryPending, outcome::ReviewRequired,
                 outcome::NotVisible, outcome::ReadOnly, outcome::PendingWrites, outcome::UnsupportedOwner,
                 outcome::Unavailable, outcome::InvalidRequest>;
std::string_view outcome_name(const CheckedHistoryOutcomeV1&);

// The review attribute: a review, or the outcome that stands in for one.
using CheckedHistoryReviewResponseV1 = std::variant<FileRestoreReviewV1, CheckedHistoryOutcomeV1>;

// The result attribute.
struct CheckedHistoryResponseV1 {
    std::uint16_t schema_version = 1;
    CheckedHistoryOutcomeV1 outcome;
    bool operator==(const CheckedHistoryResponseV1&) const = default;
};

namespace restore_op {
struct Restore { Uuid version_id{}; bool operator==(const Restore&) const = default; };
struct Undo { Uuid restore_intent{}; bool operator==(const Undo&) const = default; };
struct Redo { Uuid undo_intent{}; bool operator==(const Redo&) const = default; };
}  // namespace restore_op
using RestoreOperationV1 = std::variant<restore_op::Restore, restore_op::Undo, restore_op::Redo>;

// The restore request the history mode writes.
struct FileRestoreIntentV1 {
    std::uint16_t schema_version = 1;
    Uuid intent_id{};
    FileRestoreReviewV1 review;
    RestoreOperationV1 operation;
    // Schema versions 1 and no nil identifier anywhere.
    bool valid() const;
    bool operator==(const FileRestoreIntentV1&) const = default;
};

// --- the control request ---

struct ResolveConflictV1 {
    Uuid conflict_id{};
    ResolutionStrategy strategy = ResolutionStrategy::KeepCurrent;
    Uuid version_id{};
    bool operator==(const ResolveConflictV1&) const = default;
};
struct RestoreVersionV1 {
    Uuid version_id{};
    bool operator==(const RestoreVersionV1&) const = default;
};

struct HistoryControlRequestV1 {
    std::uint16_t schema_version = 1;
    std::variant<ResolveConflictV1, RestoreVersionV1> operation;
    bool operator==(const HistoryControlRequestV1&) const = default;
};

std::string_view strategy_name(ResolutionStrategy);
std::optional<ResolutionStrategy> strategy_from(std::string_view name);

// Parsers of the wire text: none for anything but a well-formed record.
// Bounds are the callers'; schema versions and other values are checked
// where the records say so.
std::optional<FileHistoryReadResponseV1> parse_history_page(std::string_view text);
std::optional<CheckedHistoryReviewResponseV1> parse_history_review(std::string_view text);
std::optional<CheckedHistoryResponseV1> parse_history_result(std::string_view text);
std::optional<FileRestoreIntentV1> parse_restore_intent(std::string_view text);
std::optional<HistoryControlRequestV1> parse_history_control(std::string_view text);

// Compact wire text, keys in declaration order.
std::string serialize(const FileHistoryReadResponseV1&);
std::string serialize(const CheckedHistoryReviewResponseV1&);
std::string serialize(const CheckedHistoryResponseV1&);
std::string serialize(const FileRestoreIntentV1&);
std::string serialize(const HistoryControlRequestV1&);

}  // namespace collab_types
