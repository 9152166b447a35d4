// The real program, run as a user or a test client would run it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "program_harness.h"
#include "vesk_ui/backend.h"
#include "vesk_ui/image_codec.h"

namespace fs = std::filesystem;
using e2e::AutomatedProgram;
using e2e::TempFolder;

namespace {

// A private home, configuration and data folder for each run.
std::map<std::string, std::string> isolated_env(const TempFolder& sandbox) {
    // Same as e2e::workspace_env, except that VESK_WORKSPACE_ROOTS is an empty string instead of a
    // given root.
    return {{"HOME", sandbox.path},
            {"VESK_UI_HOME", sandbox.path},
            {"XDG_CONFIG_HOME", sandbox.path + "/.config"},
            {"XDG_STATE_HOME", sandbox.path + "/.state"},
            {"XDG_DATA_HOME", sandbox.path + "/.data"},
            {"VESK_WORKSPACE_ROOTS", ""},
            {"LANG", "en_US.UTF-8"},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

// Makes 2 folders and 12 files, "note 0.txt" to "note 11.txt", for 14 entries. The automation
// tests count on that number.
void fill_folder(const std::string& dir) {
    for (const char* d : {"Alpha", "Beta"}) fs::create_directories(fs::path(dir) / d);
    for (int i = 0; i < 12; ++i) std::ofstream(fs::path(dir) / ("note " + std::to_string(i) + ".txt")) << "text " << i;
}

// All zeros means the image could not be decoded.
struct Picture {
    int width = 0;
    int height = 0;
    std::size_t colours = 0;
};

// Colours are counted as distinct 32-bit pixel values. If decoding fails, the result is zero, so
// the size checks fail.
Picture read_png(const std::string& path) {
    vesk_ui::ensure_gui_app();
    auto image = vesk_ui::image_codec::decode_file(path, 0);
    if (!image) return {};
    std::set<std::uint32_t> colours(image->pixels->begin(), image->pixels->end());
    return {image->width, image->height, colours.size()};
}

}  // namespace

// Each scene must exit with 0, print exactly one confirmation line naming the output, and produce
// a 900×600 picture.
TEST(ProgramShots, ListAndGridShowTheFolder) {
    TempFolder sandbox, folder;
    fill_folder(folder.path);
    for (const char* scene : {"status", "grid"}) {
        const std::string out = sandbox.path + "/shots/" + scene + ".png";
        auto run = e2e::run_program({"--shot", scene, "--output", out, "--path", folder.path, "--size", "900x600"},
                                    isolated_env(sandbox));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, "file-explorer: wrote shot to " + out + "\n");
        const Picture picture = read_png(out);
        EXPECT_EQ(picture.width, 900);
        EXPECT_EQ(picture.height, 600);
        // Icons, text and selection paint many colours; a blank frame has one or two.
        EXPECT_GT(picture.colours, 30u) << scene;
    }
}

// Both 'x' and 'X' separate width and height. A bare "800" and a non-numeric "axb" both fall back
// to 1200×720.
TEST(ProgramShots, SizeOptionAndFallback) {
    TempFolder sandbox, folder;
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"800x600", {800, 600}}, {"800X600", {800, 600}}, {"800", {1200, 720}}, {"axb", {1200, 720}}};
    for (auto [size, want] : cases) {
        const std::string out = sandbox.path + "/size.png";
        auto run = e2e::run_program({"--shot", "select", "--output", out, "--path", folder.path, "--size", size},
                                    isolated_env(sandbox));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const Picture picture = read_png(out);
        EXPECT_EQ(picture.width, want.first) << size;
        EXPECT_EQ(picture.height, want.second) << size;
    }
}

// Each case must exit with 1. rfind with position 0 checks that stderr starts with "Error: ".
TEST(ProgramLaunch, BadArgumentsEndWithAnError) {
    TempFolder sandbox;
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"--shot", "nope", "--output", sandbox.path + "/x.png"}, {"--size"}};
    for (const auto& args : cases) {
        auto run = e2e::run_program(args, isolated_env(sandbox));
        EXPECT_EQ(run.exit_code, 1) << args.front();
        EXPECT_EQ(run.err.rfind("Error: ", 0), 0u) << run.err;
    }
}

// Covers snapshots, keyboard navigation, live updates when files change on disk, and error
// replies, all in one program.
TEST(ProgramAutomation, NavigateSelectAndSeeChangesFromOutside) {
    TempFolder sandbox, folder;
    fill_folder(folder.path);
    AutomatedProgram program({folder.path}, isolated_env(sandbox));
    ASSERT_TRUE(program.connected());

    auto first = program.snapshot();
    EXPECT_EQ(first["directory"], folder.path);
    // 14 is the 2 folders and 12 notes from fill_folder.
    EXPECT_EQ(first["entry_count"], 14);
    EXPECT_TRUE(first["ready"]);

    // Keyboard: a Shift range, then Home and Enter open the first folder.
    program.key("ArrowDown");
    // The first press selects Alpha. This second press, with modifiers, extends the selection to
    // Beta.
    program.key("ArrowDown", 0x4);
    auto selected = program.snapshot();
    EXPECT_EQ(selected["selected_names"], nlohmann::json::array({"Alpha", "Beta"}));
    program.key("Home");
    program.key("Enter");
    EXPECT_EQ(program.snapshot()["directory"], folder.path + "/Alpha");
    program.key("Backspace");
    auto back = program.snapshot();
    EXPECT_EQ(back["directory"], folder.path);
    // Going into Alpha and back must leave the listing in the same order.
    EXPECT_EQ(back["order_hash"], first["order_hash"]);

    // A file made outside the program appears within about a second.
    std::ofstream(fs::path(folder.path) / "0 fresh.txt") << "new";
    nlohmann::json now;
    // Polls up to 30 times, each time waiting for idle, taking a snapshot and then sleeping 100
    // ms, until the new file makes 15 entries.
    for (int i = 0; i < 30; ++i) {
        program.request({{"op", "wait_idle"}, {"timeout_ms", 2000}});
        now = program.snapshot();
        if (now["entry_count"] == 15) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(now["entry_count"], 15);
    // The new name "0 fresh.txt" must change the order hash as well as the count.
    EXPECT_NE(now["order_hash"], first["order_hash"]);

    // The door answers bad requests with errors and keeps serving.
    EXPECT_FALSE(program.request({{"op", "no-such-op"}})["ok"]);
    EXPECT_TRUE(program.request({{"op", "snapshot"}})["ok"]);
}

namespace {

using nlohmann::json;

// Returns the first resource that `match` accepts, or nullptr.
const json* find_resource(const json& list, const std::function<bool(const json&)>& match) {
    for (const json& r : list)
        if (match(r)) return &r;
    return nullptr;
}

// Returns the named operation, or nullptr. Callers here dereference the result directly.
const json* find_operation(const json& resource, const std::string& name) {
    for (const json& op : resource["operations"])
        if (op["name"] == name) return &op;
    return nullptr;
}

// The reply to invoking `op` of `resource` as published.
json invoke_published(AutomatedProgram& program, const json& resource, const json& op) {
    // Sends exactly the action, class and payload the operation publishes, plus the resource id,
    // so the test uses the offer as a client would.
    return program.request({{"op", "invoke"},
                            {"action", op["action"]},
                            {"class", op["class"]},
                            {"resource", resource["id"]},
                            {"payload", op["payload"]}});
}

// Asks for resources afresh on each call, because navigation changes the folder resource. Returns
// an empty string when there is none.
std::string folder_id(AutomatedProgram& program) {
    const json list = program.request({{"op", "resources"}})["result"];
    const json* folder = find_resource(list, [](const json& r) { return r["kind"] == "files.folder"; });
    return folder ? (*folder)["id"].get<std::string>() : std::string();
}

}  // namespace

// Each identifier, operation and answer the door publishes holds when a
// program uses it: failures come back as failures, stale or foreign
// identifiers as "no longer", and what is offered can be done.
TEST(ProgramAutomation, TheDoorKeepsItsContract) {
    TempFolder sandbox, folder;
    const fs::path dir = folder.path;
    std::ofstream(dir / "a.txt") << "a";
    std::ofstream(dir / "bad.tar.gz") << "this is no gzip";
    fs::create_directories(dir / "pack/inner");
    std::ofstream(dir / "pack/inner/x.txt") << "x";
    // Builds z.zip holding inner/x.txt with the zip tool, then removes the source tree so only the
    // archive stays.
    ASSERT_EQ(std::system(("cd '" + (dir / "pack").string() + "' && zip -qr ../z.zip inner").c_str()), 0);
    fs::remove_all(dir / "pack");
    // The byte "\xe9" on its own makes this folder name not valid UTF-8.
    fs::create_directories(dir / "caf\xe9");
    fs::create_directories(dir / "other");
    fs::create_directories(fs::path(sandbox.path) / ".config/vesk-files");
    // The favourites file lists "/" and the sandbox, one per line. That puts Root among the
    // favourites, which the check below counts.
    std::ofstream(fs::path(sandbox.path) / ".config/vesk-files/favorites") << "/\n" << sandbox.path;
    AutomatedProgram program({folder.path}, isolated_env(sandbox));
    ASSERT_TRUE(program.connected());
    const json list = program.request({{"op", "resources"}})["result"];
    const std::string folder_resource = folder_id(program);
    // Looks names up in `list`, taken before any changes. Returns a null JSON when nothing
    // matches.
    auto entry = [&](const std::string& name) {
        const json* r = find_resource(list, [&](const json& r) { return r["kind"] == "files.entry" && r["label"] == name; });
        return r ? *r : json();
    };

    // Offered only when it can be done: no undo record yet.
    const json* folder_json = find_resource(list, [](const json& r) { return r["kind"] == "files.folder"; });
    ASSERT_NE(folder_json, nullptr);
    EXPECT_EQ((*find_operation(*folder_json, "undo-trash"))["unavailable"]["code"], "nothing_to_undo");

    // One resource per sidebar place: Root among the favourites and the system places.
    std::set<std::string> root_ids;
    for (const json& r : list)
        if (r["kind"] == "files.place" && (*find_operation(r, "open"))["payload"] == "/") root_ids.insert(r["id"]);
    // Root must appear once as a favourite and once as a system place.
    EXPECT_EQ(root_ids.size(), 2u);

    struct Case {
        const char* name;
        json request;
        std::string error;  // empty: success
    };
    // a.txt is deleted after `list` was taken, so its published identifier refers to an item that
    // no longer exists on disk.
    fs::remove(dir / "a.txt");  // still listed
    const json a = entry("a.txt");
    // Every case here expects the error text given. Each covers a stale, made-up or malformed
    // request.
    const Case cases[] = {
        {"copy of an item deleted on disk",
         {{"op", "invoke"}, {"action", "files.entry-command"}, {"class", 1}, {"resource", a["id"]}, {"payload", "copy"}},
         "file entry is no longer visible"},
        {"rename of a stale identifier",
         {{"op", "invoke"}, {"action", "files.rename"}, {"class", 1}, {"resource", "files.entry:00000000000000000000000000000000"},
          {"args", {{"value", "b.txt"}}}},
         "file entry is no longer visible"},
        {"a favourite for another folder's identifier",
         {{"op", "invoke"}, {"action", "files.folder-command"}, {"class", 1}, {"resource", "files.folder:00000000000000000000000000000000"},
          {"payload", "add-favorite"}},
         "file location is no longer available"},
        {"new folder in a made-up folder",
         {{"op", "invoke"}, {"action", "files.new-folder"}, {"class", 1}, {"resource", "files.folder:1"}, {"args", {{"value", "N"}}}},
         "file location is no longer available"},
        {"undo without a record",
         {{"op", "invoke"}, {"action", "files.folder-command"}, {"class", 1}, {"resource", folder_resource}, {"payload", "undo-trash"}},
         "Undo is no longer available because Trash changed"},
        {"a remote operation started as a view",
         {{"op", "start"}, {"action", "files.remote-dav"}, {"class", 2}, {"resource", folder_resource}},
         "remote file operations must be effect actions"},
        {"a completion query without its operation", {{"op", "completion"}}, "missing field \"operation\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json reply = program.request(c.request);
        // ok must be true exactly when no error is expected.
        EXPECT_EQ(reply["ok"], c.error.empty()) << reply.dump();
        if (!c.error.empty()) {
            EXPECT_EQ(reply.value("error", ""), c.error);
        }
    }

    // What ends at once answers at once, with no operation to wait for.
    auto start_view = [&](const char* mode) {
        // Starts a view-mode folder command with class 2 and the given mode as payload.
        return program.request({{"op", "start"}, {"action", "files.folder-command"}, {"class", 2},
                                {"resource", folder_resource}, {"payload", mode}});
    };
    const json grid = start_view("grid");
    // Switching views finishes at once, so the reply already carries the outcome.
    EXPECT_EQ(grid["result"], json({{"outcome", "success"}})) << grid.dump();
    EXPECT_EQ(program.snapshot()["view_mode"], "Grid");
    start_view("list");
    // No operation "op-1" exists after these immediate commands, so its completion result is null.
    EXPECT_TRUE(program.request({{"op", "completion"}, {"operation", "op-1"}})["result"].is_null());
    EXPECT_TRUE(program.request({{"op", "clipboard"}})["result"].is_string());

    // A corrupt archive's extraction answers its failure, not success.
    const json bad = entry("bad.tar.gz");
    // bad.tar.gz holds plain text, so extraction must fail and say why.
    const json reply = invoke_published(program, bad, *find_operation(bad, "extract"));
    EXPECT_FALSE(reply["ok"]);
    EXPECT_NE(reply.value("error", "").find("invalid gzip header"), std::string::npos) << reply.dump();

    // The published open of a name that is not UTF-8 opens it.
    const json odd = entry("caf\xef\xbf\xbd");
    // The entry is found by its displayed label, which differs from the bytes on disk.
    ASSERT_TRUE(odd.is_object());
    EXPECT_TRUE(invoke_published(program, odd, *find_operation(odd, "open"))["ok"]);
    // The odd folder is empty, so after opening it the listing has 0 entries. Backspace then goes
    // back up.
    EXPECT_EQ(program.snapshot()["entry_count"], 0);
    program.key("Backspace");

    // An archive member opens as it does at start-up, from anywhere.
    EXPECT_TRUE(program.request({{"op", "invoke"}, {"action", "files.open"}, {"class", 2}, {"resource", folder_id(program)},
                                 {"payload", folder.path + "/z.zip/inner"}})["ok"]);
    // The directory shown is the path that leads into the archive.
    EXPECT_EQ(program.snapshot()["directory"], folder.path + "/z.zip/inner");
    // There "refresh" is offered and works.
    const json inside = program.request({{"op", "resources"}})["result"];
    const json* zip_folder = find_resource(inside, [](const json& r) { return r["kind"] == "files.folder"; });
    ASSERT_NE(zip_folder, nullptr);
    // A null "unavailable" means refresh is offered.
    EXPECT_TRUE((*find_operation(*zip_folder, "refresh"))["unavailable"].is_null());
    EXPECT_TRUE(invoke_published(program, *zip_folder, *find_operation(*zip_folder, "refresh"))["ok"]);

    // The Trash place opens in a home that never had a Trash, as a click does.
    const json* trash = find_resource(list, [](const json& r) {
        return r["kind"] == "files.place" && r["label"] == "Trash";
    });
    ASSERT_NE(trash, nullptr);
    EXPECT_TRUE(invoke_published(program, *trash, *find_operation(*trash, "open"))["ok"]);
    // The Trash place opens under XDG_DATA_HOME, which isolated_env points at the sandbox.
    EXPECT_EQ(program.snapshot()["directory"], sandbox.path + "/.data/Trash/files");

    // The error page publishes its Try Again control, which works.
    const std::string gone = folder.path + "/other";
    program.request({{"op", "invoke"}, {"action", "files.open"}, {"class", 2}, {"resource", folder_id(program)}, {"payload", gone}});
    fs::remove(gone);
    program.key("F5");
    const json errored = program.request({{"op", "resources"}})["result"];
    // The error page publishes a resource with id "files.retry".
    const json* retry = find_resource(errored, [](const json& r) { return r["id"] == "files.retry"; });
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ((*retry)["label"], "Try Again");
    // The folder is made again before Try Again, so the retry succeeds and clears the error.
    fs::create_directories(gone);
    EXPECT_TRUE(invoke_published(program, *retry, (*retry)["operations"][0])["ok"]);
    EXPECT_FALSE(program.snapshot()["has_error"].get<bool>());
}

using e2e::find_node;

// Rows carry their "file_row:" regions as identifiers, and presses in the
// inline rename field edit the name instead of opening or dragging the item.
TEST(ProgramAutomation, RowsArePublishedAndTheRenameFieldKeepsItsPresses) {
    TempFolder sandbox, folder;
    fill_folder(folder.path);
    AutomatedProgram program({folder.path}, isolated_env(sandbox));
    ASSERT_TRUE(program.connected());
    // Each call fetches a fresh accessibility tree.
    auto tree = [&] { return program.request({{"op", "accessibility"}})["result"]; };
    // Returns the rect of the row whose id is "file_row:" plus the name, or a null JSON. The code
    // reads a rect as [x1, y1, x2, y2].
    auto row_of = [&](const std::string& name) {
        const json t = tree();
        const json* row = find_node(t, [&](const json& n) { return n.value("id", "") == "file_row:" + name; });
        return row ? (*row)["rect"] : json();
    };
    auto pointer = [&](const char* kind, double x, double y) {
        program.request({{"op", "pointer"}, {"kind", kind}, {"x", x}, {"y", y}, {"button", "primary"}});
    };

    const json alpha = row_of("Alpha");
    ASSERT_TRUE(alpha.is_array());
    const json note = row_of("note 0.txt");
    ASSERT_TRUE(note.is_array());
    // The bottom edge lies below the top edge, and the note row lies below the Alpha row.
    EXPECT_GT(note[3].get<double>(), note[1].get<double>());
    EXPECT_GT(note[1].get<double>(), alpha[1].get<double>());

    // Rename the folder, then double-click inside its field: it is not entered.
    program.key("ArrowDown");
    // The first ArrowDown selected Alpha. F2 starts renaming it.
    program.key("F2");
    // The point is 50 units right of the row's left edge, at the row's vertical middle.
    const double ax = alpha[0].get<double>() + 50, ay = (alpha[1].get<double>() + alpha[3].get<double>()) / 2;
    pointer("move", ax, ay);
    // Two press-and-release pairs at one spot make a double-click.
    for (int i = 0; i < 2; ++i) {
        pointer("down", ax, ay);
        pointer("up", ax, ay);
    }
    EXPECT_EQ(program.snapshot()["directory"], folder.path);
    // Escape ends the rename, so the file test below starts from a plain selection.
    program.key("Escape");

    // Rename a file, then press in its field and drag onto the Home place: nothing moves.
    program.key("ArrowDown");
    // Two presses from Alpha pass Beta and land on the first file.
    program.key("ArrowDown");
    ASSERT_EQ(program.snapshot()["selected_names"], json::array({"note 0.txt"}));
    program.key("F2");
    const json t = tree();
    const json* home = find_node(t, [](const json& n) { return n.value("label", "") == "Home"; });
    ASSERT_NE(home, nullptr);
    const json& h = (*home)["rect"];
    // Presses inside the rename field, moves 40 units sideways as if starting a drag, then
    // releases on the centre of the Home place.
    const double nx = note[0].get<double>() + 50, ny = (note[1].get<double>() + note[3].get<double>()) / 2;
    pointer("move", nx, ny);
    pointer("down", nx, ny);
    pointer("move", nx + 40, ny);
    pointer("move", (h[0].get<double>() + h[2].get<double>()) / 2, (h[1].get<double>() + h[3].get<double>()) / 2);
    pointer("up", (h[0].get<double>() + h[2].get<double>()) / 2, (h[1].get<double>() + h[3].get<double>()) / 2);
    EXPECT_TRUE(fs::exists(fs::path(folder.path) / "note 0.txt"));
    // Home is the sandbox, so the file would have landed there if it had moved.
    EXPECT_FALSE(fs::exists(fs::path(sandbox.path) / "note 0.txt"));
    EXPECT_EQ(program.snapshot()["entry_count"], 14);
}

// The cursor stays in sight whatever moves it: keys, a typed name, Go Up.
TEST(ProgramAutomation, KeysKeepTheCursorInSight) {
    TempFolder sandbox, folder;
    // Makes 32 folders, "item 100" to "item 131". The program starts inside the last one.
    for (int i = 0; i < 32; ++i) fs::create_directories(fs::path(folder.path) / ("item " + std::to_string(100 + i)));
    AutomatedProgram program({folder.path + "/item 131"}, isolated_env(sandbox));
    ASSERT_TRUE(program.connected());
    // The row counts as in sight when its top is at or below the list's top and its bottom is no
    // more than 0.5 below the list's bottom.
    auto cursor_in_sight = [&](const std::string& name) {
        const json t = program.request({{"op", "accessibility"}})["result"];
        const json* list = find_node(t, [](const json& n) { return n.value("role", "") == "list"; });
        const json* row = find_node(t, [&](const json& n) { return n.value("id", "") == "file_row:" + name; });
        if (!list || !row) return false;
        const json& l = (*list)["rect"];
        const json& r = (*row)["rect"];
        return r[1].get<double>() >= l[1].get<double>() && r[3].get<double>() <= l[3].get<double>() + 0.5;
    };
    // Returns the single selected name, or an empty string when none or several are selected.
    auto cursor_name = [&] {
        const json names = program.snapshot()["selected_names"];
        return names.size() == 1 ? names[0].get<std::string>() : std::string();
    };
    program.key("Backspace");  // up, with the folder left selected at the end of the list
    EXPECT_EQ(cursor_name(), "item 131");
    EXPECT_TRUE(cursor_in_sight("item 131"));
    struct Step {
        const char* key;
        const char* text;
        const char* cursor;
    };
    // Typed text builds a name prefix. "item 1" stays on item 100, "2" jumps to item 120, and "9"
    // to item 129. PageUp checks only that the cursor stays in sight.
    for (const Step& s : {Step{"Home", nullptr, "item 100"}, Step{"End", nullptr, "item 131"},
                          Step{"Home", nullptr, "item 100"}, Step{nullptr, "i", "item 100"},
                          Step{nullptr, "t", "item 100"}, Step{nullptr, "e", "item 100"},
                          Step{nullptr, "m", "item 100"}, Step{nullptr, " ", "item 100"},
                          Step{nullptr, "1", "item 100"}, Step{nullptr, "2", "item 120"},
                          Step{nullptr, "9", "item 129"}, Step{"PageUp", nullptr, nullptr}}) {
        if (s.key) program.key(s.key);
        else program.request({{"op", "key"}, {"text", s.text}});
        const std::string now = cursor_name();
        if (s.cursor) {
            EXPECT_EQ(now, s.cursor) << (s.key ? s.key : s.text);
        }
        EXPECT_TRUE(cursor_in_sight(now)) << (s.key ? s.key : s.text);
    }
}
