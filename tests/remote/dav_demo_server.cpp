// dav-demo-server: the WebDAV servers of the remote tests, started for a
// person to look at (scripts/run --remote-demo). It fills the Apache root
// with a few demonstration items, writes what an account needs to
// DIR/server.txt (0600: it holds the demonstration password) and keeps the
// servers until standard input closes or it is told to stop; they never
// outlive it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/dav_servers.h"

namespace {

void fill(const std::string& root) {
    namespace fs = std::filesystem;
    for (const char* folder : {"Holiday photos", "Invoices"}) {
        fs::create_directories(root + "/" + folder);
        ::chmod((root + "/" + folder).c_str(), 0777);
    }
    const std::pair<const char*, const char*> files[] = {
        {"Budget 2026.ods", "budget"}, {"Meeting notes.md", "# Notes\n"}, {"report.pdf", "%PDF-1.4\n"},
        {"Team photo.jpg", "jpeg"}, {"README.txt", "Served by the remote demo.\n"}};
    for (const auto& [name, bytes] : files) {
        const std::string path = root + "/" + name;
        std::ofstream(path) << bytes;
        ::chmod(path.c_str(), 0666);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dav-demo-server DIR\n", stderr);
        return 2;
    }
    files_test::DavServers servers;
    if (auto error = servers.start(); !error.empty()) {
        std::fprintf(stderr, "dav-demo-server: %s\n", error.c_str());
        return 1;
    }
    fill(servers.apache_root());
    const std::string out = std::string(argv[1]) + "/server.txt";
    const std::string tmp = out + ".tmp";
    {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return 1;
        const std::string text = "url=" + servers.url(servers.good, "/dav/") + "\nca=" + servers.ca_file() +
                                 "\nuser=" + files_test::kDavUser + "\nsecret=" + files_test::kDavPassword + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        if (!written || ::rename(tmp.c_str(), out.c_str()) != 0) return 1;
    }
    sigset_t stop;
    ::sigemptyset(&stop);
    ::sigaddset(&stop, SIGTERM);
    ::sigaddset(&stop, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    // Standard input closing ends the demo as a signal does.
    std::thread([] {
        char byte;
        while (::read(0, &byte, 1) > 0) {
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
    int signal = 0;
    ::sigwait(&stop, &signal);
    return 0;
}
