// The favourites as entries of the places catalog of the platform's search.
#pragma once

#include <cstdint>
#include <vector>

#include "views/favorites/place.h"
#include "vesk_ui/search_catalog.h"

namespace file_explorer::views {

// Identifier "files.place:" + the path's local key, title the label, detail
// the path as displayed, the place's icon; activating it opens the folder.
vesk_ui::SearchResult place_search_entry(const Place& place);

// Inserts or updates every favourite stamped with `generation`, then
// removes the entries of older generations.
void publish_places(vesk_ui::SearchCatalog& catalog, std::uint64_t generation, const std::vector<Place>& favourites);

}  // namespace file_explorer::views
