/*
 * journal_line builds each JSON line, record appends it with a newline, and record_read parses it
 * back to add "op" before appending. Both flush after every line. A default-constructed or
 * moved-from Journal holds no file and writes nothing.
 */
#include "workspace_service/journal.h"

#include <string.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace workspace_service {

std::expected<Journal, std::string> Journal::open(const std::string& path) {
    // Opens in append mode with close-on-exec, so existing lines are kept.
    std::FILE* f = std::fopen(path.c_str(), "ae");
    if (!f) return std::unexpected("journal " + path + ": " + std::strerror(errno));
    return Journal(f);
}

Journal::~Journal() {
    if (file_) std::fclose(file_);
}

std::string journal_line(std::string_view path, std::string_view name, std::string_view value,
                         int answer) {
    // strerrorname_np can give null for an errno it does not know; that case is written as
    // "unknown".
    const char* errno_name = answer == 0 ? "ok" : ::strerrorname_np(answer);
    const nlohmann::json line{{"path", std::string(path)},
                              {"name", std::string(name)},
                              {"value", std::string(value)},
                              {"answer", errno_name ? errno_name : "unknown"},
                              {"errno", answer}};
    // The replace handler substitutes invalid UTF-8 in a value instead of throwing.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Journal::record_read(std::string_view path, std::string_view name, std::string_view value, int answer) {
    if (!file_) return;
    nlohmann::json line = nlohmann::json::parse(journal_line(path, name, value, answer));
    line["op"] = "read";
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void Journal::record(std::string_view path, std::string_view name, std::string_view value,
                     int answer) {
    if (!file_) return;
    const std::string line = journal_line(path, name, value, answer) + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace workspace_service
