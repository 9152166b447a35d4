// The search catalog: entries in slots, word-start and trigram postings that may
// hold stale slot numbers (every candidate is checked against its current
// text, so a stale posting costs time, never a wrong result), and lists
// compacted once half of them is stale.
#include "vesk_ui/search_catalog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "chunked_list.h"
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

// Slot numbers in chunks, so that the lists every entry is posted in (a
// common word's grams) do not all double, copying everything, at once.
using PostingList = ChunkedList<std::uint32_t, 12>;

struct Posting {
    PostingList slots;
    std::uint32_t stale = 0;
};

// An entry's own strings in one block (id, title, detail, payload, then the
// normalised text); what entries of one kind share (action, operation,
// label) is held once by the index. The action address is the id.
struct Slot {
    std::unique_ptr<char[]> data;
    std::uint32_t id_len = 0, title_len = 0, detail_len = 0, payload_len = 0, text_len = 0;
    std::uint32_t title_end = 0;  // within the normalised text
    std::uint64_t generation = 0;
    std::uint32_t kind = 0;
    Icon icon = Icon::FileGeneric;
    bool alive = false;

    std::string_view piece(std::size_t from, std::size_t size) const { return {data.get() + from, size}; }
    std::string_view id() const { return piece(0, id_len); }
    std::string_view shown_title() const { return piece(id_len, title_len); }
    std::string_view detail() const { return piece(std::size_t(id_len) + title_len, detail_len); }
    std::string_view payload() const { return piece(std::size_t(id_len) + title_len + detail_len, payload_len); }
    std::string_view text() const {
        return piece(std::size_t(id_len) + title_len + detail_len + payload_len, text_len);
    }
    // Normalised.
    std::string_view title() const { return text().substr(0, title_end); }
};

struct Kind {
    std::string action, operation, action_label;
    vesk_actions::OperationClass operation_class = vesk_actions::OperationClass::View;
    std::size_t uses = 0;

    bool same(const SearchResult& e) const {
        return action == e.action && operation == e.operation && action_label == e.action_label &&
               operation_class == e.operation_class;
    }
};

// One part of the id table, open addressing: a cell holds the low half of
// the id's hash above slot + 1 (0: empty, kGone: removed), so growing never
// reads the entries.
class IdShard {
public:
    static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

    template <class IdOf>
    std::size_t locate(std::uint32_t tag, std::string_view id, const IdOf& id_of) const {
        if (cells_.empty()) return npos;
        const std::size_t mask = cells_.size() - 1;
        for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
            const std::uint64_t c = cells_[i];
            if (c == kEmpty) return npos;
            if (c != kGone && std::uint32_t(c >> 32) == tag && id_of(slot_of(c)) == id) return i;
        }
    }
    std::uint32_t slot_at(std::size_t cell) const { return slot_of(cells_[cell]); }

    void insert(std::uint32_t tag, std::uint32_t slot) {
        if ((used_ + gone_ + 1) * 4 > cells_.size() * 3) grow();
        place(std::uint64_t(tag) << 32 | (std::uint64_t(slot) + 1));
        ++used_;
    }
    void erase_at(std::size_t cell) {
        cells_[cell] = kGone;
        --used_;
        ++gone_;
    }

private:
    static constexpr std::uint64_t kEmpty = 0;
    static constexpr std::uint64_t kGone = std::numeric_limits<std::uint64_t>::max();

    static std::uint32_t slot_of(std::uint64_t cell) { return std::uint32_t(cell) - 1; }

    void place(std::uint64_t cell) {
        const std::size_t mask = cells_.size() - 1;
        std::size_t i = std::uint32_t(cell >> 32) & mask;
        while (cells_[i] != kEmpty && cells_[i] != kGone) i = (i + 1) & mask;
        if (cells_[i] == kGone) --gone_;
        cells_[i] = cell;
    }
    void grow() {
        std::vector<std::uint64_t> old = std::move(cells_);
        cells_.assign(std::max<std::size_t>(16, std::bit_ceil((used_ + 1) * 2)), kEmpty);
        gone_ = 0;
        for (const std::uint64_t c : old)
            if (c != kEmpty && c != kGone) place(c);
    }

    std::vector<std::uint64_t> cells_;
    std::size_t used_ = 0, gone_ = 0;
};

// Slot numbers by entry id, in shards picked by the top bits of the id's
// hash. Each shard grows on its own, so no insert rehashes more than a
// shard's share of a large catalog.
class IdTable {
public:
    static constexpr std::size_t npos = IdShard::npos;

    // A handle for slot_at and erase_at, or npos.
    template <class IdOf>
    std::size_t locate(std::string_view id, const IdOf& id_of) const {
        const std::uint64_t hash = hash_of(id);
        const std::size_t shard = shard_of(hash);
        const std::size_t cell = shards_[shard].locate(std::uint32_t(hash), id, id_of);
        return cell == npos ? npos : cell << kShardBits | shard;
    }
    std::uint32_t slot_at(std::size_t handle) const { return shards_[handle & kShardMask].slot_at(handle >> kShardBits); }

    // `id` must not be held yet.
    void insert(std::string_view id, std::uint32_t slot) {
        const std::uint64_t hash = hash_of(id);
        shards_[shard_of(hash)].insert(std::uint32_t(hash), slot);
        ++used_;
    }
    void erase_at(std::size_t handle) {
        shards_[handle & kShardMask].erase_at(handle >> kShardBits);
        --used_;
    }
    std::size_t size() const { return used_; }

private:
    static constexpr unsigned kShardBits = 8;
    static constexpr std::size_t kShardMask = (std::size_t(1) << kShardBits) - 1;

    static std::uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }
    static std::size_t shard_of(std::uint64_t hash) { return std::size_t(hash >> (64 - kShardBits)); }

    std::array<IdShard, std::size_t(1) << kShardBits> shards_;
    std::size_t used_ = 0;
};

}  // namespace search_index

namespace {

using search_index::IdTable;
using search_index::Kind;
using search_index::Posting;
using search_index::PostingList;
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

// The keys a text is posted under, each once.
struct Keys {
    std::vector<std::string_view> grams, starts;
};

void unique_keys(std::vector<std::string_view>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

Keys keys_of(std::string_view text) {
    std::vector<std::string_view> words;
    word_views(text, words);
    Keys k;
    for (const std::string_view w : words) {
        word_grams(w, k.grams);
        word_starts(w, k.starts);
    }
    unique_keys(k.grams);
    unique_keys(k.starts);
    return k;
}

std::string kind_key(std::string_view action, std::string_view operation, std::string_view label,
                     vesk_actions::OperationClass operation_class) {
    std::string key(action);
    key.append(1, '\0').append(operation).append(1, '\0').append(label);
    key.push_back(char('0' + int(operation_class)));
    return key;
}

// What happened while a query stood aside for writers.
enum class StepAside : std::uint8_t { Same, Changed, Reshaped };

}  // namespace

bool SearchResult::same_fields(const SearchResult& o) const {
    return id == o.id && title == o.title && detail == o.detail && icon == o.icon && action == o.action &&
           operation == o.operation && action_label == o.action_label && action_address == o.action_address &&
           payload_json == o.payload_json && operation_class == o.operation_class;
}

struct SearchCatalog::Index {
    ChunkedList<Slot, 10> slots;
    std::vector<std::uint32_t> free_slots;
    IdTable ids;
    std::vector<Kind> kinds;
    std::vector<std::uint32_t> free_kinds;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> kind_by_key;
    std::unordered_map<std::string, Posting, TextHash, std::equal_to<>> grams;
    // By the first one and first two code points of every word, which is
    // what a short query word has to begin.
    std::unordered_map<std::string, Posting, TextHash, std::equal_to<>> starts;
    std::size_t postings = 0;
    std::size_t stale = 0;
    // Bumped whenever a posting list is compacted or dropped: a query that
    // stood aside goes on through its list only while this is unchanged.
    std::uint64_t reshapes = 0;
    std::map<std::uint64_t, std::size_t> per_generation;
    std::size_t sweep_pos = 0;

    auto id_of() const {
        return [this](std::uint32_t i) { return slots[i].id(); };
    }
    std::optional<std::uint32_t> slot_of(std::string_view id) const {
        const std::size_t cell = ids.locate(id, id_of());
        if (cell == IdTable::npos) return std::nullopt;
        return ids.slot_at(cell);
    }

    std::uint32_t acquire_kind(const SearchResult& e) {
        std::string key = kind_key(e.action, e.operation, e.action_label, e.operation_class);
        if (auto it = kind_by_key.find(key); it != kind_by_key.end()) {
            ++kinds[it->second].uses;
            return it->second;
        }
        std::uint32_t k;
        if (!free_kinds.empty()) {
            k = free_kinds.back();
            free_kinds.pop_back();
        } else {
            k = std::uint32_t(kinds.size());
            kinds.emplace_back();
        }
        kinds[k] = Kind{e.action, e.operation, e.action_label, e.operation_class, 1};
        kind_by_key.emplace(std::move(key), k);
        return k;
    }
    void release_kind(std::uint32_t k) {
        if (--kinds[k].uses > 0) return;
        const Kind& kind = kinds[k];
        kind_by_key.erase(kind_key(kind.action, kind.operation, kind.action_label, kind.operation_class));
        kinds[k] = Kind{};
        free_kinds.push_back(k);
    }

    bool same(const Slot& s, const SearchResult& e, std::string_view text) const {
        return s.text() == text && s.id() == e.id && s.shown_title() == e.title && s.detail() == e.detail &&
               s.icon == e.icon && s.payload() == e.payload_json && kinds[s.kind].same(e);
    }

    // Stores the entry into slot i; returns the block it held before, whose
    // text the caller may still need.
    std::unique_ptr<char[]> store(std::uint32_t i, const SearchResult& e, std::string_view text) {
        Slot& s = slots[i];
        const std::uint32_t kind = acquire_kind(e);
        if (s.alive) release_kind(s.kind);
        const std::size_t size = e.id.size() + e.title.size() + e.detail.size() + e.payload_json.size() + text.size();
        auto data = std::make_unique_for_overwrite<char[]>(size);
        char* out = data.get();
        for (std::string_view piece : {std::string_view(e.id), std::string_view(e.title), std::string_view(e.detail),
                                       std::string_view(e.payload_json), text})
            out = std::copy(piece.begin(), piece.end(), out);
        std::unique_ptr<char[]> old = std::exchange(s.data, std::move(data));
        s.id_len = std::uint32_t(e.id.size());
        s.title_len = std::uint32_t(e.title.size());
        s.detail_len = std::uint32_t(e.detail.size());
        s.payload_len = std::uint32_t(e.payload_json.size());
        s.text_len = std::uint32_t(text.size());
        const auto sep = text.find(search_field_separator);
        s.title_end = std::uint32_t(sep == std::string_view::npos ? text.size() : sep);
        s.kind = kind;
        s.icon = e.icon;
        s.alive = true;
        return old;
    }

    SearchResult result_of(const Slot& s) const {
        const Kind& k = kinds[s.kind];
        SearchResult r;
        r.id = s.id();
        r.title = s.shown_title();
        r.detail = s.detail();
        r.icon = s.icon;
        r.action = k.action;
        r.operation = k.operation;
        r.action_label = k.action_label;
        r.action_address = r.id;
        r.payload_json = s.payload();
        r.operation_class = k.operation_class;
        return r;
    }

    template <class Map>
    void add_to(Map& map, const std::vector<std::string_view>& keys, std::uint32_t slot) {
        for (const std::string_view key : keys) {
            auto it = map.find(key);
            if (it == map.end()) it = map.emplace(std::string(key), Posting{}).first;
            it->second.slots.push_back(slot);
            ++postings;
        }
    }

    void add_postings(std::uint32_t slot) {
        const Keys keys = keys_of(slots[slot].text());
        add_to(grams, keys.grams, slot);
        add_to(starts, keys.starts, slot);
    }

    bool still_posted(std::uint32_t slot, std::string_view key) const {
        const Slot& s = slots[slot];
        return s.alive && s.text().find(key) != std::string_view::npos;
    }

    template <class Map>
    void mark_stale(Map& map, const std::vector<std::string_view>& keys) {
        for (const std::string_view key : keys) {
            auto it = map.find(key);
            if (it == map.end()) continue;
            Posting& p = it->second;
            ++p.stale;
            ++stale;
            if (p.stale >= p.slots.size()) {
                postings -= p.slots.size();
                stale -= p.stale;
                map.erase(it);
                ++reshapes;
            } else if (p.slots.size() >= kCompactFloor && p.stale * 2 > p.slots.size()) {
                compact(p, key);
            }
        }
    }

    void compact(Posting& p, std::string_view key) {
        ++reshapes;
        const std::size_t before = p.slots.size();
        p.slots.retain([&](std::uint32_t s) { return still_posted(s, key); });
        // A slot posted twice (updated, or reused) is kept once: sorted for
        // a short list, with a mark per slot (linear) for a long one.
        if (p.slots.size() * 32 < slots.size()) {
            std::vector<std::uint32_t> sorted;
            sorted.reserve(p.slots.size());
            for (std::size_t k = 0; k < p.slots.size(); ++k) sorted.push_back(p.slots[k]);
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            p.slots.clear();
            for (const std::uint32_t s : sorted) p.slots.push_back(s);
        } else {
            std::vector<bool> kept(slots.size());
            p.slots.retain([&](std::uint32_t s) {
                if (kept[s]) return false;
                kept[s] = true;
                return true;
            });
        }
        postings -= before - p.slots.size();
        stale -= p.stale;
        p.stale = 0;
    }

    // The slot's text must already be the new one (or the slot dead), so
    // that compaction keeps only what is still true.
    void retire_postings(std::string_view old_text) {
        const Keys keys = keys_of(old_text);
        mark_stale(grams, keys.grams);
        mark_stale(starts, keys.starts);
    }

    void count_generation(std::uint64_t generation, int delta) {
        auto& n = per_generation[generation];
        n += delta;
        if (n == 0) per_generation.erase(generation);
    }

    void remove_slot(std::uint32_t i) {
        Slot& s = slots[i];
        ids.erase_at(ids.locate(s.id(), id_of()));
        count_generation(s.generation, -1);
        release_kind(s.kind);
        const std::string_view old_text = s.text();
        const std::unique_ptr<char[]> old = std::move(s.data);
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

    // The shortest list that every hit is in: a long word's grams, a short
    // word's start. Null when a word cannot match at all.
    const PostingList* candidates(const Query& q) const {
        const PostingList* best = nullptr;
        auto narrow = [&](const auto& map, std::string_view key) {
            auto it = map.find(key);
            if (it == map.end()) return false;
            if (!best || it->second.slots.size() < best->size()) best = &it->second.slots;
            return true;
        };
        std::vector<std::string_view> keys;
        for (std::size_t i = 0; i < q.words.size(); ++i) {
            if (q.short_word[i]) {
                if (!narrow(starts, q.words[i])) return nullptr;
                continue;
            }
            keys.clear();
            word_grams(q.words[i], keys);
            for (const std::string_view gram : keys)
                if (!narrow(grams, gram)) return nullptr;
        }
        return best;
    }

    bool matches(const Slot& s, const Query& q) const {
        for (std::size_t i = 0; i < q.words.size(); ++i)
            if (!word_matches(s.text(), q.words[i], q.short_word[i])) return false;
        return true;
    }

    bool before(const Hit& a, const Hit& b) const {
        if (a.rank != b.rank) return a.rank < b.rank;
        const Slot& x = slots[a.slot];
        const Slot& y = slots[b.slot];
        if (const int c = x.title().compare(y.title()); c != 0) return c < 0;
        return x.id() < y.id();
    }

    struct Collected {
        std::vector<Hit> best;  // in ranked order
        std::size_t total = 0;
    };

    // The hits kept so far checked again after the catalog changed: gone or
    // no longer matching ones dropped, ranks taken anew.
    void recheck(const Query& q, Collected& c) const {
        std::erase_if(c.best, [&](Hit& hit) {
            const Slot& s = slots[hit.slot];
            if (!s.alive || !matches(s, q)) {
                --c.total;
                return true;
            }
            hit.rank = rank_of(s, q);
            return false;
        });
    }

    // The `keep` best hits, kept in a bounded heap as they are found so
    // that no step of the query is long. `step_aside` lets writers in now
    // and then; entries they add meanwhile are left to the next query, and
    // the hits kept are checked again. None when a posting list was
    // reshaped meanwhile (the list may be gone).
    std::optional<Collected> collect(const Query& q, std::size_t keep,
                                     const std::function<StepAside()>& step_aside) const {
        const PostingList* list = candidates(q);
        Collected out;
        if (!list) return out;
        auto worse = [this](const Hit& a, const Hit& b) { return before(a, b); };
        std::vector<bool> seen(slots.size());
        // Writers only append to the list while it is not reshaped.
        const std::size_t n = list->size();
        for (std::size_t k = 0; k < n; ++k) {
            if (k % kYieldEvery == kYieldEvery - 1) {
                const StepAside step = step_aside();
                if (step == StepAside::Reshaped) return std::nullopt;
                if (step == StepAside::Changed) {
                    recheck(q, out);
                    std::make_heap(out.best.begin(), out.best.end(), worse);
                }
            }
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
            out.push_back(result_of(slots[best[i].slot]));
            out.back().rank = best[i].rank;
        }
        return out;
    }
};

SearchCatalog::SearchCatalog() : index_(std::make_unique<Index>()) {}
SearchCatalog::~SearchCatalog() = default;

namespace {

// A writer holds the gate from before it announces itself until it is done,
// so a query that stepped aside sleeps on the gate instead of spinning
// against the writer for the processor.
struct WriteLock {
    std::unique_lock<std::mutex> gate;
    std::unique_lock<std::shared_mutex> lock;
};

WriteLock lock_for_writing(std::mutex& gate, std::shared_mutex& m, std::atomic<int>& waiting) {
    WriteLock w{std::unique_lock(gate), {}};
    waiting.fetch_add(1);
    w.lock = std::unique_lock(m);
    waiting.fetch_sub(1);
    return w;
}

std::expected<void, std::string> check_address(const SearchResult& entry) {
    if (entry.id.empty()) return std::unexpected(std::string("a search entry needs a resource identifier"));
    if (entry.action_address.empty())
        return std::unexpected("search entry " + entry.id + " has no action address");
    if (entry.action_address != entry.id)
        return std::unexpected("search entry " + entry.id + " acts on another resource (" + entry.action_address + ")");
    constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();
    for (const std::string* piece : {&entry.title, &entry.detail, &entry.payload_json, &entry.id})
        if (piece->size() > kLargest) return std::unexpected("search entry " + entry.id.substr(0, 64) + " is too large");
    return {};
}

}  // namespace

std::expected<UpsertOutcome, std::string> SearchCatalog::upsert(SearchResult entry, std::string_view search_text,
                                                                std::uint64_t generation) {
    if (auto ok = check_address(entry); !ok) return std::unexpected(ok.error());
    if (search_text.size() > std::numeric_limits<std::uint32_t>::max() / 4)
        return std::unexpected("search entry " + entry.id.substr(0, 64) + " is too large");
    const std::string text = normalize_search_text(search_text);
    auto lock = lock_for_writing(writer_gate_, lock_, writers_waiting_);
    Index& x = *index_;
    if (const auto found = x.slot_of(entry.id)) {
        const std::uint32_t i = *found;
        Slot& s = x.slots[i];
        x.count_generation(s.generation, -1);
        x.count_generation(generation, +1);
        s.generation = generation;
        if (x.same(s, entry, text)) return UpsertOutcome::Unchanged;
        // Postings follow the text only: new fields alone keep them.
        const bool same_text = s.text() == text;
        const std::string_view old_text = s.text();
        const std::unique_ptr<char[]> old = x.store(i, entry, text);
        if (!same_text) {
            x.retire_postings(old_text);
            x.add_postings(i);
        }
        revision_.fetch_add(1);
        return UpsertOutcome::Updated;
    }
    if (x.free_slots.empty() && x.slots.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        return std::unexpected(std::string("the search catalog is full"));
    std::uint32_t i;
    if (!x.free_slots.empty()) {
        i = x.free_slots.back();
        x.free_slots.pop_back();
    } else {
        i = std::uint32_t(x.slots.size());
        x.slots.emplace_back();
    }
    x.store(i, entry, text);
    x.slots[i].generation = generation;
    x.ids.insert(entry.id, i);
    x.count_generation(generation, +1);
    x.add_postings(i);
    revision_.fetch_add(1);
    return UpsertOutcome::Inserted;
}

bool SearchCatalog::remove(std::string_view id) {
    auto lock = lock_for_writing(writer_gate_, lock_, writers_waiting_);
    const auto found = index_->slot_of(id);
    if (!found) return false;
    index_->remove_slot(*found);
    revision_.fetch_add(1);
    return true;
}

SweepOutcome SearchCatalog::sweep_older_than(std::uint64_t generation, std::size_t max_entries) {
    auto lock = lock_for_writing(writer_gate_, lock_, writers_waiting_);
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

// Runs the query under the shared lock, stepping aside for writers between
// slices; only when a posting list was reshaped meanwhile does it start
// again, and after a few such restarts it keeps the lock to the end.
SearchCatalog::Ranked SearchCatalog::ranked(std::string_view query, std::size_t from, std::size_t count) const {
    const Query q = prepare(query);
    if (q.words.empty() || count == 0) return {{}, 0, revision_.load()};
    auto let_writers_in = [this] {
        if (writers_waiting_.load() == 0) return;
        const std::lock_guard wait_for_writer(writer_gate_);
    };
    for (int attempt = 0;; ++attempt) {
        let_writers_in();
        std::shared_lock lock(lock_);
        std::uint64_t seen = revision_.load();
        const std::uint64_t shape = index_->reshapes;
        const bool may_yield = attempt < kMaxRestarts;
        auto step_aside = [&] {
            if (!may_yield || writers_waiting_.load() == 0) return StepAside::Same;
            lock.unlock();
            let_writers_in();
            lock.lock();
            if (index_->reshapes != shape) return StepAside::Reshaped;
            const std::uint64_t before = std::exchange(seen, revision_.load());
            return before == seen ? StepAside::Same : StepAside::Changed;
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
    s.entries = index_->ids.size();
    s.tokens = index_->starts.size();
    s.grams = index_->grams.size();
    s.postings = index_->postings;
    s.stale_postings = index_->stale;
    s.revision = revision_.load();
    return s;
}

std::optional<SearchResult> SearchCatalog::find(std::string_view id) const {
    std::shared_lock lock(lock_);
    const auto found = index_->slot_of(id);
    if (!found) return std::nullopt;
    return index_->result_of(index_->slots[*found]);
}

std::size_t SearchCatalog::size() const {
    std::shared_lock lock(lock_);
    return index_->ids.size();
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
