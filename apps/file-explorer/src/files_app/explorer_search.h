// What the root keeps for the platform's search: the three catalogs it
// offers as providers, the favourites last published into the places
// catalog, and the Primary + K search surface over the window.
#pragma once

#include <memory>
#include <vector>

#include "model/search_catalogs.h"
#include "views/favorites/place.h"
#include "vesk_ui/widgets/search_surface.h"

namespace file_explorer::files_app {

struct SearchArea {
    model::SearchCatalogs catalogs;
    std::vector<views::Place> published_places;
    bool places_published = false;
    std::unique_ptr<vesk_ui::widgets::SearchSurface> surface;
};

}  // namespace file_explorer::files_app
