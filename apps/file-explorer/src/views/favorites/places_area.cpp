/*
 * Connects the favourites store to commands, to the actions resource list and to invocations. run
 * applies add, remove and reorder commands and saves straight away, replacing the status when the
 * save fails or first sets a file aside. invoke turns the add-favorite and remove-favorite folder
 * commands into those commands after checking the scope. all_places lists the favourites followed
 * by the system places. identified gives each row a distinct identifier, and append_resources,
 * path_of and resource all look rows up through it.
 */
#include "views/favorites/places_area.h"

#include <sys/stat.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "command/local_key.h"
#include "fileops/text.h"
#include "i18n/i18n.h"
#include "views/places_sidebar/places.h"

namespace file_explorer::views {

namespace {

using command::Outcome;
using vesk_actions::InvokeOutcome;
using vesk_actions::Operation;
using vesk_actions::OperationClass;
using vesk_actions::Resource;

// stat follows links, so a link to a folder counts as a folder. Any stat failure gives false.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Locations inside an archive, and paths that are not existing folders, are excluded.
bool can_be_favourite(const command::Scope& scope) { return !scope.in_archive && is_directory(scope.location); }

Resource place_resource_of(const Place& place) {
    Resource r;
    r.id = command::place_resource_id(place.path);
    r.kind = "files.place";
    r.label = place.label;
    Operation open;
    open.name = "open";
    open.title = i18n::tr("files-menu-open");
    open.action = "files.open";
    // The payload is the path as a JSON string, converted to lossy UTF-8.
    open.payload_json = nlohmann::json(fileops::lossy_utf8(place.path)).dump();
    open.operation_class = OperationClass::View;
    r.operations.push_back(std::move(open));
    return r;
}

}  // namespace

// Every change is written at once. A failed write keeps the list for this
// window only and says so instead of the change's own message; a file that
// could not be read is kept aside by the first write, which says where.
std::optional<Outcome> PlacesArea::run(const command::Command& c, const command::Scope&) {
    using namespace command;
    // kept_before is read before saving. That way the set-aside message appears only on the save
    // that actually moved the file, and a failed save replaces the change's own message.
    auto saved = [this](Outcome done) {
        const bool kept_before = favourites_.set_aside_path().has_value();
        auto written = favourites_.save();
        if (!written)
            done.status = i18n::tr_args("files-favourites-save-failed", i18n::Args().text("error", written.error()));
        else if (!kept_before && favourites_.set_aside_path())
            done.status = i18n::tr_args("files-favourites-set-aside",
                                        i18n::Args().text("path", fileops::lossy_utf8(*favourites_.set_aside_path())));
        return done;
    };
    // Commands other than these three yield nullopt, meaning not handled here, which differs from
    // Outcome::unchanged.
    return std::visit(overloaded{
                          [&](const AddFavourite& a) -> std::optional<Outcome> {
                              if (!favourites_.add(a.path)) return Outcome::unchanged();
                              return saved(Outcome::with_status(i18n::tr("files-added-favourite")));
                          },
                          [&](const RemoveFavourite& r) -> std::optional<Outcome> {
                              if (!favourites_.remove(r.path)) return Outcome::unchanged();
                              return saved(Outcome::with_status(i18n::tr("files-removed-favourite")));
                          },
                          [&](const ReorderFavourites& r) -> std::optional<Outcome> {
                              if (!favourites_.move(r.from, r.to)) return Outcome::unchanged();
                              // A reorder carries no status text, only a relayout request.
                              Outcome moved;
                              moved.relayout = true;
                              return saved(moved);
                          },
                          [](const auto&) -> std::optional<Outcome> { return std::nullopt; },
                      },
                      c.payload());
}

std::optional<std::string> PlacesArea::load_message() const {
    if (!favourites_.load_problem()) return std::nullopt;
    return i18n::tr_args("files-favourites-unreadable", i18n::Args().text("error", *favourites_.load_problem()));
}

bool PlacesArea::is_home_favourite(const std::string& path) const {
    const Place* favourite = favourites_.find(path);
    return favourite && favourite->home;
}

// Gives false both for paths that are not favourites and for the Home favourite.
bool PlacesArea::is_removable_favourite(const std::string& path) const {
    const Place* favourite = favourites_.find(path);
    return favourite && !favourite->home;
}

std::vector<Place> PlacesArea::all_places(const std::vector<std::string>& workspace_roots,
                                          const std::optional<std::string>& trash_files) const {
    // Favourites come first, then the system places, and identified walks them in that order.
    std::vector<Place> places = favourites_.places();
    for (auto& p : system_places(workspace_roots, trash_files)) places.push_back(std::move(p));
    return places;
}

namespace {

// One identifier per sidebar row. A folder shown twice (Root among the
// favourites and among the system places) keeps the usual key for its first
// row; the second is keyed by the same folder spelled with a trailing "/".
std::vector<std::pair<std::string, Place>> identified(std::vector<Place> places) {
    std::vector<std::pair<std::string, Place>> out;
    std::vector<std::string> seen;
    for (auto& place : places) {
        std::string id = command::place_resource_id(place.path);
        // Example: with "/" both a favourite and a system place, the first row gets the identifier
        // of "/" and the second that of "//". If that is also taken, the row is dropped.
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) id = command::place_resource_id(place.path + "/");
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        out.emplace_back(std::move(id), std::move(place));
    }
    return out;
}

}  // namespace

void PlacesArea::append_resources(std::vector<Resource>& out, const std::vector<std::string>& workspace_roots,
                                  const std::optional<std::string>& trash_files) const {
    for (auto& [id, place] : identified(all_places(workspace_roots, trash_files))) {
        Resource r = place_resource_of(place);
        r.id = std::move(id);
        out.push_back(std::move(r));
    }
}

std::optional<std::string> PlacesArea::path_of(std::string_view id, const std::vector<std::string>& workspace_roots,
                                               const std::optional<std::string>& trash_files) const {
    // Rebuilds and scans the whole list on every call.
    for (auto& [place_id, place] : identified(all_places(workspace_roots, trash_files)))
        if (place_id == id) return place.path;
    return std::nullopt;
}

std::optional<Resource> PlacesArea::resource(std::string_view id, const std::vector<std::string>& workspace_roots,
                                             const std::optional<std::string>& trash_files) const {
    std::vector<Resource> all;
    append_resources(all, workspace_roots, trash_files);
    // Builds every resource just to pick one out by identifier.
    for (auto& r : all)
        if (r.id == id) return std::move(r);
    return std::nullopt;
}

Operation PlacesArea::favourite_operation(const command::Scope& scope) const {
    // Whether the current location is already a favourite decides between the add and remove
    // operations.
    const bool favourite = favourites_.find(scope.location) != nullptr;
    Operation op;
    op.name = favourite ? "remove-favorite" : "add-favorite";
    op.title = favourite ? "Remove from Favourites" : "Add to Favourites";
    op.action = "files.folder-command";
    op.payload_json = nlohmann::json(op.name).dump();
    op.operation_class = OperationClass::Effect;
    // An unsuitable location still lists the operation, marked unavailable with a reason.
    if (!can_be_favourite(scope)) op.unavailable = {"location_unavailable", "The current location cannot be a favourite"};
    return op;
}

std::optional<std::pair<Outcome, InvokeOutcome>> PlacesArea::invoke(const vesk_actions::Invocation& inv,
                                                                   const std::string& folder_command,
                                                                   const command::Scope& scope) {
    // Other folder commands are not handled here, so nullopt is returned.
    if (folder_command != "add-favorite" && folder_command != "remove-favorite") return std::nullopt;
    if (inv.operation_class != OperationClass::Effect)
        return std::pair{Outcome::unchanged(), InvokeOutcome::fail("file command has an invalid operation kind")};
    if (!can_be_favourite(scope))
        return std::pair{Outcome::unchanged(), InvokeOutcome::fail("the current location cannot be a favourite")};
    const command::Command c = folder_command == "add-favorite" ? command::Command(command::AddFavourite{scope.location})
                                                                : command::Command(command::RemoveFavourite{scope.location});
    // A nullopt from run becomes unchanged. A relayout is requested and success reported even when
    // nothing changed, such as adding a folder that is already a favourite.
    Outcome outcome = run(c, scope).value_or(Outcome::unchanged());
    outcome.relayout = true;
    return std::pair{outcome, InvokeOutcome::success()};
}

}  // namespace file_explorer::views
