/*
 * Builds the search providers over the shared catalogs, and the search entry for one collaborative
 * record.
 */
#include "model/search_catalogs.h"

#include <nlohmann/json.hpp>

#include "fileops/text.h"
#include "i18n/i18n.h"
#include "vesk_ui/icons.h"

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

SearchEntry record_search_entry(const std::string& record_id, const std::string& path, const std::string& name,
                                bool is_dir) {
    // The raw path is shown as lossy UTF-8 text, while the icon is chosen from the raw bytes.
    const std::string shown = fileops::lossy_utf8(path);
    SearchEntry e;
    vesk_ui::SearchResult& r = e.result;
    r.id = "files.record:" + record_id;
    r.title = name;
    r.detail = i18n::tr_args("files-search-record-provenance", i18n::Args().text("path", shown).text("record", record_id));
    r.icon = vesk_ui::icons::icon_for_path(path, is_dir);
    r.action = "files.reveal-record";
    r.operation = "reveal";
    r.action_label = i18n::tr("files-action-reveal");
    r.action_address = r.id;
    // The payload is the record id as a JSON string, so quotes or backslashes in it come out
    // escaped.
    r.payload_json = nlohmann::json(record_id).dump();
    r.operation_class = vesk_actions::OperationClass::View;
    // The entry is found by the name and the shown path, joined with the search field separator.
    e.text = join_search_fields({name, shown});
    return e;
}

}  // namespace file_explorer::model
