/*
 * Runs one sharing job at a time for the single selected item. run() picks the four share
 * commands, refuses when a job is already pending, when the selection is not exactly one item, or
 * when the item has no record id or share socket. Otherwise it builds the matching job and hands
 * it to start(), which records the pending path and runs the job on a detached thread. The thread
 * writes its answer into the mutex-guarded slot it shares with the area. poll() takes that answer
 * once, clears the pending path and turns it into a ShareFinished for the root to apply.
 */
#include "sharing/sharing_area.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <spdlog/spdlog.h>

#include "i18n/i18n.h"
#include "model/collab_fields.h"
#include "sharing/share_control.h"

namespace file_explorer::sharing {

namespace {

using namespace command;

Outcome refused(std::string text) { return Outcome::with_status(std::move(text), false, true); }

// The one selected item's path, its record id and its share socket; a
// refusal when any is missing.
struct Target {
    std::string path;
    Uuid record{};
    std::string socket;
};

// Zero or several selected items give nullopt, so every share command works on exactly one path.
std::optional<std::string> only_selected(const Scope& s) {
    if (s.selected.size() != 1) return std::nullopt;
    return s.selected.front();
}

// The record id is read from the item itself: the listing may be older.
std::expected<Target, std::string> share_target(const std::string& path, const SharingContext& context) {
    // Both lookups run before either is checked, and a missing one gives the same unavailable
    // text.
    const auto record = model::read_record_id(path);
    auto socket = share_socket_path(path, context.roots);
    if (!record || !socket) return std::unexpected(i18n::tr("files-sharing-unavailable"));
    return Target{path, *record, std::move(*socket)};
}

}  // namespace

struct SharingArea::Slot {
    std::mutex mutex;
    std::optional<std::expected<ShareResponse, std::string>> value;
};

// The slot sits behind a shared_ptr because each worker thread captures its own reference to it.
SharingArea::SharingArea() : slot_(std::make_shared<Slot>()) {}
SharingArea::~SharingArea() = default;

std::optional<Outcome> SharingArea::run(const Command& c, const Scope& s, const SharingContext& context) {
    const bool link = c.is<CreateShareLink>();
    // Commands outside these four return nullopt so that another area can handle them.
    if (!link && !c.is<ShareWith>() && !c.is<ComposeShare>() && !c.is<RevokeShare>()) return std::nullopt;
    // The pending check comes before the selection check, so a second command is refused while a
    // job runs, whatever is selected.
    if (pending()) return refused(i18n::tr(link ? "files-share-link-pending" : "files-share-change-pending"));
    const auto path = only_selected(s);
    if (!path)
        return refused(i18n::tr(c.is<RevokeShare>() ? "files-select-shared-file" : "files-select-collaborative-file"));
    auto target = share_target(*path, context);
    if (!target) return refused(target.error());

    if (link)
        return start(one_time_link_job(target->record, context.now_ms), target->path, target->socket,
                     i18n::tr("files-creating-one-use-link"));
    if (const auto* with = c.get<ShareWith>()) {
        const HumanEntry* person = find_human(context.directory, with->person);
        // A person missing from the directory and a person with no devices get the same refusal,
        // because the share needs at least one device to reach.
        if (!person || person->devices.empty()) return refused(i18n::tr("files-share-recipient-unreachable"));
        return start(plain_share_job(target->record, *person), target->path, target->socket,
                     i18n::tr_args("files-share-with-progress", i18n::Args().text("person", person->display_name)));
    }
    if (const auto* compose = c.get<ComposeShare>()) {
        auto job = composed_job(target->record, compose->options, context.now_ms);
        if (!job) return refused(job.error());
        return start(std::move(*job), target->path, target->socket, i18n::tr("files-share-creating"));
    }
    // Because of the filter at the top, RevokeShare is the only command left to reach here.
    return start(revoke_job(c.get<RevokeShare>()->grant), target->path, target->socket,
                 i18n::tr("files-revoking-access"));
}

// The worker owns copies of its inputs and touches nothing but the slot.
Outcome SharingArea::start(ShareJob job, std::string path, std::string socket, std::string progress) {
    // Setting the path before the thread starts makes pending() true at once, which refuses any
    // further command until poll() has taken the answer.
    pending_path_ = std::move(path);
    // The slot is captured by value, so the slot outlives this area for as long as the detached
    // thread still needs it.
    std::thread([slot = slot_, socket = std::move(socket), job = std::move(job)] {
        auto result = run_share_job(socket, job);
        std::lock_guard lock(slot->mutex);
        slot->value = std::move(result);
    }).detach();
    return Outcome::with_status(std::move(progress));
}

std::optional<ShareFinished> SharingArea::poll(const IdentityDirectory& directory) {
    std::optional<std::expected<ShareResponse, std::string>> result;
    {
        std::lock_guard lock(slot_->mutex);
        // Exchanging the value for nullopt empties the slot, so each answer is delivered exactly
        // once.
        result = std::exchange(slot_->value, std::nullopt);
    }
    if (!result) return std::nullopt;
    // With no pending path recorded, the reread path is the empty string.
    const std::string path = std::exchange(pending_path_, std::nullopt).value_or(std::string());
    ShareFinished finished;
    // A failed job sets only the status and the failed flag: it carries no link and asks for no
    // reread.
    if (!*result) {
        spdlog::warn("files.share_failed: {}", result->error());
        finished.status = result->error();
        finished.failed = true;
        return finished;
    }
    // Only a ShareLink response fills the link that the root copies to the clipboard.
    if (const auto* link = std::get_if<ShareLink>(&**result)) finished.link = link->text;
    finished.status = outcome_text(**result, directory);
    finished.reread = path;
    return finished;
}

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, which is clamped to 0.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Only the first entry whose path matches is read again.
bool store_share_projection(std::vector<model::FileEntry>& entries, const std::string& path) {
    for (auto& entry : entries) {
        if (entry.path != path) continue;
        auto share = model::read_share(path);
        // An unchanged projection returns false, so the entry is not edited and the caller can
        // skip any refresh.
        if (entry.collab->share == share) return false;
        entry.collab.edit().share = std::move(share);
        return true;
    }
    return false;
}

}  // namespace file_explorer::sharing
