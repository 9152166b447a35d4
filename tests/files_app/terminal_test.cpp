// Starting a terminal and the desktop's opener: which program, in which
// folder, and that nothing stays behind as a zombie.
#include "files_app/terminal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "files_app/detached_process.h"
#include "support/scratch.h"

namespace fa = file_explorer::files_app;
using files_test::ScopedEnv;
using files_test::TempDir;

namespace {

// A small program that writes its name, its folder and its process id to
// "<marker folder>/<name>".
void write_script(const std::string& folder, const std::string& name, const std::string& marker_folder) {
    // The script writes "name folder pid" to a temporary file and then moves it into place, so a
    // poller never reads a half-written marker.
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $(pwd) $$\" > " << marker_folder << "/" << name
                        << ".tmp && mv " << marker_folder << "/" << name << ".tmp " << marker_folder << "/" << name
                        << "\n";
    ::chmod(path.c_str(), 0755);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits (generously) until `done` holds.
bool eventually(const std::function<bool()>& done) {
    // Up to 1000 checks 10 ms apart, about ten seconds, and then one last check.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// True once the process is gone for good: a zombie keeps its /proc entry
// until its parent collects it.
bool reaped(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

}  // namespace

TEST(Terminal, ResolvesTerminalThenTheDebianAlternativeThenTheVariable) {
    TempDir both, alternative_only, empty;
    // The marker folder does not exist; these scripts are only resolved, never run.
    for (const char* name : {"terminal", "x-terminal-emulator"}) write_script(both.path(), name, "/nonexistent");
    write_script(alternative_only.path(), "x-terminal-emulator", "/nonexistent");
    // This "terminal" is not executable, so resolution has to pass over it.
    std::ofstream(empty / "terminal") << "not executable";

    struct Case {
        std::string path_list;
        std::optional<std::string> variable;
        std::optional<std::string> expected;
    };
    // terminal wins over x-terminal-emulator; the non-executable file is skipped and the
    // alternative is found in the next folder; with neither on the path the variable is returned
    // as given; an empty variable counts as unset.
    const Case cases[] = {
        {both.path(), "myterm", both / "terminal"},
        {empty.path() + ":" + alternative_only.path(), "myterm", alternative_only / "x-terminal-emulator"},
        {empty.path(), "myterm", "myterm"},
        {empty.path(), "", std::nullopt},
        {empty.path(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fa::resolve_terminal(c.path_list, c.variable), c.expected) << c.path_list << " " << c.variable.value_or("-");
}

TEST(Terminal, StartsInTheFolderAndIsReaped) {
    TempDir bin, markers, work;
    write_script(bin.path(), "x-terminal-emulator", markers.path());
    // bin comes first, with the system folders kept so the script's shell and mv are found;
    // TERMINAL is unset, so bin's x-terminal-emulator is chosen.
    ScopedEnv path("PATH", bin.path() + ":/usr/bin:/bin");
    ScopedEnv terminal("TERMINAL", nullptr);

    ASSERT_TRUE(fa::start_terminal(work.path()));
    const std::string marker = markers / "x-terminal-emulator";
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(marker); }));
    std::istringstream fields(read_text(marker));
    std::string name, folder;
    pid_t pid = 0;
    fields >> name >> folder >> pid;
    // Compared with the canonical path, so links in the temporary folder's path do not matter.
    EXPECT_EQ(folder, std::filesystem::canonical(work.path()).string());
    ASSERT_GT(pid, 0);
    // The pid is the script's own ($$); its /proc entry has to vanish, which shows the child was
    // collected.
    EXPECT_TRUE(eventually([&] { return reaped(pid); })) << "the terminal stayed a zombie";
}

TEST(Terminal, AProgramThatCannotStartIsAnError) {
    TempDir empty, work;
    ScopedEnv path("PATH", empty.path());
    {
        // TERMINAL names a missing program, and the error is the ENOENT text.
        ScopedEnv terminal("TERMINAL", empty / "no-such-terminal");
        auto started = fa::start_terminal(work.path());
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), std::strerror(ENOENT));
    }
    // With no variable and nothing on PATH, the error is also the ENOENT text.
    ScopedEnv terminal("TERMINAL", nullptr);
    auto none = fa::start_terminal(work.path());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), std::strerror(ENOENT));
}

TEST(DetachedProcess, EveryStartedChildIsCollected) {
    std::vector<pid_t> started;
    for (int i = 0; i < 8; ++i) {
        // "true" is found through PATH and exits at once.
        auto pid = fa::spawn_detached({"true"});
        ASSERT_TRUE(pid) << pid.error();
        started.push_back(*pid);
    }
    for (pid_t pid : started) EXPECT_TRUE(eventually([&] { return reaped(pid); })) << pid;
    // A program that does not exist fails to start.
    EXPECT_FALSE(fa::spawn_detached({"/nonexistent/program"}));
}
