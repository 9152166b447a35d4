// The WebDAV client against curl on the same nginx server (started by the
// benchmark, tests/support/dav_servers.h), in one run: a PROPFIND of a
// folder of 512 files, and the download of a 64 MiB file.
//
// Each iteration times both, alternating which goes first. The counter
// "speed_vs_curl" is curl's median time divided by the client's: 1.0 means
// as fast, above 1.0 faster (curl's figure includes starting its process,
// as the client's includes building its client). "rss_growth_mib" is how
// far the process's peak resident size grew over the downloads: the body
// goes to the file as it arrives, so it stays far below the 64 MiB bound.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "remote/dav_client.h"
#include "support/dav_servers.h"

extern char** environ;

namespace remote = file_explorer::remote;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDownloadBytes = std::size_t{64} << 20;

struct Setup {
    files_test::DavServers servers;
    std::string scratch;
    Setup() {
        if (!servers.start().empty()) std::abort();
        ::setenv("SSL_CERT_FILE", servers.ca_file().c_str(), 1);
        fs::create_directory(servers.nginx_root() + "/many");
        for (int i = 0; i < 512; ++i)
            std::ofstream(servers.nginx_root() + "/many/file-" + std::to_string(i) + ".txt") << "entry " << i;
        std::ofstream big(servers.nginx_root() + "/big.bin", std::ios::binary);
        std::string block(1 << 20, 'b');
        for (std::size_t done = 0; done < kDownloadBytes; done += block.size()) big << block;
        scratch = servers.dir() + "/scratch";
        fs::create_directory(scratch);
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

remote::DavClient client() {
    remote::DavAccount account{.id = "bench", .kind = "webdav", .enabled = true,
                               .settings = {{"server_url", setup().servers.url(setup().servers.nginx, "/")},
                                            {"username", files_test::kDavUser}}};
    auto c = remote::open_dav_client(account, std::string(files_test::kDavPassword));
    if (!c) std::abort();
    return std::move(*c);
}

bool curl(std::vector<std::string> extra) {
    std::vector<std::string> args = {"curl", "-sf", "--cacert", setup().servers.ca_file(), "-u",
                                     std::string(files_test::kDavUser) + ":" + files_test::kDavPassword};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double seconds(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void compare(benchmark::State& state, const std::function<bool()>& ours, const std::function<bool()>& theirs,
             const std::function<void()>& cleanup) {
    std::vector<double> client_s, curl_s;
    bool ours_first = true;
    for (auto _ : state) {
        if (ours_first) {
            client_s.push_back(seconds(ours));
            cleanup();
            curl_s.push_back(seconds(theirs));
        } else {
            curl_s.push_back(seconds(theirs));
            cleanup();
            client_s.push_back(seconds(ours));
        }
        cleanup();
        ours_first = !ours_first;
    }
    state.counters["client_s"] = median(client_s);
    state.counters["curl_s"] = median(curl_s);
    state.counters["speed_vs_curl"] = median(curl_s) / median(client_s);
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Listing512(benchmark::State& state) {
    const std::string url = setup().servers.url(setup().servers.nginx, "/many/");
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:propfind xmlns:D=\"DAV:\"><D:prop><D:displayname/>"
        "<D:getcontentlength/><D:getcontenttype/><D:getetag/><D:resourcetype/></D:prop></D:propfind>";
    compare(
        state,
        [] {
            auto c = client();
            auto listed = remote::dav_list(c, "many");
            return listed && listed->size() == 512;
        },
        [&] {
            return curl({"-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 1", "-H",
                         "Content-Type: application/xml; charset=utf-8", "--data-binary", body, url});
        },
        [] {});
}
BENCHMARK(BM_Listing512)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Download64MiB(benchmark::State& state) {
    const std::string url = setup().servers.url(setup().servers.nginx, "/big.bin");
    const std::string target = setup().scratch + "/big.bin";
    const long before = peak_rss_kib();
    compare(
        state,
        [&] {
            auto c = client();
            return remote::dav_download(c, url, setup().scratch).has_value();
        },
        [&] { return curl({"-o", target, url}); }, [&] { fs::remove(target); });
    state.counters["rss_growth_mib"] = static_cast<double>(peak_rss_kib() - before) / 1024.0;
}
BENCHMARK(BM_Download64MiB)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client syncs the file before it gets its name, so that a crash never
// leaves a named file with missing bytes; curl -o does not. Here curl's
// file is synced as well, which is the same promise.
void BM_Download64MiBSyncedPeer(benchmark::State& state) {
    const std::string url = setup().servers.url(setup().servers.nginx, "/big.bin");
    const std::string target = setup().scratch + "/big.bin";
    compare(
        state,
        [&] {
            auto c = client();
            return remote::dav_download(c, url, setup().scratch).has_value();
        },
        [&] {
            if (!curl({"-o", target, url})) return false;
            const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
            if (fd >= 0) ::close(fd);
            return synced;
        },
        [&] { fs::remove(target); });
}
BENCHMARK(BM_Download64MiBSyncedPeer)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
