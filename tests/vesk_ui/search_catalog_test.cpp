/*
 * Tests SearchCatalog, an index of SearchResult entries looked up by id, together with the
 * normalising, tokenising and gram functions it searches with. Each entry is added by upsert along
 * with its search text and a generation number; the text is the title and path joined by
 * search_field_separator. Queries normalise the text, require every word to match, rank the hits,
 * order equal ranks by title and cap the results at 256. Paging cursors, removal, slot reuse,
 * compaction and generation sweeps are checked through stats, find and cursor_is_current. Two
 * tests run a reader thread against writes to show that queries never return wrong, repeated or
 * misordered entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vesk_ui/search_catalog.h"

namespace vesk_ui {
namespace {

// action_address is set to the id, which upsert requires, and payload_json is the path written as
// a JSON string.
SearchResult entry(const std::string& id, const std::string& title, std::string operation = "open") {
    SearchResult r;
    r.id = id;
    r.title = title;
    r.detail = "/data/" + title;
    r.action = "files.open";
    r.operation = std::move(operation);
    r.action_label = "Open";
    r.action_address = id;
    r.payload_json = "\"/data/" + title + "\"";
    return r;
}

// The title comes first and the path after the separator; words found only after the separator
// rank as Path hits.
std::string text_of(const std::string& title, const std::string& path) {
    return title + search_field_separator + path;
}

// Asserts that upsert succeeded. The generation defaults to 1, and the sweep test passes 2 to mark
// an entry as seen again.
void add(SearchCatalog& c, const std::string& id, const std::string& title, const std::string& path = "/data",
         std::uint64_t generation = 1) {
    ASSERT_TRUE(c.upsert(entry(id, title), text_of(title, path), generation).has_value()) << id;
}

std::vector<std::string> titles(const std::vector<SearchResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.title);
    return out;
}

// Text is lower-cased, accents are dropped, runs of whitespace are collapsed and trimmed,
// compatibility forms are folded, and spaces beside the field separator are removed.
TEST(SearchText, NormalisationTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Résumé Straße.pdf", "resume strasse.pdf"},
        {"ÅNGSTRÖM", "angstrom"},
        {"  two\t\n words  ", "two words"},
        {"\xef\xac\x81le", "file"},                  // the "fi" ligature
        {"\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3", "abc"},  // full-width letters
        {"Ça va\x1f/home/Ça", "ca va\x1f/home/ca"},    // the field separator stays, no space beside it
        {"title \x1f /path", "title\x1f/path"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},            // invalid UTF-8 reads as U+FFFD
        {"", ""},
        {"Ωμέγα", "ωμεγα"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_search_text(c.in), c.out) << c.in;
}

TEST(SearchText, PlainAsciiFoldsAsTheFullPathDoes) {
    // A trailing "é" sends the same text down the full Unicode path.
    for (int c = 0; c < 0x80; ++c) {
        const std::string text = std::string("Ab ") + char(c) + " Cd";
        // é folds to e, so appending "e" to the plain result must give the full-path result; this
        // holds for every ASCII character, including control characters and the separator itself.
        EXPECT_EQ(normalize_search_text(text) + "e", normalize_search_text(text + "\xc3\xa9")) << c;
    }
}

TEST(SearchText, TokensAndGrams) {
    // Tokens split at punctuation, spaces and the separator, and a repeated word appears once.
    EXPECT_EQ(index_tokens("resume strasse.pdf\x1f/home/resume"),
              (std::vector<std::string>{"resume", "strasse", "pdf", "home"}));
    // "ab" is shorter than three, so it gives no gram, and grams never cross the space.
    EXPECT_EQ(index_grams("abcd ab"), (std::vector<std::string>{"abc", "bcd"}));
    // Grams count code points, not bytes.
    EXPECT_EQ(index_grams("ωμεγ"), (std::vector<std::string>{"ωμε", "μεγ"}));
    // Text made only of punctuation and spaces yields no tokens.
    EXPECT_TRUE(index_tokens(" .,-").empty());
}

TEST(SearchCatalog, AccentsAndCaseFoldedAway) {
    SearchCatalog c;
    add(c, "r:1", "Résumé Straße.pdf");
    add(c, "r:2", "Resume notes.txt");
    // An upper-case, accented query folds to the same words, so it finds the same entry.
    EXPECT_EQ(titles(c.search_limited("resume strasse")), (std::vector<std::string>{"Résumé Straße.pdf"}));
    EXPECT_EQ(titles(c.search_limited("RÉSUMÉ STRASSE")), (std::vector<std::string>{"Résumé Straße.pdf"}));
    EXPECT_EQ(c.search_limited("resume").size(), 2u);
}

TEST(SearchCatalog, RankingTable) {
    SearchCatalog c;
    // Inserted in reverse of the expected order.
    add(c, "r:path", "notes.txt", "/work/report/notes.txt");
    add(c, "r:sub", "misreported.txt");
    add(c, "r:word", "annual report.odt");
    add(c, "r:prefix", "report 2024.pdf");
    add(c, "r:equal", "Report");
    add(c, "r:none", "summary.txt", "/work/other");
    const auto found = c.search_limited("report");
    ASSERT_EQ(found.size(), 5u);
    const std::pair<const char*, SearchRank> expected[] = {
        {"r:equal", SearchRank::NameEqual}, {"r:prefix", SearchRank::NamePrefix},
        {"r:word", SearchRank::WordPrefix}, {"r:sub", SearchRank::Substring},
        {"r:path", SearchRank::Path},
    };
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].id, expected[i].first) << i;
        EXPECT_EQ(found[i].rank, expected[i].second) << i;
    }
}

TEST(SearchCatalog, EqualRanksOrderByTitle) {
    SearchCatalog c;
    add(c, "r:3", "plan c");
    add(c, "r:1", "plan a");
    add(c, "r:2", "plan b");
    // Equal ranks come back in title order, not in insertion order.
    EXPECT_EQ(titles(c.search_limited("plan")), (std::vector<std::string>{"plan a", "plan b", "plan c"}));
}

TEST(SearchCatalog, EveryWordMustMatch) {
    SearchCatalog c;
    add(c, "r:1", "budget 2024.ods", "/work/finance/budget 2024.ods");
    add(c, "r:2", "budget draft.ods", "/work/drafts/budget draft.ods");
    add(c, "r:3", "finance notes.txt", "/work/finance/finance notes.txt");
    // Each word may match in the title or in the path, and the order of the words in the query
    // does not matter.
    EXPECT_EQ(titles(c.search_limited("budget finance")), (std::vector<std::string>{"budget 2024.ods"}));
    EXPECT_EQ(titles(c.search_limited("finance budget")), (std::vector<std::string>{"budget 2024.ods"}));
    EXPECT_TRUE(c.search_limited("budget missing").empty());
    // Empty and whitespace-only queries find nothing.
    EXPECT_TRUE(c.search_limited("   ").empty());
    EXPECT_TRUE(c.search_limited("").empty());
}

TEST(SearchCatalog, ShortWordsMatchAtWordStarts) {
    SearchCatalog c;
    add(c, "r:1", "CV 2024.pdf");
    add(c, "r:2", "my cv.odt");
    add(c, "r:3", "rcv.txt");
    const auto found = titles(c.search_limited("cv"));
    // "cv" must start a word, so rcv.txt is left out; CV 2024.pdf comes first as a NamePrefix hit
    // ahead of the WordPrefix hit in my cv.odt.
    EXPECT_EQ(found, (std::vector<std::string>{"CV 2024.pdf", "my cv.odt"}));
    EXPECT_EQ(titles(c.search_limited("c 20")), (std::vector<std::string>{"CV 2024.pdf"}));
}

TEST(SearchCatalog, LimitsAndPagesAreCapped) {
    SearchCatalog c;
    for (int i = 0; i < 300; ++i) add(c, "r:" + std::to_string(i), "photo " + std::to_string(1000 + i) + ".jpg");
    // The default limit is 256, a larger limit is capped to it, and a limit of 0 returns nothing.
    EXPECT_EQ(c.search_limited("photo").size(), 256u);
    EXPECT_EQ(c.search_limited("photo", 100000).size(), 256u);
    EXPECT_EQ(c.search_limited("photo", 5).size(), 5u);
    EXPECT_TRUE(c.search_limited("photo", 0).empty());

    // A page is capped at 256 too; more is set and the next offset is 256.
    const SearchPage first = c.query_page("photo", 0, 100000);
    EXPECT_EQ(first.results.size(), 256u);
    EXPECT_TRUE(first.more);
    EXPECT_EQ(first.next.offset, 256u);
    // The offset is capped too: the rest past 256.
    const SearchPage rest = c.query_page("photo", 100000, 100);
    // 300 minus 256 leaves 44, and title order puts photo 1256.jpg first.
    EXPECT_EQ(rest.results.size(), 44u);
    EXPECT_FALSE(rest.more);
    EXPECT_EQ(rest.results.front().title, "photo 1256.jpg");

    // Offset 10 with a count of 5 gives the titles ranked 10 to 14, and next points at 15.
    const SearchPage middle = c.query_page("photo", 10, 5);
    EXPECT_EQ(titles(middle.results),
              (std::vector<std::string>{"photo 1010.jpg", "photo 1011.jpg", "photo 1012.jpg", "photo 1013.jpg",
                                        "photo 1014.jpg"}));
    EXPECT_EQ(middle.next.offset, 15u);
}

TEST(SearchCatalog, CursorGoesStaleWhenTheCatalogChanges) {
    SearchCatalog c;
    add(c, "r:1", "alpha one");
    add(c, "r:2", "alpha two");
    const SearchPage page = c.query_page("alpha", 0, 1);
    EXPECT_TRUE(c.cursor_is_current(page.next));
    // Republishing the same entry changes nothing a cursor depends on.
    add(c, "r:1", "alpha one", "/data", 2);
    EXPECT_TRUE(c.cursor_is_current(page.next));
    // A new matching entry makes the earlier cursor stale, while a fresh query gets a current one.
    add(c, "r:3", "alpha three");
    EXPECT_FALSE(c.cursor_is_current(page.next));
    const SearchPage again = c.query_page("alpha", 0, 1);
    EXPECT_TRUE(c.cursor_is_current(again.next));
    c.remove("r:3");
    // Removing an entry makes a cursor stale too.
    EXPECT_FALSE(c.cursor_is_current(again.next));
}

TEST(SearchCatalog, UpsertRefusesAnEntryActingElsewhere) {
    SearchCatalog c;
    SearchResult no_address = entry("files.record:1", "x");
    no_address.action_address.clear();
    SearchResult elsewhere = entry("files.record:1", "x");
    elsewhere.action_address = "files.record:2";
    SearchResult no_id = entry("", "x");
    // Refused cases: an empty action address, an address naming another record and an empty id.
    // None of them is stored.
    for (const auto& e : {no_address, elsewhere, no_id}) EXPECT_FALSE(c.upsert(e, "x", 1).has_value());
    EXPECT_EQ(c.size(), 0u);
}

TEST(SearchCatalog, UnchangedEntryKeepsItsPostings) {
    SearchCatalog c;
    EXPECT_EQ(c.upsert(entry("r:1", "letter"), "letter", 1).value(), UpsertOutcome::Inserted);
    const SearchStats before = c.stats();
    // The same entry with a newer generation is Unchanged: the postings and revision stay as they
    // were.
    EXPECT_EQ(c.upsert(entry("r:1", "letter"), "letter", 2).value(), UpsertOutcome::Unchanged);
    const SearchStats after = c.stats();
    EXPECT_EQ(after.postings, before.postings);
    EXPECT_EQ(after.revision, before.revision);
    // Changed text is Updated and reindexed, so the old word no longer finds the entry.
    EXPECT_EQ(c.upsert(entry("r:1", "memo"), "memo", 2).value(), UpsertOutcome::Updated);
    EXPECT_TRUE(c.search_limited("letter").empty());
    EXPECT_EQ(titles(c.search_limited("memo")), (std::vector<std::string>{"memo"}));
}

TEST(SearchCatalog, RemovedEntriesAreNotFoundEvenInReusedSlots) {
    SearchCatalog c;
    add(c, "r:1", "invoice march");
    add(c, "r:2", "invoice april");
    // remove reports true only when the id was present.
    EXPECT_TRUE(c.remove("r:1"));
    EXPECT_FALSE(c.remove("r:1"));
    EXPECT_FALSE(c.find("r:1").has_value());
    // The freed slot now holds a different entry; the old postings still
    // name it and must not bring it up.
    add(c, "r:3", "holiday photos");
    EXPECT_EQ(titles(c.search_limited("invoice")), (std::vector<std::string>{"invoice april"}));
    EXPECT_EQ(titles(c.search_limited("march")), std::vector<std::string>{});
    EXPECT_EQ(titles(c.search_limited("holiday")), (std::vector<std::string>{"holiday photos"}));
}

TEST(SearchCatalog, StalePostingsAreCompacted) {
    SearchCatalog c;
    // Each of the 40 rounds rewrites all 50 entries with a new "v" word, leaving the old postings
    // stale; the stale count must stay within half the postings plus 64.
    for (int round = 0; round < 40; ++round)
        for (int i = 0; i < 50; ++i)
            add(c, "r:" + std::to_string(i), "report " + std::to_string(i) + " v" + std::to_string(round));
    const SearchStats s = c.stats();
    EXPECT_EQ(s.entries, 50u);
    EXPECT_LE(s.stale_postings, s.postings / 2 + 64);
    EXPECT_EQ(c.search_limited("report", 256).size(), 50u);
    EXPECT_EQ(c.search_limited("v39").size(), 50u);
    // Only the newest word, v39, still finds the entries.
    EXPECT_TRUE(c.search_limited("v38").empty());
}

// Lists of a few thousand slots span several chunks; compaction moves the
// survivors from the last chunks to the front, and the id table grows and
// keeps removed ids out.
TEST(SearchCatalog, LongListsCompactAcrossChunks) {
    // Padding to four digits makes title order match numeric order.
    auto name = [](int n) {
        std::string digits = std::to_string(n);
        return "report " + std::string(4 - digits.size(), '0') + digits;
    };
    SearchCatalog c;
    for (int n = 0; n < 10000; ++n) add(c, "r:" + std::to_string(n), name(n));
    for (int n = 0; n < 9800; ++n) ASSERT_TRUE(c.remove("r:" + std::to_string(n)));
    std::vector<std::string> survivors;
    for (int n = 9800; n < 10000; ++n) survivors.push_back(name(n));
    // The 200 survivors fit under the 256 cap, so they come back in title order.
    EXPECT_EQ(titles(c.search_limited("report")), survivors);
    const SearchStats s = c.stats();
    EXPECT_EQ(s.entries, 200u);
    EXPECT_LE(s.stale_postings, s.postings / 2 + 64);

    for (int n = 0; n < 100; ++n) add(c, "r:" + std::to_string(n), name(n));
    std::vector<std::string> expected;
    for (int n = 0; n < 100; ++n) expected.push_back(name(n));
    // Re-added 0000 to 0099 sort first, and the cap of 256 leaves room for only 156 survivors.
    expected.insert(expected.end(), survivors.begin(), survivors.begin() + 156);
    EXPECT_EQ(titles(c.search_limited("report")), expected);
    // 300 entries match, so a page of 256 reports more.
    EXPECT_TRUE(c.query_page("report", 0, 256).more);
    EXPECT_TRUE(c.find("r:99").has_value());
    // r:100 was removed and not re-added, so find must not bring it back.
    EXPECT_FALSE(c.find("r:100").has_value());
    EXPECT_TRUE(c.find("r:9999").has_value());
}

TEST(SearchCatalog, GenerationSweepRemovesOnlyOlderEntriesInSlices) {
    SearchCatalog c;
    // All 100 entries start at generation 1, and the even ids are republished at generation 2.
    for (int i = 0; i < 100; ++i) add(c, "r:" + std::to_string(i), "item " + std::to_string(i), "/data", 1);
    for (int i = 0; i < 100; i += 2) add(c, "r:" + std::to_string(i), "item " + std::to_string(i), "/data", 2);
    std::size_t removed = 0;
    int steps = 0;
    for (;;) {
        // Each call removes at most 8 entries older than generation 2; the ASSERT_LT stops the
        // loop if done never comes.
        const SweepOutcome step = c.sweep_older_than(2, 8);
        EXPECT_LE(step.removed, 8u);
        removed += step.removed;
        ++steps;
        if (step.done) break;
        ASSERT_LT(steps, 100);
    }
    // Exactly the 50 odd ids are gone.
    EXPECT_EQ(removed, 50u);
    EXPECT_EQ(c.size(), 50u);
    EXPECT_TRUE(c.find("r:0").has_value());
    EXPECT_FALSE(c.find("r:1").has_value());
    // Once the sweep is done, a further call reports done at once.
    EXPECT_TRUE(c.sweep_older_than(2, 8).done);
}

TEST(SearchCatalog, ResolvesOnlyTheOfferedOperationOfAPresentEntry) {
    SearchCatalog c;
    SearchResult e = entry("files.record:00000000-0000-0000-0000-000000000001", "plan.odt", "reveal");
    e.action = "files.reveal-record";
    e.payload_json = "\"00000000-0000-0000-0000-000000000001\"";
    ASSERT_TRUE(c.upsert(e, "plan.odt", 1));
    // resolve returns an invocation only for the operation the entry offers, built from its
    // action, id and payload.
    const auto inv = c.resolve(e.id, "reveal");
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(inv->action, "files.reveal-record");
    EXPECT_EQ(inv->resource_id, e.id);
    EXPECT_EQ(inv->payload_json, e.payload_json);
    EXPECT_FALSE(c.resolve(e.id, "open").has_value());
    c.remove(e.id);
    EXPECT_FALSE(c.resolve(e.id, "reveal").has_value());
}

TEST(SearchCatalog, QueriesStayConsistentWhilePublishing) {
    SearchCatalog c;
    for (int i = 0; i < 4000; ++i) add(c, "r:" + std::to_string(i), "shared name " + std::to_string(i));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // The reader searches without pause; every result must contain the query words.
    std::thread reader([&] {
        while (!stop) {
            for (const auto& r : c.search_limited("shared name"))
                if (r.title.find("shared name") == std::string::npos) ++bad;
        }
    });
    // Each round adds 200 new entries and removes 200 old ones, so across 20 rounds the size ends
    // back at 4000.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 200; ++i) add(c, "n:" + std::to_string(round * 200 + i), "shared name new");
        for (int i = 0; i < 200; ++i) c.remove("r:" + std::to_string(round * 200 + i));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(c.size(), 4000u);
}

// Queries long enough to step aside for writers many times: what is
// published meanwhile is found by the next query, and a query's own results
// stay true, each once and in order, whatever changed while it stood aside.
TEST(SearchCatalog, PublishingWhileAQueryStandsAsideIsNotLost) {
    SearchCatalog c;
    // 20,000 entries make each query long enough to pause for writers several times.
    for (int i = 0; i < 20'000; ++i) add(c, "r:" + std::to_string(i), "shared item " + std::to_string(i));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, queries{0};
    std::thread reader([&] {
        while (!stop) {
            const auto results = c.search_limited("shared");
            std::set<std::string> ids;
            for (std::size_t i = 0; i < results.size(); ++i) {
                const auto& r = results[i];
                // Within one query each result must contain "shared", appear only once, and keep
                // (rank, title) in non-decreasing order.
                if (r.title.find("shared") == std::string::npos || !ids.insert(r.id).second) ++bad;
                if (i > 0 && std::pair(results[i - 1].rank, results[i - 1].title) > std::pair(r.rank, r.title)) ++bad;
            }
            ++queries;
        }
    });
    while (queries == 0) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
        const std::string mark = "fresh" + std::to_string(i);
        add(c, "n:" + std::to_string(i), "shared " + mark);
        // A query from the writing thread must find what was just published.
        EXPECT_EQ(titles(c.search_limited(mark)), (std::vector<std::string>{"shared " + mark}));
        // Renamed and removed entries, some of them among the best hits.
        add(c, "r:" + std::to_string(i * 7), "shared item " + std::to_string(i * 7) + " renamed");
        // i × 7 + 1 is never a multiple of 7, so no removed id is ever one that was renamed, and
        // each removal must succeed.
        EXPECT_TRUE(c.remove("r:" + std::to_string(i * 7 + 1)));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    // 300 added and 300 removed leave 20,000.
    EXPECT_EQ(c.size(), 20'000u);
    // 300 entries were renamed, and the result is capped at 256.
    EXPECT_EQ(c.search_limited("renamed", 256).size(), 256u);
}

TEST(SearchCatalog, SearchAllGroupsByProvider) {
    auto records = std::make_shared<SearchCatalog>();
    auto places = std::make_shared<SearchCatalog>();
    add(*records, "r:1", "Travel plan.odt");
    add(*places, "p:1", "Travel");
    std::vector<SearchProvider> providers{{"records", "Collaborative files", records}, {"places", "Places", places},
                                          {"empty", "Nothing", std::make_shared<SearchCatalog>()}};
    // A provider with no hits gives no group, and groups keep the order of the providers; Travel
    // equals the query, so it ranks NameEqual.
    const auto groups = search_all(providers, "travel");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].provider, "records");
    EXPECT_EQ(groups[1].title, "Places");
    EXPECT_EQ(groups[1].results.front().rank, SearchRank::NameEqual);
}

}  // namespace
}  // namespace vesk_ui
