// The places area of the root widget: the favourites with their commands
// (add, remove, reorder) and what the places publish through the action
// door (one resource per place, the folder's favourite operation and its
// invocation).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command/area.h"
#include "views/favorites/favorites.h"
#include "vesk_actions/resource.h"

namespace file_explorer::views {

class PlacesArea {
public:
    PlacesArea() = default;
    explicit PlacesArea(FavoritesStore favourites) : favourites_(std::move(favourites)) {}

    std::optional<command::Outcome> run(const command::Command& command, const command::Scope& scope);

    const FavoritesStore& favourites() const { return favourites_; }
    // What to tell at start when the favourites file exists but could not be
    // read; none otherwise.
    std::optional<std::string> load_message() const;
    // Home is a favourite that cannot be removed.
    bool is_home_favourite(const std::string& path) const;
    bool is_removable_favourite(const std::string& path) const;

    // The favourites, then the system places.
    std::vector<Place> all_places(const std::vector<std::string>& workspace_roots,
                                  const std::optional<std::string>& trash_files) const;
    void append_resources(std::vector<vesk_actions::Resource>& out, const std::vector<std::string>& workspace_roots,
                          const std::optional<std::string>& trash_files) const;
    std::optional<vesk_actions::Resource> resource(std::string_view id, const std::vector<std::string>& workspace_roots,
                                                   const std::optional<std::string>& trash_files) const;
    // The path of the place an identifier names.
    std::optional<std::string> path_of(std::string_view id, const std::vector<std::string>& workspace_roots,
                                       const std::optional<std::string>& trash_files) const;
    // The folder resource's "add-favorite" or "remove-favorite".
    vesk_actions::Operation favourite_operation(const command::Scope& scope) const;
    // "files.folder-command" with "add-favorite" or "remove-favorite"; none
    // for any other invocation.
    std::optional<std::pair<command::Outcome, vesk_actions::InvokeOutcome>> invoke(
        const vesk_actions::Invocation& invocation, const std::string& folder_command, const command::Scope& scope);

private:
    FavoritesStore favourites_;
};

}  // namespace file_explorer::views
