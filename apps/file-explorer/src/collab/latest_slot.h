// The one place a worker leaves its result for the UI thread: a mutex-guarded
// optional value. A new result replaces one still unread.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace file_explorer::collab {

template <class T>
class LatestSlot {
public:
    void put(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<T> value_;
};

}  // namespace file_explorer::collab
