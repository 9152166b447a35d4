/*
 * Produces thumbnails on a pool of worker threads and keeps them in an in-memory table keyed by
 * ThumbKey, backed by a PNG cache on disk. A request records a Pending entry and queues a job. A
 * worker takes the newest job, tries the disk cache, then the file's content or a collaborative
 * item's published thumbnail, and finish marks the entry Ready, Failed or Unavailable. One mutex
 * guards the table, the queue and the counters; work_cv wakes workers and idle_cv wakes wait_idle.
 * Memory is bounded by evicting least recently used pictures and by dropping remembered failures
 * in bulk, and set_generation discards queued jobs of older generations.
 */
#include "thumbnail/service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "disk_cache.h"
#include "sources.h"
#include "vesk_ui/file_read.h"

namespace thumbnail {

namespace fs = std::filesystem;

namespace {

// About 256 KiB each at most: bounds the memory of finished pictures.
constexpr std::size_t max_pictures = 1024;
// Remembered failures are small, but a long session must not grow forever.
constexpr std::size_t max_failures = 16384;
// Older requests beyond this are dropped; scrolling back requests them anew.
constexpr std::size_t max_queued = 512;
// File limit passed to prune_cache, which runs once per service, when a worker takes its first
// job.
constexpr std::size_t max_cache_files = 4000;
// Upper bound on the bytes read from a collaborative item's published thumbnail.
constexpr std::size_t max_published_bytes = 16u << 20;
// Larger documents and pictures are not worth a worker's minutes.
constexpr std::uint64_t max_content_bytes = 1ull << 30;

// Closes the descriptor when it goes out of scope. Copying is deleted so that only one object
// closes it.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { ::close(fd_); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// generation records the generation current at queue time; set_generation drops queued jobs whose
// tag differs from the new one.
struct Job {
    ThumbKey key;
    std::string path;                   // the file, or the collaborative item
    std::optional<std::string> source;  // collaborative readable content
    bool collaborative = false;
    Category category = Category::Other;
    std::uint64_t generation = 0;
};

// last_use holds the value of use_clock at the latest access, and eviction drops the entries with
// the smallest values.
struct Entry {
    ThumbnailService::State state = ThumbnailService::State::Pending;
    vesk_ui::Image image;
    std::uint64_t last_use = 0;
};

// unavailable separates a collaborative item that had neither readable content nor a published
// thumbnail from a plain failure; only the former is retried by request_collaborative once content
// is supplied.
struct Outcome {
    std::expected<vesk_ui::Image, std::string> image;
    bool unavailable = false;
};

// Only these categories are ever queued; request marks every other category Failed at once.
bool can_picture(Category category) {
    return category == Category::Image || category == Category::Pdf || category == Category::Ebook;
}

}  // namespace

// pictures counts entries made Ready and is lowered only by eviction. failures counts failures
// since the last purge. pruned lets exactly one worker prune the disk cache. ready_count
// accumulates until take_ready_count resets it.
struct ThumbnailService::Impl {
    fs::path cache_dir;
    Decoders decoders;
    int size = default_size;

    mutable std::mutex mutex;
    mutable std::condition_variable work_cv;
    mutable std::condition_variable idle_cv;
    std::unordered_map<ThumbKey, Entry> entries;
    std::deque<Job> queue;  // newest at the back, taken first
    std::size_t running = 0;
    std::size_t pictures = 0;
    std::size_t failures = 0;
    std::uint64_t use_clock = 0;
    std::uint64_t generation = 0;
    std::uint64_t ready_count = 0;
    bool stopping = false;
    bool pruned = false;
    std::function<void()> on_ready;
    std::vector<std::thread> workers;

    void enqueue(Job job);
    void worker_loop();
    Outcome produce(const Job& job);
    std::expected<vesk_ui::Image, std::string> from_content(const std::string& path, Category category);
    void store_in_cache(const fs::path& file, const vesk_ui::Image& image);
    void finish(const ThumbKey& key, Outcome outcome);
    void evict_pictures();
    void forget_failures();
};

// Size and worker count are both raised to at least one. Workers hold the raw Impl pointer, which
// stays valid because the destructor joins them before impl_ is destroyed.
ThumbnailService::ThumbnailService(fs::path cache_dir, Decoders decoders, int size, int workers)
    : impl_(std::make_unique<Impl>()) {
    impl_->cache_dir = std::move(cache_dir);
    impl_->decoders = std::move(decoders);
    impl_->size = std::max(1, size);
    detail::prepare_cache_dir(impl_->cache_dir);
    int count = std::max(1, workers);
    for (int i = 0; i < count; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->worker_loop(); });
}

// Setting stopping and clearing the queue under the lock makes waking workers return without
// taking more work. A worker already producing finishes its job before join returns.
ThumbnailService::~ThumbnailService() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->queue.clear();
    }
    impl_->work_cv.notify_all();
    for (auto& worker : impl_->workers) worker.join();
}

// Tries the preferred directory, then the fallback if it differs, and returns nullptr when neither
// can be prepared. The worker count is left to the constructor's default.
std::unique_ptr<ThumbnailService> ThumbnailService::create(int size, const fs::path& preferred_dir,
                                                           const fs::path& fallback_dir, Decoders decoders) {
    if (detail::prepare_cache_dir(preferred_dir)) {
        return std::make_unique<ThumbnailService>(preferred_dir, std::move(decoders), size);
    }
    if (fallback_dir != preferred_dir && detail::prepare_cache_dir(fallback_dir)) {
        return std::make_unique<ThumbnailService>(fallback_dir, std::move(decoders), size);
    }
    return nullptr;
}

int ThumbnailService::size() const { return impl_->size; }

const fs::path& ThumbnailService::cache_dir() const { return impl_->cache_dir; }

// An existing entry in any state, Failed included, only has its last_use refreshed, so a failed
// key is not retried until its failure is forgotten.
void ThumbnailService::request(const ThumbKey& key, const std::string& path, Category category) {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->entries.find(key); it != impl_->entries.end()) {
        it->second.last_use = ++impl_->use_clock;
        return;
    }
    if (!can_picture(category)) {
        impl_->entries[key].state = State::Failed;
        impl_->forget_failures();
        ++impl_->failures;
        return;
    }
    impl_->enqueue({key, path, std::nullopt, false, category, impl_->generation});
}

// Unlike request, an Unavailable entry is erased and queued again when source content is now
// supplied, and the failure count is lowered to match the erased entry.
void ThumbnailService::request_collaborative(const ThumbKey& key, const std::string& item_path,
                                             std::optional<std::string> source, Category category) {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->entries.find(key); it != impl_->entries.end()) {
        // Content that has arrived since is worth one more attempt.
        bool now_readable = it->second.state == State::Unavailable && source.has_value();
        if (!now_readable) {
            it->second.last_use = ++impl_->use_clock;
            return;
        }
        impl_->entries.erase(it);
        --impl_->failures;
    }
    impl_->enqueue({key, item_path, std::move(source), true, category, impl_->generation});
}

// Returns a copy of a Ready image. Stamping last_use works in this const method because Impl is
// reached through a pointer, and it protects the picture from eviction.
std::optional<vesk_ui::Image> ThumbnailService::lookup(const ThumbKey& key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->entries.find(key);
    if (it == impl_->entries.end() || it->second.state != State::Ready) return std::nullopt;
    it->second.last_use = ++impl_->use_clock;
    return it->second.image;
}

// Unknown means no entry: never requested, evicted, forgotten, or dropped with a stale or
// overflowing queue.
ThumbnailService::State ThumbnailService::state(const ThumbKey& key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->entries.find(key);
    return it == impl_->entries.end() ? State::Unknown : it->second.state;
}

// Counts queued and in-progress jobs; a job counts as running until its ready callback has
// returned.
std::size_t ThumbnailService::pending() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->queue.size() + impl_->running;
}

// Queued jobs of other generations are dropped together with their Pending entries, so those keys
// become Unknown and can be requested again. Running jobs still finish and store their results.
// idle_cv is notified because the queue may now be empty.
void ThumbnailService::set_generation(std::uint64_t generation) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->generation = generation;
        auto stale = [generation](const Job& job) { return job.generation != generation; };
        for (const Job& job : impl_->queue) {
            if (stale(job)) impl_->entries.erase(job.key);
        }
        std::erase_if(impl_->queue, stale);
    }
    impl_->idle_cv.notify_all();
}

std::uint64_t ThumbnailService::generation() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->generation;
}

// Returns false if the timeout passes with jobs still queued or running.
bool ThumbnailService::wait_idle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->idle_cv.wait_for(lock, timeout, [this] { return impl_->queue.empty() && impl_->running == 0; });
}

// Returns the number of pictures finished since the previous call and resets it to zero.
std::uint64_t ThumbnailService::take_ready_count() {
    std::lock_guard lock(impl_->mutex);
    return std::exchange(impl_->ready_count, 0);
}

// The callback runs on a worker thread, without the mutex, after each Ready result.
void ThumbnailService::set_ready_callback(std::function<void()> callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->on_ready = std::move(callback);
}

// Called with the mutex held.
void ThumbnailService::Impl::enqueue(Job job) {
    // Overwrites the entry as Pending with a fresh last_use. When the queue exceeds max_queued,
    // the oldest job at the front is dropped with its entry; for example, the 513th queued request
    // pushes out the first.
    entries[job.key] = Entry{State::Pending, {}, ++use_clock};
    queue.push_back(std::move(job));
    if (queue.size() > max_queued) {
        entries.erase(queue.front().key);
        queue.pop_front();
    }
    work_cv.notify_one();
}

// Taking from the back serves the newest request first. running is raised under the lock, so
// pending and wait_idle never see a job that has been taken but not counted. Pruning and
// production both run outside the lock.
void ThumbnailService::Impl::worker_loop() {
    for (;;) {
        Job job;
        bool prune = false;
        {
            std::unique_lock lock(mutex);
            work_cv.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            job = std::move(queue.back());
            queue.pop_back();
            ++running;
            prune = !std::exchange(pruned, true);
        }
        if (prune) detail::prune_cache(cache_dir, max_cache_files);
        finish(job.key, produce(job));
    }
}

// Tries the disk cache first, and only when the cached name is a regular file itself rather than a
// symlink. A cached file that fails to decode or decodes empty is deleted and produced again.
// Fresh results that are not empty are fitted within size and written to the cache.
Outcome ThumbnailService::Impl::produce(const Job& job) {
    fs::path cached = cache_dir / job.key.cache_file_name();
    std::error_code ec;
    // The cache is ours, but a FIFO planted there must not block either.
    if (fs::is_regular_file(fs::symlink_status(cached, ec)) && decoders.decode_file) {
        auto image = decoders.decode_file(cached.string(), size);
        if (image && !image->empty()) {
            detail::touch(cached);
            return {detail::fit_within(*image, size)};
        }
        fs::remove(cached, ec);  // damaged: produce it again
    }

    // Starts as a failure, so a collaborative job with no source whose published thumbnail decodes
    // nothing returns this reason.
    Outcome outcome{std::unexpected(std::string("no thumbnail"))};
    if (!job.collaborative) {
        outcome.image = from_content(job.path, job.category);
    } else {
        if (job.source) outcome.image = from_content(*job.source, job.category);
        if (!outcome.image) {
            auto published = detail::read_published_thumbnail(job.path, max_published_bytes);
            if (published && decoders.decode_bytes) {
                outcome.image = decoders.decode_bytes(*published, size);
            } else if (!job.source) {
                outcome.unavailable = true;
            }
        }
    }
    if (!outcome.image) return outcome;
    if (outcome.image->empty()) return {std::unexpected(std::string("empty picture"))};
    outcome.image = detail::fit_within(*outcome.image, size);
    store_in_cache(cached, *outcome.image);
    return outcome;
}

std::expected<vesk_ui::Image, std::string> ThumbnailService::Impl::from_content(const std::string& path,
                                                                               Category category) {
    // A FIFO named like a picture would block a worker in open() for good,
    // and with it the folder's idle state and the service's shutdown; only a
    // regular file of bounded size is read, and the readers that open by
    // name get the checked descriptor's own name.
    auto opened = vesk_ui::file_read::open_regular(path, vesk_ui::file_read::Links::follow);
    // The size limit is inclusive: a file of exactly max_content_bytes is still read. The
    // /proc/self/fd name points the PDF and ebook readers at the descriptor already opened and
    // checked.
    if (!opened) return std::unexpected(opened.error().reason);
    OwnedFd fd(*opened);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(std::string("cannot examine the file"));
    if (static_cast<std::uint64_t>(status.st_size) > max_content_bytes)
        return std::unexpected(std::string("too large for a thumbnail"));
    const std::string checked = "/proc/self/fd/" + std::to_string(fd.get());
    switch (category) {
        case Category::Image:
            // The image decoder checks the file itself and keeps the name,
            // whose suffix hints at the format.
            if (!decoders.decode_file) return std::unexpected(std::string("no image decoder"));
            return decoders.decode_file(path, size);
        case Category::Pdf:
            return detail::render_pdf_first_page(checked, size);
        case Category::Ebook: {
            if (!decoders.decode_bytes) return std::unexpected(std::string("no image decoder"));
            auto cover = detail::epub_cover_bytes(checked);
            if (!cover) return std::unexpected(cover.error());
            return decoders.decode_bytes(*cover, size);
        }
        default:
            return std::unexpected(std::string("no thumbnail for this kind of file"));
    }
}

// Does nothing without an encoder, and the write's result is discarded.
void ThumbnailService::Impl::store_in_cache(const fs::path& file, const vesk_ui::Image& image) {
    if (!decoders.encode_png) return;
    auto png = decoders.encode_png(image);
    // A cache that cannot be written only costs a decode next time.
    if (png) (void)detail::write_atomically(file, *png);
}

// The callback is copied under the lock and called after it is released, so it may call back into
// the service. running is lowered only afterwards, and idle_cv is notified once the job is no
// longer counted.
void ThumbnailService::Impl::finish(const ThumbKey& key, Outcome outcome) {
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex);
        Entry& entry = entries[key];
        entry.last_use = ++use_clock;
        if (outcome.image) {
            entry.state = State::Ready;
            entry.image = std::move(*outcome.image);
            ++pictures;
            ++ready_count;
            callback = on_ready;
            evict_pictures();
        } else {
            entry.state = outcome.unavailable ? State::Unavailable : State::Failed;
            forget_failures();
            ++failures;
        }
    }
    // Still counted as pending while the callback runs, so that whoever
    // waits for idleness also sees its effect.
    if (callback) callback();
    {
        std::lock_guard lock(mutex);
        --running;
    }
    idle_cv.notify_all();
}

// Called with the mutex held: drops the least recently used quarter.
void ThumbnailService::Impl::evict_pictures() {
    // For example, at 1025 pictures, 257 are dropped and 768 kept. nth_element moves the 257
    // smallest last_use values to the front without sorting the rest. The keys are copied before
    // erasing because the pairs point into the map.
    if (pictures <= max_pictures) return;
    std::vector<std::pair<std::uint64_t, const ThumbKey*>> ready;
    ready.reserve(pictures);
    for (const auto& [key, entry] : entries) {
        if (entry.state == State::Ready) ready.emplace_back(entry.last_use, &key);
    }
    std::size_t drop = ready.size() - (max_pictures - max_pictures / 4);
    std::nth_element(ready.begin(), ready.begin() + std::ptrdiff_t(drop), ready.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ThumbKey> victims;
    for (std::size_t i = 0; i < drop; ++i) victims.push_back(*ready[i].second);
    for (const auto& key : victims) entries.erase(key);
    pictures -= drop;
}

// Called with the mutex held, before a failure is added.
void ThumbnailService::Impl::forget_failures() {
    // Once the count reaches max_failures, every Failed and Unavailable entry is erased at once
    // rather than only the oldest, and those keys are attempted again on their next request.
    if (failures < max_failures) return;
    std::erase_if(entries, [](const auto& item) {
        return item.second.state == State::Failed || item.second.state == State::Unavailable;
    });
    failures = 0;
}

}  // namespace thumbnail
