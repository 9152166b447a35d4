// The client against real Apache and nginx servers (tests/support/dav_servers.h):
// one operations table run on both and checked on disk, then the hostile
// replies. One pair of servers serves the whole suite.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "remote/dav_test_support.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <mutex>

#include "remote/dav_client.h"
#include "support/dav_servers.h"
#include "support/scratch.h"

using namespace file_explorer::remote;
using files_test::fail_code;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A missing file gives an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets mode 0666 after writing, whatever the umask made it.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), 0666);
}

// Sorting makes the comparisons independent of directory order.
std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One server set is shared by the whole suite. Its CA file is exported as SSL_CERT_FILE so that
// TLS verification which reads that variable accepts the test servers. A failed start is kept as
// text rather than thrown.
class DavServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servers_ = std::make_unique<files_test::DavServers>();
        start_error_ = servers_->start();
        ::setenv("SSL_CERT_FILE", servers_->ca_file().c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("SSL_CERT_FILE");
        servers_.reset();
    }
    // Every test stops here with the start error before it touches servers that did not start.
    void SetUp() override { ASSERT_EQ(start_error_, ""); }

    // A client for `server_url` that records what it reports.
    DavClient client(const std::string& server_url, const char* kind = "webdav",
                     const std::string& password = files_test::kDavPassword) {
        // Each account uses the shared test user, and the password defaults to the right one.
        DavAccount a{.id = "acct", .kind = kind, .enabled = true,
                     .settings = {{"server_url", server_url}, {"username", files_test::kDavUser}}};
        // Reports are appended under mutex_, and reports() copies them under the same lock.
        auto c = open_dav_client(a, password, [this](DavReport r) {
            std::lock_guard lock(mutex_);
            reports_.push_back(r);
        });
        EXPECT_TRUE(c);
        return std::move(*c);
    }
    std::vector<DavReport> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    static files_test::DavServers& servers() { return *servers_; }

    static inline std::unique_ptr<files_test::DavServers> servers_;
    static inline std::string start_error_;
    std::mutex mutex_;
    std::vector<DavReport> reports_;
};

// Does a linear search by name and returns null when the name is absent; the tests ASSERT on that.
const DavEntry* find(const std::vector<DavEntry>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Listing, folders, renames with awkward names, download and delete, on
// each server's own folder; every step is checked on disk.
TEST_F(DavServerTest, OperationsTableOnApacheAndNginx) {
    // Three accounts run the same steps, each on its own folder on disk: Apache at /dav/, nginx at
    // its root, and a nextcloud-kind account at the Apache server's root, which exercises the
    // built nextcloud path.
    struct Server {
        const char* name;
        std::string url;
        std::string disk;
        const char* kind;
    } table[] = {
        {"apache", servers().url(servers().good, "/dav/"), servers().apache_root(), "webdav"},
        {"nginx", servers().url(servers().nginx, "/"), servers().nginx_root(), "webdav"},
        {"nextcloud alias", servers().url(servers().good, "/"), servers().nextcloud_root(), "nextcloud"},
    };
    for (const auto& s : table) {
        SCOPED_TRACE(s.name);
        // Seeds a 9-byte file, a UTF-8 name with a space and a percent sign, and a folder made
        // writable by anyone.
        write_file(s.disk + "/report.pdf", "pdf bytes");
        write_file(s.disk + "/\xC3\xA9t\xC3\xA9 50%.txt", "summer");
        fs::create_directory(s.disk + "/Old Folder");
        ::chmod((s.disk + "/Old Folder").c_str(), 0777);
        auto dav = client(s.url, s.kind);

        auto listed = dav_list(dav, "");
        ASSERT_TRUE(listed) << static_cast<int>(listed.error());
        // Exactly three entries shows the listed root left itself out.
        ASSERT_EQ(listed->size(), 3u);
        const DavEntry* report = find(*listed, "report.pdf");
        const DavEntry* folder = find(*listed, "Old Folder");
        const DavEntry* summer = find(*listed, "\xC3\xA9t\xC3\xA9 50%.txt");
        ASSERT_TRUE(report && folder && summer);
        EXPECT_FALSE(report->folder);
        // "pdf bytes" is 9 bytes long.
        EXPECT_EQ(report->size, 9u);
        EXPECT_TRUE(folder->folder);

        ASSERT_TRUE(dav_make_folder(dav, "New Folder"));
        // The ":" in a segment is sent unencoded. The nested MKCOL succeeds only because its
        // parent was just made.
        ASSERT_TRUE(dav_make_folder(dav, "New Folder/a:b"));
        EXPECT_TRUE(fs::is_directory(s.disk + "/New Folder/a:b"));
        // MKCOL onto a name that already exists fails as failed. This is the one failed report
        // counted at the end.
        EXPECT_EQ(fail_code(dav_make_folder(dav, "New Folder")), DavError::failed);

        // Destination names holding "?" and "#" must survive encoding, and the disk checks show
        // they arrive literally.
        ASSERT_TRUE(dav_rename(dav, report->url, "x?y"));
        ASSERT_TRUE(dav_rename(dav, folder->url, "#1"));
        EXPECT_EQ(read_file(s.disk + "/x?y"), "pdf bytes");
        EXPECT_TRUE(fs::is_directory(s.disk + "/#1"));
        EXPECT_FALSE(fs::exists(s.disk + "/report.pdf"));

        files_test::TempDir local;
        // The file is written under its remote name inside the given folder, and the call returns
        // its path.
        const auto got = dav_download(dav, summer->url, local.path());
        ASSERT_TRUE(got) << static_cast<int>(got.error());
        EXPECT_EQ(*got, local.path() + "/\xC3\xA9t\xC3\xA9 50%.txt");
        EXPECT_EQ(read_file(*got), "summer");
        // A second download of the same name reports changed instead of replacing the file, so the
        // folder still holds one file.
        EXPECT_EQ(fail_code(dav_download(dav, summer->url, local.path())), DavError::changed);
        EXPECT_EQ(folder_names(local.path()), std::vector<std::string>{"\xC3\xA9t\xC3\xA9 50%.txt"});

        // Listing again gives the current URLs, because the old ones point at names the renames
        // removed.
        auto again = dav_list(dav, "");
        ASSERT_TRUE(again);
        const DavEntry* moved = find(*again, "x?y");
        const DavEntry* made = find(*again, "New Folder");
        ASSERT_TRUE(moved && made);
        ASSERT_TRUE(dav_delete(dav, moved->url));
        ASSERT_TRUE(dav_delete(dav, made->url));
        // Only the renamed folder and the untouched UTF-8 file remain.
        EXPECT_EQ(folder_names(s.disk), (std::vector<std::string>{"#1", "\xC3\xA9t\xC3\xA9 50%.txt"}));
        // The renamed "#1" folder is listed by a relative path and is empty.
        auto inner = dav_list(dav, "#1");
        ASSERT_TRUE(inner);
        EXPECT_TRUE(inner->empty());
        // Every request reported success, but the MKCOL onto a taken name.
        const auto r = reports();
        // The counts allow any number of requests, as long as all but one report succeeded and
        // exactly one reports failed.
        EXPECT_EQ(std::count(r.begin(), r.end(), DavReport::succeeded), static_cast<long>(r.size()) - 1);
        EXPECT_EQ(std::count(r.begin(), r.end(), DavReport::failed), 1);
        // The recorded reports are cleared so that each server's round is counted on its own.
        reports_.clear();
    }
}

// Entity tags that do not match must leave the file in place for both delete and rename. The tag
// from the listing then lets the delete go through.
TEST_F(DavServerTest, StaleEntityTagKeepsTheFile) {
    write_file(servers().apache_root() + "/kept.txt", "keep me");
    // Apache weakens the tag of a file changed within the last second.
    fs::last_write_time(servers().apache_root() + "/kept.txt",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto dav = client(servers().url(servers().good, "/dav/"));
    const auto url = servers().url(servers().good, "/dav/kept.txt");
    EXPECT_EQ(fail_code(dav_delete(dav, url, "\"not-the-etag\"")), DavError::changed);
    EXPECT_EQ(fail_code(dav_rename(dav, url, "moved.txt", "\"not-the-etag\"")), DavError::changed);
    EXPECT_EQ(read_file(servers().apache_root() + "/kept.txt"), "keep me");
    auto listed = dav_list(dav, "");
    ASSERT_TRUE(listed);
    const DavEntry* kept = find(*listed, "kept.txt");
    ASSERT_TRUE(kept && kept->etag);
    // fail_code giving nullopt means the delete succeeded.
    EXPECT_EQ(fail_code(dav_delete(dav, kept->url, kept->etag)), std::nullopt);
    EXPECT_FALSE(fs::exists(servers().apache_root() + "/kept.txt"));
}

// A wrong password gives one needs_authentication report per request. A 403 reply also maps to
// sign_in, while a 500 reply is a plain failure.
TEST_F(DavServerTest, WrongPasswordOrRefusalAsksToSignIn) {
    auto wrong = client(servers().url(servers().good, "/dav/"), "webdav", "wrong");
    EXPECT_EQ(fail_code(dav_list(wrong, "")), DavError::sign_in);
    EXPECT_EQ(fail_code(dav_make_folder(wrong, "x")), DavError::sign_in);
    EXPECT_EQ(reports(), (std::vector<DavReport>{DavReport::needs_authentication, DavReport::needs_authentication}));
    auto forbidden = client(servers().url(servers().good, "/cgi/reply/s403/"));
    EXPECT_EQ(fail_code(dav_list(forbidden, "")), DavError::sign_in);
    auto broken = client(servers().url(servers().good, "/cgi/reply/s500/"));
    EXPECT_EQ(fail_code(dav_list(broken, "")), DavError::failed);
}

// A server that cannot prove it is the account's host never sees a request.
TEST_F(DavServerTest, UntrustedServersAreOffline) {
    // For each of the untrusted, wronghost, expired and plain ports the list ends as offline. Each
    // server's request log must hold no PROPFIND, so nothing was sent before the connection was
    // refused.
    for (auto [name, port] : {std::pair{"untrusted", servers().untrusted}, std::pair{"wronghost", servers().wronghost},
                              std::pair{"expired", servers().expired}, std::pair{"plain", servers().plain}}) {
        SCOPED_TRACE(name);
        auto dav = client(servers().url(port, "/dav/"));
        EXPECT_EQ(fail_code(dav_list(dav, "")), DavError::offline);
        for (const auto& line : servers().requests(name)) EXPECT_EQ(line.find("PROPFIND"), std::string::npos) << line;
    }
    // There is one offline report per server, four in all.
    EXPECT_EQ(reports(), std::vector<DavReport>(4, DavReport::offline));
}

// For the 301, 307 and 308 replies both the list and the download end as redirected, and the local
// folder stays empty. The good server logs exactly these six requests, and "other" receives none.
TEST_F(DavServerTest, RedirectsAreNeverFollowed) {
    for (const char* moved : {"/moved301/", "/moved307/", "/moved308/"}) {
        auto dav = client(servers().url(servers().good, moved));
        EXPECT_EQ(fail_code(dav_list(dav, "")), DavError::redirected) << moved;
        files_test::TempDir local;
        EXPECT_EQ(fail_code(dav_download(dav, servers().url(servers().good, std::string(moved) + "f.txt"),
                                         local.path())),
                  DavError::redirected);
        EXPECT_TRUE(fs::is_empty(local.path()));
    }
    const auto seen = servers().requests("good");
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& l) { return l.find("/moved") != l.npos; }),
              6);
    EXPECT_TRUE(servers().requests("other").empty());
}

// Each row names a scripted reply under /cgi/reply/ and gives its expected error or entry count.
// "many" checks the 512 cap against a live server, and "hrefs" is listed again afterward to see
// which names survive.
TEST_F(DavServerTest, HostileListingsTable) {
    const struct {
        const char* reply;
        std::optional<DavError> error;
        std::size_t entries;
    } table[] = {
        {"exact", {}, 1},
        {"over", DavError::too_large, 0},
        {"overchunked", DavError::too_large, 0},
        {"many", {}, 512},
        {"latin1", DavError::invalid_response, 0},
        {"truncated", DavError::invalid_response, 0},
        {"bomb", DavError::invalid_response, 0},
        {"xxe", DavError::invalid_response, 0},
        {"hrefs", {}, 3},
        {"s401", DavError::sign_in, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.reply);
        auto dav = client(servers().url(servers().good, std::string("/cgi/reply/") + row.reply + "/"));
        const auto listed = dav_list(dav, "");
        if (row.error) {
            EXPECT_EQ(fail_code(listed), *row.error);
        } else {
            ASSERT_TRUE(listed);
            EXPECT_EQ(listed->size(), row.entries);
        }
    }
    auto dav = client(servers().url(servers().good, "/cgi/reply/hrefs/"));
    const auto listed = dav_list(dav, "");
    ASSERT_TRUE(listed);
    std::vector<std::string> names;
    for (const auto& e : *listed) names.push_back(e.name);
    // The three kept hrefs come back decoded, for example "sp ace.txt".
    EXPECT_EQ(names, (std::vector<std::string>{"good.txt", "me@example.org", "sp ace.txt"}));
}

// For both reply shapes a too_large download must leave the target folder empty, with no partial
// file behind.
TEST_F(DavServerTest, OversizedDownloadLeavesNoFile) {
    for (const char* reply : {"big", "bigchunked"}) {
        SCOPED_TRACE(reply);
        auto dav = client(servers().url(servers().good, std::string("/cgi/reply/") + reply + "/"));
        files_test::TempDir local;
        const auto url = servers().url(servers().good, std::string("/cgi/reply/") + reply + "/file.bin");
        EXPECT_EQ(fail_code(dav_download(dav, url, local.path())), DavError::too_large);
        EXPECT_TRUE(fs::is_empty(local.path()));
    }
}

// Bytes a process has written to a file it holds open in `folder`.
std::optional<off_t> open_part_size(pid_t pid, const std::string& folder) {
    // Walks /proc/PID/fd and returns the size of the first descriptor whose link target lies under
    // folder. It returns nullopt when none matches. The error_code overloads keep a vanished
    // process or descriptor from throwing.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(fds, ec)) {
        const auto target = fs::read_symlink(fd.path(), ec);
        if (ec || !target.string().starts_with(folder + "/")) continue;
        struct stat st {};
        if (::stat(fd.path().c_str(), &st) == 0) return st.st_size;
    }
    return std::nullopt;
}

// The child downloads a slow reply while the parent polls every 10 ms, for up to 2 s, until the
// child holds a non-empty file there. SIGKILL allows no cleanup, so an empty folder afterwards
// shows the partial bytes were never left under a name.
TEST_F(DavServerTest, KilledDownloadLeavesNothing) {
    files_test::TempDir local;
    auto dav = client(servers().url(servers().good, "/cgi/reply/slow/"));
    // The child uses its own copy of the client. _exit keeps it from running static destructors,
    // such as the one for the shared server set.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        (void)dav_download(dav, servers().url(servers().good, "/cgi/reply/slow/file.bin"), local.path());
        ::_exit(0);
    }
    bool midway = false;
    for (int i = 0; i < 200 && !midway; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        midway = open_part_size(pid, local.path()).value_or(0) > 0;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // This shows the kill landed mid-write, not before the download started or after it finished.
    EXPECT_TRUE(midway);
    EXPECT_TRUE(fs::is_empty(local.path()));
}

// A name that already exists, even as a dangling symlink, makes the download fail as changed. The
// link's target is not created, and a regular file keeps its bytes. A missing remote file fails as
// failed and adds nothing to the folder.
TEST_F(DavServerTest, DownloadNeverReplacesAName) {
    write_file(servers().apache_root() + "/taken.txt", "remote");
    auto dav = client(servers().url(servers().good, "/dav/"));
    const auto url = servers().url(servers().good, "/dav/taken.txt");
    files_test::TempDir local;
    ASSERT_EQ(::symlink("missing-target", (local / "taken.txt").c_str()), 0);
    EXPECT_EQ(fail_code(dav_download(dav, url, local.path())), DavError::changed);
    EXPECT_FALSE(fs::exists(local / "missing-target"));
    ASSERT_EQ(::unlink((local / "taken.txt").c_str()), 0);
    write_file(local / "taken.txt", "local");
    EXPECT_EQ(fail_code(dav_download(dav, url, local.path())), DavError::changed);
    EXPECT_EQ(read_file(local / "taken.txt"), "local");
    EXPECT_EQ(folder_names(local.path()), std::vector<std::string>{"taken.txt"});
    EXPECT_EQ(fail_code(dav_download(dav, servers().url(servers().good, "/dav/absent.txt"), local.path())),
              DavError::failed);
    EXPECT_EQ(folder_names(local.path()), std::vector<std::string>{"taken.txt"});
}

}  // namespace
