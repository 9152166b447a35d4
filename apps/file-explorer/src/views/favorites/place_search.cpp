#include "views/favorites/place_search.h"

#include <nlohmann/json.hpp>

#include "command/local_key.h"
#include "fileops/text.h"
#include "i18n/i18n.h"

namespace file_explorer::views {

vesk_ui::SearchResult place_search_entry(const Place& place) {
    vesk_ui::SearchResult r;
    r.id = command::place_resource_id(place.path);
    r.title = place.label;
    r.detail = fileops::lossy_utf8(place.path);
    r.icon = place.icon;
    r.action = "files.open";
    r.operation = "open";
    r.action_label = i18n::tr("files-menu-open");
    r.action_address = r.id;
    r.payload_json = nlohmann::json(r.detail).dump();
    r.operation_class = vesk_actions::OperationClass::View;
    return r;
}

void publish_places(vesk_ui::SearchCatalog& catalog, std::uint64_t generation, const std::vector<Place>& favourites) {
    for (const Place& place : favourites) {
        vesk_ui::SearchResult entry = place_search_entry(place);
        const std::string text = entry.title + vesk_ui::search_field_separator + entry.detail;
        // The address is the identifier by construction, so nothing is refused.
        (void)catalog.upsert(std::move(entry), text, generation);
    }
    // A favourites list is short: one sweep takes every older entry.
    while (!catalog.sweep_older_than(generation, 256).done) {
    }
}

}  // namespace file_explorer::views
