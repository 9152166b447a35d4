// vesk-accounts: plays the platform's Settings ("External Accounts") for the
// accounts stand-in: adds, lists, enables, disables and removes accounts,
// sets their status and stores their secret. The secret is read from
// standard input only, so it never shows in the process list, the
// environment or a shell history, and nothing this tool prints contains it.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "accounts/account_store.h"
#include "accounts/config_root.h"
#include "accounts/secret_vault.h"
#include "accounts/sync_status.h"

namespace {

using namespace accounts;

constexpr const char* kUsage =
    "usage: vesk-accounts [--root DIR] COMMAND\n"
    "  list\n"
    "  add ID KIND [--label TEXT] [--disabled] [--set KEY=TEXT]... [--flag KEY=true|false]...\n"
    "  enable ID | disable ID | remove ID\n"
    "  set-status ID 0-5|none\n"
    "  set-secret ID      (reads the secret from standard input)\n";

// Prints to standard error and gives exit code 1. Usage errors give 2 instead.
int fail(std::string_view message) {
    fmt::print(stderr, "vesk-accounts: {}\n", message);
    return 1;
}

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Labels and settings are shown on a terminal: control characters would
// let a stored text rewrite what the user sees.
std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Example: an ESC byte prints as \x1b. The backslash itself is escaped too, so a literal
        // "\x1b" in the text cannot pass for an escaped byte. Bytes from 0x80 up pass through
        // unchanged.
        if (b < 0x20 || b == 0x7F || ch == '\\')
            out += fmt::format("\\x{:02x}", b);
        else
            out.push_back(ch);
    }
    return out;
}

std::string setting_text(const SettingValue& value) {
    // Booleans and numbers need no escaping, so only strings go through printable.
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const auto* number = std::get_if<std::uint64_t>(&value)) return std::to_string(*number);
    return printable(std::get<std::string>(value));
}

int list(const std::filesystem::path& root) {
    // These loads report no failure. A damaged store lists no accounts, and a damaged status file
    // shows every status as none.
    const AccountStore store = AccountStore::load(root);
    const AccountSyncStatusStore statuses = AccountSyncStatusStore::load(root);
    auto vault = SecretVault::open(root);
    for (const Account& account : store.accounts()) {
        const auto status = statuses.get(account.id);
        // Only whether the secret can be read is used. The Secret from get is dropped at once,
        // which wipes its bytes.
        const bool has_secret = vault && vault->get(account.id).has_value();
        // Tab-separated fields: id, kind, label, enabled state, status number or none, and whether
        // a secret exists. Each setting follows as key=value.
        std::string line = fmt::format("{}\t{}\t{}\t{}\tstatus={}\t{}", printable(account.id.text()),
                                       printable(account.kind), printable(account.label),
                                       account.enabled ? "enabled" : "disabled",
                                       status ? std::to_string(static_cast<unsigned>(*status)) : "none",
                                       has_secret ? "secret" : "no-secret");
        for (const auto& [key, value] : account.settings)
            line += fmt::format("\t{}={}", printable(key), setting_text(value));
        fmt::print("{}\n", line);
    }
    return 0;
}

std::optional<AccountId> parse_id(std::string_view text) {
    auto id = AccountId::from_text(text);
    // The message is printed here, so callers only return 1.
    if (!id)
        fail(fmt::format("invalid account id (1 to {} bytes of UTF-8 without control characters)",
                         kMaxAccountIdBytes));
    return id;
}

// KEY=VALUE, with a key that names no secret: those belong in the vault.
std::optional<std::pair<std::string, std::string>> parse_assignment(std::string_view text) {
    // Splits at the first '=', so the value may itself contain '='. An empty key is refused.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    return std::pair{std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

// A case-sensitive substring match: "api_token" is refused, but "Token" is not.
bool names_a_secret(std::string_view key) {
    for (const char* word : {"password", "secret", "token"})
        if (key.find(word) != std::string_view::npos) return true;
    return false;
}

int add(const std::filesystem::path& root, std::span<const std::string_view> args) {
    if (args.size() < 2) return usage();
    auto id = parse_id(args[0]);
    if (!id) return 1;
    // The label and settings start empty, and the account is enabled unless --disabled follows.
    Account account{*id, std::string(args[1]), {}, {}, true};
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string_view option = args[i];
        if (option == "--disabled") {
            account.enabled = false;
            continue;
        }
        // Every option other than --disabled takes one value.
        if (i + 1 >= args.size()) return usage();
        const std::string_view value = args[++i];
        if (option == "--label") {
            account.label = value;
            continue;
        }
        auto assignment = parse_assignment(value);
        // Any option other than --label, --set or --flag is a usage error, as is a value with no
        // key.
        if (!assignment || (option != "--set" && option != "--flag")) return usage();
        auto& [key, text] = *assignment;
        if (names_a_secret(key)) return fail(fmt::format("{}: secrets go into the vault (set-secret)", key));
        if (option == "--set") {
            // insert_or_assign means a repeated key keeps its last value.
            account.settings.insert_or_assign(key, text);
        } else if (text == "true" || text == "false") {
            account.settings.insert_or_assign(key, text == "true");
        } else {
            return usage();
        }
    }
    // Kind, label and settings are validated only inside add_account.
    auto added = add_account(root, account);
    return added ? 0 : fail(added.error());
}

std::optional<std::optional<AccountSyncStatus>> parse_status(std::string_view text) {
    // "none" gives an outer optional holding an empty status, which tells "clear the status" apart
    // from a parse failure.
    if (text == "none") return std::optional<AccountSyncStatus>{};
    if (text.size() != 1 || text[0] < '0' || text[0] > '5') return std::nullopt;
    return sync_status_from_number(static_cast<std::uint64_t>(text[0] - '0'));
}

int set_status(const std::filesystem::path& root, const AccountId& id, std::string_view value) {
    auto status = parse_status(value);
    if (!status) return usage();
    // set_sync_status accepts any id, so the account is looked up here first.
    if (!AccountStore::load(root).get(id)) return fail("no such account");
    auto written = set_sync_status(root, id, *status);
    return written ? 0 : fail(written.error());
}

// Reads the secret from standard input, without echo on a terminal (where it
// ends at the line break). One final line break (LF or CR LF) is not part of
// it. Reads one byte past the vault's bound so that a longer secret is told.
std::optional<Secret> read_secret() {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    // Echo is turned off only when the terminal's settings could be read, so that they can be
    // restored afterwards.
    const bool quiet = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios no_echo = saved;
        no_echo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &no_echo);
        std::fputs("Secret: ", stderr);
    }
    // A secret of exactly kMaxSecretBytes followed by CR LF fills kMaxSecretBytes + 2 bytes. The
    // one byte beyond that shows that a secret is too long.
    std::string buffer(kMaxSecretBytes + 3, '\0');
    std::size_t used = 0;
    bool failed = false;
    while (used < buffer.size()) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data() + used, buffer.size() - used);
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
        // On a terminal a line break ends the input. From a pipe or a file, reading goes on to end
        // of file or a full buffer.
        if (terminal && buffer[used - 1] == '\n') break;
    }
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // One LF and then one CR are trimmed, so "abc\r\n" becomes "abc". A lone CR at the end is
    // removed too.
    buffer.resize(used);
    if (!buffer.empty() && buffer.back() == '\n') buffer.pop_back();
    if (!buffer.empty() && buffer.back() == '\r') buffer.pop_back();
    // Wrapped before the failure check, so the bytes read are wiped on either path.
    Secret secret(std::move(buffer));
    if (failed) return std::nullopt;
    return secret;
}

int set_secret(const std::filesystem::path& root, const AccountId& id) {
    if (!AccountStore::load(root).get(id)) return fail("no such account");
    auto secret = read_secret();
    if (!secret) return fail("cannot read the secret from standard input");
    // The vault repeats these checks, but doing them here means a bad secret never creates the
    // vault folder.
    if (secret->reveal().empty()) return fail("the secret is empty");
    if (secret->reveal().size() > kMaxSecretBytes) return fail("the secret is too long");
    // Creates the vault folder if needed, and refuses one that others can access.
    auto vault = SecretVault::open_for_writing(root);
    if (!vault) return fail(vault.error());
    auto written = vault->set(id, secret->reveal());
    return written ? 0 : fail(written.error());
}

int run(std::span<const std::string_view> args) {
    std::filesystem::path root = config_root();
    // --root is recognised only as the first argument. A relative DIR is made absolute against the
    // current folder.
    if (args.size() >= 2 && args[0] == "--root") {
        root = std::filesystem::absolute(args[1]);
        args = args.subspan(2);
    }
    if (args.empty()) return usage();
    const std::string_view command = args[0];
    args = args.subspan(1);
    if (command == "list" && args.empty()) return list(root);
    if (command == "add") return add(root, args);
    // Every remaining command takes an id, and set-status takes a value as well.
    const std::size_t expected = command == "set-status" ? 2 : 1;
    if (args.size() != expected) return usage();
    auto id = parse_id(args[0]);
    if (!id) return 1;
    if (command == "enable" || command == "disable") {
        auto changed = set_account_enabled(root, *id, command == "enable");
        return changed ? 0 : fail(changed.error());
    }
    if (command == "remove") {
        auto removed = remove_account(root, *id);
        if (!removed) return fail(removed.error());
        // remove_account reports an unknown id as false, which is turned into a failure here.
        return *removed ? 0 : fail("no such account");
    }
    if (command == "set-status") return set_status(root, *id, args[1]);
    if (command == "set-secret") return set_secret(root, *id);
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped, so args holds only the options and the command.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return run(args);
}
