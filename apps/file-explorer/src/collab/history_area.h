// The history area of the root widget: the history target that follows the
// selection, conflict resolutions on a worker (one at a time), and merge
// reviews (any number, the latest result kept). Results come back through
// `poll`, which the root calls in the history area's turn.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "collab/history_transport.h"
#include "collab/latest_slot.h"
#include "collab/merge_review.h"
#include "command/area.h"

namespace file_explorer::collab {

// What the toolkit's history mode is handed: a fresh identifier whenever the
// file or record changes, and the transport over a descriptor of the file.
struct HistoryTarget {
    collab_types::Uuid id{};
    std::string path;
    collab_types::Uuid record{};
    std::shared_ptr<HistoryTransport> transport;
};

// How a conflict resolution ended on its worker.
struct HistoryChangeResult {
    enum class Kind { Written, TooLarge, WriteFailed } kind = Kind::Written;
    int error = 0;  // WriteFailed
};

// Writes a control attribute on the file itself: 0 or the errno.
using ControlWriter = std::function<int(const std::string& path, std::string_view name, std::string_view value)>;
int write_history_control(const std::string& path, std::string_view name, std::string_view value);

// The worker's part: encode within the wire bound, then write.
HistoryChangeResult write_resolution(const std::string& path, const collab_types::ResolveConflictV1& request,
                                     const ControlWriter& write);

class HistoryArea {
public:
    // Runs a worker's job; a detached thread unless a test runs it in place.
    using Spawn = std::function<void(std::function<void()>)>;
    static void spawn_thread(std::function<void()> job);

    explicit HistoryArea(Spawn spawn = spawn_thread, ControlWriter write = write_history_control)
        : spawn_(std::move(spawn)), write_(std::move(write)) {}

    std::optional<command::Outcome> run(const command::Command& command, const command::Scope& scope);

    struct Pickup {
        bool redraw = false;
        std::optional<std::string> status;
        bool failed = false;
    };
    // Takes the merge result, then the history change's; `open_sheet` is the
    // sheet on screen, `entries` the listed items (a resolved file's history
    // is read again into its entry).
    Pickup poll(std::optional<command::Sheet>& open_sheet, std::span<model::FileEntry> entries);

    // The root reports every sheet it opens or closes: only the sheet a
    // review opened may receive that review's result.
    void sheet_opened();
    void sheet_closed();

    // Recomputes the target for the selection; true when it was replaced
    // (also by none), so that the history mode gets the new one.
    bool follow_selection(const command::Scope& scope);
    const std::optional<HistoryTarget>& target() const { return target_; }

    bool change_pending() const { return pending_path_.has_value(); }
    bool review_pending() const { return review_pending_; }

private:
    command::Outcome resolve(const command::ResolveConflict& c, const command::Scope& scope);
    command::Outcome review(const command::ReviewMerge& c, const command::Scope& scope);
    void take_merge_result(std::optional<command::Sheet>& open_sheet, Pickup& pickup);
    void take_change_result(std::span<model::FileEntry> entries, Pickup& pickup);

    using MergeKey = std::pair<collab_types::Uuid, collab_types::Uuid>;

    Spawn spawn_;
    ControlWriter write_;
    std::optional<HistoryTarget> target_;
    std::optional<std::string> pending_path_;
    std::string pending_message_;
    std::shared_ptr<LatestSlot<HistoryChangeResult>> change_slot_ = std::make_shared<LatestSlot<HistoryChangeResult>>();
    std::shared_ptr<LatestSlot<MergeResult>> merge_slot_ = std::make_shared<LatestSlot<MergeResult>>();
    // The review whose sheet the root is about to open, then the one awaited.
    std::optional<MergeKey> review_opening_;
    bool review_pending_ = false;
    MergeKey review_key_{};
    std::string review_path_;
};

}  // namespace file_explorer::collab
