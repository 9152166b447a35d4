/*
 * Builds the pop-up menus as plain vectors of MenuEntry from a MenuContext snapshot, so the same
 * state yields the same entries in the same order. item_menu picks one of three shapes: inside an
 * archive, inside the Trash, or an ordinary folder, where the selection part is followed by the
 * folder part. The other builders lay out fixed groups, some of them conditional. Labels come from
 * i18n::tr, an entry without a command is drawn disabled, and an empty MenuEntry is a separator.
 * shortcut_hint maps a command back to the key text shown beside it.
 */
#include "files_app/menus.h"

#include <algorithm>

#include "collab/availability.h"
#include "collab/history_menu.h"
#include "fileops/archive_location.h"
#include "fileops/templates.h"
#include "i18n/i18n.h"

namespace file_explorer::files_app {

namespace {

using command::Command;

MenuEntry entry(const char* id, Command command, MenuCheck check = MenuCheck::None) {
    // The label is translated when the menu is built and stored as text in the entry.
    return MenuEntry{i18n::tr(id), std::move(command), check};
}
// A default MenuEntry, with no label and no command, serves as the separator.
MenuEntry separator() { return MenuEntry{}; }
MenuCheck checked_if(bool on) { return on ? MenuCheck::Checked : MenuCheck::Unchecked; }

// "Open" for the primary entry, shown disabled without one.
MenuEntry open_entry(const MenuContext& c) {
    // Keeping the entry with no command keeps the row order the same whether or not a primary
    // exists.
    if (!c.primary) return MenuEntry{i18n::tr("files-menu-open"), std::nullopt, MenuCheck::None};
    return entry("files-menu-open", command::OpenItem{*c.primary});
}

const model::FileEntry* listed(const MenuContext& c, std::size_t index) {
    // Returns nullptr for a missing list or an index past its end, so callers skip stale selection
    // indices.
    return c.entries && index < c.entries->size() ? &(*c.entries)[index] : nullptr;
}

bool any_archive_selected(const MenuContext& c) {
    // True when at least one selected, listed entry has an archive name; unlisted indices count as
    // not archives.
    return std::any_of(c.selected.begin(), c.selected.end(), [&](std::size_t i) {
        const auto* e = listed(c, i);
        return e && fileops::is_archive_name(e->path);
    });
}

void add_selection_part(const MenuContext& c, std::vector<MenuEntry>& out) {
    out.push_back(open_entry(c));
    out.push_back(separator());
    out.push_back(entry("files-menu-rename", command::StartRename{}));
    out.push_back(separator());
    out.push_back(entry("files-menu-cut", command::Cut{}));
    out.push_back(entry("files-menu-copy", command::Copy{}));
    // Send Nearby handles exactly one item.
    if (c.selected.size() == 1) out.push_back(entry("files-menu-send-nearby", command::SendNearby{}));
    if (any_archive_selected(c)) out.push_back(entry("files-archive-extract-here", command::ExtractHere{}));
    out.push_back(entry("files-archive-compress", command::Compress{}));
    // The collab availability group needs the listed entries and is left out without them.
    if (c.entries)
        for (auto& e : collab::availability_menu(*c.entries, c.selected)) out.push_back(std::move(e));
    // Everything below is for one selected item that is also the primary; a multi-selection stops
    // here. The order is Properties, sharing, Availability, revocations, then history.
    if (c.selected.size() != 1 || !c.primary) return;
    out.push_back(entry("files-menu-properties", command::ShowProperties{}));
    const model::FileEntry* primary = listed(c, *c.primary);
    out.insert(out.end(), c.share_entries.begin(), c.share_entries.end());
    // Shown only when the primary is listed and carries availability data.
    if (primary && primary->collab->availability)
        out.push_back(entry("files-availability-title-short", command::ShowAvailability{}));
    out.insert(out.end(), c.revoke_entries.begin(), c.revoke_entries.end());
    // History entries are moved in last, so they close the selection part.
    if (primary) std::ranges::move(collab::history_menu_entries(*primary), std::back_inserter(out));
}

void add_folder_part(const MenuContext& c, std::vector<MenuEntry>& out) {
    if (c.clipboard_filled) out.push_back(entry("files-menu-paste", command::Paste{}));
    out.push_back(separator());
    out.push_back(entry("files-menu-new-folder", command::NewFolder{}));
    if (c.has_templates) out.push_back(entry("files-menu-new-file", command::ShowTemplateMenu{}));
    // Move to Trash sits in its own group and only with a selection.
    if (!c.selected.empty()) {
        out.push_back(separator());
        out.push_back(entry("files-menu-move-trash", command::MoveToTrash{}));
    }
    // Favourite entries look at the single selected item; with several items or none, only the
    // current location can be offered for removal.
    const model::FileEntry* only = c.selected.size() == 1 ? listed(c, c.selected.front()) : nullptr;
    // A folder that already is a favourite offers its removal instead of an
    // addition that would change nothing; Home offers neither.
    if (only && only->is_dir) {
        if (c.selected_removable_favourite) {
            out.push_back(separator());
            out.push_back(entry("files-menu-remove-favourite", command::RemoveFavourite{only->path}));
        } else if (!c.selected_favourite) {
            out.push_back(separator());
            out.push_back(entry("files-menu-add-favourite", command::AddFavourite{only->path}));
        }
    } else if (c.location_removable_favourite) {
        out.push_back(separator());
        out.push_back(entry("files-menu-remove-favourite", command::RemoveFavourite{c.location}));
    }
    out.push_back(separator());
    // Here the label flips with the state; the view options menu uses a check mark instead.
    out.push_back(entry(c.show_hidden ? "files-menu-hide-hidden" : "files-menu-show-hidden", command::ToggleHidden{}));
    out.push_back(separator());
    out.push_back(entry("files-menu-sort-name", command::SetSortKey{model::SortKey::Name}));
    out.push_back(entry("files-menu-sort-size", command::SetSortKey{model::SortKey::Size}));
    out.push_back(entry("files-menu-sort-type", command::SetSortKey{model::SortKey::Type}));
    out.push_back(entry("files-menu-sort-date", command::SetSortKey{model::SortKey::Modified}));
    out.push_back(separator());
    out.push_back(entry("files-menu-open-terminal", command::OpenTerminal{}));
}

}  // namespace

std::vector<MenuEntry> item_menu(const MenuContext& c) {
    std::vector<MenuEntry> out;
    const bool selection = !c.selected.empty();
    // Inside an archive the menu holds only Open for a selection and Extract. New Folder, Paste
    // and the other folder entries are never added.
    if (c.in_archive) {
        if (selection) {
            out.push_back(open_entry(c));
            out.push_back(separator());
        }
        out.push_back(entry("files-archive-extract", command::ExtractArchive{}));
        return out;
    }
    // Empty Trash is offered even with nothing selected.
    if (c.in_trash) {
        if (selection) {
            out.push_back(open_entry(c));
            out.push_back(separator());
            out.push_back(entry("files-menu-restore", command::Restore{}));
            // Inside the Trash, Move to Trash asks to delete permanently.
            out.push_back(entry("files-menu-delete-permanently", command::MoveToTrash{}));
        }
        out.push_back(separator());
        out.push_back(entry("files-menu-empty-trash", command::RequestEmptyTrash{}));
        return out;
    }
    // The selection part goes first, so item actions sit above folder actions.
    if (selection) add_selection_part(c, out);
    add_folder_part(c, out);
    return out;
}

std::vector<MenuEntry> view_options_menu(const MenuContext& c) {
    std::vector<MenuEntry> out;
    // Only a compact toolbar puts Forward, the two checked view modes and Sort by at the top,
    // ending with a separator.
    if (c.toolbar_compact) {
        if (c.can_go_forward) {
            out.push_back(entry("files-forward", command::GoForward{}));
            out.push_back(separator());
        }
        out.push_back(entry("files-view-list", command::SetViewMode{command::ViewMode::List},
                            checked_if(c.view_mode == model::ViewMode::List)));
        out.push_back(entry("files-view-grid", command::SetViewMode{command::ViewMode::Grid},
                            checked_if(c.view_mode == model::ViewMode::Grid)));
        out.push_back(separator());
        out.push_back(entry("files-sort-by", command::ShowSortMenu{}));
        out.push_back(separator());
    }
    // In an archive the menu ends at Extract, so hidden files, terminal and shortcuts are not
    // offered.
    if (c.in_archive) {
        out.push_back(entry("files-archive-extract", command::ExtractArchive{}));
        return out;
    }
    // One separator between groups, none at the top.
    const auto separate = [&] {
        // After the compact part's trailing separator this adds nothing, and on an empty menu it
        // adds nothing either. For example, in the Trash with no undo, the first entry is Show
        // hidden.
        if (!out.empty() && !out.back().is_separator()) out.push_back(separator());
    };
    // Nothing is created inside the Trash: it would sit there without a record.
    if (!c.in_trash) {
        out.push_back(entry("files-menu-new-folder", command::NewFolder{}));
        if (c.has_templates) out.push_back(entry("files-menu-new-file", command::ShowTemplateMenu{}));
    }
    if (c.has_trash_undo) {
        separate();
        out.push_back(entry("files-undo-move-trash", command::UndoTrash{}));
    }
    separate();
    out.push_back(entry("files-menu-show-hidden", command::ToggleHidden{}, checked_if(c.show_hidden)));
    // Empty Trash follows Show hidden only inside the Trash.
    if (c.in_trash) {
        out.push_back(separator());
        out.push_back(entry("files-menu-empty-trash", command::RequestEmptyTrash{}));
    }
    out.push_back(separator());
    out.push_back(entry("files-menu-open-terminal", command::OpenTerminal{}));
    out.push_back(separator());
    out.push_back(entry("files-shortcuts-title", command::ShowShortcuts{}));
    return out;
}

std::vector<MenuEntry> sort_menu(model::SortState sort) {
    auto key = [&](const char* id, model::SortKey k) {
        return entry(id, command::SetSortKey{k}, checked_if(sort.key == k));
    };
    auto direction = [&](const char* id, model::SortDirection d) {
        return entry(id, command::SetSortDirection{d}, checked_if(sort.direction == d));
    };
    // Keys and directions are two separately checked groups, so one key and one direction show as
    // checked when sort holds listed values.
    return {
        key("files-sort-name", model::SortKey::Name),
        key("files-sort-size", model::SortKey::Size),
        key("files-sort-type", model::SortKey::Type),
        key("files-sort-date", model::SortKey::Modified),
        separator(),
        direction("files-sort-ascending", model::SortDirection::Ascending),
        direction("files-sort-descending", model::SortDirection::Descending),
    };
}

std::vector<MenuEntry> place_menu(const std::string& path, bool home_favourite) {
    // Open navigates to the path. A Home favourite gets no Remove entry.
    std::vector<MenuEntry> out{entry("files-menu-open", command::NavigateToPath{path})};
    if (!home_favourite) {
        out.push_back(separator());
        out.push_back(entry("files-menu-remove-favourite", command::RemoveFavourite{path}));
    }
    return out;
}

std::vector<MenuEntry> template_menu(const std::vector<fileops::TemplateItem>& templates) {
    std::vector<MenuEntry> out;
    for (const auto& t : templates)
        out.push_back(MenuEntry{t.label, command::NewFromTemplate{t.path}, MenuCheck::None});
    return out;
}

// Key names come from the catalog, so that the hints read as the shortcuts
// sheet does in the same language ("Strg+C", "Entf").
std::string shortcut_hint(const command::Command& command) {
    using namespace command;
    const auto key = [](const char* id) { return i18n::tr(id); };
    // The primary modifier, Enter, Delete and Shift come from the catalog, while F1, F2 and the
    // letters are fixed. Copy, for example, gives the translated modifier name followed by +C.
    const auto primary = [&](const char* letter) { return key("files-key-primary") + "+" + letter; };
    // A command without its own case falls to the generic lambda and gets an empty hint; Restore,
    // for example, gets none.
    return std::visit(overloaded{
                          [&](const OpenItem&) { return key("files-key-enter"); },
                          [](const StartRename&) { return std::string("F2"); },
                          [&](const Cut&) { return primary("X"); },
                          [&](const Copy&) { return primary("C"); },
                          [&](const Paste&) { return primary("V"); },
                          [&](const NewFolder&) { return key("files-key-shift") + "+" + primary("N"); },
                          [&](const MoveToTrash&) { return key("files-key-delete"); },
                          [&](const UndoTrash&) { return primary("Z"); },
                          [&](const ToggleHidden&) { return primary("H"); },
                          [](const ShowShortcuts&) { return std::string("F1"); },
                          [](const auto&) { return std::string(); },
                      },
                      command.payload());
}

}  // namespace file_explorer::files_app
