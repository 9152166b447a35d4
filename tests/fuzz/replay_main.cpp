// Feeds files to a fuzz entry point, for builds without libFuzzer: each
// argument is a file or a folder of files (in name order). With
// "--mutate N", each input is also fed N randomly mutated times (seed from
// "--seed S", default 1), a crude local search for new failures.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by whichever fuzz target this runner is linked with; feed passes every input through it
// and ignores the return value, so a failure shows only as that target trapping.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void feed(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Takes the input by value, so each mutation starts again from the file's own bytes. It applies 1
// to 4 random edits, each of one kind: overwrite a byte, insert a token from kTokens, erase 1 to 8
// bytes, or repeat 1 to 16 bytes in place.
std::string mutated(std::string input, std::mt19937_64& rng) {
    static const std::string kTokens[] = {"{", "}", "[", "]", ",", ":", "\"", "-", ".", "e", "0", "1",
                                          "\\u", "\xFF", std::string(1, '\0'), "null", "true"};
    // pick(0) returns 0 instead of taking a remainder by zero, so an empty input can still be
    // mutated.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        // at ranges over 0 to size inclusive, so an insertion can append at the end. The edits
        // that need an existing byte skip the turn when at equals size.
        std::size_t at = pick(input.size() + 1);
        switch (rng() % 4) {
            case 0:
                if (at < input.size()) input[at] = static_cast<char>(rng());
                break;
            case 1: input.insert(at, kTokens[pick(std::size(kTokens))]); break;
            case 2:
                // erase clamps the count to what is left. Erasing 8 bytes at the last position
                // removes just one.
                if (at < input.size()) input.erase(at, 1 + pick(8));
                break;
            case 3:
                if (at < input.size()) input.insert(at, input.substr(at, 1 + pick(16)));
                break;
        }
    }
    return input;
}

// A non-directory argument is returned as it is, even when it does not exist; reading it later
// then yields an empty input. A folder gives only its regular files, not subfolders, sorted by
// path.
std::vector<fs::path> inputs_of(const fs::path& argument) {
    if (!fs::is_directory(argument)) return {argument};
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(argument))
        if (item.is_regular_file()) files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    long mutations = 0;
    unsigned long seed = 1;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mutate" && i + 1 < argc) {
            // strtol gives 0 for a non-numeric count, which turns mutation off; a negative count
            // does the same, because the loop never runs.
            mutations = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoul(argv[++i], nullptr, 10);
        } else {
            auto found = inputs_of(arg);
            files.insert(files.end(), found.begin(), found.end());
        }
    }
    // Exit code 2 keeps an empty argument list apart from a completed run, which returns 0.
    if (files.empty()) {
        std::cerr << "no inputs\n";
        return 2;
    }
    // One generator serves the whole run, so the mutations fed for a file depend on the seed and
    // on every file mutated before it.
    std::mt19937_64 rng(seed);
    for (const fs::path& file : files) {
        std::ifstream stream(file, std::ios::binary);
        std::string input((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        feed(input);
        for (long m = 0; m < mutations; ++m) feed(mutated(input, rng));
    }
    std::cout << "replayed " << files.size() << " inputs\n";
    return 0;
}
