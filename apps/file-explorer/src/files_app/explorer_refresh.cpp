// Keeping the shown folder current by polling: the folder is read again at
// an interval that grows with its size, and merged only when it changed.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "files_app/explorer_widget.h"
#include "files_app/item_keys.h"
#include "files_app/refresh_interval.h"
#include "model/load.h"

namespace file_explorer::files_app {

namespace {

// The identity that carries selection across a refresh: the collaborative
// record when the entry has one, else the path.
struct ItemKey {
    std::optional<model::RecordId> record;
    std::string path;
};

ItemKey key_of(const model::FileEntry& e) {
    if (e.collab.has_value() && e.collab->record_id) return {e.collab->record_id, {}};
    return {std::nullopt, e.path};
}

struct RecordHash {
    std::size_t operator()(const model::RecordId& id) const {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
    }
};

// Where each key is in a list: the first entry that has it.
class KeyIndex {
public:
    explicit KeyIndex(const std::vector<model::FileEntry>& entries) {
        by_path_.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (e.collab.has_value() && e.collab->record_id) by_record_.try_emplace(*e.collab->record_id, i);
            by_path_.try_emplace(e.path, i);
        }
    }
    std::optional<std::size_t> find(const ItemKey& key) const {
        if (key.record) {
            auto it = by_record_.find(*key.record);
            return it == by_record_.end() ? std::nullopt : std::optional(it->second);
        }
        auto it = by_path_.find(key.path);
        return it == by_path_.end() ? std::nullopt : std::optional(it->second);
    }

private:
    std::unordered_map<model::RecordId, std::size_t, RecordHash> by_record_;
    std::unordered_map<std::string_view, std::size_t> by_path_;
};

}  // namespace

CarriedSelection carry_selection(const std::vector<model::FileEntry>& before, const std::vector<std::size_t>& selected,
                                 std::optional<std::size_t> cursor, const std::vector<model::FileEntry>& after) {
    CarriedSelection carried;
    const KeyIndex index(after);
    std::vector<bool> taken(after.size(), false);
    for (std::size_t i : selected) {
        if (i >= before.size()) continue;
        auto at = index.find(key_of(before[i]));
        // Two old items with one record id land on one new item once.
        if (!at || taken[*at]) continue;
        taken[*at] = true;
        carried.selected.push_back(*at);
    }
    if (cursor && *cursor < before.size()) carried.cursor = index.find(key_of(before[*cursor]));
    return carried;
}

void FileExplorerWidget::sync() {
    const auto now = vesk_ui::Clock::now();
    poll_results();
    if (pump_completion()) redraw_ = true;
    follow_history_selection();
    if (now >= refresh_deadline_) {
        refresh_deadline_ = now + refresh_interval(entries_.size());
        records_.check_generations();
        if (reload_identities()) structure_dirty_ = true;
        if (!rename_target_ && !active_drag_ && !armed_drag_ && !loading_) silent_refresh();
    }
    // The index is read a step per call, not per poll, so a large one is
    // read in seconds while every step stays short.
    step_records();
}

void FileExplorerWidget::reload_keeping_selection() {
    const std::vector<model::FileEntry> before = entries_;
    const std::vector<std::size_t> selected = selection_.selected();
    const std::optional<std::size_t> primary = selection_.primary();
    // The same folder read again stays where it was scrolled to.
    const float x = offset_x_, y = offset_y_;
    refresh();
    if (load_error_) return;
    offset_x_ = x;
    offset_y_ = y;
    const CarriedSelection carried = carry_selection(before, selected, primary, entries_);
    selection_.assign(carried.selected, carried.cursor);
    if (carried.cursor) reveal_cursor_ = true;
}

bool FileExplorerWidget::silent_refresh() {
    // An archive is no folder to re-read; its members change only when the
    // file is replaced, which the next explicit load shows.
    if (location_is_archive_) return false;
    model::LoadOptions options;
    options.show_hidden = show_hidden_;
    options.sort = sort_;
    options.workspace_roots = roots_for_load();
    model::LoadOutcome fresh = model::load_location(location_, options);
    if (fresh.error) return false;
    if (fresh.entries == entries_) return false;

    const CarriedSelection carried = carry_selection(entries_, selection_.selected(), selection_.primary(), fresh.entries);

    entries_ = std::move(fresh.entries);
    view_entries_.reset();
    // A cursor whose item is gone is no cursor: moving it to another item
    // would make that item the one Enter, F2 and the Menu key act on.
    selection_.assign(carried.selected, carried.cursor);
    structure_dirty_ = true;
    redraw_ = true;
    return true;
}

}  // namespace file_explorer::files_app
