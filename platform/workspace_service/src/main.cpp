// vesk-workspace-service: a small FUSE file system over a backing folder,
// mounted as a workspace root, that plays the platform's workspace service
// (see the README's "Workspace service stand-in"). It answers the kernel in
// one thread; a second thread carries out the accepted requests, one step
// per --step-ms or per SIGUSR1; SIGUSR2 releases the accesses held by faults.
#define FUSE_USE_VERSION 35
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <string>
#include <thread>

#include "workspace_service/options.h"
#include "workspace_service/record_index.h"
#include "workspace_service/service.h"

namespace {

using workspace_service::Service;

Service* g_service = nullptr;
int g_backing = -1;

std::string rel(const char* path) {
    while (*path == '/') ++path;
    return *path ? std::string(path) : std::string(".");
}

int result(int r) { return r < 0 ? -errno : r; }

int ws_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi) return result(::fstat(static_cast<int>(fi->fh), st));
    return result(::fstatat(g_backing, rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int ws_readlink(const char* path, char* buf, size_t size) {
    const ssize_t n = ::readlinkat(g_backing, rel(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

int ws_mkdir(const char* path, mode_t mode) { return result(::mkdirat(g_backing, rel(path).c_str(), mode)); }

int ws_unlink(const char* path) {
    if (::unlinkat(g_backing, rel(path).c_str(), 0) != 0) return -errno;
    g_service->removed(path);
    return 0;
}

int ws_rmdir(const char* path) {
    if (::unlinkat(g_backing, rel(path).c_str(), AT_REMOVEDIR) != 0) return -errno;
    g_service->removed(path);
    return 0;
}

int ws_symlink(const char* target, const char* link) {
    return result(::symlinkat(target, g_backing, rel(link).c_str()));
}

int ws_rename(const char* from, const char* to, unsigned int flags) {
    if (::renameat2(g_backing, rel(from).c_str(), g_backing, rel(to).c_str(), flags) != 0) return -errno;
    if (!(flags & RENAME_EXCHANGE)) g_service->renamed(from, to);
    return 0;
}

int ws_link(const char* from, const char* to) {
    return result(::linkat(g_backing, rel(from).c_str(), g_backing, rel(to).c_str(), 0));
}

int ws_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi) return result(::fchmod(static_cast<int>(fi->fh), mode));
    return result(::fchmodat(g_backing, rel(path).c_str(), mode, 0));
}

int ws_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi) return result(::fchown(static_cast<int>(fi->fh), uid, gid));
    return result(::fchownat(g_backing, rel(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int ws_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return result(::ftruncate(static_cast<int>(fi->fh), size));
    if (size == 0)
        g_service->content_replaced(path);
    else if (int e = g_service->ensure_resident(path))
        return -e;
    const int fd = ::openat(g_backing, rel(path).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int ws_open(const char* path, fuse_file_info* fi) {
    if ((fi->flags & O_TRUNC) && (fi->flags & O_ACCMODE) != O_RDONLY)
        g_service->content_replaced(path);
    else if (int e = g_service->ensure_resident(path))
        return -e;
    const int fd = ::openat(g_backing, rel(path).c_str(), fi->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int ws_create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::openat(g_backing, rel(path).c_str(), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int ws_read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    // No path: the file was removed while open, so it is no item any more.
    if (!path) return result(static_cast<int>(::pread(fd, buf, size, offset)));
    return static_cast<int>(g_service->read(path, fd, buf, size, offset));
}

int ws_write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    return result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buf, size, offset)));
}

int ws_statfs(const char*, struct statvfs* st) { return result(::fstatvfs(g_backing, st)); }

int ws_release(const char*, fuse_file_info* fi) { return result(::close(static_cast<int>(fi->fh))); }

int ws_fsync(const char*, int datasync, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    return result(datasync ? ::fdatasync(fd) : ::fsync(fd));
}

int ws_setxattr(const char* path, const char* name, const char* value, size_t size, int flags) {
    return -g_service->setxattr(path, name, std::string_view(value, size), flags);
}

int ws_getxattr(const char* path, const char* name, char* value, size_t size) {
    const auto got = g_service->getxattr(path, name);
    if (!got) return -got.error();
    if (size == 0) return static_cast<int>(got->size());
    if (got->size() > size) return -ERANGE;
    std::memcpy(value, got->data(), got->size());
    return static_cast<int>(got->size());
}

int ws_listxattr(const char* path, char* list, size_t size) {
    const auto names = g_service->listxattr(path);
    if (!names) return -names.error();
    std::string joined;
    for (const auto& n : *names) joined.append(n).push_back('\0');
    if (size == 0) return static_cast<int>(joined.size());
    if (joined.size() > size) return -ERANGE;
    std::memcpy(list, joined.data(), joined.size());
    return static_cast<int>(joined.size());
}

int ws_removexattr(const char* path, const char* name) { return -g_service->removexattr(path, name); }

int ws_opendir(const char* path, fuse_file_info* fi) {
    const int fd = ::openat(g_backing, rel(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return -e;
    }
    fi->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

int ws_readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
               fuse_readdir_flags) {
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (fill(buf, e->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    return 0;
}

int ws_releasedir(const char*, fuse_file_info* fi) {
    return result(::closedir(reinterpret_cast<DIR*>(fi->fh)));
}

int ws_utimens(const char* path, const struct timespec tv[2], fuse_file_info* fi) {
    if (fi) return result(::futimens(static_cast<int>(fi->fh), tv));
    return result(::utimensat(g_backing, rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int ws_fallocate(const char*, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    return result(::fallocate(static_cast<int>(fi->fh), mode, offset, length));
}

void* ws_init(fuse_conn_info* conn, fuse_config* cfg) {
    // An open with O_TRUNC must arrive as such: it replaces a placeholder
    // without fetching what it stands for.
    if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    // Every stat and lookup goes to the backing folder: placeholders,
    // fetches and evictions change items behind the kernel's back.
    cfg->use_ino = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->hard_remove = 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return nullptr;
}

fuse_operations operations() {
    fuse_operations ops{};
    ops.getattr = ws_getattr;
    ops.readlink = ws_readlink;
    ops.mkdir = ws_mkdir;
    ops.unlink = ws_unlink;
    ops.rmdir = ws_rmdir;
    ops.symlink = ws_symlink;
    ops.rename = ws_rename;
    ops.link = ws_link;
    ops.chmod = ws_chmod;
    ops.chown = ws_chown;
    ops.truncate = ws_truncate;
    ops.open = ws_open;
    ops.read = ws_read;
    ops.write = ws_write;
    ops.statfs = ws_statfs;
    ops.release = ws_release;
    ops.fsync = ws_fsync;
    ops.setxattr = ws_setxattr;
    ops.getxattr = ws_getxattr;
    ops.listxattr = ws_listxattr;
    ops.removexattr = ws_removexattr;
    ops.opendir = ws_opendir;
    ops.readdir = ws_readdir;
    ops.releasedir = ws_releasedir;
    ops.init = ws_init;
    ops.create = ws_create;
    ops.utimens = ws_utimens;
    ops.fallocate = ws_fallocate;
    return ops;
}

// Steps every period and on each SIGUSR1, releases the holds on each SIGUSR2,
// until `stop` is signalled.
void run_steps(std::uint32_t step_ms, int signals, int stop) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, step_ms == 0 ? -1 : static_cast<int>(step_ms));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[1].revents & POLLIN)) return;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            (void)!::read(signals, &info, sizeof info);
            if (info.ssi_signo == SIGUSR2) {
                g_service->release_holds();
                continue;
            }
        }
        const auto count = g_service->step();
        std::fprintf(stdout, "step %llu\n", static_cast<unsigned long long>(count));
        std::fflush(stdout);
    }
}

int fail(const std::string& message, int code) {
    std::fprintf(stderr, "vesk-workspace-service: %s\n", message.c_str());
    return code;
}

// The index mode: writes a record index onto a folder and ends.
int run_index(int argc, char** argv) {
    using namespace workspace_service;
    const auto options = parse_index_options(std::span<const char* const>(argv + 2, argc - 2));
    if (!options) return fail(options.error() + "\n" + kIndexUsage, 2);
    const auto summary = write_record_index(*options);
    if (!summary) return fail(summary.error(), 1);
    std::fprintf(stdout, "indexed %llu records in %llu pages%s%s\n", static_cast<unsigned long long>(summary->records),
                 static_cast<unsigned long long>(summary->pages), summary->revision.empty() ? "" : ", revision ",
                 summary->revision.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace workspace_service;
    if (argc > 1 && std::string_view(argv[1]) == "index") return run_index(argc, argv);
    const auto options = parse_options(std::span<const char* const>(argv + 1, argc - 1));
    if (!options) return fail(options.error() + "\n" + kUsage, 2);

    // SIGUSR1 and SIGUSR2 are taken through a descriptor by the step thread only.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigaddset(&usr1, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);

    auto storage = Storage::open(options->backing, options->replicas);
    if (!storage) return fail(storage.error(), 2);
    auto journal = options->journal ? Journal::open(*options->journal)
                                     : std::expected<Journal, std::string>(std::in_place);
    if (!journal) return fail(journal.error(), 2);
    auto seed = load_seed(options->seed);
    if (!seed) return fail(seed.error(), 2);
    auto service = Service::create(std::move(*storage), std::move(*journal), std::move(*seed));
    if (!service) return fail(service.error(), 2);
    g_service = service->get();
    g_backing = g_service->storage().fd();

    const char* fuse_argv[] = {
        argv[0], "-o",
        "fsname=vesk-workspace,subtype=vesk-workspace-service,default_permissions,auto_unmount"};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(fuse_argv));
    const fuse_operations ops = operations();
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!fs) return fail("cannot set up the file system", 1);
    if (fuse_mount(fs, options->mount.c_str()) != 0) {
        fuse_destroy(fs);
        return fail("cannot mount " + options->mount, 1);
    }
    fuse_set_signal_handlers(fuse_get_session(fs));

    const int signals = ::signalfd(-1, &usr1, SFD_CLOEXEC);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    std::thread steps(run_steps, options->step_ms, signals, stop);
    // Several threads, so that an access held by a fault does not stop the
    // others.
    fuse_loop_config loop_config{};
    loop_config.max_idle_threads = 10;
    const int loop = fuse_loop_mt(fs, &loop_config);
    const std::uint64_t one = 1;
    (void)!::write(stop, &one, sizeof one);
    steps.join();
    ::close(signals);
    ::close(stop);

    fuse_remove_signal_handlers(fuse_get_session(fs));
    fuse_unmount(fs);
    fuse_destroy(fs);
    fuse_opt_free_args(&args);
    return loop == 0 ? 0 : 1;
}
