// The search catalog: entries in slots, word and trigram postings that may
// hold stale slot numbers (every candidate is checked against its current
// text, so a stale posting costs time, never a wrong result), and lists
// compacted once half of them is stale.
#include "vesk_ui/search_catalog.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "search_text.h"

namespace vesk_ui {

namespace {

// A query steps aside for a waiting writer this often (candidates checked).
constexpr std::size_t kYieldEvery = 512;
// After this many restarts a query keeps the lock to the end, so a stream
// of publications cannot starve it.
constexpr int kMaxRestarts = 4;
// Lists shorter than this are compacted only once all of them is stale.
constexpr std::size_t kCompactFloor = 16;

}  // namespace

// Held by the catalog's index (so not in an unnamed namespace).
namespace search_index {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Posting {
    std::vector<std::uint32_t> slots;
    std::uint32_t stale = 0;
};

struct Slot {
    SearchResult entry;
    std::string text;  // normalised
    std::size_t title_end = 0;
    std::uint64_t generation = 0;
    bool alive = false;

    std::string_view title() const { return std::string_view(text).substr(0, title_end); }
};

}  // namespace search_index

namespace {

using search_index::Posting;
using search_index::Slot;
using search_index::TextHash;

struct Query {
    std::string normalized;
    std::vector<std::string> words;
    std::vector<bool> short_word;  // under three code points: matched at word starts
};

bool is_short(std::string_view word) {
    std::size_t pos = 0, n = 0;
    while (pos < word.size() && n < 3) {
        decode_normalized(word, pos);
        ++n;
    }
    return n < 3;
}

Query prepare(std::string_view text) {
    Query q;
    q.normalized = normalize_search_text(text);
    std::replace(q.normalized.begin(), q.normalized.end(), search_field_separator, ' ');
    q.words = index_tokens(q.normalized);
    for (const auto& w : q.words) q.short_word.push_back(is_short(w));
    return q;
}

bool at_word_start(std::string_view text, std::string_view word) {
    for (auto pos = text.find(word); pos != std::string_view::npos; pos = text.find(word, pos + 1))
        if (starts_word(text, pos)) return true;
    return false;
}

bool word_matches(std::string_view text, std::string_view word, bool short_word) {
    return short_word ? at_word_start(text, word) : text.find(word) != std::string_view::npos;
}

SearchRank rank_of(const Slot& slot, const Query& q) {
    const std::string_view title = slot.title();
    if (title == q.normalized) return SearchRank::NameEqual;
    if (title.starts_with(q.normalized)) return SearchRank::NamePrefix;
    bool word_prefix = true, substring = true;
    for (std::size_t i = 0; i < q.words.size(); ++i) {
        if (at_word_start(title, q.words[i])) continue;
        word_prefix = false;
        if (!word_matches(title, q.words[i], q.short_word[i])) substring = false;
    }
    if (word_prefix) return SearchRank::WordPrefix;
    return substring ? SearchRank::Substring : SearchRank::Path;
}

struct Hit {
    SearchRank rank;
    std::uint32_t slot;
};

}  // namespace

bool SearchResult::same_fields(const SearchResult& o) const {
    return id == o.id && title == o.title && detail == o.detail && icon == o.icon && action == o.action &&
           operation == o.operation && action_label == o.action_label && action_address == o.action_address &&
           payload_json == o.payload_json && operation_class == o.operation_class;
}

struct SearchCatalog::Index {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free_slots;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> by_id;
    std::unordered_map<std::string, Posting, TextHash, std::equal_to<>> grams;
    // Ordered, so that a short word finds every word it begins.
    std::map<std::string, Posting, std::less<>> tokens;
    std::size_t postings = 0;
    std::size_t stale = 0;
    std::map<std::uint64_t, std::size_t> per_generation;
    std::size_t sweep_pos = 0;

    template <class Map>
    void add_to(Map& map, const std::vector<std::string>& keys, std::uint32_t slot) {
        for (const auto& key : keys) {
            auto it = map.find(key);
            if (it == map.end()) it = map.emplace(key, Posting{}).first;
            it->second.slots.push_back(slot);
            ++postings;
        }
    }

    void add_postings(std::uint32_t slot) {
        const std::string& text = slots[slot].text;
        add_to(grams, index_grams(text), slot);
        add_to(tokens, index_tokens(text), slot);
    }

    bool still_posted(std::uint32_t slot, std::string_view key) const {
        const Slot& s = slots[slot];
        return s.alive && s.text.find(key) != std::string::npos;
    }

    template <class Map>
    void mark_stale(Map& map, const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            auto it = map.find(key);
            if (it == map.end()) continue;
            Posting& p = it->second;
            ++p.stale;
            ++stale;
            if (p.stale >= p.slots.size()) {
                postings -= p.slots.size();
                stale -= p.stale;
                map.erase(it);
            } else if (p.slots.size() >= kCompactFloor && p.stale * 2 > p.slots.size()) {
                compact(p, key);
            }
        }
    }

    void compact(Posting& p, std::string_view key) {
        const std::size_t before = p.slots.size();
        std::erase_if(p.slots, [&](std::uint32_t s) { return !still_posted(s, key); });
        // A slot posted twice (updated, or reused) is kept once: sorted for
        // a short list, with a mark per slot (linear) for a long one.
        if (p.slots.size() * 32 < slots.size()) {
            std::sort(p.slots.begin(), p.slots.end());
            p.slots.erase(std::unique(p.slots.begin(), p.slots.end()), p.slots.end());
        } else {
            std::vector<bool> kept(slots.size());
            std::erase_if(p.slots, [&](std::uint32_t s) {
                if (kept[s]) return true;
                kept[s] = true;
                return false;
            });
        }
        postings -= before - p.slots.size();
        stale -= p.stale;
        p.stale = 0;
    }

    // The slot's text must already be the new one (or the slot dead), so
    // that compaction keeps only what is still true.
    void retire_postings(const std::string& old_text) {
        mark_stale(grams, index_grams(old_text));
        mark_stale(tokens, index_tokens(old_text));
    }

    void count_generation(std::uint64_t generation, int delta) {
        auto& n = per_generation[generation];
        n += delta;
        if (n == 0) per_generation.erase(generation);
    }

    void remove_slot(std::uint32_t i) {
        Slot& s = slots[i];
        std::string old_text = std::move(s.text);
        by_id.erase(s.entry.id);
        count_generation(s.generation, -1);
        s = Slot{};
        retire_postings(old_text);
        free_slots.push_back(i);
    }

    std::size_t older_than(std::uint64_t generation) const {
        std::size_t n = 0;
        for (auto it = per_generation.begin(); it != per_generation.end() && it->first < generation; ++it)
            n += it->second;
        return n;
    }

    // The slots that may hold every word: the shortest list a long word
    // needs, else the words a short word begins (gathered into `own`).
    // Null when a word cannot match at all.
    const std::vector<std::uint32_t>* candidates(const Query& q, std::vector<std::uint32_t>& own) const {
        const std::vector<std::uint32_t>* best = nullptr;
        for (std::size_t i = 0; i < q.words.size(); ++i) {
            if (q.short_word[i]) continue;
            for (const auto& gram : index_grams(q.words[i])) {
                auto it = grams.find(gram);
                if (it == grams.end()) return nullptr;
                if (!best || it->second.slots.size() < best->size()) best = &it->second.slots;
            }
        }
        if (best) return best;
        bool any = false;
        for (const auto& word : q.words) {
            std::vector<std::uint32_t> all;
            for (auto it = tokens.lower_bound(word); it != tokens.end() && it->first.starts_with(word); ++it)
                all.insert(all.end(), it->second.slots.begin(), it->second.slots.end());
            if (!any || all.size() < own.size()) own = std::move(all);
            any = true;
        }
        return &own;
    }

    bool matches(const Slot& s, const Query& q) const {
        for (std::size_t i = 0; i < q.words.size(); ++i)
            if (!word_matches(s.text, q.words[i], q.short_word[i])) return false;
        return true;
    }

    bool before(const Hit& a, const Hit& b) const {
        if (a.rank != b.rank) return a.rank < b.rank;
        const Slot& x = slots[a.slot];
        const Slot& y = slots[b.slot];
        if (const int c = x.title().compare(y.title()); c != 0) return c < 0;
        return x.entry.id < y.entry.id;
    }

    struct Collected {
        std::vector<Hit> best;  // in ranked order
        std::size_t total = 0;
    };

    // The `keep` best hits, kept in a bounded heap as they are found so
    // that no step of the query is long. None when `step_aside` reports
    // that the catalog changed meanwhile (the candidate list may be gone).
    std::optional<Collected> collect(const Query& q, std::size_t keep, const std::function<bool()>& step_aside) const {
        std::vector<std::uint32_t> own;
        const std::vector<std::uint32_t>* list = candidates(q, own);
        Collected out;
        if (!list) return out;
        auto worse = [this](const Hit& a, const Hit& b) { return before(a, b); };
        std::vector<bool> seen(slots.size());
        const std::size_t n = list->size();
        for (std::size_t k = 0; k < n; ++k) {
            if (k % kYieldEvery == kYieldEvery - 1 && !step_aside()) return std::nullopt;
            const std::uint32_t i = (*list)[k];
            if (i >= seen.size() || seen[i]) continue;
            seen[i] = true;
            const Slot& s = slots[i];
            if (!s.alive || !matches(s, q)) continue;
            ++out.total;
            const Hit hit{rank_of(s, q), i};
            if (out.best.size() < keep) {
                out.best.push_back(hit);
                std::push_heap(out.best.begin(), out.best.end(), worse);
            } else if (keep > 0 && before(hit, out.best.front())) {
                std::pop_heap(out.best.begin(), out.best.end(), worse);
                out.best.back() = hit;
                std::push_heap(out.best.begin(), out.best.end(), worse);
            }
        }
        std::sort_heap(out.best.begin(), out.best.end(), worse);
        return out;
    }

    std::vector<SearchResult> results(const std::vector<Hit>& best, std::size_t from) const {
        std::vector<SearchResult> out;
        for (std::size_t i = from; i < best.size(); ++i) {
            out.push_back(slots[best[i].slot].entry);
            out.back().rank = best[i].rank;
        }
        return out;
    }
};

SearchCatalog::SearchCatalog() : index_(std::make_unique<Index>()) {}
SearchCatalog::~SearchCatalog() = default;

namespace {

// Announces the writer before it waits, so a running query lets it in.
std::unique_lock<std::shared_mutex> lock_for_writing(std::shared_mutex& m, std::atomic<int>& waiting) {
    waiting.fetch_add(1);
    std::unique_lock lock(m);
    waiting.fetch_sub(1);
    return lock;
}

std::expected<void, std::string> check_address(const SearchResult& entry) {
    if (entry.id.empty()) return std::unexpected(std::string("a search entry needs a resource identifier"));
    if (entry.action_address.empty())
        return std::unexpected("search entry " + entry.id + " has no action address");
    if (entry.action_address != entry.id)
        return std::unexpected("search entry " + entry.id + " acts on another resource (" + entry.action_address + ")");
    return {};
}

std::size_t title_end(std::string_view text) {
    const auto sep = text.find(search_field_separator);
    return sep == std::string_view::npos ? text.size() : sep;
}

}  // namespace

std::expected<UpsertOutcome, std::string> SearchCatalog::upsert(SearchResult entry, std::string_view search_text,
                                                                std::uint64_t generation) {
    if (auto ok = check_address(entry); !ok) return std::unexpected(ok.error());
    entry.rank = SearchRank::Path;
    std::string text = normalize_search_text(search_text);
    auto lock = lock_for_writing(lock_, writers_waiting_);
    Index& x = *index_;
    if (auto it = x.by_id.find(entry.id); it != x.by_id.end()) {
        const std::uint32_t i = it->second;
        Slot& s = x.slots[i];
        x.count_generation(s.generation, -1);
        x.count_generation(generation, +1);
        s.generation = generation;
        if (s.text == text && s.entry.same_fields(entry)) return UpsertOutcome::Unchanged;
        std::string old_text = std::exchange(s.text, std::move(text));
        s.title_end = title_end(s.text);
        s.entry = std::move(entry);
        x.retire_postings(old_text);
        x.add_postings(i);
        revision_.fetch_add(1);
        return UpsertOutcome::Updated;
    }
    std::uint32_t i;
    if (!x.free_slots.empty()) {
        i = x.free_slots.back();
        x.free_slots.pop_back();
    } else {
        i = std::uint32_t(x.slots.size());
        x.slots.emplace_back();
    }
    Slot& s = x.slots[i];
    s.text = std::move(text);
    s.title_end = title_end(s.text);
    s.generation = generation;
    s.alive = true;
    x.by_id.emplace(entry.id, i);
    s.entry = std::move(entry);
    x.count_generation(generation, +1);
    x.add_postings(i);
    revision_.fetch_add(1);
    return UpsertOutcome::Inserted;
}

bool SearchCatalog::remove(std::string_view id) {
    auto lock = lock_for_writing(lock_, writers_waiting_);
    auto it = index_->by_id.find(id);
    if (it == index_->by_id.end()) return false;
    index_->remove_slot(it->second);
    revision_.fetch_add(1);
    return true;
}

SweepOutcome SearchCatalog::sweep_older_than(std::uint64_t generation, std::size_t max_entries) {
    auto lock = lock_for_writing(lock_, writers_waiting_);
    Index& x = *index_;
    std::size_t older = x.older_than(generation);
    SweepOutcome out;
    // Slots are visited from where the last sweep stopped; the examined
    // count is bounded too, so a step costs little when few are stale.
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    const std::size_t budget = max_entries > (kMax - 64) / 16 ? kMax : max_entries * 16 + 64;
    for (std::size_t examined = 0; older > 0 && out.removed < max_entries && examined < budget; ++examined) {
        if (x.sweep_pos >= x.slots.size()) x.sweep_pos = 0;
        const auto i = std::uint32_t(x.sweep_pos++);
        const Slot& s = x.slots[i];
        if (!s.alive || s.generation >= generation) continue;
        x.remove_slot(i);
        ++out.removed;
        --older;
    }
    if (out.removed > 0) revision_.fetch_add(1);
    out.done = older == 0;
    return out;
}

struct SearchCatalog::Ranked {
    std::vector<SearchResult> results;
    std::size_t total = 0;
    std::uint64_t revision = 0;
};

// Runs the query under the shared lock, stepping aside for writers; when
// the catalog changed while it stood aside, it starts again.
SearchCatalog::Ranked SearchCatalog::ranked(std::string_view query, std::size_t from, std::size_t count) const {
    const Query q = prepare(query);
    if (q.words.empty() || count == 0) return {{}, 0, revision_.load()};
    for (int attempt = 0;; ++attempt) {
        std::shared_lock lock(lock_);
        const std::uint64_t seen = revision_.load();
        const bool may_yield = attempt < kMaxRestarts;
        auto step_aside = [&] {
            if (!may_yield || writers_waiting_.load() == 0) return true;
            lock.unlock();
            while (writers_waiting_.load() > 0) std::this_thread::yield();
            lock.lock();
            return revision_.load() == seen;
        };
        auto hits = index_->collect(q, from + count, step_aside);
        if (!hits) continue;
        Ranked out;
        out.total = hits->total;
        out.results = index_->results(hits->best, from);
        out.revision = revision_.load();
        return out;
    }
}

std::vector<SearchResult> SearchCatalog::search_limited(std::string_view query, std::optional<std::size_t> limit) const {
    return ranked(query, 0, std::min(limit.value_or(max_results), max_results)).results;
}

SearchPage SearchCatalog::query_page(std::string_view query, std::size_t offset, std::size_t page_size) const {
    offset = std::min(offset, max_results);
    page_size = std::min(page_size, max_results);
    SearchPage page;
    page.next.query = std::string(query);
    page.next.offset = offset;
    page.next.revision = revision_.load();
    Ranked r = ranked(query, offset, page_size);
    page.next.offset = offset + r.results.size();
    page.next.revision = r.revision;
    page.more = r.total > page.next.offset;
    page.results = std::move(r.results);
    return page;
}

bool SearchCatalog::cursor_is_current(const SearchCursor& cursor) const { return cursor.revision == revision_.load(); }

SearchStats SearchCatalog::stats() const {
    std::shared_lock lock(lock_);
    SearchStats s;
    s.entries = index_->by_id.size();
    s.tokens = index_->tokens.size();
    s.grams = index_->grams.size();
    s.postings = index_->postings;
    s.stale_postings = index_->stale;
    s.revision = revision_.load();
    return s;
}

std::optional<SearchResult> SearchCatalog::find(std::string_view id) const {
    std::shared_lock lock(lock_);
    auto it = index_->by_id.find(id);
    if (it == index_->by_id.end()) return std::nullopt;
    return index_->slots[it->second].entry;
}

std::size_t SearchCatalog::size() const {
    std::shared_lock lock(lock_);
    return index_->by_id.size();
}

std::optional<vesk_actions::Invocation> SearchCatalog::resolve(std::string_view id, std::string_view operation) const {
    auto entry = find(id);
    if (!entry || entry->operation.empty() || entry->operation != operation) return std::nullopt;
    vesk_actions::Invocation inv;
    inv.operation_class = entry->operation_class;
    inv.action = entry->action;
    inv.payload_json = entry->payload_json;
    inv.resource_id = entry->action_address;
    return inv;
}

std::vector<SearchGroup> search_all(const std::vector<SearchProvider>& providers, std::string_view query,
                                    std::optional<std::size_t> limit) {
    std::vector<SearchGroup> out;
    for (const auto& p : providers) {
        if (!p.catalog) continue;
        auto results = p.catalog->search_limited(query, limit);
        if (results.empty()) continue;
        out.push_back({p.id, p.title, std::move(results)});
    }
    return out;
}

}  // namespace vesk_ui
