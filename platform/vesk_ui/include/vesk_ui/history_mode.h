// The history mode (library vesk_ui_history): a modal panel over the application that shows one file's
// version history (a timeline, the details and text of the chosen version
// beside the current text, its activity card) and restores a version after
// the workspace's review. The application hands it a target (the file, its
// record and a transport over the workspace's history attributes) and the
// texts to show; the toolkit calls the transport on worker threads only, so
// the window never waits on the workspace.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "collab_types/history.h"
#include "vesk_ui/access.h"
#include "vesk_ui/event.h"
#include "vesk_ui/geometry.h"

namespace vesk_ui {
class Painter;
struct DrawContext;
struct EventContext;
namespace launch {
struct AppManifest;
}
}  // namespace vesk_ui

namespace vesk_ui::history_mode {

namespace ct = collab_types;

// The five operations the history mode asks of the workspace, in slot order.
class HistoryTransport {
public:
    virtual ~HistoryTransport() = default;
    virtual std::expected<ct::FileHistoryReadResponseV1, ct::FileHistoryReadErrorV1> read_page(
        const ct::FileHistoryReadQueryV1& query) = 0;
    virtual std::expected<std::string, ct::FileHistoryReadErrorV1> read_content(const ct::VersionRefV1& version) = 0;
    virtual ct::CheckedHistoryReviewResponseV1 review() = 0;
    virtual ct::CheckedHistoryOutcomeV1 restore(const ct::FileRestoreIntentV1& request) = 0;
    virtual ct::CheckedHistoryOutcomeV1 fetch_result(const ct::Uuid& intent) = 0;
};

struct HistoryTarget {
    ct::Uuid id{};  // new whenever the file or record changes
    std::string path;
    ct::Uuid record{};
    std::shared_ptr<HistoryTransport> transport;
};

struct Preview {
    std::string title;
    std::string body;
};

struct ActivityCard {
    std::string label;
    std::string author;
    std::string device;
    unsigned hue = 0;  // degrees
    std::string time;
};

// Content of a version as read: none when the version records no content.
using ContentRead = std::optional<std::expected<std::string, ct::FileHistoryReadErrorV1>>;

// Every text the panel shows comes from the application.
struct HistoryLabels {
    std::function<std::string(std::string_view file_name)> title;
    std::function<std::string(const ct::FileHistoryEntryV1&)> version_label;
    std::function<std::string(const ct::FileHistoryEntryV1&)> version_detail;
    std::function<Preview(const ct::Uuid& version, const ContentRead&)> preview;
    std::function<ActivityCard(const ct::FileHistoryEntryV1&, std::string_view file_name)> activity;
    std::function<std::string(const ct::CheckedHistoryOutcomeV1&)> outcome;
    std::function<std::string(ct::FileHistoryReadErrorV1)> read_error;
    std::string loading;
    std::string empty;
    std::string current_label;    // heading of the current text
    std::string current_badge;    // beside the versions that are heads
    std::string restore;          // the button
    std::string reviewing;
    std::string confirm_question;
    std::string confirm;
    std::string cancel;
    std::string restoring;
    std::string keys;             // the keyboard hint at the panel's foot
    std::string timeline_label;   // accessible name of the timeline
    std::string close;            // accessible name of the close button
    std::string node_prefix;      // semantic identifier of a version row, before its UUID
};

// Runs a transport call; a detached thread unless a test runs it in place.
using Spawn = std::function<void(std::function<void()>)>;
void spawn_detached(std::function<void()> job);

// A fresh random (version 4) UUID.
ct::Uuid random_uuid();

class FileHistorySource {
public:
    enum class Stage : std::uint8_t { Browsing, Reviewing, Confirming, Restoring, Outcome };

    explicit FileHistorySource(HistoryLabels labels, Spawn spawn = spawn_detached);
    ~FileHistorySource();
    FileHistorySource(const FileHistorySource&) = delete;
    FileHistorySource& operator=(const FileHistorySource&) = delete;

    // A target with the same identifier stays; another one (or none) closes
    // the panel and drops every answer still on its way.
    void set_target(std::optional<HistoryTarget> target);
    const std::optional<HistoryTarget>& target() const { return target_; }

    // Opens the panel on the target, on `at` once the timeline lists it;
    // false without a target.
    bool open(std::optional<ct::Uuid> at = std::nullopt);
    void close();
    bool is_open() const { return open_; }

    // Takes the answers of finished transport calls; true when the panel
    // changed.
    bool poll();
    // A transport call is on its way.
    bool busy() const { return in_flight_ > 0; }

    // The panel over `window`, its input and its accessibility.
    void draw(Painter& painter, const DrawContext& ctx, const Rect& window);
    // Every event reaches the open panel and stops there.
    bool handle_event(const Event& event, EventContext& ctx, const Rect& window);
    AccessNode accessibility(const Rect& window) const;

    // What the panel shows, for the application and for tests.
    bool loading() const { return loading_; }
    const std::vector<ct::FileHistoryEntryV1>& versions() const { return versions_; }
    std::optional<std::size_t> selected() const { return selected_; }
    Stage stage() const { return stage_; }
    const std::string& message() const { return message_; }
    std::optional<Preview> selected_preview() const;
    const std::optional<std::string>& current_text() const { return current_; }

    // Geometry, shared by drawing and hit testing.
    static Rect panel_rect(const Rect& window);
    Rect row_rect(const Rect& window, std::size_t i) const;
    Rect restore_button_rect(const Rect& window) const;
    Rect cancel_button_rect(const Rect& window) const;
    Rect close_button_rect(const Rect& window) const;

private:
    struct Pages {
        std::expected<std::vector<ct::FileHistoryEntryV1>, ct::FileHistoryReadErrorV1> entries;
    };
    struct Content {
        ct::Uuid version{};
        ContentRead content;
    };
    struct Current {
        std::optional<std::string> text;
    };
    struct Reviewed {
        ct::CheckedHistoryReviewResponseV1 review;
    };
    struct Restored {
        ct::CheckedHistoryOutcomeV1 outcome;
    };
    using Answer = std::variant<Pages, Content, Current, Reviewed, Restored>;
    struct Inbox {
        std::mutex mutex;
        std::vector<std::pair<std::uint64_t, Answer>> answers;
    };

    void call(std::function<Answer(HistoryTransport&, const std::string& path, const ct::Uuid& record)> job);
    void load();
    void select(std::size_t i);
    void want_content();
    void begin_restore();
    void confirm_restore();
    void take(Answer answer);
    bool handle_key(const KeyEvent& key);
    bool handle_pointer(const PointerEvent& pointer, const Rect& window);
    std::string file_name() const;

    HistoryLabels labels_;
    Spawn spawn_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::optional<HistoryTarget> target_;
    // Answers carry the generation they were asked in; a new target or a new
    // opening makes every older answer stale.
    std::uint64_t generation_ = 0;
    int in_flight_ = 0;
    bool open_ = false;
    bool loading_ = false;
    std::optional<ct::Uuid> wanted_;
    std::vector<ct::FileHistoryEntryV1> versions_;
    std::optional<std::size_t> selected_;
    std::map<ct::Uuid, ContentRead> contents_;
    std::optional<ct::Uuid> content_asked_;
    std::optional<std::string> current_;
    Stage stage_ = Stage::Browsing;
    std::string message_;
    std::optional<ct::FileRestoreReviewV1> review_;
    float scroll_ = 0;  // first timeline row shown
};

namespace registration {

// What a root widget offers the toolkit: the kind of history content it
// shows (one the application's manifest declares) and its source.
class HistoryRegistration {
public:
    // An error for a kind the manifest does not declare or without a source.
    static std::expected<HistoryRegistration, std::string> create(const launch::AppManifest& manifest,
                                                                  std::string kind,
                                                                  std::shared_ptr<FileHistorySource> source);
    const std::string& kind() const { return kind_; }
    const std::shared_ptr<FileHistorySource>& source() const { return source_; }

private:
    HistoryRegistration(std::string kind, std::shared_ptr<FileHistorySource> source)
        : kind_(std::move(kind)), source_(std::move(source)) {}
    std::string kind_;
    std::shared_ptr<FileHistorySource> source_;
};

// A root widget that shows history content; the toolkit asks it once for its
// registration.
class HistoryProvider {
public:
    virtual ~HistoryProvider() = default;
    virtual std::expected<HistoryRegistration, std::string> history_registration() = 0;
};

}  // namespace registration

}  // namespace vesk_ui::history_mode
