// The toolkit's search thread: queries over the application's catalogs run
// here, never on the UI thread. A newer query replaces one still waiting;
// the UI thread picks the newest answer up at its next poll.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vesk_ui/search_catalog.h"

namespace vesk_ui {

struct SearchAnswer {
    std::uint64_t ticket = 0;
    std::string query;
    std::vector<SearchGroup> groups;
};

class SearchThread {
public:
    SearchThread() = default;
    // Waits for a running query to finish (queries are short and bounded).
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    // Queues the query, dropping one not started yet; returns its ticket.
    std::uint64_t submit(std::vector<SearchProvider> providers, std::string query,
                         std::optional<std::size_t> limit = {});
    // The newest finished answer, once.
    std::optional<SearchAnswer> take();
    // A query is queued or running, or its answer not taken yet.
    bool busy() const;
    // Waits up to `timeout` for the answer to the last submitted query.
    std::optional<SearchAnswer> wait(std::chrono::milliseconds timeout);

private:
    struct Request {
        std::uint64_t ticket = 0;
        std::vector<SearchProvider> providers;
        std::string query;
        std::optional<std::size_t> limit;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> queued_;
    std::optional<SearchAnswer> answer_;
    std::uint64_t last_ticket_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vesk_ui
