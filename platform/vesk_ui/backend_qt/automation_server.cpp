/*
 * Serves a local Unix stream socket where each client sends one JSON request per line and gets one
 * JSON reply line per request, in order. Qt socket notifiers drive accept, read and write.
 * Incoming bytes are split into bounded lines queued per client, and process answers them through
 * handle, which drives the Driver and root Widget: snapshots, accessibility tree, resource
 * operations, synthetic key, pointer and wheel input, and off-screen rendering. A wait_idle
 * request parks its client until the driver is idle or a deadline passes; check_waits, run by a
 * poll timer and after driver work, sends the deferred reply and resumes the queue. Closed clients
 * are marked dead and erased on a later event-loop turn.
 */
#include "automation_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "access_tree.h"
#include "vesk_ui/bounded_json.h"
#include "vesk_ui/offscreen.h"
#include "vesk_ui/services.h"
#include "vesk_ui/shot.h"

namespace vesk_ui::qt {

using json = nlohmann::ordered_json;

namespace {

// Connections beyond this many live clients are accepted and then closed at once.
constexpr std::size_t kMaxClients = 16;
// Bound on pointer coordinates and wheel deltas.
constexpr double kMaxCoordinate = 1e6;
// A client that neither reads its replies nor stops sending is dropped
// before it can exhaust memory.
constexpr std::size_t kMaxBuffered = 16u << 20;
// Size of the stack buffer used for each read call.
constexpr std::size_t kReadChunk = 64u << 10;
// Poll interval of the timer that checks pending waits.
constexpr int kWaitPollMs = 10;
constexpr int kDefaultWaitMs = 5000;
// Longest wait_idle timeout a request may ask for: 600000 ms, ten minutes.
constexpr int kMaxWaitMs = 600000;
// Work due within this horizon counts as pending for wait_idle: a root that
// polls a worker every few milliseconds is busy, one that refreshes its
// folder every second between requests is idle.
constexpr auto kIdleHorizon = std::chrono::milliseconds(100);

// Indent -1 keeps the dump on one line, which the line protocol needs. Invalid UTF-8 in strings is
// replaced instead of throwing.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Replies are {"ok":true,"result":…} or {"ok":false,"error":"…"}; ordered_json keeps "ok" first.
std::string ok_reply(json result) {
    json j;
    j["ok"] = true;
    j["result"] = std::move(result);
    return dump(j);
}

std::string error_reply(std::string_view text) {
    json j;
    j["ok"] = false;
    j["error"] = std::string(text);
    return dump(j);
}

std::string errno_text(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

bool blank(std::string_view s) {
    // Lines of only spaces, tabs and CRs are skipped; an empty string also counts as blank.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Typed access to request fields; the first wrong type is remembered.
class Fields {
public:
    explicit Fields(const json& j) : j_(j) {}

    std::optional<std::string> text(const char* name) {
        auto it = j_.find(name);
        // Missing and null both mean absent. A present field of the wrong type sets the error and
        // also returns nullopt, so callers must check ok() before treating nullopt as absent.
        if (it == j_.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) return fail(name, "text");
        return it->get<std::string>();
    }
    std::optional<double> number(const char* name) {
        auto it = j_.find(name);
        if (it == j_.end() || it->is_null()) return std::nullopt;
        // Positions and deltas: far beyond any screen is a mistake, and would
        // turn into infinities in single precision.
        if (!it->is_number() || !(std::fabs(it->get<double>()) <= kMaxCoordinate))
            return fail(name, "a number from -1000000 to 1000000");
        return it->get<double>();
    }
    std::optional<long long> integer(const char* name, long long lo, long long hi) {
        auto it = j_.find(name);
        if (it == j_.end() || it->is_null()) return std::nullopt;
        if (!it->is_number_integer()) return fail(name, "an integer");
        // An unsigned value above hi is refused before get<long long>, whose range cannot hold the
        // largest unsigned values.
        if (it->is_number_unsigned() && it->get<unsigned long long>() > (unsigned long long)hi)
            return fail(name, fmt::format("an integer from {} to {}", lo, hi));
        long long v = it->get<long long>();
        if (v < lo || v > hi) return fail(name, fmt::format("an integer from {} to {}", lo, hi));
        return v;
    }
    const json* raw(const char* name) const {
        auto it = j_.find(name);
        // Gives the field as it is, including a null, for callers that check its type themselves.
        return it == j_.end() ? nullptr : &*it;
    }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void require(bool present, const char* name) {
        // The first problem wins: a missing field is recorded only if no earlier error exists.
        if (!present && error_.empty()) error_ = fmt::format("missing field \"{}\"", name);
    }

private:
    // Returns nullopt_t so the typed getters can write return fail(…).
    std::nullopt_t fail(const char* name, std::string_view what) {
        if (error_.empty()) error_ = fmt::format("field \"{}\" must be {}", name, what);
        return std::nullopt;
    }
    const json& j_;
    std::string error_;
};

// A rect as [left, top, right, bottom].
json rect_json(const Rect& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

// Recursive, so the reply holds the whole subtree; caret and anchor appear only on nodes with a
// text caret.
json node_json(const AccessNode& n) {
    json j;
    j["role"] = role_name(n.role);
    j["label"] = n.label;
    j["description"] = n.description;
    j["value"] = n.value;
    j["id"] = n.id;
    j["flags"] = n.flags;
    j["rect"] = rect_json(n.rect);
    if (n.text_caret) {
        j["caret"] = n.text_caret->caret;
        j["anchor"] = n.text_caret->anchor;
    }
    json kids = json::array();
    for (const auto& c : n.children) kids.push_back(node_json(c));
    j["children"] = std::move(kids);
    return j;
}

json resource_json(const vesk_actions::Resource& r) {
    json ops = json::array();
    for (const auto& op : r.operations) {
        json o;
        o["name"] = op.name;
        o["title"] = op.title;
        o["action"] = op.action;
        // The payload is embedded as JSON when it parses; otherwise the raw string is sent, so a
        // payload that does not parse still shows.
        json payload = json::parse(op.payload_json, nullptr, false);
        o["payload"] = payload.is_discarded() ? json(op.payload_json) : std::move(payload);
        // The class as its number: 1 is Effect, 2 is View.
        o["class"] = int(op.operation_class);
        // Absent optionals become explicit nulls, so every operation object has the same keys.
        if (op.unavailable)
            o["unavailable"] = json{{"code", op.unavailable->code}, {"text", op.unavailable->text}};
        else
            o["unavailable"] = nullptr;
        if (op.text_argument)
            o["text_argument"] = json{{"name", op.text_argument->name},
                                      {"prompt", op.text_argument->prompt},
                                      {"default", op.text_argument->default_value}};
        else
            o["text_argument"] = nullptr;
        ops.push_back(std::move(o));
    }
    json j;
    j["id"] = r.id;
    j["kind"] = r.kind;
    j["label"] = r.label;
    j["operations"] = std::move(ops);
    return j;
}

std::optional<Button> button_named(const std::string& name) {
    if (name == "primary") return Button::Primary;
    if (name == "secondary") return Button::Secondary;
    if (name == "middle") return Button::Middle;
    return std::nullopt;
}

std::optional<PointerKind> pointer_kind_named(const std::string& name) {
    if (name == "move") return PointerKind::Move;
    if (name == "down") return PointerKind::Down;
    if (name == "up") return PointerKind::Up;
    if (name == "leave") return PointerKind::Leave;
    return std::nullopt;
}

// Marks input as coming from the door for the span of one request.
class SyntheticInput {
public:
    // Sets the synthetic flag for one request's dispatches and clears it on every way out,
    // including an exception.
    explicit SyntheticInput(Driver& d) : d_(d) { d_.set_synthetic(true); }
    ~SyntheticInput() { d_.set_synthetic(false); }

private:
    Driver& d_;
};

}  // namespace

// State of one connection. partial holds the bytes after the last newline, and discarding skips
// the rest of an overlong line. lines holds complete requests, with queued_bytes their total text
// size, and out holds reply bytes not yet sent. wait_until is set while a wait_idle is pending and
// stops further lines from being processed. eof means the peer closed its side; dead means closed
// and waiting for reap.
struct AutomationServer::Client {
    struct Line {
        std::string text;
        bool oversized = false;
    };
    int fd = -1;
    std::string partial;
    bool discarding = false;
    std::deque<Line> lines;
    std::size_t queued_bytes = 0;
    std::string out;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
    std::optional<Clock::time_point> wait_until;
    long long wait_ms = 0;
    bool eof = false;
    bool dead = false;
};

AutomationServer::AutomationServer(Driver& driver, std::string app_label, std::function<void()> quit)
    : driver_(driver), app_label_(std::move(app_label)), quit_(std::move(quit)) {
    // The timer is not started here; wait_idle and check_waits start and stop it.
    wait_timer_.setInterval(kWaitPollMs);
    QObject::connect(&wait_timer_, &QTimer::timeout, [this] { check_waits(); });
}

std::expected<std::unique_ptr<AutomationServer>, std::string> AutomationServer::listen(
    const std::string& path, Driver& driver, std::string app_label, std::function<void()> quit) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must fit in sun_path with room for a terminator. addr was zeroed, so the memcpy
    // leaves it terminated.
    if (path.empty()) return std::unexpected(std::string("empty automation socket path"));
    if (path.size() >= sizeof(addr.sun_path))
        return std::unexpected(fmt::format("automation socket path is longer than {} bytes", sizeof(addr.sun_path) - 1));
    std::memcpy(addr.sun_path, path.data(), path.size());

    struct stat st{};
    // lstat refuses a symlink at the path rather than following it; only an existing socket is
    // unlinked.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return std::unexpected(fmt::format("{} exists and is not a socket", path));
        ::unlink(path.c_str());  // left behind by an earlier run
    }
    std::unique_ptr<AutomationServer> server(new AutomationServer(driver, std::move(app_label), std::move(quit)));
    // Non-blocking, so the accept loop ends on EAGAIN instead of blocking the event loop.
    server->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (server->listen_fd_ < 0) return std::unexpected(errno_text("socket"));
    // Early returns destroy the server, whose destructor closes the descriptor. path_ is set only
    // after bind, so a failed bind never unlinks another file.
    if (::bind(server->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        return std::unexpected(errno_text(fmt::format("bind {}", path)));
    server->path_ = path;
    // The door drives the whole application: only its user may use it.
    ::chmod(path.c_str(), 0600);
    // The inode lets the destructor tell its own socket from one another process later puts at the
    // same path.
    if (::stat(path.c_str(), &st) == 0) server->inode_ = st.st_ino;
    if (::listen(server->listen_fd_, 8) != 0) return std::unexpected(errno_text(fmt::format("listen {}", path)));
    server->listen_notifier_ = std::make_unique<QSocketNotifier>(server->listen_fd_, QSocketNotifier::Read);
    AutomationServer* self = server.get();
    QObject::connect(server->listen_notifier_.get(), &QSocketNotifier::activated, [self] { self->accept_clients(); });
    // Pending waits are also checked right after each piece of driver work, not only on the poll
    // timer.
    driver.set_after_work([self] { self->check_waits(); });
    return server;
}

AutomationServer::~AutomationServer() {
    // Detached first, so the driver cannot call back into a server being destroyed.
    driver_.set_after_work(nullptr);
    wait_timer_.stop();
    for (auto& c : clients_) {
        // Notifiers of clients already closed were set to nullptr, and deleting nullptr does
        // nothing.
        delete c->reader;
        delete c->writer;
        if (c->fd >= 0) ::close(c->fd);
    }
    listen_notifier_.reset();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    // Removes the socket only if it is still ours.
    struct stat st{};
    if (!path_.empty() && ::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_)
        ::unlink(path_.c_str());
}

void AutomationServer::accept_clients() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN, or a client that went away already
        // Dead clients still listed until reap are not counted.
        std::size_t live = std::count_if(clients_.begin(), clients_.end(), [](auto& c) { return !c->dead; });
        if (live >= kMaxClients) {
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        Client* c = client.get();
        c->reader = new QSocketNotifier(fd, QSocketNotifier::Read);
        // The lambdas capture a raw Client pointer. It stays usable because close_client disables
        // the notifiers before the Client is erased by a later reap.
        QObject::connect(c->reader, &QSocketNotifier::activated, [this, c] { read_client(*c); });
        c->writer = new QSocketNotifier(fd, QSocketNotifier::Write);
        c->writer->setEnabled(false);
        QObject::connect(c->writer, &QSocketNotifier::activated, [this, c] { flush(*c); });
        clients_.push_back(std::move(client));
    }
}

void AutomationServer::read_client(Client& c) {
    if (c.dead) return;
    char buf[kReadChunk];
    // Bounded per wake-up, so one busy client cannot starve the window.
    for (int round = 0; round < 16; ++round) {
        ssize_t n = ::read(c.fd, buf, sizeof(buf));
        if (n > 0) {
            // Checked after each chunk: queued complete lines over kMaxBuffered close the
            // connection.
            split_lines(c, buf, std::size_t(n));
            if (c.queued_bytes > kMaxBuffered) {
                close_client(c);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of input (or a broken connection): answer what is complete,
        // then close once everything is written.
        if (!c.partial.empty() && !c.discarding && !blank(c.partial)) c.lines.push_back({std::move(c.partial), false});
        c.partial.clear();
        c.eof = true;
        c.reader->setEnabled(false);
        break;
    }
    // Runs after every wake-up, so complete lines are answered even when more data is still to
    // come.
    process(c);
}

void AutomationServer::split_lines(Client& c, const char* data, std::size_t size) {
    // Appends each newline-delimited piece to partial and queues finished lines, with a CR before
    // the newline stripped. A line growing past kMaxRequest becomes one oversized marker, and the
    // rest of it up to the next newline is skipped. For example, a line of kMaxRequest+10 bytes
    // spread over two reads gives one marker, and parsing resumes with the next line.
    std::size_t start = 0;
    while (start < size) {
        const void* nl = std::memchr(data + start, '\n', size - start);
        const std::size_t end = nl ? std::size_t(static_cast<const char*>(nl) - data) : size;
        if (c.discarding) {
            if (nl) c.discarding = false;
            start = end + 1;
            continue;
        }
        c.partial.append(data + start, end - start);
        if (c.partial.size() > kMaxRequest) {
            c.lines.push_back({{}, true});
            c.partial.clear();
            // If the newline is in this chunk, start = end + 1 already skips the rest, so
            // discarding stays off.
            c.discarding = nl == nullptr;
        } else if (nl) {
            if (!c.partial.empty() && c.partial.back() == '\r') c.partial.pop_back();
            if (!blank(c.partial)) {
                c.queued_bytes += c.partial.size();
                c.lines.push_back({std::move(c.partial), false});
            }
            c.partial.clear();
        }
        start = end + 1;
    }
}

void AutomationServer::process(Client& c) {
    // One line at a time. A pending wait stops the loop until check_waits clears wait_until, which
    // keeps replies in request order.
    while (!c.dead && !c.wait_until && !c.lines.empty()) {
        Client::Line line = std::move(c.lines.front());
        c.lines.pop_front();
        // Takes back what split_lines added for this line; oversized markers added nothing and
        // have empty text.
        c.queued_bytes -= std::min(c.queued_bytes, line.text.size());
        if (line.oversized) {
            send_reply(c, error_reply(fmt::format("request longer than {} bytes", kMaxRequest)));
            continue;
        }
        // handle returns nullopt for a wait_idle whose reply is deferred.
        if (auto reply = handle(c, line.text)) send_reply(c, std::move(*reply));
    }
    // Closes only once the peer has closed and every queued request is answered and written;
    // otherwise flush closes later.
    if (!c.dead && c.eof && c.lines.empty() && !c.wait_until && c.out.empty()) close_client(c);
}

void AutomationServer::send_reply(Client& c, std::string line) {
    if (c.dead) return;
    c.out += line;
    c.out += '\n';
    flush(c);
}

void AutomationServer::flush(Client& c) {
    while (!c.dead && !c.out.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; that failure closes the client
        // instead.
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is full. Replies piling past kMaxBuffered mean the client is not reading;
        // otherwise the write notifier calls flush again when the socket is writable.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (c.out.size() > kMaxBuffered) {
                close_client(c);
                return;
            }
            c.writer->setEnabled(true);
            return;
        }
        close_client(c);
        return;
    }
    if (c.dead) return;
    c.writer->setEnabled(false);
    // Same closing rule as in process, applied once the output has fully drained.
    if (c.eof && c.lines.empty() && !c.wait_until) close_client(c);
}

void AutomationServer::close_client(Client& c) {
    // Calling it twice does nothing.
    if (c.dead) return;
    c.dead = true;
    c.wait_until.reset();
    // The notifiers may be the ones whose signal is running: delete later.
    c.reader->setEnabled(false);
    c.writer->setEnabled(false);
    c.reader->deleteLater();
    c.writer->deleteLater();
    c.reader = c.writer = nullptr;
    ::close(c.fd);
    c.fd = -1;
    if (!reap_posted_) {
        reap_posted_ = true;
        // At most one reap is posted per batch of closes. wait_timer_ is the context object, so
        // the call is dropped if the server is destroyed first.
        QTimer::singleShot(0, &wait_timer_, [this] { reap(); });
    }
}

void AutomationServer::reap() {
    reap_posted_ = false;
    // Frees every dead Client at once, on an event-loop turn after the one that closed it.
    std::erase_if(clients_, [](const auto& c) { return c->dead; });
}

void AutomationServer::check_waits() {
    bool waiting = false;
    // Indexed loop over clients_, which is not resized here because reap is deferred; send_reply
    // and process only mark clients dead.
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        Client& c = *clients_[i];
        if (c.dead || !c.wait_until) continue;
        // Idle is checked before the deadline, so an idle driver wins even past the timeout.
        // process then resumes the queued lines, which may start a new wait.
        if (driver_.idle(kIdleHorizon)) {
            c.wait_until.reset();
            send_reply(c, ok_reply("idle"));
            process(c);
        } else if (Clock::now() >= *c.wait_until) {
            c.wait_until.reset();
            send_reply(c, error_reply(fmt::format("not idle after {} ms", c.wait_ms)));
            process(c);
        }
        if (!c.dead && c.wait_until) waiting = true;
    }
    // The timer runs only while some client is waiting.
    if (waiting && !wait_timer_.isActive()) wait_timer_.start();
    if (!waiting) wait_timer_.stop();
}

namespace {

// action is required. class must be 1 or 2 and defaults to 1, Effect. resource may be absent and
// becomes empty. Any payload is re-serialized; an absent one keeps the default "null". args, when
// present and not null, must be an object whose values are all text.
std::expected<vesk_actions::Invocation, std::string> read_invocation(Fields& f) {
    vesk_actions::Invocation inv;
    auto action = f.text("action");
    auto cls = f.integer("class", 1, 2);
    auto resource = f.text("resource");
    f.require(action.has_value(), "action");
    if (!f.ok()) return std::unexpected(f.error());
    inv.action = *action;
    inv.operation_class = vesk_actions::OperationClass(cls.value_or(1));
    inv.resource_id = resource.value_or("");
    // A null payload dumps to "null", the same as an absent one.
    if (const json* payload = f.raw("payload")) inv.payload_json = dump(*payload);
    if (const json* args = f.raw("args"); args && !args->is_null()) {
        if (!args->is_object()) return std::unexpected(std::string("field \"args\" must be an object"));
        for (const auto& [name, value] : args->items()) {
            if (!value.is_string()) return std::unexpected(fmt::format("argument \"{}\" must be text", name));
            inv.text_args[name] = value.get<std::string>();
        }
    }
    return inv;
}

// "invoke" keeps its plain answer; "start" answers an object that carries
// the operation's identifier.
json outcome_json(bool start, const char* outcome, const std::string& id) {
    // For example, start with a Started outcome gives {"outcome":"started","id":"op-3"}, while
    // invoke gives just "started".
    if (!start) return outcome;
    json j{{"outcome", outcome}};
    if (!id.empty()) j["id"] = id;
    return j;
}

}  // namespace

std::optional<std::string> AutomationServer::handle(Client& c, const std::string& line) {
    // Nesting beyond the bound would overflow the stack in every later walk
    // of the request (the payload is dumped again), so it is malformed too.
    if (!json_within_depth(line)) return error_reply("malformed JSON");
    json req = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (req.is_discarded()) return error_reply("malformed JSON");
    if (!req.is_object()) return error_reply("a request is a JSON object");
    auto op_it = req.find("op");
    if (op_it == req.end() || !op_it->is_string()) return error_reply("missing field \"op\"");
    const std::string op = op_it->get<std::string>();
    Fields f(req);
    Widget& root = driver_.root();

    try {
        // Queries settle the driver first, so the answer reflects work already due.
        if (op == "snapshot") {
            driver_.settle();
            json snap = json::parse(root.automation_snapshot(), nullptr, false);
            if (snap.is_discarded()) return error_reply("the snapshot is not valid JSON");
            return ok_reply(std::move(snap));
        }
        if (op == "accessibility") {
            driver_.settle();
            return ok_reply(node_json(access_tree(root, app_label_)));
        }
        if (op == "title") {
            driver_.settle();
            const std::string title = root.window_title();
            return ok_reply(title.empty() ? app_label_ : title);
        }
        // Resources are read without settling first.
        if (op == "resources") {
            json list = json::array();
            for (const auto& r : root.resources()) list.push_back(resource_json(r));
            return ok_reply(std::move(list));
        }
        if (op == "invoke" || op == "start") {
            auto inv = read_invocation(f);
            if (!inv) return error_reply(inv.error());
            const bool start = op == "start";
            std::string document;
            if (start) {
                auto doc = f.text("document");
                if (!f.ok()) return error_reply(f.error());
                document = doc.value_or("");
                // Ids count up per server as op-1, op-2 and so on. One is set before the call, so
                // the root can file the completion record under it.
                inv->operation_id = fmt::format("op-{}", ++last_operation_);
            }
            auto outcome = start ? root.start_resource_operation_with_document(*inv, document)
                                 : root.invoke_resource_operation_v2(*inv);
            // After the call the driver settles, then invalidates and schedules so the window
            // repaints whatever the operation changed.
            driver_.settle();
            driver_.invalidate();
            driver_.schedule();
            switch (outcome.kind) {
            case vesk_actions::InvokeOutcome::Kind::Success: return ok_reply(outcome_json(start, "success", {}));
            case vesk_actions::InvokeOutcome::Kind::NotHandled:
                return ok_reply(outcome_json(start, "not_handled", {}));
            case vesk_actions::InvokeOutcome::Kind::Started:
                return ok_reply(outcome_json(start, "started", start ? inv->operation_id : std::string()));
            case vesk_actions::InvokeOutcome::Kind::Failure: return error_reply(outcome.failure);
            }
            // Reached only for a kind that matches no case above.
            return error_reply("unknown outcome");
        }
        if (op == "completion") {
            auto id = f.text("operation");
            // "id" is accepted when "operation" is absent.
            if (!id) id = f.text("id");
            f.require(id.has_value(), "operation");
            if (!f.ok()) return error_reply(f.error());
            auto done = root.take_completed_operation(*id);
            driver_.settle();
            // A null result means no completion record came back for this id.
            if (!done) return ok_reply(nullptr);
            return ok_reply(json{{"operation", done->id},
                                 {"success", done->success},
                                 {"code", done->code},
                                 {"text", done->text}});
        }
        if (op == "clipboard") return ok_reply(vesk_ui::platform_services().clipboard_text());
        if (op == "key") {
            auto key = f.text("key");
            auto text = f.text("text");
            auto mods = f.integer("mods", 0, 0xffffffffLL);
            if (!f.ok()) return error_reply(f.error());
            // Exactly one of key or text, and it must not be empty; both together, neither, or
            // {"key":""} is refused.
            if (key.has_value() == text.has_value() || (key && key->empty()) || (text && text->empty()))
                return error_reply("a key request names either a \"key\" or a \"text\"");
            KeyEvent ke;
            ke.key = key.value_or("");
            ke.text = text.value_or("");
            ke.modifiers = std::uint32_t(mods.value_or(0));
            SyntheticInput synthetic(driver_);
            // Dispatches a press and then a release; "handled" reports the press only.
            EventContext press = driver_.dispatch(Event{ke});
            ke.pressed = false;
            driver_.dispatch(Event{ke});
            driver_.settle();
            return ok_reply(json{{"handled", press.handled}});
        }
        if (op == "pointer") {
            auto kind_name = f.text("kind");
            auto x = f.number("x");
            auto y = f.number("y");
            auto button_name = f.text("button");
            auto mods = f.integer("mods", 0, 0xffffffffLL);
            f.require(kind_name.has_value(), "kind");
            if (!f.ok()) return error_reply(f.error());
            auto kind = pointer_kind_named(*kind_name);
            if (!kind) return error_reply(fmt::format("unknown pointer kind \"{}\"", *kind_name));
            // Leave needs no coordinates and uses the last pointer position.
            Point at = driver_.last_pointer();
            if (*kind != PointerKind::Leave) {
                f.require(x.has_value(), "x");
                f.require(y.has_value(), "y");
                if (!f.ok()) return error_reply(f.error());
                at = {float(*x), float(*y)};
            }
            Button button = Button::None;
            if (*kind == PointerKind::Down || *kind == PointerKind::Up) {
                // Button defaults to primary for down and up; move and leave ignore it.
                auto b = button_named(button_name.value_or("primary"));
                if (!b) return error_reply(fmt::format("unknown button \"{}\"", *button_name));
                button = *b;
            }
            SyntheticInput synthetic(driver_);
            EventContext ctx = driver_.pointer(*kind, at, button, std::uint32_t(mods.value_or(0)));
            driver_.settle();
            return ok_reply(json{{"handled", ctx.handled}});
        }
        if (op == "wheel") {
            auto dx = f.number("dx");
            auto dy = f.number("dy");
            auto x = f.number("x");
            auto y = f.number("y");
            auto mods = f.integer("mods", 0, 0xffffffffLL);
            if (!f.ok()) return error_reply(f.error());
            Point at = driver_.last_pointer();
            // Moving needs both x and y; with only one given, the last pointer position is used.
            if (x && y) at = {float(*x), float(*y)};
            WheelEvent we;
            we.scale = driver_.scale();
            // Physical position is logical times scale, e.g. (10, 20) at scale 2 gives (20, 40).
            we.physical = {at.x * we.scale, at.y * we.scale};
            we.dx = float(dx.value_or(0));
            we.dy = float(dy.value_or(0));
            we.modifiers = std::uint32_t(mods.value_or(0));
            SyntheticInput synthetic(driver_);
            EventContext ctx = driver_.dispatch(Event{we});
            driver_.settle();
            return ok_reply(json{{"handled", ctx.handled}});
        }
        if (op == "render") {
            auto path = f.text("path");
            f.require(path.has_value(), "path");
            if (!f.ok()) return error_reply(f.error());
            // A relative path, or an empty one, is refused.
            if (path->empty() || path->front() != '/') return error_reply("field \"path\" must be an absolute path");
            const Size size = driver_.size();
            // The renderer is sized in logical units at the driver's scale.
            auto renderer = offscreen::OffscreenRenderer::new_(int(std::lround(size.width)),
                                                               int(std::lround(size.height)), driver_.scale());
            if (!renderer) return error_reply(renderer.error());
            if (auto drawn = renderer->render_resilient(root, driver_.theme()); !drawn) return error_reply(drawn.error());
            // The off-screen frame told the root it was drawn; the window
            // paints too, so both show the same state.
            driver_.invalidate();
            auto png = renderer->encode_png();
            if (!png) return error_reply(png.error());
            std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
            if (auto written = shot::write_file_atomically(*path, bytes); !written)
                return error_reply(fmt::format("atomically publish png: {}", written.error()));
            // Reported pixel size is logical size times scale, rounded; e.g. 800×600 at scale 1.5
            // gives 1200×900.
            const int pw = int(std::lround(size.width * driver_.scale()));
            const int ph = int(std::lround(size.height * driver_.scale()));
            return ok_reply(json{{"path", *path}, {"width", pw}, {"height", ph}});
        }
        if (op == "wait_idle") {
            auto timeout = f.integer("timeout_ms", 0, kMaxWaitMs);
            if (!f.ok()) return error_reply(f.error());
            // An already idle driver gets an answer at once; otherwise the reply is deferred and
            // the client's queue is parked.
            if (driver_.idle(kIdleHorizon)) return ok_reply("idle");
            // 5000 ms when timeout_ms is absent. A timeout of 0 is allowed and expires on the next
            // check unless the driver is idle by then.
            c.wait_ms = timeout.value_or(kDefaultWaitMs);
            c.wait_until = Clock::now() + std::chrono::milliseconds(c.wait_ms);
            if (!wait_timer_.isActive()) wait_timer_.start();
            return std::nullopt;
        }
        if (op == "quit") {
            // Quit runs on a later event-loop turn, after this reply has been queued and a send
            // tried. It captures its own copy of quit_, so it does not use the server when it
            // runs.
            QTimer::singleShot(0, [quit = quit_] {
                if (quit) quit();
            });
            return ok_reply(nullptr);
        }
    } catch (const std::exception& e) {
        return error_reply(fmt::format("{} failed: {}", op, e.what()));
    }
    // Reached for any op not matched above.
    return error_reply(fmt::format("unknown op \"{}\"", op));
}

}  // namespace vesk_ui::qt
