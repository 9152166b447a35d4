// The window's search, end to end: the places catalog follows the
// favourites, the door searches it, and Primary + K finds a favourite by a
// name typed without its accents and opens it with Enter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "program_harness.h"

namespace fs = std::filesystem;
using e2e::AutomatedProgram;
using e2e::TempFolder;
using nlohmann::json;

namespace {

// Sent as the mods value together with the "k" key to open the search surface.
constexpr int kPrimary = 0x20;

// Sandboxes home, config, state and data. VESK_WORKSPACE_ROOTS is set to an empty value rather
// than inherited. lang sets LANG, and LC_ALL and LANGUAGE are emptied so that LANG alone decides.
std::map<std::string, std::string> isolated_env(const TempFolder& sandbox, const std::string& lang) {
    return {{"HOME", sandbox.path},
            {"VESK_UI_HOME", sandbox.path},
            {"XDG_CONFIG_HOME", sandbox.path + "/.config"},
            {"XDG_STATE_HOME", sandbox.path + "/.state"},
            {"XDG_DATA_HOME", sandbox.path + "/.data"},
            {"VESK_WORKSPACE_ROOTS", ""},
            {"LANG", lang},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

// Runs the current folder's favourite operation ("add-favorite" or
// "remove-favorite") as published.
json toggle_favourite(AutomatedProgram& program) {
    // Invokes the first add-favorite or remove-favorite operation found on a files.folder
    // resource, using the action, class and payload the resource advertises. It works in either
    // state, so a first call adds the favourite and a second removes it.
    const json resources = program.request({{"op", "resources"}})["result"];
    for (const json& r : resources) {
        if (r["kind"] != "files.folder") continue;
        for (const json& op : r["operations"])
            if (op["name"] == "add-favorite" || op["name"] == "remove-favorite")
                return program.request({{"op", "invoke"},
                                        {"action", op["action"]},
                                        {"class", op["class"]},
                                        {"resource", r["id"]},
                                        {"payload", op["payload"]}});
    }
    // A reply of the same shape, so a caller's ["ok"] check fails instead of throwing.
    return json{{"ok", false}, {"error", "no favourite operation"}};
}

// Returns only the result; the reply's ok flag is dropped.
json search(AutomatedProgram& program, const std::string& query) {
    return program.request({{"op", "search"}, {"query", query}})["result"];
}

// Matches provider as well as title, so places with the same title from other providers are
// ignored. The pointer is valid only while results lives.
const json* find_place(const json& results, const std::string& title) {
    for (const json& r : results)
        if (r["provider"] == "files.places" && r["title"] == title) return &r;
    return nullptr;
}

// Sends one key request per byte, then a single wait_idle of up to 5 s so the surface has updated
// before the tree is read. The queries typed here are plain ASCII.
void type(AutomatedProgram& program, const std::string& text) {
    for (char c : text) program.request({{"op", "key"}, {"text", std::string(1, c)}});
    program.request({{"op", "wait_idle"}, {"timeout_ms", 5000}});
}

// Finds the surface by its fixed id; null while it is closed.
const json* search_surface(const json& tree) {
    return e2e::find_node(tree, [](const json& n) { return n["id"] == "search-surface"; });
}

}  // namespace

TEST(SearchEndToEnd, AFavouriteIsFoundOnceAddedAndGoneOnceRemoved) {
    TempFolder sandbox, folder;
    const std::string place = folder.path + "/Résumé Straße";
    fs::create_directories(place);
    AutomatedProgram program({place}, isolated_env(sandbox, "en_US.UTF-8"));
    ASSERT_TRUE(program.connected());

    // Before the favourite is added the accent-free query finds nothing, which shows that the
    // later hit comes from the favourite.
    EXPECT_EQ(find_place(search(program, "resume strasse"), "Résumé Straße"), nullptr);
    ASSERT_TRUE(toggle_favourite(program)["ok"]);
    const json found = search(program, "resume strasse");
    const json* hit = find_place(found, "Résumé Straße");
    ASSERT_NE(hit, nullptr) << found.dump();
    EXPECT_EQ((*hit)["detail"], place);
    EXPECT_EQ((*hit)["operation"], "open");
    EXPECT_EQ((*hit)["group"], "Favourites");
    // A search request without a query is refused with ok false.
    EXPECT_EQ(program.request({{"op", "search"}})["ok"], false);

    // This second toggle finds remove-favorite and takes the place out of the catalog.
    ASSERT_TRUE(toggle_favourite(program)["ok"]);
    EXPECT_EQ(find_place(search(program, "resume strasse"), "Résumé Straße"), nullptr);
}

TEST(SearchEndToEnd, PrimaryKFindsAFavouriteAndEnterOpensIt) {
    TempFolder sandbox, folder;
    const std::string place = folder.path + "/Résumé Straße";
    fs::create_directories(place);
    fs::create_directories(folder.path + "/Other");
    AutomatedProgram program({place}, isolated_env(sandbox, "en_US.UTF-8"));
    ASSERT_TRUE(program.connected());
    ASSERT_TRUE(toggle_favourite(program)["ok"]);
    // Backspace moves to the parent, as the snapshot confirms, so the Enter below has to navigate
    // back into place.
    program.key("Backspace");
    ASSERT_EQ(program.snapshot()["directory"], folder.path);

    // Escape closes the surface without doing anything.
    program.request({{"op", "key"}, {"text", "k"}, {"mods", kPrimary}});
    ASSERT_NE(search_surface(program.request({{"op", "accessibility"}})["result"]), nullptr);
    program.key("Escape");
    EXPECT_EQ(search_surface(program.request({{"op", "accessibility"}})["result"]), nullptr);

    program.request({{"op", "key"}, {"text", "k"}, {"mods", kPrimary}});
    type(program, "resume strasse");
    const json tree = program.request({{"op", "accessibility"}})["result"];
    const json* surface = search_surface(tree);
    ASSERT_NE(surface, nullptr);
    const json* item = e2e::find_node(*surface, [](const json& n) {
        return n["role"] == "list_item" && n["label"] == "Résumé Straße";
    });
    ASSERT_NE(item, nullptr) << surface->dump();
    EXPECT_EQ((*item)["description"], place);
    // Only when FILES_SEARCH_SHOT is set is the open surface rendered to that path.
    if (const char* shots = std::getenv("FILES_SEARCH_SHOT"))
        program.request({{"op", "render"}, {"path", std::string(shots)}});

    // Enter opens the listed favourite: the directory becomes place and the surface closes.
    program.key("Enter");
    const json after = program.snapshot();
    EXPECT_EQ(after["directory"], place);
    EXPECT_EQ(search_surface(program.request({{"op", "accessibility"}})["result"]), nullptr);
}
