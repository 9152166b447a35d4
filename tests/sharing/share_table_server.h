// A share service for the area's tests: a real listening socket in a thread
// of the test, speaking the real wire format through the program's codec and
// answering each request from the test's table. It can hold its answers
// back, as a stalled service would.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service_peer.h"
#include "sharing/share_messages.h"

namespace sharing_test {

class TableShareServer {
public:
    using Answer = std::function<file_explorer::sharing::ShareResponse(const file_explorer::sharing::ShareRequest&)>;

    TableShareServer(const std::string& path, Answer answer) : path_(path), answer_(std::move(answer)) {
        // A socket left by an earlier server of the same test.
        ::unlink(path.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (listener_ < 0 || path.size() >= sizeof address.sun_path) return;
        path.copy(address.sun_path, path.size());
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            return;
        thread_ = std::thread([this] { serve(); });
    }
    ~TableShareServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            held_ = false;
        }
        changed_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        ::unlink(path_.c_str());
    }
    TableShareServer(const TableShareServer&) = delete;
    TableShareServer& operator=(const TableShareServer&) = delete;

    bool listening() const { return thread_.joinable(); }
    // Requests are read and recorded but not answered until release().
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    std::vector<file_explorer::sharing::ShareRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            answer_one(fd);
            ::close(fd);
        }
    }

    void answer_one(int fd) {
        auto request = file_explorer::sharing::decode_share_request(receive_frame(fd));
        if (!request) return;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(*request.value);
            changed_.wait(lock, [&] { return !held_; });
            if (stopping_) return;
        }
        if (auto payload = file_explorer::sharing::encode_share_response(answer_(*request.value)))
            send_bytes(fd, frame(*payload.value));
    }

    std::string path_;
    Answer answer_;
    int listener_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool stopping_ = false;
    std::vector<file_explorer::sharing::ShareRequest> requests_;
};

}  // namespace sharing_test
