/*
 * Runs catalog searches on one background thread, with at most one queued request and one
 * undelivered answer, all guarded by one mutex. submit replaces any queued request under a new,
 * higher ticket and starts the thread on first use. run takes the request and searches with the
 * lock released, then keeps the answer only if it is newer than the one already held. take and
 * wait hand that answer out and clear it.
 */
#include "vesk_ui/search_thread.h"

#include <utility>

namespace vesk_ui {

SearchThread::~SearchThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queued_.reset();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::uint64_t SearchThread::submit(std::vector<SearchProvider> providers, std::string query,
                                   std::optional<std::size_t> limit) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        ticket = ++last_ticket_;
        queued_ = Request{ticket, std::move(providers), std::move(query), limit};
        // Started on first use, so windows that never search keep no thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
    return ticket;
}

void SearchThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || queued_.has_value(); });
        if (stopping_) return;
        Request request = std::move(*queued_);
        queued_.reset();
        running_ = true;
        lock.unlock();
        SearchAnswer answer{request.ticket, request.query, search_all(request.providers, request.query, request.limit)};
        lock.lock();
        running_ = false;
        // An answer to an older query than one already given is of no use.
        if (!answer_ || answer_->ticket < answer.ticket) answer_ = std::move(answer);
        wake_.notify_all();
    }
}

std::optional<SearchAnswer> SearchThread::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(answer_, std::nullopt);
}

bool SearchThread::busy() const {
    std::lock_guard lock(mutex_);
    return queued_.has_value() || running_ || answer_.has_value();
}

std::optional<SearchAnswer> SearchThread::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const std::uint64_t want = last_ticket_;
    // Waits only for an answer to the newest ticket submitted so far. An answer to an earlier
    // ticket ends in nullopt after the timeout and stays held.
    wake_.wait_for(lock, timeout, [&] { return answer_ && answer_->ticket >= want; });
    if (!answer_ || answer_->ticket < want) return std::nullopt;
    return std::exchange(answer_, std::nullopt);
}

}  // namespace vesk_ui
