/*
 * Builds the history part of one item's menu. The entries are Version History, Restore Previous
 * when a version qualifies, and choices for each open conflict. Conflict choices appear only when
 * the item's local content hash matches exactly one of the versions the conflict lists. Every
 * other listed version then gets Use Other, Keep Both and, for `.txt` and `.kdoc` names, a merge
 * review entry, each labelled with the short conflict id or the other version's device.
 */
#include "collab/history_menu.h"

#include <algorithm>

#include "collab/history_texts.h"
#include "collab_types/history.h"
#include "i18n/i18n.h"

namespace file_explorer::collab {

namespace ct = collab_types;

namespace {

using command::MenuEntry;

MenuEntry entry(std::string label, command::Command command) {
    // Menu entries built here never show a check mark.
    return MenuEntry{std::move(label), std::move(command), command::MenuCheck::None};
}

command::ResolveConflict resolution(const std::string& path, const ct::Uuid& conflict, ct::ResolutionStrategy strategy,
                                    const ct::Uuid& version) {
    // The path travels with the command so that `HistoryArea::resolve` can refuse it when the
    // selection has moved to another file.
    return {ct::format_uuid(conflict), std::string(ct::strategy_name(strategy)), ct::format_uuid(version), path};
}

// The listed versions a conflict names.
std::vector<const model::HistoryVersion*> conflict_versions(const model::HistoryProjection& history,
                                                            const ct::FileConflictV1& conflict) {
    // Versions are listed in history order. A version whose id does not parse is skipped, and a
    // conflict version missing from the history is absent.
    std::vector<const model::HistoryVersion*> out;
    for (const model::HistoryVersion& v : history.versions) {
        auto id = ct::parse_uuid(v.id);
        if (id && std::any_of(conflict.versions.begin(), conflict.versions.end(),
                              [&](const ct::VersionRefV1& r) { return r.version_id == *id; }))
            out.push_back(&v);
    }
    return out;
}

void add_conflict_entries(const model::FileEntry& item, const model::ContentHash& local,
                          const ct::FileConflictV1& conflict, std::vector<MenuEntry>& out) {
    const auto versions = conflict_versions(*item.collab->history, conflict);
    const auto is_current = [&](const model::HistoryVersion* v) { return v->content_hash == local; };
    // With zero matches, or with two or more versions sharing the local hash, the current version
    // is ambiguous and no entries are added.
    if (std::count_if(versions.begin(), versions.end(), is_current) != 1) return;
    const auto current = std::find_if(versions.begin(), versions.end(), is_current);
    const auto current_id = ct::parse_uuid((*current)->id);
    if (!current_id) return;
    // The label uses the first 8 characters of the formatted conflict id.
    const std::string short_id = ct::format_uuid(conflict.id).substr(0, 8);
    out.push_back(entry(i18n::tr_args("files-resolve-keep-current", i18n::Args().text("conflict", short_id)),
                        resolution(item.path, conflict.id, ct::ResolutionStrategy::KeepCurrent, *current_id)));
    const bool mergeable = merge_reviewable(item.name);
    // For example, a conflict listing three versions, one current, on `notes.txt` gives 1 + 2×3 =
    // 7 entries.
    for (const model::HistoryVersion* other : versions) {
        if (other == *current) continue;
        const auto id = ct::parse_uuid(other->id);
        if (!id) continue;
        const std::string device = device_text(other->actor.device);
        out.push_back(entry(
            i18n::tr_args("files-resolve-use-other", i18n::Args().text("conflict", short_id).text("device", device)),
            resolution(item.path, conflict.id, ct::ResolutionStrategy::UseOther, *id)));
        if (mergeable)
            out.push_back(entry(i18n::tr("files-merge-review-menu") + " · " + device,
                                command::ReviewMerge{ct::format_uuid(conflict.id), ct::format_uuid(*id),
                                                     key_hex(other->actor.device)}));
        out.push_back(entry(i18n::tr("files-strategy-keep-both") + " · " + device,
                            resolution(item.path, conflict.id, ct::ResolutionStrategy::KeepBoth, *id)));
    }
}

}  // namespace

std::optional<std::string> restorable_version(const model::HistoryProjection& history) {
    // Walks from the end of the list and returns the first version that is not a head, has a
    // content hash and has a parseable id.
    for (auto it = history.versions.rbegin(); it != history.versions.rend(); ++it) {
        const bool head = std::find(history.heads.begin(), history.heads.end(), it->id) != history.heads.end();
        if (!head && it->content_hash && ct::parse_uuid(it->id)) return it->id;
    }
    return std::nullopt;
}

bool merge_reviewable(const std::string& file_name) {
    const auto dot = file_name.rfind('.');
    // A name without a dot has no extension, and neither does a name ending in a dot.
    if (dot == std::string::npos) return false;
    std::string extension = file_name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == "txt" || extension == "kdoc";
}

std::vector<MenuEntry> history_menu_entries(const model::FileEntry& item) {
    std::vector<MenuEntry> out;
    const auto& history = item.collab->history;
    if (!history) return out;
    out.push_back(entry(i18n::tr("files-version-history"), command::OpenHistory{}));
    if (auto version = restorable_version(*history))
        out.push_back(entry(i18n::tr("files-restore-previous"), command::RestorePreviousVersion{*version}));
    const auto& local = item.collab->content_hash;
    // Without a local content hash no version can be identified as current, so no conflict entries
    // are added.
    if (!local) return out;
    for (const ct::FileConflictV1& conflict : history->conflicts)
        if (conflict.status == ct::ConflictStatus::Open) add_conflict_entries(item, *local, conflict, out);
    return out;
}

}  // namespace file_explorer::collab
