// `resources` of a 100-item folder with 64 remote accounts configured
// against none: the accounts are summarised once per change of their
// stores, so listing them must stay within 10 % of listing nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <accounts/account_store.h>

#include "files_app/explorer_widget.h"

using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;
namespace fs = std::filesystem;

namespace {

// Number of files written into the listed folder; both widgets list this same folder.
constexpr int kItems = 100;
constexpr int kAccounts = 64;

// Sorts its own copy and takes the upper middle element: 400 samples give index 200. An empty
// vector yields 0 rather than indexing past the end.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// VESK_ACCOUNTS_DIR is set before the clock starts, so only `resources()` is timed. `count`
// receives the number of listed resources for the check after the loop.
double time_resources(FileExplorerWidget& w, const std::string& accounts_dir, std::size_t& count) {
    ::setenv("VESK_ACCOUNTS_DIR", accounts_dir.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    count = w.resources().size();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ResourcesWith64AccountsVersusNone(benchmark::State& state) {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/files-bench-remote-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string base = pattern;
    const std::string folder = base + "/folder", none = base + "/none", many = base + "/many";
    fs::create_directories(folder);
    fs::create_directories(none);
    for (int i = 0; i < kItems; ++i) std::ofstream(folder + "/item-" + std::to_string(i) + ".txt") << i;
    // Only `many` receives accounts, while `none` stays an empty store. Odd indices get "webdav"
    // and even ones "nextcloud", so both kinds are summarised.
    for (int i = 0; i < kAccounts; ++i) {
        const std::string id = "account-" + std::to_string(i);
        accounts::Account account{*accounts::AccountId::from_text(id), i % 2 ? "webdav" : "nextcloud", "Cloud " + id,
                                  {{"server_url", std::string("https://dav") + std::to_string(i) + ".example/"},
                                   {"username", std::string("me")}},
                                  true};
        if (!accounts::add_account(many, account)) {
            state.SkipWithError("could not add an account");
            return;
        }
    }
    ExplorerConfig config;
    // Emplacing gives the config a present but default-constructed set of fixed workspace roots.
    config.fixed_workspace_roots.emplace();
    // Two widgets on the same folder keep any state they hold apart. Each `resources()` call sets
    // the variable again first, so each widget only ever sees its own store.
    FileExplorerWidget without(config, folder);
    FileExplorerWidget with(config, folder);
    std::vector<double> t_none, t_many;
    std::size_t n_none = 0, n_many = 0;
    // Each iteration times the empty store, then the full one, so both meet the same caches in
    // turn.
    for (auto _ : state) {
        t_none.push_back(time_resources(without, none, n_none));
        t_many.push_back(time_resources(with, many, n_many));
    }
    ::unsetenv("VESK_ACCOUNTS_DIR");
    fs::remove_all(base);
    // With 64 accounts, the listing must grow by exactly 64 entries. If the plain listing holds N
    // entries, the other must hold N + 64; any other count means the accounts were not all listed.
    if (n_many != n_none + kAccounts) state.SkipWithError("the accounts were not listed");
    state.counters["none_s"] = median(t_none);
    state.counters["accounts_s"] = median(t_many);
    // Goal: at most 1.10.
    state.counters["accounts_vs_none"] = median(t_many) / median(t_none);
}

}  // namespace

// A fixed 400 iterations gives each median 400 samples.
BENCHMARK(BM_ResourcesWith64AccountsVersusNone)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
