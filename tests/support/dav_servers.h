// Real WebDAV servers for the remote client's tests, on 127.0.0.1 with TLS
// from a CA made for the run (test_ca.h): Apache (mod_dav_fs, a Nextcloud
// style Alias, redirects, a CGI that plays hostile servers, and virtual
// hosts with a wrong-host, expired or untrusted certificate, plain HTTP and
// a second origin) and nginx with the DAV extension module. Each server is
// one process in a group of its own whose keeper kills the group when the
// thread that started it ends; the object kills the group when it goes
// away, so no server outlives a run, even a crashed one.
// Works as root (the servers' files are made writable for www-data) or as
// a user. Needs OpenSSL::Crypto and the Debian packages apache2,
// apache2-utils, nginx and libnginx-mod-http-dav-ext.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "support/scratch.h"
#include "support/test_ca.h"

namespace files_test {

// These credentials are written to the htpasswd file and required by every DAV location on both
// servers. The user name also appears in the /remote.php/dav/files/ alias path.
inline constexpr const char* kDavUser = "me@example.org";
inline constexpr const char* kDavPassword = "s3cret-pass";

// Holds one scratch folder with the certificates, configs, document roots and logs, the port of
// each virtual host, and the keeper pids that spawn() records. start() must succeed before the
// ports or URLs mean anything; until then every port is 0.
class DavServers {
public:
    DavServers() = default;
    // Each recorded pid is a keeper that leads its own process group, so kill(-pid) ends the
    // keeper and its server together. waitpid then reaps the keeper.
    ~DavServers() {
        for (pid_t pid : pids_) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    DavServers(const DavServers&) = delete;
    DavServers& operator=(const DavServers&) = delete;

    // Starts both servers; an empty text on success, else what failed.
    std::string start() {
        // An empty path means the TempDir could not be made.
        if (dir_.empty()) return "no temporary folder";
        ::chmod(dir_.c_str(), 0755);
        // These folders are opened to everyone so that, when run as root, servers running as
        // www-data can write roots, logs, locks and nginx temporary files. The 0755 on the parent
        // only lets them pass through.
        for (const char* sub : {"apache", "nginx", "nc", "cgi", "run", "ngx-tmp"}) {
            std::filesystem::create_directories(dir_ + "/" + sub);
            ::chmod((dir_ + "/" + sub).c_str(), 0777);
        }
        // vhost() and nginx_conf() expect <name>.pem and <name>.key in dir_, and ca_file() expects
        // ca.pem there, so TestCa::make has to leave its files in that folder.
        if (auto error = TestCa::make(dir_); !error.empty()) return "certificate " + error;
        // write_cgi() puts this file's path into the xxe reply's external entity, so its marker
        // text would appear in a listing only if that entity were resolved.
        std::ofstream(dir_ + "/secret.txt") << "TOP-SECRET-CONTENT";
        // htpasswd -c creates the file, -b takes the password from the command line and -m hashes
        // it with MD5. The chmod to 0644 afterwards lets a www-data server read it.
        if (run({"htpasswd", "-cbm", dir_ + "/htpasswd", kDavUser, kDavPassword}) != 0) return "htpasswd";
        ::chmod((dir_ + "/htpasswd").c_str(), 0644);
        // All ports are requested at once so that none is handed out twice. Fewer than requested
        // means a socket could not be bound.
        const auto ports = free_ports(8);
        if (ports.size() != 8) return "no free ports";
        // The names take ports[0] to ports[6] in the order they are listed.
        good = ports[0], wronghost = ports[1], expired = ports[2], untrusted = ports[3], plain = ports[4],
        other = ports[5], nginx = ports[6];
        write_cgi();
        std::ofstream(dir_ + "/apache.conf") << apache_conf();
        std::ofstream(dir_ + "/nginx.conf") << nginx_conf();
        // -X keeps Apache in a single foreground process, so the keeper's group holds the server
        // and the group kill reaches it.
        if (!spawn({"/usr/sbin/apache2", "-X", "-f", dir_ + "/apache.conf"}, dir_ + "/apache.out"))
            return "apache2 did not start";
        // -e sets the early error log, -p sets the prefix for relative paths and -c sets the
        // config; the config itself turns daemon mode off.
        if (!spawn({"/usr/sbin/nginx", "-e", dir_ + "/nginx-error.log", "-p", dir_, "-c", dir_ + "/nginx.conf"},
                   dir_ + "/nginx.out"))
            return "nginx did not start";
        // Each port is awaited in turn. At the first one that never answers, Apache's output,
        // Apache's error log and nginx's error log are returned together, so the failing test
        // shows why.
        for (std::uint16_t port : {good, wronghost, expired, untrusted, plain, other, nginx})
            if (!wait_for(port)) return "no server on port " + std::to_string(port) + ": " + slurp(dir_ + "/apache.out") +
                                        slurp(dir_ + "/run/error.log") + slurp(dir_ + "/nginx-error.log");
        return {};
    }

    const std::string& dir() const { return dir_; }
    std::string ca_file() const { return dir_ + "/ca.pem"; }
    std::string apache_root() const { return dir_ + "/apache"; }   // served at /dav/
    std::string nextcloud_root() const { return dir_ + "/nc"; }    // /remote.php/dav/files/<user>/
    std::string nginx_root() const { return dir_ + "/nginx"; }     // served at /
    std::string secret_file() const { return dir_ + "/secret.txt"; }
    std::string url(std::uint16_t port, const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port) + path;
    }

    // The request lines ("METHOD /path status") a virtual host logged.
    std::vector<std::string> requests(const std::string& host) const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ + "/run/" + host + "-access.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::uint16_t good = 0, wronghost = 0, expired = 0, untrusted = 0, plain = 0, other = 0, nginx = 0;

private:
    // A missing file reads as an empty string, so start() can join logs that may not exist yet.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Binding to port 0 on loopback makes the kernel choose a free port, which getsockname
    // reports. The sockets stay open until the loop ends, so no port repeats, and are then closed
    // so the servers can bind those ports. A failure stops the loop early and returns fewer ports.
    static std::vector<std::uint16_t> free_ports(int count) {
        std::vector<int> fds;
        std::vector<std::uint16_t> ports;
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
                break;
            fds.push_back(fd);
            ports.push_back(ntohs(addr.sin_port));
        }
        for (int fd : fds) ::close(fd);
        return ports;
    }

    // Tries up to 200 connections, 50 ms apart, so a server gets about ten seconds to start
    // listening. A fresh socket is made for each attempt.
    static bool wait_for(std::uint16_t port) {
        for (int i = 0; i < 200; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(port);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The pointers point into the strings held by args, so args must outlive the result. The
    // trailing null pointer ends the list, as exec requires.
    static std::vector<char*> argv_of(std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return argv;
    }

    // Runs a program found on PATH with its output sent to /dev/null, and waits for it. Exit code
    // 127 means exec failed, and a program ended by a signal gives -1.
    static int run(std::vector<std::string> args) {
        auto argv = argv_of(args);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the server under a keeper in a process group of its own. The
    // keeper dies with the thread that started it (PR_SET_PDEATHSIG, which a
    // server dropping root would lose) and then kills the whole group.
    bool spawn(std::vector<std::string> args, const std::string& out) {
        auto argv = argv_of(args);
        // Recorded before fork so the child can tell whether its parent died before the death
        // signal was armed.
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            // SIGTERM and SIGCHLD are blocked before the death signal is armed, so whichever
            // arrives first stays pending for sigwait instead of ending the keeper. SIGTERM comes
            // when the starting thread ends, and SIGCHLD comes when the server exits.
            sigset_t wait_for;
            ::sigemptyset(&wait_for);
            ::sigaddset(&wait_for, SIGTERM);
            ::sigaddset(&wait_for, SIGCHLD);
            ::sigprocmask(SIG_BLOCK, &wait_for, nullptr);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Checked after prctl: if the parent had already died, its death signal was never
            // delivered and the keeper has been reparented.
            if (::getppid() != parent) ::_exit(1);
            ::setpgid(0, 0);
            // A blocked signal mask survives exec, so the server child unblocks both signals
            // first, then sends its output to the given log. execv does not search PATH, so
            // start() passes absolute paths.
            if (::fork() == 0) {
                ::sigprocmask(SIG_UNBLOCK, &wait_for, nullptr);
                const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(log, 1);
                ::dup2(log, 2);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            // Whatever signal arrives, the keeper kills its whole group, itself included, so even
            // a server that exits on its own leaves no children in the group.
            int signal = 0;
            ::sigwait(&wait_for, &signal);
            ::kill(-::getpid(), SIGKILL);
            ::_exit(0);
        }
        ::setpgid(pid, pid);
        // The parent also calls setpgid, so the group exists whichever process runs first. The
        // keeper's pid is the group id that the destructor kills.
        pids_.push_back(pid);
        return true;
    }

    // Opens a virtual host block but does not close it; callers add their directives and the
    // closing tag. A null cert gives a plain HTTP host. Each host logs to its own
    // <name>-access.log in the short format, which requests() reads back.
    std::string vhost(const char* name, std::uint16_t port, const char* cert) const {
        std::ostringstream c;
        c << "<VirtualHost 127.0.0.1:" << port << ">\n";
        if (cert)
            c << "  SSLEngine on\n  SSLCertificateFile " << dir_ << "/" << cert << ".pem\n  SSLCertificateKeyFile "
              << dir_ << "/" << cert << ".key\n";
        c << "  CustomLog " << dir_ << "/run/" << name << "-access.log short\n";
        return c.str();
    }

    // Apache gets its own ServerRoot, pid file, runtime folder, mutex files and logs in dir_. From
    // the system it needs only the module files and /etc/mime.types.
    std::string apache_conf() const {
        std::ostringstream c;
        const std::string mods = "/usr/lib/apache2/modules/";
        c << "ServerRoot " << dir_ << "\nServerName 127.0.0.1\nPidFile " << dir_ << "/run/apache.pid\n"
          << "DefaultRuntimeDir " << dir_ << "/run\nMutex file:" << dir_ << "/run default\n"
          << "ErrorLog " << dir_ << "/run/error.log\nLogLevel warn\n";
        for (const char* m : {"mpm_prefork", "authz_core", "authz_user", "authn_core", "authn_file", "auth_basic",
                              "alias", "dav", "dav_fs", "ssl", "socache_shmcb", "cgi", "mime"})
            c << "LoadModule " << m << "_module " << mods << "mod_" << m << ".so\n";
        // Only when running as root does Apache switch to www-data, which is why start() opens up
        // the folders' modes.
        if (::geteuid() == 0) c << "User www-data\nGroup www-data\n";
        c << "TypesConfig /etc/mime.types\nDavLockDB " << dir_ << "/run/davlock\n"
          << "LogFormat \"%m %U %>s\" short\nSSLSessionCache none\nTimeout 30\n"
          // One process serves one connection at a time: none may linger.
          << "KeepAlive Off\n"
          << "SSLProtocol all -SSLv3\n";
        // nginx's port is left out here; nginx listens on it through its own config.
        for (std::uint16_t port : {good, wronghost, expired, untrusted, plain, other})
            c << "Listen 127.0.0.1:" << port << "\n";
        // Basic authentication against the htpasswd file, shared by every DAV directory on every
        // host.
        const auto auth = "  AuthType Basic\n  AuthName dav\n  AuthUserFile " + dir_ +
                          "/htpasswd\n  Require valid-user\n";
        // The good host carries every test path: plain DAV at /dav/, the kDavUser files path, the
        // CGI, and three redirects. Each redirect sends its own status to /dav/ on the other port,
        // a second origin that presents the same certificate.
        c << vhost("good", good, "good") << "  DocumentRoot " << dir_ << "/apache\n"
          << "  Alias /dav/ " << dir_ << "/apache/\n"
          << "  Alias /remote.php/dav/files/" << kDavUser << "/ " << dir_ << "/nc/\n"
          << "  ScriptAlias /cgi/reply " << dir_ << "/cgi/reply\n"
          << "  Redirect 301 /moved301/ " << url(other, "/dav/") << "\n"
          << "  Redirect 307 /moved307/ " << url(other, "/dav/") << "\n"
          << "  Redirect 308 /moved308/ " << url(other, "/dav/") << "\n"
          << "  <Directory " << dir_ << "/apache>\n    Dav On\n" << auth << "  </Directory>\n"
          << "  <Directory " << dir_ << "/nc>\n    Dav On\n" << auth << "  </Directory>\n"
          << "  <Directory " << dir_ << "/cgi>\n    Options +ExecCGI\n    Require all granted\n  </Directory>\n"
          << "</VirtualHost>\n";
        // The remaining hosts serve only /dav/ from the same folder and differ in the certificate
        // they present. The other host reuses the good certificate, and the plain host has none.
        for (auto [name, port, cert] : {std::tuple{"wronghost", wronghost, "wronghost"},
                                        std::tuple{"expired", expired, "expired"},
                                        std::tuple{"untrusted", untrusted, "untrusted"},
                                        std::tuple{"other", other, "good"},
                                        std::tuple{"plain", plain, static_cast<const char*>(nullptr)}})
            c << vhost(name, port, cert) << "  DocumentRoot " << dir_ << "/apache\n  Alias /dav/ " << dir_
              << "/apache/\n  <Directory " << dir_ << "/apache>\n    Dav On\n" << auth << "  </Directory>\n"
              << "</VirtualHost>\n";
        return c.str();
    }

    // nginx stays in the foreground with no master process, so it is the single process in its
    // keeper's group. Every temporary path points into ngx-tmp, so no system folder is used.
    std::string nginx_conf() const {
        std::ostringstream c;
        const std::string t = dir_ + "/ngx-tmp/";
        c << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir_ << "/run/nginx.pid;\n"
          << "error_log " << dir_ << "/nginx-error.log warn;\n"
          << "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
          << "events { worker_connections 64; }\nhttp {\n  default_type application/octet-stream;\n"
          << "  log_format short '$request_method $uri $status';\n"
          << "  access_log " << dir_ << "/run/nginx-access.log short;\n"
          << "  client_body_temp_path " << t << "body;\n  proxy_temp_path " << t << "proxy;\n"
          << "  fastcgi_temp_path " << t << "fastcgi;\n  uwsgi_temp_path " << t << "uwsgi;\n"
          << "  scgi_temp_path " << t << "scgi;\n"
          << "  server {\n    listen 127.0.0.1:" << nginx << " ssl;\n    ssl_certificate " << dir_
          << "/good.pem;\n    ssl_certificate_key " << dir_ << "/good.key;\n    root " << dir_ << "/nginx;\n"
          << "    location / {\n      auth_basic dav;\n      auth_basic_user_file " << dir_ << "/htpasswd;\n"
          << "      dav_methods PUT DELETE MKCOL COPY MOVE;\n      dav_ext_methods PROPFIND OPTIONS;\n"
          << "      dav_access user:rw group:rw all:rw;\n      client_max_body_size 0;\n    }\n  }\n}\n";
        return c.str();
    }

    // One CGI plays every hostile server: the first segment of its path
    // names the reply.
    void write_cgi() const {
        const std::string path = dir_ + "/cgi/reply";
        // The script picks its reply from the first segment of PATH_INFO. padded() builds a body
        // of exactly size bytes: the head minus its 16-byte closing tag, a comment whose markers
        // take 7 bytes, then the tag again. So exact is 4194304 bytes and over is one byte more.
        // bomb defines entities b to j, each as ten references to the one before, so j stands for
        // 10^10 characters. big sends 64 MiB plus one byte, and slow pauses 1.5 s halfway.
        std::ofstream(path) << R"PY(#!/usr/bin/python3
import os, sys
out = sys.stdout.buffer
case = os.environ.get("PATH_INFO", "/").split("/")[1]
root = "/cgi/reply/" + case + "/"
def reply(status, body, length=True, ctype="application/xml; charset=utf-8"):
    head = "Status: %s\r\nContent-Type: %s\r\n" % (status, ctype)
    if length:
        head += "Content-Length: %d\r\n" % len(body)
    out.write((head + "\r\n").encode())
    out.write(body)
    out.flush()
def resp(href, name=None, folder=False):
    prop = "<d:displayname>%s</d:displayname>" % name if name is not None else ""
    prop += "<d:resourcetype><d:collection/></d:resourcetype>" if folder else "<d:resourcetype/>"
    return "<d:response><d:href>%s</d:href><d:propstat><d:prop>%s</d:prop></d:propstat></d:response>" % (href, prop)
def ms(inner):
    return '<?xml version="1.0" encoding="utf-8"?>\n<d:multistatus xmlns:d="DAV:">' + inner + "</d:multistatus>"
def padded(size):
    head = ms(resp(root) + resp(root + "kept.txt")).encode()
    pad = b"<!--" + b"x" * (size - len(head) - 7) + b"-->"
    return head[:-len(b"</d:multistatus>")] + pad + b"</d:multistatus>"
if case == "exact":
    reply("207 Multi-Status", padded(4194304))
elif case == "over":
    reply("207 Multi-Status", padded(4194305))
elif case == "overchunked":
    reply("207 Multi-Status", padded(4194305), length=False)
elif case == "many":
    reply("207 Multi-Status", ms("".join(resp(root + "f%03d.txt" % i) for i in range(600))).encode())
elif case == "latin1":
    reply("207 Multi-Status", ms(resp(root + "caf.txt", "caf\xe9")).encode("latin-1"))
elif case == "truncated":
    reply("207 Multi-Status", ms(resp(root + "a.txt")).encode()[:-30])
elif case == "bomb":
    dtd = '<?xml version="1.0"?>\n<!DOCTYPE d:multistatus [<!ENTITY a "aaaaaaaaaa">' + "".join(
        '<!ENTITY %s "%s">' % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(9)) + "]>"
    reply("207 Multi-Status", (dtd + '<d:multistatus xmlns:d="DAV:">' + resp(root + "b.txt", "&j;") + "</d:multistatus>").encode())
elif case == "xxe":
    dtd = '<?xml version="1.0"?>\n<!DOCTYPE d:multistatus [<!ENTITY x SYSTEM "file://@SECRET@">]>'
    reply("207 Multi-Status", (dtd + '<d:multistatus xmlns:d="DAV:">' + resp(root + "x.txt", "&x;") + "</d:multistatus>").encode())
elif case == "hrefs":
    host = "https://127.0.0.1:" + os.environ["SERVER_PORT"]
    rows = [resp(root, folder=True), resp(root + "good.txt"), resp(host + root + "me%40example.org/", folder=True),
            resp("https://other.example" + root + "foreign.txt"), resp("/cgi/reply/above.txt"),
            resp(root + "good.txt", "dup"), resp(root + "bad%0Aname.txt"), resp(root + "n" * 256),
            resp(root + "a%2Fb.txt"), resp(root + "../escape.txt"), resp(root + "%2e%2E/escape.txt"),
            resp(root + "./dot.txt"), resp(root + "ctl.txt", "dirty\x7fname"), resp(root + "sp%20ace.txt"),
            resp(root + "q.txt?x=1"), resp("http://127.0.0.1:" + os.environ["SERVER_PORT"] + root + "plain.txt")]
    reply("207 Multi-Status", ms("".join(rows)).encode())
elif case in ("s401", "s403", "s500"):
    reply(case[1:] + " Refused", b"no")
elif case == "slow":
    import time
    out.write(b"Status: 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 200000\r\n\r\n")
    out.write(b"s" * 100000)
    out.flush()
    time.sleep(1.5)
    out.write(b"s" * 100000)
    out.flush()
elif case in ("big", "bigchunked"):
    size = 64 * 1024 * 1024 + 1
    head = "Status: 200 OK\r\nContent-Type: application/octet-stream\r\n"
    if case == "big":
        head += "Content-Length: %d\r\n" % size
    out.write((head + "\r\n").encode())
    block = b"z" * 1048576
    for _ in range(64):
        out.write(block)
    out.write(b"z")
    out.flush()
else:
    reply("404 Not Found", b"none")
)PY";
        // The script is written, read back and written again so the secret file's path can replace
        // its placeholder.
        std::string text;
        {
            std::ifstream in(path);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
        }
        // 8 is the length of @SECRET@; find relies on the placeholder being present, which the
        // script above guarantees.
        text.replace(text.find("@SECRET@"), 8, secret_file());
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0755);
    }

    TempDir temp_;  // removed after the servers are gone
    // Initialized from temp_, which is declared first and so is built first. temp_ is destroyed
    // last, after the destructor body has killed the servers.
    std::string dir_ = temp_.path();
    std::vector<pid_t> pids_;
};

}  // namespace files_test
