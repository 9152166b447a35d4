// One JSON line per write of a "user.vesk." or history attribute and per read
// of a history or merge-preflight attribute: what was asked and what the
// service answered. Each line is flushed before the write returns,
// so a test that reads the journal after its write sees it.
#pragma once

#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

namespace workspace_service {

class Journal {
public:
    Journal() = default;  // records nothing
    static std::expected<Journal, std::string> open(const std::string& path);
    Journal(Journal&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    Journal& operator=(Journal&&) = delete;
    Journal(const Journal&) = delete;
    ~Journal();

    void record(std::string_view path, std::string_view name, std::string_view value, int answer);
    // A read: the same line with "op": "read" and the value read.
    void record_read(std::string_view path, std::string_view name, std::string_view value, int answer);

private:
    explicit Journal(std::FILE* f) : file_(f) {}
    std::FILE* file_ = nullptr;
};

// {"path", "name", "value", "answer": "ok" or the errno's name, "errno"}.
std::string journal_line(std::string_view path, std::string_view name, std::string_view value,
                         int answer);

}  // namespace workspace_service
