/*
 * Turns raw start-up input (bytes from a descriptor, environment values, a command-line path) into
 * checked strings before any window exists. Text from the descriptor and the environment passes
 * the same strict UTF-8 check, so later code only ever sees well-formed text. Failures come back
 * through std::expected as a catalog message identifier, or as a plain sentence for paths, and
 * nothing is thrown. The only state is the function-local manifest, built on its first call.
 */
#include "files_app/launch_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace file_explorer::files_app {

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3 and 11110xxx gives 4, while a continuation byte or 0xF8–0xFF in lead position
        // gives 0 and rejects the string. For example, 0xC3 >> 5 is 0x6, so the length is 2.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        // A sequence that the end of the input cuts short also fails.
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            // Six payload bits are added per continuation byte. For example, C3 A9 gives (0x03 <<
            // 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length. C0 80 decodes to 0, which is below 0x80, so it is rejected.
        if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += len;
    }
    return true;
}

std::expected<std::string, std::string> read_share_link(int fd) {
    std::string bytes;
    char buffer[4096];
    // The loop stops as soon as one byte past the bound has arrived, so oversized input is
    // detected without reading all of it. want never asks beyond that extra byte: with 16000 bytes
    // held it is 385.
    while (bytes.size() <= kMaxShareLinkBytes) {
        std::size_t want = std::min(sizeof buffer, kMaxShareLinkBytes + 1 - bytes.size());
        ssize_t n = ::read(fd, buffer, want);
        // An interrupted read is retried rather than reported as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected("files-received-link-read-failed");
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // Exactly kMaxShareLinkBytes bytes is accepted; one more means the sender had more to give.
    if (bytes.size() > kMaxShareLinkBytes) return std::unexpected("files-received-link-too-large");
    if (!is_valid_utf8(bytes)) return std::unexpected("files-received-link-invalid-text");
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    if (bytes.empty()) return std::unexpected("files-received-link-empty");
    return bytes;
}

std::string actor_label(const std::function<std::optional<std::string>(const char*)>& getenv,
                        const std::vector<std::uint8_t>& current_actor) {
    // An empty value counts as unset and falls through to the next source.
    if (auto app = getenv("BRISK_APP_ID"); app && !app->empty()) return *app;
    if (auto user = getenv("VESK_USER_ID"); user && !user->empty()) return "files-" + *user;
    // Each actor byte becomes two lowercase hex digits, high nibble first. Only 12 digits are
    // kept, which is six bytes: bytes 0x0a 0xff give files-0aff, and an empty actor gives just
    // files-.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : current_actor) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 0xf]);
    }
    return "files-" + hex.substr(0, 12);
}

const vesk_ui::launch::AppManifest& app_manifest() {
    // A function-local static, built on the first call and returned by reference, so every caller
    // shares one object.
    static const vesk_ui::launch::AppManifest manifest{"ex.vesk.file-explorer",
                                                       {{2, "selected-file", "Selected file"}}};
    return manifest;
}

std::expected<std::string, std::string> make_absolute(std::string_view arg, std::string_view cwd) {
    // An empty argument is refused before cwd is looked at.
    if (arg.empty()) return std::unexpected("cannot make an empty path absolute");
    std::string result;
    if (arg.front() != '/') {
        // Only a relative argument needs cwd; an absolute one ignores it.
        if (cwd.empty()) return std::unexpected("the current working directory is unknown");
        result.assign(cwd);
    }
    // "." components and repeated slashes go; ".." stays (links are not resolved).
    std::size_t pos = 0;
    // pos may equal size so the last part, even an empty one, is visited. For example, a//./b with
    // cwd /home gives /home/a/b.
    while (pos <= arg.size()) {
        std::size_t next = arg.find('/', pos);
        if (next == std::string_view::npos) next = arg.size();
        std::string_view part = arg.substr(pos, next - pos);
        if (!part.empty() && part != ".") {
            // A slash is added only when result lacks one, so cwd / with x gives /x, not //x.
            if (result.empty() || result.back() != '/') result.push_back('/');
            result.append(part);
        }
        pos = next + 1;
    }
    // An absolute argument made only of slashes and . parts, such as / or /./, appends nothing and
    // becomes the root.
    if (result.empty()) result = "/";
    return result;
}

std::optional<std::string> env_utf8(const char* name) {
    const char* value = std::getenv(name);
    // Unset and malformed values both give nullopt; otherwise the value is copied out of the
    // environment.
    if (!value || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace file_explorer::files_app
