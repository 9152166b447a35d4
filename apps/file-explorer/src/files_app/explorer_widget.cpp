// Construction, layout and painting of the root widget.
#include "files_app/explorer_widget.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "files_app/drag_card.h"
#include "files_app/zoom_file.h"
#include "fileops/paths.h"
#include "i18n/i18n.h"
#include "model/record_catalog.h"
#include "model/workspace.h"
#include "views/file_view/file_view.h"
#include "views/places_sidebar/places_sidebar.h"
#include "views/toolbar/toolbar.h"
#include "vesk_ui/painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widgets/button.h"
#include "vesk_ui/widgets/context_menu.h"
#include "vesk_ui/widgets/empty_state.h"
#include "vesk_ui/widgets/nav_shell.h"
#include "vesk_ui/widgets/scrollable.h"
#include "vesk_ui/widgets/text_input.h"

namespace file_explorer::files_app {

namespace {

// The first refresh deadline, set 750 ms after construction; next_wake_deadline starts from it, so
// the first wake comes no later than this.
constexpr auto kFirstRefresh = std::chrono::milliseconds(750);

// "…" and the last n − 1 characters of a path longer than n characters.
std::string shorten_path(std::string_view path, std::size_t n) {
    // Byte offsets of every UTF-8 character start (any byte not of the form 10xxxxxx), so the cut
    // never splits a multi-byte character. For n = 36 and a 40-character path, the result is "…"
    // plus the text from starts[5], which is 36 characters in all.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < path.size(); ++i)
        if ((static_cast<unsigned char>(path[i]) & 0xc0) != 0x80) starts.push_back(i);
    if (starts.size() <= n) return std::string(path);
    return "…" + std::string(path.substr(starts[starts.size() - (n - 1)]));
}

// The first n characters of text, counted in UTF-8 lead bytes. When the (n + 1)th character start
// is reached, the bytes before it are returned. Text of n characters or fewer comes back whole.
std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
        if (count++ == n) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

// Counts UTF-8 characters by their non-continuation bytes, so "é" (two bytes) counts as one.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
    return count;
}

// No decoders means no thumbnail service, so every use of thumbnails_ checks for null. The cache
// goes under the config directory's "thumbnails", with a folder in the system temp directory as
// fallback; without a config directory, both paths are the fallback.
std::unique_ptr<thumbnail::ThumbnailService> make_thumbnails(const ExplorerConfig& config) {
    if (!config.thumbnail_decoders) return nullptr;
    const std::filesystem::path fallback = std::filesystem::temp_directory_path() / "vesk-file-explorer-thumbnails";
    const std::filesystem::path preferred =
        config.config_dir ? std::filesystem::path(*config.config_dir) / "thumbnails" : fallback;
    return thumbnail::ThumbnailService::create(256, preferred, fallback, *config.thumbnail_decoders);
}

}  // namespace

FileExplorerWidget::FileExplorerWidget(ExplorerConfig config, std::optional<std::string> start)
    : config_(std::move(config)), channel_(std::make_shared<command::CommandChannel>()) {
    // Everything build_body reads (zoom step, rename field, thumbnails, roots) is set before the
    // first load.
    zoom_step_ = read_zoom_step(config_.config_dir);
    rename_input_ = std::make_unique<vesk_ui::widgets::TextInput>("files.rename_input", 1,
                                                                  i18n::tr("files-new-name-placeholder"));
    thumbnails_ = make_thumbnails(config_);
    sidebar_roots_ = config_.fixed_workspace_roots ? *config_.fixed_workspace_roots
                                                   : model::workspace_roots(config_.home);
    now_ = vesk_ui::Clock::now();
    refresh_deadline_ = now_ + kFirstRefresh;
    places_ = views::PlacesArea(views::FavoritesStore::load(config_.config_dir, config_.home, config_.user_dirs));
    identities_.refresh();
    // When no start is given, the chain is: the first load root; "/workspace" if
    // VESK_WORKSPACE_ROOTS is unset and that path exists; a non-empty home; the working directory;
    // and "/" when getcwd fails (for example, a path longer than the 4096-byte buffer).
    std::string first = start ? *start : std::string();
    if (first.empty()) {
        const auto roots = roots_for_load();
        if (!roots.empty()) first = roots.front();
        else if (!std::getenv("VESK_WORKSPACE_ROOTS") && ::access("/workspace", F_OK) == 0) first = "/workspace";
        else if (config_.home && !config_.home->empty()) first = *config_.home;
        else if (char cwd[4096]; ::getcwd(cwd, sizeof cwd)) first = cwd;
        else first = "/";
    }
    // The record area reports into the search catalogue's records; the sink is installed before
    // the first load.
    records_.set_sink(std::make_unique<model::CatalogRecordSink>(search_.catalogs.records));
    load(first);
    // A favourites load problem becomes the status only after load(), so it is the status the
    // first frame shows.
    if (auto problem = places_.load_message()) set_status(*problem);
    publish_places();
}

FileExplorerWidget::~FileExplorerWidget() = default;

void FileExplorerWidget::set_interaction_environment(const vesk_ui::InteractionEnvironment& env) {
    // The file view is built with env_.scale, so a scale change forces a rebuild; other
    // environment changes only replace env_.
    if (env.scale != env_.scale) structure_dirty_ = true;
    env_ = env;
}

void FileExplorerWidget::update(vesk_ui::Clock::time_point now) {
    now_ = now;
    // take_ready_count is called before poll_search, and both run on every update.
    if (thumbnails_ && thumbnails_->take_ready_count() > 0) redraw_ = true;
    if (poll_search()) redraw_ = true;
}

// Read-and-clear: each dirty mark is reported once.
bool FileExplorerWidget::take_structure_dirty() {
    bool dirty = structure_dirty_;
    structure_dirty_ = false;
    return dirty;
}

std::string FileExplorerWidget::loading_detail() const {
    return i18n::tr_args("files-loading-detail", i18n::Args().text("path", shorten_path(location_, 36)));
}

// The error part is the text after its first ": ", cut to 25 characters and
// "…" when it is longer than 26.
std::string FileExplorerWidget::error_detail() const {
    // Callers must have load_error_ set (build_body calls this only then). Example: "open: No such
    // file or directory" becomes "No such file or directory", 25 characters, shown whole; 27
    // characters would become 25 plus "…".
    std::string_view error = *load_error_;
    if (auto colon = error.find(": "); colon != std::string_view::npos) error.remove_prefix(colon + 2);
    std::string shown = char_count(error) > 26 ? first_chars(error, 25) + "…" : std::string(error);
    return i18n::tr_args("files-load-error-detail",
                         i18n::Args().text("error", shown).text("path", shorten_path(location_, 22)));
}

void FileExplorerWidget::build_layout() {
    // Favourites change through several doors (commands, the sidebar's
    // drops, the action door); the rebuild they all cause republishes them.
    publish_places();
    build_body();
    build_chrome();
}

// Each rebuild drops the old children first; file_view_ is cleared too, since scroller_ owns it.
// Precedence: loading, then error, then empty folder, then the file view.
void FileExplorerWidget::build_body() {
    scroller_.reset();
    file_view_ = nullptr;
    state_view_.reset();
    if (loading_) {
        state_view_ = std::make_unique<vesk_ui::widgets::EmptyState>(i18n::tr("files-loading-title"), loading_detail());
        state_view_->set_busy(true);
        return;
    }
    if (load_error_) {
        state_view_ = std::make_unique<vesk_ui::widgets::EmptyState>(i18n::tr("files-load-error-title"), error_detail());
        state_view_->set_error(true).set_icon(vesk_ui::Icon::Warning);
        state_view_->set_action(i18n::tr("files-try-again"), [this] { refresh(); }, "files-retry-folder");
        return;
    }
    if (entries_.empty()) {
        const auto trash = trash_files_folder();
        // An empty listing of the trash's files folder gets the trash wording and icon instead of
        // the empty-folder ones.
        const bool in_trash = trash && fileops::same_path(*trash, location_);
        state_view_ = std::make_unique<vesk_ui::widgets::EmptyState>(
            i18n::tr(in_trash ? "files-empty-trash" : "files-empty-folder"));
        state_view_->set_icon(in_trash ? vesk_ui::Icon::PlaceTrash : vesk_ui::Icon::FolderOpen);
        return;
    }

    views::FileViewSetup setup;
    // The shared copy is made only when none exists, so rebuilds without entry changes reuse it.
    if (!view_entries_) view_entries_ = std::make_shared<const std::vector<model::FileEntry>>(entries_);
    setup.entries = view_entries_;
    setup.selection = selection_;
    setup.zoom_step = zoom_step_;
    setup.scale = env_.scale;
    setup.rename.index = rename_target_;
    // The rename field is handed to the view only while a rename target exists.
    setup.rename.field = rename_target_ ? rename_input_.get() : nullptr;
    if (pointer_in_window_) setup.pointer = vesk_ui::Point{float(last_pointer_x_), float(last_pointer_y_)};
    setup.thumbnails = thumbnails_.get();
    setup.workspace_roots = loaded_roots_;
    setup.commands = channel_;
    // The service learns the current load generation before the view that requests thumbnails is
    // built.
    if (thumbnails_) thumbnails_->set_generation(load_generation_);
    // Only the list mode takes the sort key and direction; other modes are built without them.
    auto view = view_mode_ == model::ViewMode::List
                    ? std::make_unique<views::FileView>(std::move(setup), sort_.key, sort_.direction)
                    : std::make_unique<views::FileView>(std::move(setup));
    view->set_focus(true);
    file_view_ = view.get();
    scroller_ = std::make_unique<vesk_ui::widgets::Scrollable>(std::move(view));
    // The offsets live in this widget, so each new scroller resumes where the old one was.
    scroller_->with_persisted_offset(&offset_x_, &offset_y_);
    // A rebuilt list keeps the room the last one had, so its offset stays.
    scroller_->set_bottom_room(list_room_);
}

// The root always takes the whole available size.
vesk_ui::Size FileExplorerWidget::measure(vesk_ui::Size available) { return available; }

vesk_ui::Rect FileExplorerWidget::content_rect() const { return chrome_.body_rect(); }

// Order matters: the shell places the scroller first, then the bottom room is updated from
// status_room, then the cursor is revealed against that layout, and only then does the view get
// the final viewport.
void FileExplorerWidget::apply_layout(const vesk_ui::Rect& bounds) {
    bounds_ = bounds;
    // The shell places the sidebar and the content column; the column places
    // the toolbar and the scroller or the state view.
    nav_shell()->apply_layout(bounds);
    if (chrome_.toolbar().take_structure_dirty()) redraw_ = true;
    if (scroller_ && file_view_) {
        scroller_->set_bottom_room(status_room());
        list_room_ = scroller_->bottom_room();
    }
    reveal_cursor();
    if (scroller_ && file_view_) file_view_->set_viewport(scroller_->viewport());
}

// While the status pill shows, the list can scroll its last rows above the
// pill instead of leaving them under it. A changed text shows the pill at
// the next frame, so it counts as showing already.
float FileExplorerWidget::status_room() const {
    const std::string text = status_text();
    // A text that differs from bubble_text_ will poke the bubble at the next draw, except in still
    // renders, where draw never pokes.
    const bool coming = !static_rendering_ && text != bubble_text_;
    if (!coming && !bubble_.is_visible(now_)) return 0;
    // Example: the room is the theme margin, plus the pill height, plus twice pad_y.
    const float pill_height = vesk_ui::StatusBubble::pill_size(text, env_.scale).height + 2 * vesk_ui::StatusBubble::pad_y;
    return vesk_ui::Theme::dark().margin + pill_height;
}

// Once the view is laid out at the current offset: scroll the least that
// shows the cursor's row (below the sticky header) or cell.
void FileExplorerWidget::reveal_cursor() {
    // One-shot: the flag is cleared even when there is no cursor or no rectangle to reveal.
    if (!reveal_cursor_ || !scroller_ || !file_view_) return;
    reveal_cursor_ = false;
    const auto cursor = selection_.primary();
    if (!cursor) return;
    if (auto area = file_view_->reveal_rect(*cursor)) {
        scroller_->reveal(*area);
        redraw_ = true;
    }
}

std::vector<vesk_ui::Widget*> FileExplorerWidget::children() {
    return {nav_shell()};
}

// Paint order, bottom to top: background, shell, drag card (only for drags the client does not
// draw itself), menus and sheets, history mode, status bubble, search. The viewport is refreshed
// first, since scrolling can change it between layout and paint.
void FileExplorerWidget::draw(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx) {
    now_ = ctx.now;
    painter.fill_rect(bounds_, ctx.theme.surface);
    if (scroller_ && file_view_) file_view_->set_viewport(scroller_->viewport());
    show_drop_target();
    nav_shell()->draw(painter, ctx);
    if (active_drag_ && !active_drag_->client_drag)
        draw_drag_card(painter, ctx.theme, {float(last_pointer_x_), float(last_pointer_y_)}, active_drag_->paths,
                       ctx.scale);
    draw_overlay(painter, ctx);
    history_source_->draw(painter, ctx, bounds_);
    draw_status_bubble(painter, ctx);
    draw_search(painter, ctx);
}

// Setting bubble_text_ here keeps draw_status_bubble from poking again for the same text.
void FileExplorerWidget::show_status_bubble(vesk_ui::Clock::time_point now) {
    bubble_text_ = status_text();
    bubble_.poke(now);
}

void FileExplorerWidget::draw_status_bubble(vesk_ui::Painter& painter, const vesk_ui::DrawContext& ctx) {
    // The error page says what went wrong; an item count of nothing beside
    // it would only contradict it.
    if (load_error_ && !status_message_) return;
    const std::string text = status_text();
    // The bubble is poked only when the text changes, so a steady status fades out after its time.
    if (text != bubble_text_) {
        bubble_text_ = text;
        // Still pictures show the bubble only where a scene asks for it.
        if (!static_rendering_) bubble_.poke(ctx.now);
    }
    const vesk_ui::Size box = vesk_ui::StatusBubble::pill_size(text, ctx.scale);
    const vesk_ui::Rect content = content_rect();
    const float margin = ctx.theme.margin;
    // Bottom-right corner of the content area, inset by the margin and the pill padding.
    const vesk_ui::Rect text_box = vesk_ui::Rect::from_xywh(
        content.right - margin - vesk_ui::StatusBubble::pad_x - box.width,
        content.bottom - margin - vesk_ui::StatusBubble::pad_y - box.height, box.width, box.height);
    // Recorded for hold_bubble's hover test, which runs right after.
    bubble_box_ = text_box;
    hold_bubble(ctx.now);
    float alpha = bubble_.alpha(ctx.now);
    // A still picture shows a poked bubble fully, as it looks once faded in.
    if (static_rendering_ && bubble_.is_visible(ctx.now + vesk_ui::StatusBubble::fade_in)) alpha = 1.0f;
    if (alpha <= 0) return;
    vesk_ui::StatusBubble::draw_pill(painter, vesk_ui::StatusBubble::pill_rect(text_box), text, alpha, ctx.theme);
}

// The hover area is the painted pill widened 40 units to the left and 24
// upwards, so that a pointer coming from the content does not let it fade
// just before reaching it.
void FileExplorerWidget::hold_bubble(vesk_ui::Clock::time_point now) {
    const vesk_ui::Rect pill = vesk_ui::StatusBubble::pill_rect(bubble_box_);
    const vesk_ui::Rect area{pill.left - 40, pill.top - 24, pill.right, pill.bottom};
    // bubble_box_ starts empty, so before the first draw only an archive location can hold the
    // bubble.
    const bool placed = bubble_box_.right > bubble_box_.left;  // not before the first draw
    const bool held = is_archive_location() ||
                      (placed && pointer_in_window_ && area.contains({float(last_pointer_x_), float(last_pointer_y_)}));
    // Only a change of hover state calls set_hover and requests a redraw.
    if (held == bubble_.hovered()) return;
    bubble_.set_hover(held, now);
    redraw_ = true;
}

bool FileExplorerWidget::needs_animation_frame() const {
    // A loading page always wants frames, whatever its children report.
    if (loading_) return true;
    if (state_view_ && state_view_->needs_animation_frame()) return true;
    if (nav_shell()->needs_animation_frame()) return true;
    return bubble_.needs_frame(vesk_ui::Clock::now());
}

// The earliest of the refresh deadline and the shell's, view's, bubble's and nearby area's
// deadlines. While background work or thumbnails are pending, it is capped at 50 ms from now so
// results are noticed soon.
std::optional<vesk_ui::Clock::time_point> FileExplorerWidget::next_wake_deadline() const {
    std::optional<vesk_ui::Clock::time_point> deadline = refresh_deadline_;
    if (auto shell = nav_shell()->next_wake_deadline(); shell && *shell < *deadline) deadline = shell;
    if (file_view_)
        if (auto view = file_view_->next_wake_deadline(); view && *view < *deadline) deadline = view;
    if (auto fade = bubble_.next_deadline(vesk_ui::Clock::now()); fade && *fade < *deadline) deadline = fade;
    if (auto nearby = nearby_.wake_deadline(); nearby && *nearby < *deadline) deadline = nearby;
    if (background_pending() || (thumbnails_ && thumbnails_->pending() > 0)) {
        auto soon = vesk_ui::Clock::now() + std::chrono::milliseconds(50);
        if (soon < *deadline) deadline = soon;
    }
    return deadline;
}

}  // namespace file_explorer::files_app
