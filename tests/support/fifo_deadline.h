// A guard for tests that hand a FIFO to code that must not block on it.
//
// A reader that opens a FIFO without O_NONBLOCK waits in open() until a
// writer comes. Unless dismissed first, the guard opens the write end after
// a grace period, which wakes such a reader; fired() then tells the test that
// the code blocked, so a regression fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace files_test {

class FifoDeadline {
public:
    explicit FifoDeadline(std::string fifo, std::chrono::seconds grace = std::chrono::seconds(10))
        : fifo_(std::move(fifo)), thread_([this, grace] { watch(grace); }) {}
    ~FifoDeadline() { dismiss(); }
    FifoDeadline(const FifoDeadline&) = delete;
    FifoDeadline& operator=(const FifoDeadline&) = delete;

    // Stops the guard; gives whether it had to wake a blocked reader.
    bool dismiss() {
        {
            std::lock_guard lock(mutex_);
            dismissed_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    void watch(std::chrono::seconds grace) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return dismissed_; })) return;
        // Only succeeds while someone has the read end open (or waits to).
        int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        fired_ = true;
        ::close(fd);
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dismissed_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace files_test
