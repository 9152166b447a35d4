/*
 * Reads and writes the zoom step file in the configuration folder. Reading goes through a bounded
 * regular-file read that refuses links, then parse_zoom_text. Writing creates the folder, writes a
 * temporary file named by process id, syncs it and renames it over the target. With no
 * configuration folder, reading gives 0 and writing does nothing.
 */
#include "files_app/zoom_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "vesk_ui/file_read.h"

namespace file_explorer::files_app {
namespace {

// Any valid content is a few characters; more is not a step.
constexpr std::size_t kMaxZoomFileBytes = 64;

}  // namespace

int parse_zoom_text(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    // Only one leading sign is removed, so "--3" leaves "-3", fails the digit check and gives 0.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::int64_t magnitude = 0;
    // An int64 takes up to 19 digits. Anything longer gives result_out_of_range and so 0.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return 0;
    std::int64_t value = negative ? -magnitude : magnitude;
    // Out-of-int32 values give 0, not a clamp. "3000000000" gives 0, while "99" reaches the clamp
    // and gives 6.
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return std::clamp(static_cast<int>(value), kMinZoomStep, kMaxZoomStep);
}

int read_zoom_step(const std::optional<std::string>& config_dir) {
    if (!config_dir) return 0;
    // A FIFO or a device in its place must not hang or flood the start.
    auto text = vesk_ui::file_read::read_regular((std::filesystem::path(*config_dir) / "zoom").string(),
                                                 kMaxZoomFileBytes, vesk_ui::file_read::Links::refuse);
    return text ? parse_zoom_text(*text) : 0;
}

void write_zoom_step(const std::optional<std::string>& config_dir, int step) {
    if (!config_dir) return;
    std::error_code ec;
    // A failure here is not checked. The open below then fails and the write is dropped.
    std::filesystem::create_directories(*config_dir, ec);
    const std::string target = (std::filesystem::path(*config_dir) / "zoom").string();
    // The process id in the name keeps two running instances from writing the same temporary file.
    const std::string temp = target + ".tmp-" + std::to_string(::getpid());
    const std::string text = std::to_string(step);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // A short write counts as failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Syncing before the rename means the renamed file already has its contents on disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the old target is left as it was.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace file_explorer::files_app
