// The root's part in the platform's search: publishing the favourites into
// the places catalog, offering the catalogs as providers, and the search
// surface that Primary + K opens over the window.
#include "files_app/explorer_widget.h"
#include "i18n/i18n.h"
#include "remote/remote_account_search.h"
#include "views/favorites/place_search.h"

namespace file_explorer::files_app {

namespace {

bool is_primary_k(const vesk_ui::KeyEvent& key) {
    const bool primary = key.has(vesk_ui::mods::primary) && !key.has(vesk_ui::mods::alt | vesk_ui::mods::shift);
    return primary && key.key.empty() && (key.text == "k" || key.text == "K");
}

}  // namespace

std::vector<vesk_ui::SearchProvider> FileExplorerWidget::search_providers() const {
    return search_.catalogs.providers();
}

// Compared with what was published last, so any change of the favourites
// (add, remove, reorder, relabel) republishes them under a new generation.
void FileExplorerWidget::publish_places() {
    const auto& places = places_.favourites().places();
    if (search_.places_published && places == search_.published_places) return;
    auto& catalogs = search_.catalogs;
    views::publish_places(*catalogs.places, ++catalogs.places_generation, places);
    search_.published_places = places;
    search_.places_published = true;
}

// After each load, keyed by it: the accounts' stores are only read again
// when one of their files changed.
void FileExplorerWidget::publish_remote_accounts() {
    auto& catalogs = search_.catalogs;
    if (catalogs.remote_accounts_generation == load_generation_) return;
    catalogs.remote_accounts_generation = load_generation_;
    remote::publish_remote_accounts(*catalogs.remote_accounts, load_generation_, remote_.accounts());
}

void FileExplorerWidget::open_search() {
    if (!search_.surface)
        search_.surface = std::make_unique<vesk_ui::widgets::SearchSurface>(vesk_ui::widgets::SearchSurface::Texts{
            i18n::tr("files-search-title"), i18n::tr("files-search-placeholder"), i18n::tr("files-search-no-results")});
    publish_places();
    close_menus();
    search_.surface->open(search_providers());
    search_.surface->apply_layout(bounds_);
    redraw_ = true;
}

bool FileExplorerWidget::search_open() const { return search_.surface && search_.surface->is_open(); }

const vesk_ui::widgets::SearchSurface* FileExplorerWidget::search_surface() const { return search_.surface.get(); }

std::optional<bool> FileExplorerWidget::handle_search_event(const vesk_ui::Event& event, vesk_ui::EventContext& ctx) {
    if (!search_open()) {
        const auto* key = event.key();
        if (!key || !key->pressed || !is_primary_k(*key) || sheet_ || rename_target_) return std::nullopt;
        open_search();
        ctx.handled = ctx.redraw = true;
        return true;
    }
    search_.surface->handle_event(event, ctx);
    run_search_activation();
    return true;
}

// A result chosen on the surface runs as the platform's search would run
// it: through the action door, so it fails the way an invocation fails.
void FileExplorerWidget::run_search_activation() {
    redraw_ = true;
    auto inv = search_.surface->take_activation();
    if (!inv) return;
    if (auto outcome = invoke_resource_operation_v2(*inv); outcome.kind == vesk_actions::InvokeOutcome::Kind::Failure)
        set_status(outcome.failure);
    structure_dirty_ = true;
}

bool FileExplorerWidget::poll_search() { return search_.surface && search_.surface->poll(); }

bool FileExplorerWidget::search_pending() const { return search_open() && search_.surface->searching(); }

void FileExplorerWidget::draw_search(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx) {
    if (!search_open()) return;
    search_.surface->apply_layout(bounds_);
    search_.surface->draw(painter, ctx);
}

void FileExplorerWidget::append_search_access(vesk_ui::AccessNode& root) const {
    if (!search_open()) return;
    if (auto node = search_.surface->accessibility()) root.children.push_back(std::move(*node));
}

bool FileExplorerWidget::search_semantic_action(std::string_view node_id, vesk_ui::SemanticAction action) {
    if (!search_open() || !search_.surface->perform_semantic_action(node_id, action)) return false;
    run_search_activation();
    return true;
}

}  // namespace file_explorer::files_app
