// The loop's nearby carrier against a small runtime stand-in on a real
// local socket: every request gets exactly one message back, whether the
// runtime answers, is absent, drops the link, sends garbage or stalls, and
// the automation door keeps answering all the while.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTimer>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "support.h"
#include "vesk_ui/automation.h"
#include "vesk_ui/nearby.h"
#include "vesk_ui/painter.h"

namespace vesk_ui {
namespace {

using nlohmann::json;

// Queues one snapshot request per key press and lists what came back.
class ChannelRoot : public Widget {
public:
    void draw(Painter&, const DrawContext&) override {}
    bool handle_event(const Event& event, EventContext& ctx) override {
        const auto* key = event.key();
        if (!key || !key->pressed) return false;
        queued_.push_back({"test.app", next_id_++, nearby::SnapshotBody{}});
        ctx.handled = true;
        return true;
    }
    std::vector<nearby::Request> take_nearby_requests() override { return std::exchange(queued_, {}); }
    void deliver_nearby_message(nearby::Message m) override {
        json entry{{"id", m.id}};
        if (const auto* f = std::get_if<nearby::ChannelFailure>(&m.reply)) entry["failure"] = f->text;
        if (std::holds_alternative<nearby::DoneReply>(m.reply)) entry["reply"] = "done";
        delivered_.push_back(std::move(entry));
    }
    std::string automation_snapshot() const override { return json{{"delivered", delivered_}}.dump(); }

private:
    std::vector<nearby::Request> queued_;
    std::uint64_t next_id_ = 1;
    json delivered_ = json::array();
};

enum class Runtime { Absent, Answers, Drops, Garbage, Oversized, Stalls };

// The runtime stand-in: listens where the carrier looks, reads request
// frames and behaves as told.
class FakeRuntime {
public:
    FakeRuntime(const std::string& dir, Runtime mode) : mode_(mode) {
        if (mode == Runtime::Absent) return;
        std::filesystem::create_directories(dir + "/vesk-nearby");
        const std::string path = dir + "/vesk-nearby/runtime.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
        ::listen(listener_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeRuntime() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }

private:
    bool wait_readable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    // One connection after another: a link the runtime ended is dialled
    // again by the next request.
    void serve() {
        while (wait_readable(listener_)) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            serve_link(fd);
            ::close(fd);
        }
    }
    void serve_link(int fd) {
        std::string in;
        while (wait_readable(fd)) {
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            in.append(chunk, std::size_t(n));
            while (in.size() >= 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(in.data());
                const std::size_t length = std::size_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
                if (in.size() < 4 + length) break;
                const json request = json::parse(in.substr(4, length));
                in.erase(0, 4 + length);
                if (!answer(fd, request)) return;
            }
        }
    }
    // False when the link is to end.
    bool answer(int fd, const json& request) {
        std::string out;
        switch (mode_) {
            case Runtime::Answers:
                out = nearby::frame(json{{"id", request["id"]}, {"reply", "done"}}.dump());
                break;
            case Runtime::Drops: return false;
            case Runtime::Garbage: out = nearby::frame("{\"id\":1,\"reply\":"); break;
            case Runtime::Oversized: out = std::string("\x7f\0\0\0", 4); break;
            case Runtime::Stalls:
            case Runtime::Absent: return true;
        }
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        return true;
    }

    Runtime mode_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

json delivered(test::DoorClient& c) {
    json snap = c.call({{"op", "snapshot"}});
    return snap.value("result", json::object()).value("delivered", json::array());
}

// Presses a key `presses` times (a request each) and waits up to five
// seconds for as many messages.
json exchange(test::DoorClient& c, int presses) {
    for (int i = 0; i < presses; ++i) c.call({{"op", "key"}, {"key", "a"}});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    json got = delivered(c);
    while (int(got.size()) < presses && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = delivered(c);
    }
    return got;
}

void with_runtime(Runtime mode, const std::function<void(test::DoorClient&)>& body) {
    test::TempDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("VESK_NEARBY_REPLY_BOUND_MS", "400", 1);
    FakeRuntime runtime(dir.path(), mode);
    const std::string path = test::unique_socket_path();
    auto host = AutomationHost::create(std::make_unique<ChannelRoot>(), {320, 240}, path);
    ASSERT_TRUE(host) << host.error();
    std::thread client([&] {
        test::DoorClient c(path);
        EXPECT_TRUE(c.connected());
        body(c);
        c.request(R"({"op":"quit"})");
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "door did not quit";
        (*host)->stop();
    });
    watchdog.start(30000);
    (*host)->run();
    client.join();
    ::unsetenv("VESK_NEARBY_REPLY_BOUND_MS");
}

TEST(NearbyCarrier, RepliesComeBackByIdentifier) {
    with_runtime(Runtime::Answers, [](test::DoorClient& c) {
        const json got = exchange(c, 3);
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i]["id"], i + 1);
            EXPECT_EQ(got[i]["reply"], "done");
        }
    });
}

TEST(NearbyCarrier, EveryFaultEndsEachRequestWithOneChannelFailure) {
    struct Case {
        Runtime mode;
        const char* says;
        // A runtime that drops the link may be caught reading the end or
        // writing into it, whichever the carrier does first.
        const char* or_says = nullptr;
    };
    for (const Case& k : {Case{Runtime::Absent, "no nearby runtime at "},
                          Case{Runtime::Drops, "closed the link", "the link to the nearby runtime broke"},
                          Case{Runtime::Garbage, "malformed reply"}, Case{Runtime::Oversized, "a reply of 2130706432 bytes"},
                          Case{Runtime::Stalls, "did not answer within 0.4 s"}}) {
        with_runtime(k.mode, [&](test::DoorClient& c) {
            const json got = exchange(c, 2);
            ASSERT_EQ(got.size(), 2u) << k.says << got.dump();
            for (const auto& m : got) {
                const std::string failure = m.value("failure", "");
                const bool named = failure.find(k.says) != std::string::npos ||
                                   (k.or_says && failure.find(k.or_says) != std::string::npos);
                EXPECT_TRUE(named) << m.dump();
            }
            // Nothing more arrives for them, and the door still answers.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            EXPECT_EQ(delivered(c).size(), 2u) << k.says;
        });
    }
}

TEST(NearbyCarrier, AStalledRuntimeLeavesTheDoorAnswering) {
    with_runtime(Runtime::Stalls, [](test::DoorClient& c) {
        c.call({{"op", "key"}, {"key", "a"}});
        // While the request waits, the door goes on answering at once.
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(delivered(c).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        EXPECT_EQ(delivered(c).size(), 1u);
    });
}

}  // namespace
}  // namespace vesk_ui
