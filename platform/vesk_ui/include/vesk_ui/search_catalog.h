// The toolkit's search catalog: what an application publishes for the
// platform's search (one catalog per provider), indexed by words and by
// character trigrams of a normalised search text, and queried from the
// search thread while the application keeps publishing on the UI thread.
//
// Thread safety: every member may be called from any thread. Writers
// (upsert, remove, sweep_older_than) take the lock exclusively; queries take
// it shared and step aside for a waiting writer between slices of their
// work, so publishing never waits behind a long query.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_actions/resource.h"
#include "vesk_ui/icons.h"

namespace vesk_ui {

// Separates the fields of a search text (a title and a path, an account's
// words); it is kept by normalisation and splits words.
inline constexpr char search_field_separator = '\x1f';

// Case-folded, compatibility-decomposed text without combining marks, with
// every run of white space as one space: "Résumé Straße" -> "resume strasse".
// Invalid UTF-8 is read as U+FFFD.
std::string normalize_search_text(std::string_view text);
// The words of a normalised text (runs of letters and digits), each once,
// in first-seen order.
std::vector<std::string> index_tokens(std::string_view normalized);
// The distinct three-code-point grams of the words of a normalised text;
// words shorter than three code points give none (they are found through
// index_tokens).
std::vector<std::string> index_grams(std::string_view normalized);

// How well a result matched, best first. "Name" is the title, the first
// field of the search text.
enum class SearchRank : std::uint8_t { NameEqual, NamePrefix, WordPrefix, Substring, Path };

// One entry as published and as found.
struct SearchResult {
    std::string id;  // resource identifier, "files.record:…"
    std::string title;
    std::string detail;
    Icon icon = Icon::FileGeneric;
    // What activating the result runs: the action on the resource at
    // action_address, with the operation's name and its label.
    std::string action;     // "files.reveal-record"
    std::string operation;  // "reveal"
    std::string action_label;
    std::string action_address;  // must equal id
    std::string payload_json = "null";
    vesk_actions::OperationClass operation_class = vesk_actions::OperationClass::View;
    // Set by queries.
    SearchRank rank = SearchRank::Path;

    bool same_fields(const SearchResult& other) const;
};

enum class UpsertOutcome : std::uint8_t { Inserted, Updated, Unchanged };

// A position in a query's ranked results, valid while the catalog is not
// changed (cursor_is_current).
struct SearchCursor {
    std::string query;
    std::size_t offset = 0;
    std::uint64_t revision = 0;
};

struct SearchPage {
    std::vector<SearchResult> results;
    SearchCursor next;  // where the following page starts
    bool more = false;  // results beyond this page (within the cap)
};

struct SearchStats {
    std::size_t entries = 0;
    std::size_t tokens = 0;    // distinct word starts (first one and two code points)
    std::size_t grams = 0;     // distinct grams
    std::size_t postings = 0;  // word and gram postings held, stale ones included
    std::size_t stale_postings = 0;
    std::uint64_t revision = 0;  // bumped by every change
};

struct SweepOutcome {
    std::size_t removed = 0;
    bool done = false;  // no entry older than the generation is left
};

class SearchCatalog {
public:
    // Queries return at most this many results; larger limits and page
    // sizes are capped to it.
    static constexpr std::size_t max_results = 256;

    SearchCatalog();
    ~SearchCatalog();
    SearchCatalog(const SearchCatalog&) = delete;
    SearchCatalog& operator=(const SearchCatalog&) = delete;

    // Adds or replaces the entry with entry.id, stamped with `generation`.
    // Refused (with the reason) when the action address is empty or names
    // another resource. An entry whose fields and search text are unchanged
    // keeps its postings and only takes the new generation.
    std::expected<UpsertOutcome, std::string> upsert(SearchResult entry, std::string_view search_text,
                                                     std::uint64_t generation);
    // Whether an entry was removed.
    bool remove(std::string_view id);
    // Removes at most `max_entries` entries stamped with a generation below
    // `generation`, so a large sweep can be spread over many steps.
    SweepOutcome sweep_older_than(std::uint64_t generation, std::size_t max_entries);

    // Every word of the query must match (a word of three or more code
    // points anywhere in the search text, a shorter one at a word's start).
    // Results are ranked, then ordered by title. No limit means 256; a limit
    // is capped at 256. An empty query finds nothing.
    std::vector<SearchResult> search_limited(std::string_view query, std::optional<std::size_t> limit = {}) const;
    // Ranked results [offset, offset + page_size) of the query, both capped
    // at 256.
    SearchPage query_page(std::string_view query, std::size_t offset, std::size_t page_size) const;
    SearchStats stats() const;
    bool cursor_is_current(const SearchCursor& cursor) const;

    std::optional<SearchResult> find(std::string_view id) const;
    std::size_t size() const;
    // The invocation that activating result `id` with `operation` runs: its
    // action on its address, when the entry is still in the catalog and
    // offers that operation; none otherwise.
    std::optional<vesk_actions::Invocation> resolve(std::string_view id, std::string_view operation) const;

private:
    struct Index;
    struct Ranked;
    Ranked ranked(std::string_view query, std::size_t from, std::size_t count) const;

    std::unique_ptr<Index> index_;
    mutable std::shared_mutex lock_;
    // Writers announce themselves so that a running query steps aside, and
    // hold the gate while they wait and work.
    mutable std::atomic<int> writers_waiting_{0};
    mutable std::mutex writer_gate_;
    std::atomic<std::uint64_t> revision_{0};
};

// A catalog offered to the toolkit's search, with the title its results are
// grouped under.
struct SearchProvider {
    std::string id;     // "files.records"
    std::string title;  // "Collaborative files"
    std::shared_ptr<SearchCatalog> catalog;
};

// The results of one query, grouped by provider in the providers' order;
// providers without results are left out.
struct SearchGroup {
    std::string provider;
    std::string title;
    std::vector<SearchResult> results;
};
std::vector<SearchGroup> search_all(const std::vector<SearchProvider>& providers, std::string_view query,
                                    std::optional<std::size_t> limit = {});

}  // namespace vesk_ui
