/*
 * Drives HistoryTransport through a TableIo that answers attribute reads and writes from maps.
 * Each test sets a stored value or an errno per attribute name, then checks the typed result the
 * transport returns and which names it wrote and read. Page and content reads turn errno codes
 * into FileHistoryReadErrorV1. Review, restore and result fetches turn them into
 * CheckedHistoryOutcomeV1 alternatives. Every bounded attribute is tried at its bound and one byte
 * over. The last test opens a real file, folder, FIFO and symlink in a scratch directory to see
 * which paths open_history_descriptor keeps.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <variant>

#include "collab/history_transport.h"
#include "support/scratch.h"

using namespace file_explorer::collab;
namespace ct = collab_types;

namespace {

// Fixed identifiers for the records built below. kRecord matches the record_id inside kReview, and
// kIntent is both the intent's id and the suffix of the attribute its result is read from.
constexpr const char* kRecord = "33333333-3333-4333-8333-333333333333";
constexpr const char* kIntent = "44444444-4444-4444-8444-444444444444";
constexpr const char* kVersion = "55555555-5555-4555-8555-555555555555";
// The review body embedded in review responses and in restore intents. Its frontier starts empty,
// so the request-bound test can grow it one head at a time.
constexpr const char* kReview =
    R"({"schema_version":1,"workspace_id":"11111111-1111-4111-8111-111111111111",)"
    R"("mount_lifetime":"22222222-2222-4222-8222-222222222222",)"
    R"("record_id":"33333333-3333-4333-8333-333333333333","frontier":[]})";

// Attribute values and errors by name; writes are kept in order.
struct TableIo final : AttributeIo {
    // Stored values by attribute name; an entry in errors takes precedence over these in read().
    std::map<std::string, std::string> values;
    std::map<std::string, int> errors;
    std::vector<std::pair<std::string, std::string>> writes;
    // Every name passed to read(), including reads that failed, so a test can assert that no read
    // happened at all.
    std::vector<std::string> reads;
    // When nonzero, every write fails with this code and is not recorded in writes.
    int write_error = 0;

    // The checks run in a fixed order. A configured error wins, a missing name reports ENODATA,
    // and a value longer than bound reports kValueTooLong instead of being cut short. So a value
    // of exactly bound bytes comes back whole, and bound + 1 is refused.
    std::expected<std::string, int> read(const std::string& name, std::size_t bound) override {
        reads.push_back(name);
        if (auto e = errors.find(name); e != errors.end()) return std::unexpected(e->second);
        auto v = values.find(name);
        if (v == values.end()) return std::unexpected(ENODATA);
        if (v->second.size() > bound) return std::unexpected(kValueTooLong);
        return v->second;
    }
    // Returns 0 on success, errno-style. A failing write leaves writes untouched, so a test can
    // prove that nothing reached the table.
    int write(const std::string& name, std::string_view value) override {
        if (write_error) return write_error;
        writes.emplace_back(name, std::string(value));
        return 0;
    }
};

// io points into the TableIo that transport owns, so it stays usable only while transport lives.
struct Fixture {
    TableIo* io;
    HistoryTransport transport;
};

// The raw pointer is taken before the unique_ptr is moved into the transport, which leaves the
// test a handle on the table the transport now owns.
Fixture make() {
    auto io = std::make_unique<TableIo>();
    TableIo* raw = io.get();
    return Fixture{raw, HistoryTransport(std::move(io))};
}

// The smallest page for kRecord: page 0, a null next_page and no entries. schema is spliced in as
// raw text, so a test can pass an unsupported version such as "2".
std::string page_json(const char* schema = "1") {
    return std::string(R"({"schema_version":)") + schema + R"(,"record_id":")" + kRecord +
           R"(","page":0,"next_page":null,"entries":[]})";
}

// Pads a JSON object with white space to exactly `size` bytes.
std::string padded(std::string json, std::size_t size) {
    // Spaces go right after the opening brace, so the JSON still means the same. For example, a
    // 60-byte object padded to 64 gains four spaces at index 1. size is expected to be at least
    // json.size().
    json.insert(1, size - json.size(), ' ');
    return json;
}

// A valid restore intent built by parsing its wire form: the kReview review and a restore
// operation for kVersion.
ct::FileRestoreIntentV1 intent() {
    auto parsed = ct::parse_restore_intent(std::string(R"({"schema_version":1,"intent_id":")") + kIntent +
                                           R"(","review":)" + kReview +
                                           R"(,"operation":{"operation":"restore","version_id":")" + kVersion +
                                           R"("}})");
    return *parsed;
}

// The result of a restore is looked up under the result prefix followed by the intent id, written
// exactly as kIntent.
std::string result_name() { return std::string(ct::kHistoryResultPrefix) + kIntent; }

}  // namespace

// One errno table serves both page and content reads. Permission and absence errors become
// NotVisible, E2BIG and the fake's kValueTooLong both give TooLarge, ENODATA gives MissingVersion,
// and EIO and ERANGE fall to Unavailable.
TEST(HistoryTransport, ReadErrorsByErrno) {
    struct Case {
        int error;
        ct::FileHistoryReadErrorV1 expected;
    } cases[] = {
        {EPERM, ct::FileHistoryReadErrorV1::NotVisible},     {ENOENT, ct::FileHistoryReadErrorV1::NotVisible},
        {EACCES, ct::FileHistoryReadErrorV1::NotVisible},    {E2BIG, ct::FileHistoryReadErrorV1::TooLarge},
        {EBUSY, ct::FileHistoryReadErrorV1::Stale},          {EINVAL, ct::FileHistoryReadErrorV1::InvalidRequest},
        {ENODATA, ct::FileHistoryReadErrorV1::MissingVersion}, {EIO, ct::FileHistoryReadErrorV1::Unavailable},
        {ERANGE, ct::FileHistoryReadErrorV1::Unavailable},   {kValueTooLong, ct::FileHistoryReadErrorV1::TooLarge},
    };
    for (const Case& c : cases) {
        auto f = make();
        // read_page({0}) reads this page-0 name, and read_content reads the content prefix
        // followed by the version id.
        f.io->errors["user.kiv.history-page.0"] = c.error;
        f.io->errors[std::string(ct::kHistoryContentPrefix) + kVersion] = c.error;
        EXPECT_EQ(f.transport.read_page({0}).error(), c.expected) << c.error;
        EXPECT_EQ(f.transport.read_content({*ct::parse_uuid(kRecord), *ct::parse_uuid(kVersion)}).error(), c.expected)
            << c.error;
    }
}

// The same errno drives review(), fetch_result() and a failed restore write. The EOPNOTSUPP case
// carries a fixed message, and the expected value must match it character for character.
TEST(HistoryTransport, OutcomesByErrno) {
    using O = ct::CheckedHistoryOutcomeV1;
    struct Case {
        int error;
        O expected;
    } cases[] = {
        {EPERM, ct::outcome::ReadOnly{}},       {EACCES, ct::outcome::ReadOnly{}},
        {EROFS, ct::outcome::ReadOnly{}},       {ENOENT, ct::outcome::NotVisible{}},
        {EAGAIN, ct::outcome::PendingWrites{}}, {EBUSY, ct::outcome::ReviewRequired{}},
        {EINVAL, ct::outcome::InvalidRequest{}},
        {EOPNOTSUPP, ct::outcome::UnsupportedOwner{"The filesystem has no checked restore mapping for this content owner"}},
        {EALREADY, ct::outcome::Unavailable{}}, {EIO, ct::outcome::Unavailable{}},
    };
    for (const Case& c : cases) {
        auto f = make();
        // The error is placed on both the review attribute and this intent's result attribute, so
        // one case covers both reads.
        f.io->errors[std::string(ct::kHistoryReviewAttribute)] = c.error;
        f.io->errors[result_name()] = c.error;
        EXPECT_EQ(f.transport.review(), ct::CheckedHistoryReviewResponseV1(c.expected)) << c.error;
        EXPECT_EQ(f.transport.fetch_result(*ct::parse_uuid(kIntent)), c.expected) << c.error;
        // The same errors answering the restore write; EALREADY is the write's own.
        auto w = make();
        w.io->write_error = c.error;
        // For example, EALREADY on a read maps to Unavailable, but on the restore write it yields
        // Unchanged, carrying the intent's own id and review.
        const O on_write = c.error == EALREADY ? O(ct::outcome::Unchanged{intent().intent_id, intent().review}) : c.expected;
        EXPECT_EQ(w.transport.restore(intent()), on_write) << c.error;
        EXPECT_TRUE(w.io->reads.empty()) << "no result is read after a failed write";
    }
}

// Page and content reads over their bound give TooLarge. A review over its bound gives
// InvalidRequest, and a result over its bound gives Unavailable. In each case, exactly the bound
// is still accepted.
TEST(HistoryTransport, BoundsOfEachRead) {
    auto f = make();
    f.io->values["user.kiv.history-page.0"] = padded(page_json(), ct::kHistoryPageBound);
    f.io->values["user.kiv.history-page.1"] = padded(page_json(), ct::kHistoryPageBound + 1);
    EXPECT_TRUE(f.transport.read_page({0}));
    EXPECT_EQ(f.transport.read_page({1}).error(), ct::FileHistoryReadErrorV1::TooLarge);
    // Page 2 was never stored, so the fake answers ENODATA, which the transport reports as
    // MissingVersion.
    EXPECT_EQ(f.transport.read_page({2}).error(), ct::FileHistoryReadErrorV1::MissingVersion);

    const ct::VersionRefV1 version{*ct::parse_uuid(kRecord), *ct::parse_uuid(kVersion)};
    const std::string content_name = std::string(ct::kHistoryContentPrefix) + kVersion;
    f.io->values[content_name] = std::string(ct::kHistoryContentBound, 'a');
    EXPECT_EQ(f.transport.read_content(version)->size(), ct::kHistoryContentBound);
    // One appended byte takes the content to kHistoryContentBound + 1.
    f.io->values[content_name] += "a";
    EXPECT_EQ(f.transport.read_content(version).error(), ct::FileHistoryReadErrorV1::TooLarge);

    const std::string review = std::string(R"({"schema_version":1,"review":)") + kReview + "}";
    f.io->values[std::string(ct::kHistoryReviewAttribute)] = padded(review, ct::kHistoryReviewBound);
    // A review within its bound decodes to the FileRestoreReviewV1 alternative rather than to an
    // outcome.
    EXPECT_TRUE(std::holds_alternative<ct::FileRestoreReviewV1>(f.transport.review()));
    f.io->values[std::string(ct::kHistoryReviewAttribute)] = padded(review, ct::kHistoryReviewBound + 1);
    EXPECT_EQ(f.transport.review(), ct::CheckedHistoryReviewResponseV1(ct::outcome::InvalidRequest{}));

    const std::string result = R"({"schema_version":1,"outcome":{"outcome":"read_only"}})";
    f.io->values[result_name()] = padded(result, ct::kHistoryResultBound);
    // A stored result is decoded and returned as is: here read_only becomes ReadOnly.
    EXPECT_EQ(f.transport.fetch_result(*ct::parse_uuid(kIntent)), ct::CheckedHistoryOutcomeV1(ct::outcome::ReadOnly{}));
    f.io->values[result_name()] = padded(result, ct::kHistoryResultBound + 1);
    EXPECT_EQ(f.transport.fetch_result(*ct::parse_uuid(kIntent)), ct::CheckedHistoryOutcomeV1(ct::outcome::Unavailable{}));
}

// Well-formed JSON with the wrong meaning is refused too. A schema-2 page and a page with a
// trailing byte give InvalidRequest, as does a review with a nil workspace id, while a schema-2
// result gives Unavailable.
TEST(HistoryTransport, MalformedRecords) {
    auto f = make();
    f.io->values["user.kiv.history-page.0"] = page_json("2");
    f.io->values["user.kiv.history-page.1"] = page_json() + "x";
    EXPECT_EQ(f.transport.read_page({0}).error(), ct::FileHistoryReadErrorV1::InvalidRequest);
    EXPECT_EQ(f.transport.read_page({1}).error(), ct::FileHistoryReadErrorV1::InvalidRequest);

    // The first "1111" in kReview starts workspace_id. Replacing the 36 characters from there
    // swaps the whole id for the nil UUID and leaves the JSON well formed.
    const std::string nil_review = std::string(R"({"schema_version":1,"review":)") +
                                   std::string(kReview).replace(std::string(kReview).find("1111"), 36,
                                                                "00000000-0000-0000-0000-000000000000") +
                                   "}";
    f.io->values[std::string(ct::kHistoryReviewAttribute)] = nil_review;
    EXPECT_EQ(f.transport.review(), ct::CheckedHistoryReviewResponseV1(ct::outcome::InvalidRequest{}));

    f.io->values[result_name()] = R"({"schema_version":2,"outcome":{"outcome":"read_only"}})";
    EXPECT_EQ(f.transport.fetch_result(*ct::parse_uuid(kIntent)), ct::CheckedHistoryOutcomeV1(ct::outcome::Unavailable{}));
}

// restore() writes the serialized intent once to the restore attribute. It then reads only the
// result attribute named for that intent and returns the outcome stored there.
TEST(HistoryTransport, RestoreWritesThenReadsItsResult) {
    auto f = make();
    f.io->values[result_name()] = std::string(R"({"schema_version":1,"outcome":{"outcome":"recovery_pending","intent_id":")") +
                                  kIntent + "\"}}";
    EXPECT_EQ(f.transport.restore(intent()),
              ct::CheckedHistoryOutcomeV1(ct::outcome::RecoveryPending{*ct::parse_uuid(kIntent)}));
    ASSERT_EQ(f.io->writes.size(), 1u);
    EXPECT_EQ(f.io->writes[0].first, "user.kiv.history-restore");
    EXPECT_EQ(f.io->writes[0].second, ct::serialize(intent()));
    // Exactly one read, and it is of the result attribute, not of the review.
    EXPECT_EQ(f.io->reads, std::vector<std::string>{result_name()});
}

TEST(HistoryTransport, RestoreRequestsOverTheBoundOrInvalidAreNotWritten) {
    // The longest request within the bound is written; one head more is not.
    ct::FileRestoreIntentV1 longest = intent();
    // Adds one frontier head at a time until the serialized intent would exceed
    // kHistoryRequestBound. longest keeps the last size that fits, and over is one head past it.
    while (true) {
        ct::FileRestoreIntentV1 next = longest;
        next.review.frontier.push_back(*ct::parse_uuid(kVersion));
        if (ct::serialize(next).size() > ct::kHistoryRequestBound) break;
        longest = next;
    }
    ct::FileRestoreIntentV1 over = longest;
    over.review.frontier.push_back(*ct::parse_uuid(kVersion));
    auto f = make();
    f.transport.restore(longest);
    // A request of exactly the largest size within the bound is still written.
    EXPECT_EQ(f.io->writes.size(), 1u);

    auto g = make();
    ct::FileRestoreIntentV1 nil = intent();
    nil.intent_id = {};
    ct::FileRestoreIntentV1 schema_two = intent();
    schema_two.schema_version = 2;
    // A request over the bound, one with a nil intent id and one with schema 2 all come back as
    // InvalidRequest. Nothing is written or read, as the next two checks show.
    for (const auto& refused : {over, nil, schema_two})
        EXPECT_EQ(g.transport.restore(refused), ct::CheckedHistoryOutcomeV1(ct::outcome::InvalidRequest{}));
    EXPECT_TRUE(g.io->writes.empty());
    EXPECT_TRUE(g.io->reads.empty());
}

// open_history_descriptor keeps regular files and folders, opened with close-on-exec. It refuses
// FIFOs, symlinks and missing paths, and HistoryTransport::open follows it for a file and for a
// FIFO.
TEST(HistoryDescriptor, KeepsOnlyFilesAndFoldersWithoutFollowingLinks) {
    files_test::TempDir dir;
    const std::string file = dir / "a.txt", fifo = dir / "pipe", link = dir / "link";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& kept : {file, dir.path()}) {
        auto fd = open_history_descriptor(kept);
        ASSERT_TRUE(fd) << kept;
        // The descriptor must carry FD_CLOEXEC, so a child process started by exec does not
        // inherit it.
        EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(*fd);
    }
    // A FIFO without a writer would block a plain open for ever.
    EXPECT_FALSE(open_history_descriptor(fifo));
    // The link points at a file that opens fine on its own, so this refusal shows that a symlink
    // as the last path component is not followed.
    EXPECT_FALSE(open_history_descriptor(link));
    EXPECT_FALSE(open_history_descriptor(dir / "missing"));
    EXPECT_TRUE(HistoryTransport::open(file));
    EXPECT_FALSE(HistoryTransport::open(fifo));
}
