// Outside input that must neither hang nor exhaust the process: files that
// are FIFOs, devices, links or huge, and JSON nested without end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fifo_deadline.h"
#include "test_support.h"
#include "vesk_ui/bounded_json.h"
#include "vesk_ui/file_read.h"
#include "vesk_ui/persist.h"

namespace vesk_ui {
namespace {

using file_read::Links;
using file_read::Problem;
using test::TempDir;

// For example, nested(2, "1") gives "[[1]]".
std::string nested(std::size_t depth, std::string_view inside = "") {
    return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

TEST(BoundedJson, DepthIsCountedAndBounded) {
    struct Case {
        std::string text;
        std::size_t max_depth;
        bool accepted;
    };
    // A limit of 0 allows only a scalar; "[]" has depth 1; the object, array, object text has
    // depth 3. Texts at the limit pass and texts one deeper are refused.
    const Case cases[] = {
        {"7", 0, true},
        {"[]", 0, false},
        {"[]", 1, true},
        {R"({"a":[{"b":1}]})", 3, true},
        {R"({"a":[{"b":1}]})", 2, false},
        {nested(kMaxJsonDepth, "1"), kMaxJsonDepth, true},
        {nested(kMaxJsonDepth + 1, "1"), kMaxJsonDepth, false},
        {nested(100000), kMaxJsonDepth, false},
        // Unclosed: refused at the bound, long before the end of the text.
        {std::string(1 << 20, '['), kMaxJsonDepth, false},
        {"[1,", 8, false},
        {"", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Both functions must agree on every case.
        EXPECT_EQ(json_within_depth(c.text, c.max_depth), c.accepted);
        EXPECT_EQ(bounded_depth_parse(c.text, c.max_depth).has_value(), c.accepted);
    }
    // Without a limit argument, the default bound must accept this shallow object.
    EXPECT_EQ(bounded_depth_parse(R"({"a":[1,2]})")->at("a").size(), 2u);
}

TEST(FileRead, OnlyRegularFilesAreReadAndNothingBlocks) {
    TempDir dir;
    const std::string file = dir / "file";
    test::write_file(file, "12345");
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir / "link";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const std::string zero_link = dir / "zero";
    ASSERT_EQ(::symlink("/dev/zero", zero_link.c_str()), 0);

    struct Case {
        std::string path;
        std::size_t limit;
        Links links;
        std::optional<Problem> problem;  // none: reads "12345"
    };
    // A limit of 4 refuses the 5-byte file. A link is refused when links are refused, and when it
    // is followed it is judged by its target, so /dev/zero counts as not regular. A directory is
    // not regular either.
    const Case cases[] = {
        {file, 5, Links::refuse, std::nullopt},
        {file, 4, Links::refuse, Problem::too_large},
        {link, 5, Links::follow, std::nullopt},
        {link, 5, Links::refuse, Problem::not_regular},
        {fifo, 5, Links::follow, Problem::not_regular},
        {zero_link, 5, Links::follow, Problem::not_regular},
        {"/dev/zero", 5, Links::follow, Problem::not_regular},
        {dir.path(), 5, Links::follow, Problem::not_regular},
        {dir / "absent", 5, Links::follow, Problem::missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto read = file_read::read_regular(c.path, c.limit, c.links);
        if (!c.problem) {
            ASSERT_TRUE(read) << read.error().reason;
            EXPECT_EQ(*read, "12345");
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().problem, *c.problem) << read.error().reason;
        }
    }
}

TEST(PersistedDocument, OversizedOrTooDeepDocumentsAreSetAside) {
    TempDir dir;
    const std::string path = dir / "state.json";
    // 3000 levels of nesting inside a value; the test expects this to be refused as too deep.
    const std::string deep = R"({"actor":"00","values":{"x":)" + nested(3000) + "}}";
    const std::string huge = R"({"actor":"00","values":{"x":")" + std::string(17u << 20, 'a') + "\"}}";
    for (const std::string* damage : {&deep, &huge}) {
        test::write_file(path, *damage);
        auto doc = open_document_at(path);
        ASSERT_TRUE(doc.has_value()) << doc.error();
        // Opening still succeeds, but the document starts empty, and the bad file is moved aside
        // to the .damaged name.
        EXPECT_FALSE(doc->get("x"));
        EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(doc->save().has_value());
        // Removed so that the next round's check can't be satisfied by a file left over from this
        // round.
        std::filesystem::remove(path + ".damaged");
    }
}

TEST(PersistedDocument, AFifoIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string path = dir / "state.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    files_test::FifoDeadline deadline(path);
    auto doc = open_document_at(path);
    // A true result from dismiss() is reported as a blocked open.
    EXPECT_FALSE(deadline.dismiss()) << "the open blocked";
    EXPECT_FALSE(doc.has_value());
}

}  // namespace
}  // namespace vesk_ui
