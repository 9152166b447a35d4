// Fuzz entry point for the JSON that reaches the toolkit from outside: the
// first byte picks a door request line (checked, parsed and dumped again as
// the automation server does) or the state document (read from a file as at
// start-up); the rest is the text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vesk_ui/bounded_json.h"
#include "vesk_ui/persist.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

void request_line(std::string_view line) {
    bool bounded = vesk_ui::json_within_depth(line);
    auto parsed = vesk_ui::bounded_depth_parse(line);
    // Both answers come from the same bounded walk and must agree.
    if (bounded != parsed.has_value()) __builtin_trap();
    if (!parsed) return;
    if (parsed->is_object()) {
        auto op = parsed->find("op");
        if (op != parsed->end() && op->is_string()) (void)op->get<std::string>();
    }
    (void)parsed->dump(-1, ' ', false, json::error_handler_t::replace);
}

// One scratch folder for the whole run, removed at exit.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "door-json-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) __builtin_trap();
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& scratch() {
    static const ScratchFolder folder;
    return folder.path;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void state_document(std::string_view text) {
    fs::path file = scratch() / "state.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    auto doc = vesk_ui::open_document_at(file.string());
    if (!doc || doc->actor().empty()) __builtin_trap();
    // What was kept is written back and must read back the same, so a save
    // of the reread document gives the same bytes.
    if (!doc->save()) __builtin_trap();
    std::string first = contents(file);
    auto again = vesk_ui::open_document_at(file.string());
    if (!again || again->actor() != doc->actor() || !again->save() || contents(file) != first) __builtin_trap();
    fs::remove(file);
    fs::remove(file.string() + ".damaged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        request_line(text);
    else
        state_document(text);
    return 0;
}
