// The record index as the stand-in writes it onto real folders: read back
// through the file attribute source, kept across unchanged and changed
// rewrites, carried by getfattr --dump and setfattr --restore, and refused
// with a pointer to tmpfs or XFS where ext4 cannot take it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/attribute_source.h"
#include "model/collab_fields.h"
#include "model/record_index.h"
#include "model/record_index_format.h"
#include "workspace_service/record_index.h"

namespace {

using namespace file_explorer::model;
namespace fs = std::filesystem;

// A folder under `parent`, removed afterwards.
class Folder {
public:
    // If mkdtemp fails, path_ stays empty; callers check for that before using it.
    explicit Folder(const std::string& parent) {
        std::string pattern = parent + "/files-index-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing if removal fails.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A tmpfs folder that takes values of a whole page set, if there is one.
bool takes_large_values(const std::string& dir) {
    // A 20000-byte value set and removed again, so the probe leaves no attribute on the folder.
    const std::string value(20000, 'x');
    return ::setxattr(dir.c_str(), "user.probe", value.data(), value.size(), 0) == 0 &&
           ::removexattr(dir.c_str(), "user.probe") == 0;
}

// Creates docs, docs/deep and `files` files in docs; with 70 files the index holds 72 records, one
// per item under root.
void make_items(const std::string& root, int files) {
    fs::create_directories(root + "/docs/deep");
    for (int i = 0; i < files; ++i) std::ofstream(root + "/docs/file-" + std::to_string(i) + ".txt") << i;
}

struct Scanned {
    std::vector<ResolvedRecord> records;
    bool needs_refresh = false;
};

Scanned read_index(const std::string& root) {
    FileAttributeSource source;
    RecordIndex index({root}, source);
    Scanned out;
    // The 1000-batch cap keeps a reader that never reports done from looping forever;
    // needs_refresh is kept if any batch sets it.
    for (int i = 0; i < 1000; ++i) {
        RecordBatch b = index.next_batch();
        out.records.insert(out.records.end(), b.records.begin(), b.records.end());
        out.needs_refresh |= b.needs_refresh;
        if (b.done) break;
    }
    return out;
}

std::size_t page_count(const std::string& root) {
    std::vector<char> names(65536);
    // A failed listxattr returns -1, which the loop below treats as an empty name list.
    const ssize_t n = ::listxattr(root.c_str(), names.data(), names.size());
    std::size_t pages = 0;
    for (std::string_view all(names.data(), n > 0 ? n : 0); !all.empty();) {
        const std::size_t end = all.find('\0');
        // The prefix is 24 characters and ends at the "v", so a dot found from offset 25 on marks
        // a page name; the bare manifest name, such as user.vesk.record-index.v2, is not counted.
        if (all.substr(0, end).starts_with("user.vesk.record-index.v")) pages += all.substr(0, end).find('.', 25) != std::string_view::npos;
        // The last name in the buffer is NUL-terminated, so this only stops a buffer missing the
        // final NUL.
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    return pages;
}

class RecordIndexOnTmpfs : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips when /dev/shm gave no folder or refuses large values; root_ stays empty then.
        if (folder_.path().empty() || !takes_large_values(folder_.path()))
            GTEST_SKIP() << "no tmpfs at /dev/shm that takes large user attributes";
        root_ = folder_.path();
    }
    Folder folder_{"/dev/shm"};
    std::string root_;
};

TEST_F(RecordIndexOnTmpfs, EveryFormatReadsBackAsTheItemsRecordIds) {
    make_items(root_, 70);
    for (auto format : {workspace_service::IndexFormat::V1, workspace_service::IndexFormat::V2,
                        workspace_service::IndexFormat::V3}) {
        auto written = workspace_service::write_record_index({root_, format, 0});
        ASSERT_TRUE(written) << written.error();
        // 70 files plus the docs and deep folders.
        EXPECT_EQ(written->records, 72u);
        const Scanned scanned = read_index(root_);
        EXPECT_FALSE(scanned.needs_refresh);
        ASSERT_EQ(scanned.records.size(), 72u);
        for (const ResolvedRecord& r : scanned.records) {
            EXPECT_TRUE(r.path.starts_with(root_ + "/docs")) << r.path;
            EXPECT_EQ(read_record_id(r.path), r.id) << r.path;
            EXPECT_EQ(r.is_dir, fs::is_directory(r.path));
        }
    }
    // The last format written is the only one left.
    EXPECT_EQ(page_count(root_), 3u);
    // The unversioned name must be absent, so getxattr fails with -1.
    EXPECT_EQ(::getxattr(root_.c_str(), "user.vesk.record-index", nullptr, 0), -1);
}

TEST_F(RecordIndexOnTmpfs, RewritingKeepsAnUnchangedRevisionAndDropsOldPages) {
    make_items(root_, 40);
    FileAttributeSource source;
    auto first = workspace_service::write_record_index({root_, workspace_service::IndexFormat::V3, 0});
    ASSERT_TRUE(first);
    const std::string before = generation_fingerprint(source, root_);
    auto again = workspace_service::write_record_index({root_, workspace_service::IndexFormat::V3, 0});
    ASSERT_TRUE(again);
    // An unchanged tree keeps its revision, drops no pages and leaves the generation fingerprint
    // as it was.
    EXPECT_EQ(again->revision, first->revision);
    EXPECT_EQ(again->removed, 0u);
    EXPECT_EQ(generation_fingerprint(source, root_), before);

    std::ofstream(root_ + "/new.txt") << "n";
    auto changed = workspace_service::write_record_index({root_, workspace_service::IndexFormat::V3, 0});
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->revision, first->revision);
    // After new.txt is added, every page of the first write is replaced: 40 files, two folders and
    // the new file give 43 records.
    EXPECT_EQ(changed->removed, first->pages);
    EXPECT_EQ(page_count(root_), changed->pages);
    EXPECT_NE(generation_fingerprint(source, root_), before);
    EXPECT_EQ(read_index(root_).records.size(), 43u);
}

TEST_F(RecordIndexOnTmpfs, SyntheticRecordsNameNoItem) {
    auto written = workspace_service::write_record_index({root_, workspace_service::IndexFormat::V3, 1000});
    ASSERT_TRUE(written);
    // 1000 synthetic records fill 32 pages, which shows pages are capped in size.
    EXPECT_EQ(written->pages, 32u);
    const Scanned scanned = read_index(root_);
    ASSERT_EQ(scanned.records.size(), 1000u);
    EXPECT_TRUE(scanned.records.front().path.starts_with(root_ + "/synthetic/record-"));
}

// Returns the shell's status, so 0 means the command succeeded.
int run(const std::string& command) { return std::system(command.c_str()); }

TEST_F(RecordIndexOnTmpfs, DumpAndRestoreWithTheAttrTools) {
    if (run("command -v getfattr >/dev/null && command -v setfattr >/dev/null") != 0)
        GTEST_SKIP() << "getfattr and setfattr (Debian's attr) are not installed";
    make_items(root_, 50);
    ASSERT_TRUE(workspace_service::write_record_index({root_, workspace_service::IndexFormat::V2, 0}));
    // The manifest as the tools see it: the keys in the order they are declared.
    const std::string manifest = root_ + "/../manifest-" + fs::path(root_).filename().string();
    ASSERT_EQ(run("getfattr --only-values -n user.vesk.record-index.v2 '" + root_ + "' > '" + manifest + "'"), 0);
    std::string text;
    std::getline(std::ifstream(manifest), text);
    fs::remove(manifest);
    // The tools keep the value's bytes as written, so the keys appear in their declared order; 52
    // records are 50 files plus two folders.
    EXPECT_TRUE(text.starts_with(R"({"schema_version":2,"revision":")")) << text;
    EXPECT_TRUE(text.ends_with(R"(","records":52,"page_entries":32})")) << text;

    Folder copy("/dev/shm");
    ASSERT_FALSE(copy.path().empty());
    const std::string dump = copy.path() + "/../dump-" + fs::path(copy.path()).filename().string();
    // Run from inside root_, so the dump names items relative to it and can be restored under the
    // copy.
    ASSERT_EQ(run("cd '" + root_ + "' && getfattr --dump -m '^user\\.vesk' -e base64 -R . > '" + dump + "'"), 0);
    fs::copy(root_, copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Restoring from inside the copy applies the dumped attributes to the copied items.
    ASSERT_EQ(run("cd '" + copy.path() + "' && setfattr --restore='" + dump + "'"), 0);
    fs::remove(dump);

    const Scanned original = read_index(root_), restored = read_index(copy.path());
    ASSERT_EQ(restored.records.size(), original.records.size());
    for (std::size_t i = 0; i < original.records.size(); ++i) {
        EXPECT_EQ(restored.records[i].id, original.records[i].id);
        // Paths are compared after their own root, so the same items appear in the same order.
        EXPECT_EQ(restored.records[i].path.substr(copy.path().size()), original.records[i].path.substr(root_.size()));
        EXPECT_EQ(read_record_id(restored.records[i].path), restored.records[i].id);
    }
}

TEST(RecordIndexOnExt4, ALargeValueIsRefusedNamingTmpfsOrXfs) {
    Folder folder(fs::temp_directory_path().string());
    const std::string probe(8192, 'x');
    // An accepted 8 KiB value means this temporary folder is not the refusing kind, so the test
    // has nothing to check.
    if (::setxattr(folder.path().c_str(), "user.probe", probe.data(), probe.size(), 0) == 0)
        GTEST_SKIP() << "the temporary folder takes 8 KiB values; no ext4 here to refuse them";
    make_items(folder.path(), 100);
    // 100 files give a V1 value too large for such a file system, so the write must fail.
    auto written = workspace_service::write_record_index({folder.path(), workspace_service::IndexFormat::V1, 0});
    ASSERT_FALSE(written);
    // The error must name the attribute and point to tmpfs or XFS.
    EXPECT_NE(written.error().find("user.vesk.record-index"), std::string::npos) << written.error();
    EXPECT_NE(written.error().find("tmpfs or XFS"), std::string::npos) << written.error();
}

}  // namespace
