// The three catalogs the window publishes to the platform's search, one per
// provider: collaborative records, places (the favourites) and remote
// accounts. The root widget holds one instance; the search thread shares
// the catalogs through the providers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vesk_ui/search_catalog.h"

namespace file_explorer::model {

inline constexpr const char* records_provider_id = "files.records";
inline constexpr const char* places_provider_id = "files.places";
inline constexpr const char* remote_accounts_provider_id = "files.remote-accounts";

struct SearchCatalogs {
    std::shared_ptr<vesk_ui::SearchCatalog> records = std::make_shared<vesk_ui::SearchCatalog>();
    std::shared_ptr<vesk_ui::SearchCatalog> places = std::make_shared<vesk_ui::SearchCatalog>();
    std::shared_ptr<vesk_ui::SearchCatalog> remote_accounts = std::make_shared<vesk_ui::SearchCatalog>();
    // The generation of the last publication of each catalog; every
    // publication of a whole list takes the next one and sweeps the older.
    std::uint64_t records_generation = 0;
    std::uint64_t places_generation = 0;
    std::uint64_t remote_accounts_generation = 0;

    // Group titles are formatted in the process locale.
    std::vector<vesk_ui::SearchProvider> providers() const;
};

// A search text of several fields: "title\x1fpath".
std::string join_search_fields(const std::vector<std::string>& fields);

// An entry with the text it is found by.
struct SearchEntry {
    vesk_ui::SearchResult result;
    std::string text;
};

// A collaborative record: identifier "files.record:" + the UUID text, title
// the item's name, detail its path and record, the icon for the path;
// activating it runs "files.reveal-record" with the UUID. Found by its name
// and path.
SearchEntry record_search_entry(const std::string& record_id, const std::string& path, const std::string& name,
                                bool is_dir);

}  // namespace file_explorer::model
