// The history mode's state: which transport calls are on their way, what
// their answers changed, and the restore's steps (review, confirm, restore,
// outcome). Drawing and input live in history_panel.cpp.
#include "vesk_ui/history_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>

#include "vesk_ui/launch.h"

namespace vesk_ui::history_mode {

namespace {

// More pages than a file keeps would be a service that loops.
constexpr std::uint32_t kMaxPages = 64;
constexpr std::size_t kCurrentBound = ct::kHistoryContentBound;

// The current content of the file itself, as much as a version may hold;
// none for anything but a readable regular file.
std::optional<std::string> read_current(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so a link
    // gives no current text; O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and
    // the S_ISREG check then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The buffer starts at the full bound and is cut down to what was read. Reading stops at
        // end of file, on an error, or once the bound is full, so a longer file yields only its
        // first kCurrentBound bytes and a failed read keeps the bytes before it.
        std::string bytes(kCurrentBound, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        out = std::move(bytes);
    }
    ::close(fd);
    // A missing, unreadable or non-regular path gives none, while an empty regular file gives an
    // empty string, so the panel can tell the two apart.
    return out;
}

// Pages are read in order from page 0 and appended. A failure of the very first read is the
// result; a failure later returns the entries read so far.
std::expected<std::vector<ct::FileHistoryEntryV1>, ct::FileHistoryReadErrorV1> read_pages(HistoryTransport& t) {
    std::vector<ct::FileHistoryEntryV1> out;
    ct::FileHistoryReadQueryV1 query{0};
    for (std::uint32_t n = 0; n < kMaxPages; ++n) {
        auto page = t.read_page(query);
        if (!page) {
            // A later page that went missing leaves the ones read.
            if (!out.empty()) return out;
            return std::unexpected(page.error());
        }
        out.insert(out.end(), page->entries.begin(), page->entries.end());
        // A next page that does not move forward ends the loop, as does kMaxPages reads: a service
        // answering 0, then 3, then pointing back to 2 stops after page 3 with two pages' entries.
        if (!page->next_page || *page->next_page <= query.page) break;
        query.page = *page->next_page;
    }
    return out;
}

}  // namespace

// The thread cannot be joined, so each job must own what it touches; call() hands it copies of the
// transport, path, record, inbox and generation rather than references into the source.
void spawn_detached(std::function<void()> job) { std::thread(std::move(job)).detach(); }

ct::Uuid random_uuid() {
    // Each thread keeps its own engine, seeded once from the random device, so no lock is needed.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    ct::Uuid out{};
    // Each 64-bit draw fills eight bytes, low byte first; the loop assumes the identifier's size
    // is a multiple of eight.
    for (std::size_t i = 0; i < out.size(); i += 8) {
        const std::uint64_t v = engine();
        for (std::size_t j = 0; j < 8; ++j) out[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
    }
    // These two lines set the version nibble to 4 and the variant bits to 10, the standard layout
    // of a random UUID.
    out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
    out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
    return out;
}

FileHistorySource::FileHistorySource(HistoryLabels labels, Spawn spawn)
    : labels_(std::move(labels)), spawn_(std::move(spawn)) {}

FileHistorySource::~FileHistorySource() = default;

void FileHistorySource::set_target(std::optional<HistoryTarget> target) {
    // Setting the same target again keeps everything, open or not; a different target or none
    // closes the mode first, and nothing reopens it until open() is called.
    if (target && target_ && target->id == target_->id) return;
    close();
    target_ = std::move(target);
}

bool FileHistorySource::open(std::optional<ct::Uuid> at) {
    if (!target_ || !target_->transport) return false;
    // Bumping the generation makes poll() drop every answer still on its way from an earlier
    // opening.
    ++generation_;
    open_ = true;
    wanted_ = at;
    stage_ = Stage::Browsing;
    message_.clear();
    review_.reset();
    contents_.clear();
    content_asked_.reset();
    load();
    return true;
}

void FileHistorySource::close() {
    if (!open_) return;
    // Closing also bumps the generation, so work still running finishes but its answers are
    // discarded; in_flight_ is left alone because those answers still arrive and are counted down
    // in poll().
    ++generation_;
    open_ = false;
    loading_ = false;
    versions_.clear();
    selected_.reset();
    contents_.clear();
    current_.reset();
    review_.reset();
    stage_ = Stage::Browsing;
    message_.clear();
}

void FileHistorySource::call(
    std::function<Answer(HistoryTransport&, const std::string& path, const ct::Uuid& record)> job) {
    // target_ must be set: open() checks it, and the later callers only run while a target is
    // open. The job gets the target's values as they are now and the generation of this opening.
    ++in_flight_;
    spawn_([job = std::move(job), transport = target_->transport, path = target_->path, record = target_->record,
            inbox = inbox_, generation = generation_] {
        Answer answer = job(*transport, path, record);
        std::lock_guard lock(inbox->mutex);
        inbox->answers.emplace_back(generation, std::move(answer));
    });
}

void FileHistorySource::load() {
    // The timeline and the current file are read in parallel and may answer in either order; only
    // the pages answer clears loading_.
    loading_ = true;
    call([](HistoryTransport& t, const std::string&, const ct::Uuid&) -> Answer { return Pages{read_pages(t)}; });
    call([](HistoryTransport&, const std::string& path, const ct::Uuid&) -> Answer {
        return Current{read_current(path)};
    });
}

bool FileHistorySource::poll() {
    // The lock is held just long enough to take the inbox, so take() runs without it. Worker
    // threads touch only the inbox; every other field changes only in the thread that polls.
    std::vector<std::pair<std::uint64_t, Answer>> answers;
    {
        std::lock_guard lock(inbox_->mutex);
        answers.swap(inbox_->answers);
    }
    bool changed = false;
    for (auto& [generation, answer] : answers) {
        // Every answer counts down in_flight_, including the ones dropped as stale.
        --in_flight_;
        if (generation != generation_ || !open_) continue;
        take(std::move(answer));
        changed = true;
    }
    return changed;
}

void FileHistorySource::take(Answer answer) {
    if (auto* pages = std::get_if<Pages>(&answer)) {
        loading_ = false;
        versions_.clear();
        selected_.reset();
        if (!pages->entries) {
            message_ = labels_.read_error ? labels_.read_error(pages->entries.error()) : std::string();
            return;
        }
        versions_ = std::move(*pages->entries);
        if (versions_.empty()) return;
        // The entry whose id matches wanted_ is selected, the last one if several match; with no
        // wanted_ or no match it is the first entry.
        std::size_t at = 0;
        for (std::size_t i = 0; wanted_ && i < versions_.size(); ++i)
            if (versions_[i].version_id == *wanted_) at = i;
        // The timeline read again after a restore keeps the restore's outcome.
        if (stage_ == Stage::Outcome) {
            // In the Outcome stage, select() would wipe the outcome message, so the row is set
            // directly and only its content is asked for.
            selected_ = at;
            want_content();
        } else {
            select(at);
        }
    } else if (auto* content = std::get_if<Content>(&answer)) {
        contents_[content->version] = std::move(content->content);
        // Clearing the outstanding read lets want_content() ask for whatever row is selected now,
        // which may no longer be the one that just answered.
        if (content_asked_ == content->version) content_asked_.reset();
        want_content();
    } else if (auto* current = std::get_if<Current>(&answer)) {
        current_ = std::move(current->text);
    } else if (auto* reviewed = std::get_if<Reviewed>(&answer)) {
        // A review that arrives after the user left the Reviewing stage, for example by closing,
        // is ignored.
        if (stage_ != Stage::Reviewing) return;
        if (const auto* review = std::get_if<ct::FileRestoreReviewV1>(&reviewed->review); review && review->valid()) {
            review_ = *review;
            stage_ = Stage::Confirming;
            message_ = labels_.confirm_question;
            return;
        }
        const auto* outcome = std::get_if<ct::CheckedHistoryOutcomeV1>(&reviewed->review);
        stage_ = Stage::Outcome;
        // An answer that is neither a valid review nor an outcome is reported as an invalid
        // request.
        message_ = labels_.outcome(outcome ? *outcome : ct::CheckedHistoryOutcomeV1{ct::outcome::InvalidRequest{}});
    } else if (auto* restored = std::get_if<Restored>(&answer)) {
        if (stage_ != Stage::Restoring) return;
        stage_ = Stage::Outcome;
        message_ = labels_.outcome(restored->outcome);
        // The restore made a new version and changed the file.
        if (std::holds_alternative<ct::outcome::Applied>(restored->outcome)) {
            // The reloaded timeline selects again the version that was restored from, not the new
            // version the restore created.
            if (selected_ && *selected_ < versions_.size()) wanted_ = versions_[*selected_].version_id;
            load();
        }
    }
}

void FileHistorySource::select(std::size_t i) {
    // An index past the end is ignored. While a review or restore is on its way, the stage and
    // message stay, so that take() still accepts its answer.
    if (i >= versions_.size()) return;
    selected_ = i;
    if (stage_ != Stage::Reviewing && stage_ != Stage::Restoring) {
        stage_ = Stage::Browsing;
        message_.clear();
        review_.reset();
    }
    want_content();
}

// One content read at a time: arrowing through the timeline asks only for
// the version the user stops on.
void FileHistorySource::want_content() {
    // Callers must keep selected_ inside versions_. There is no read while another one is
    // outstanding, or once the version's content is known.
    if (!selected_ || content_asked_ || !target_) return;
    const ct::FileHistoryEntryV1& v = versions_[*selected_];
    if (contents_.contains(v.version_id)) return;
    if (!v.content_hash) {
        // A version without a content hash is recorded as having no content, so no read is made
        // and its preview shows at once.
        contents_[v.version_id] = std::nullopt;
        return;
    }
    content_asked_ = v.version_id;
    call([version = v.version_id](HistoryTransport& t, const std::string&, const ct::Uuid& record) -> Answer {
        return Content{version, ContentRead(t.read_content(ct::VersionRefV1{record, version}))};
    });
}

std::optional<Preview> FileHistorySource::selected_preview() const {
    // The result is none until the content, or its known absence, has been recorded for the
    // selected version.
    if (!selected_ || !labels_.preview) return std::nullopt;
    const ct::Uuid& version = versions_[*selected_].version_id;
    const auto it = contents_.find(version);
    if (it == contents_.end()) return std::nullopt;
    return labels_.preview(version, it->second);
}

void FileHistorySource::begin_restore() {
    // Only versions with content can be restored. The review call itself names no version: the
    // version is chosen at confirm time.
    if (!selected_ || !versions_[*selected_].content_hash) return;
    stage_ = Stage::Reviewing;
    message_ = labels_.reviewing;
    call([](HistoryTransport& t, const std::string&, const ct::Uuid&) -> Answer { return Reviewed{t.review()}; });
}

void FileHistorySource::confirm_restore() {
    // A review must have been accepted, which only happens in the Confirming stage. Each confirm
    // sends a new random intent id and restores whatever row is selected at that moment.
    if (!review_ || !selected_) return;
    ct::FileRestoreIntentV1 intent;
    intent.intent_id = random_uuid();
    intent.review = *review_;
    intent.operation = ct::restore_op::Restore{versions_[*selected_].version_id};
    stage_ = Stage::Restoring;
    message_ = labels_.restoring;
    call([intent](HistoryTransport& t, const std::string&, const ct::Uuid&) -> Answer {
        return Restored{t.restore(intent)};
    });
}

std::string FileHistorySource::file_name() const {
    if (!target_) return {};
    // The name is what follows the last slash: "/a/b.txt" gives "b.txt", a path without a slash
    // gives itself, and a trailing slash gives an empty name.
    const auto slash = target_->path.find_last_of('/');
    return slash == std::string::npos ? target_->path : target_->path.substr(slash + 1);
}

namespace registration {

std::expected<HistoryRegistration, std::string> HistoryRegistration::create(const launch::AppManifest& manifest,
                                                                            std::string kind,
                                                                            std::shared_ptr<FileHistorySource> source) {
    // Registration fails without a source, or when no entry in the manifest's history_content has
    // this kind as its key; a kind declared twice is accepted.
    if (!source) return std::unexpected("history registration without a source");
    const bool declared = std::any_of(manifest.history_content.begin(), manifest.history_content.end(),
                                      [&](const launch::HistoryContentDeclaration& d) { return d.key == kind; });
    if (!declared) return std::unexpected("history content kind \"" + kind + "\" is not declared by the manifest");
    return HistoryRegistration(std::move(kind), std::move(source));
}

}  // namespace registration

}  // namespace vesk_ui::history_mode
