#include "model/search_catalogs.h"

#include "i18n/i18n.h"

namespace file_explorer::model {

std::vector<vesk_ui::SearchProvider> SearchCatalogs::providers() const {
    return {
        {records_provider_id, i18n::tr("files-search-collaborative-records"), records},
        {places_provider_id, i18n::tr("files-place-favourites"), places},
        {remote_accounts_provider_id, "Remote file accounts", remote_accounts},
    };
}

std::string join_search_fields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += vesk_ui::search_field_separator;
        out += fields[i];
    }
    return out;
}

}  // namespace file_explorer::model
