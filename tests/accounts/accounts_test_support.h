// Helpers for the accounts tests: small file writers and a runner for the
// vesk-accounts tool that feeds its standard input and keeps both outputs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace accounts_test {

inline void write_file(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Every regular file below `dir`, with its contents.
inline std::vector<std::pair<std::filesystem::path, std::string>> all_files(const std::filesystem::path& dir) {
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.emplace_back(entry.path(), read_file(entry.path()));
    return files;
}

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs vesk-accounts with `args`, `input` as its standard input; its outputs
// go through files so that neither can fill a pipe and stall it.
inline ToolResult run_tool(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                           const std::string& input = "") {
    const auto in_path = scratch / "tool.in";
    const auto out_path = scratch / "tool.out";
    const auto err_path = scratch / "tool.err";
    write_file(in_path, input);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(FILES_VESK_ACCOUNTS_BIN)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ToolResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::filesystem::remove(in_path), std::filesystem::remove(out_path), std::filesystem::remove(err_path);
    return result;
}

}  // namespace accounts_test
