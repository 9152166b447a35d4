// The search surface: a field over the window whose text is searched, on
// the search thread, in the catalogs the application offers; the results
// are shown grouped by provider. Arrow keys move through the results, Enter
// (or a click) activates the chosen one, Escape (or a press outside)
// closes. The surface is modal while open: it takes every event.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vesk_actions/resource.h"
#include "vesk_ui/search_thread.h"
#include "vesk_ui/widget.h"
#include "vesk_ui/widgets/text_input.h"

namespace vesk_ui::widgets {

class SearchSurface : public Widget {
public:
    struct Texts {
        std::string title;        // the dialog's accessible name
        std::string placeholder;  // in the empty field
        std::string no_results;
    };
    explicit SearchSurface(Texts texts);

    void open(std::vector<SearchProvider> providers);
    void close();
    bool is_open() const { return open_; }
    // Replaces the field's text and searches it, as typing would.
    void set_query(std::string text);
    const std::string& query() const { return field_.text(); }

    // Takes the search thread's newest answer; true when the results changed.
    bool poll();
    // A query is out and its answer not shown yet.
    bool searching() const { return thread_.busy(); }
    // Waits for the answer to the last query (door and tests).
    bool settle(std::chrono::milliseconds timeout);

    const std::vector<SearchGroup>& groups() const { return groups_; }
    // The chosen result, counted over all groups in shown order.
    std::optional<std::size_t> selected() const { return selected_; }
    const SearchResult* selected_result() const;
    // What the last activation runs: the providing catalog's resolution of
    // the result and its operation; none when the result left the catalog.
    // Taken once.
    std::optional<vesk_actions::Invocation> take_activation();

    Size measure(Size available) override { return available; }
    void apply_layout(const Rect& bounds) override;
    void draw(Painter& painter, const DrawContext& ctx) override;
    bool handle_event(const Event& event, EventContext& ctx) override;
    std::optional<AccessNode> accessibility() const override;
    bool perform_semantic_action(std::string_view node_id, SemanticAction action) override;

private:
    struct Row {
        std::size_t group = 0;
        std::optional<std::size_t> result;  // none for the group's title
        Rect rect;
    };
    void search();
    // Shows an answer of the search thread; false when there is none.
    bool show(std::optional<SearchAnswer> answer);
    void move_selection(int delta);
    void activate(std::size_t index);
    std::size_t result_count() const;
    const SearchResult* result_at(std::size_t index) const;
    void layout_rows();
    void keep_selection_visible();

    Texts texts_;
    TextInput field_;
    SearchThread thread_;
    std::vector<SearchProvider> providers_;
    std::vector<SearchGroup> groups_;
    std::string answered_query_;
    std::optional<std::size_t> selected_;
    std::optional<vesk_actions::Invocation> activation_;
    std::vector<Row> rows_;
    std::size_t first_row_ = 0;  // the first row shown (scrolling)
    Rect panel_;
    Rect list_;
    bool open_ = false;
};

}  // namespace vesk_ui::widgets
