// Round trips with the common archive tools: ZIPs written here must read the
// same in unzip, bsdtar and Python; archives those tools and GNU tar write
// must list and extract here exactly as the tree they were made from.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "archive_fixtures.h"
#include "fileops/archive_compress.h"
#include "fileops/archive_extract.h"
#include "fileops/archive_listing.h"
#include "scratch_dir.h"

namespace file_explorer::fileops {
namespace {

using archive_fixtures::snapshot;
using archive_fixtures::ZipBuilder;

// command -v exits 0 only when the shell finds the tool; all output is discarded.
bool has_tool(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Returns the raw system() status, so 0 means the command exited 0; its output is silenced.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

// Walks root/tree and adds every folder and file under names relative to root, Deflate-compressed,
// so the empty folder has an entry.
const char* kPythonZip = R"(
import os, sys, zipfile
root, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in os.walk(os.path.join(root, 'tree')):
        rel = os.path.relpath(folder, root)
        z.write(folder, rel)
        for f in files:
            z.write(os.path.join(folder, f), os.path.join(rel, f))
)";

// Adds the tree recursively under the name "tree" into a gzip-compressed tar.
const char* kPythonTarGz = R"(
import os, sys, tarfile
root, out = sys.argv[1], sys.argv[2]
with tarfile.open(out, 'w:gz') as t:
    t.add(os.path.join(root, 'tree'), 'tree')
)";

// testzip returns the first damaged member's name or None, so the assert fails on any CRC error
// before extracting.
const char* kPythonExtract = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    z.extractall(sys.argv[2])
)";

// Builds the same source tree for every test and records its snapshot. Each archive written or
// read must reproduce that snapshot when extracted.
class ArchiveInterop : public ::testing::Test {
protected:
    void SetUp() override {
        src_.folder("tree");
        src_.folder("tree/docs");
        src_.folder("tree/docs/sub");
        src_.folder("tree/empty");
        archive_fixtures::write_file(src_ / "tree/docs/a.txt", "alpha\n");
        archive_fixtures::write_file(src_ / "tree/docs/grün.txt", "umlaut\n");
        std::string binary;
        std::uint32_t x = 12345;
        // Pseudo-random bytes from a linear congruential step, taking the top byte of each 32-bit
        // state. The fixed seed makes the file the same on every run, and it holds more than one
        // stored block.
        for (int i = 0; i < 300000; ++i) binary.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
        archive_fixtures::write_file(src_ / "tree/docs/sub/b.bin", binary);
        std::string text;
        // Highly repetitive text that compresses well, giving notes.txt a very different
        // compressed and uncompressed size.
        for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of some compressible notes\n";
        archive_fixtures::write_file(src_ / "tree/notes.txt", text);
        // Keys are relative to tree, e.g. "docs/a.txt" and "notes.txt".
        expected_ = snapshot(src_ / "tree");
    }

    using Listing = std::set<std::tuple<std::string, std::uint64_t, bool>>;
    // A failed listing becomes an empty set, so the comparison reports the entries missing. The
    // set ignores listing order.
    static Listing as_set(const std::expected<std::vector<ArchiveEntry>, std::string>& entries) {
        Listing out;
        if (entries) {
            for (const ArchiveEntry& e : *entries) out.emplace(e.path, e.size, e.is_dir);
        }
        return out;
    }

    // Runs one of the scripts above with the given arguments.
    int python(const char* script, const std::vector<std::string>& args) {
        // The script file is rewritten on each call, so successive scripts do not mix.
        std::string file = work_ / "script.py";
        archive_fixtures::write_file(file, script);
        std::string command = "python3 " + shell_quoted(file);
        for (const std::string& a : args) command += " " + shell_quoted(a);
        return run(command);
    }

    ScratchDir src_;
    ScratchDir work_;
    std::map<std::string, std::string> expected_;
};

TEST_F(ArchiveInterop, OurZipReadsTheSameInOtherTools) {
    std::string zip = work_ / "tree.zip";
    ASSERT_TRUE(create_zip({src_ / "tree"}, zip));

    // GTEST_SKIP ends the test at the first missing tool, so later tools are checked only when
    // earlier ones exist.
    if (!has_tool("unzip")) GTEST_SKIP() << "unzip is not installed";
    // -t tests each member's CRC without extracting.
    EXPECT_EQ(run("unzip -tq " + shell_quoted(zip)), 0);
    ASSERT_EQ(run("unzip -q " + shell_quoted(zip) + " -d " + shell_quoted(work_ / "unzip")), 0);
    EXPECT_EQ(snapshot(work_ / "unzip/tree"), expected_);

    if (!has_tool("bsdtar")) GTEST_SKIP() << "bsdtar is not installed";
    // bsdtar's -C needs an existing folder, unlike unzip's -d.
    std::filesystem::create_directory(work_ / "bsdtar");
    ASSERT_EQ(run("bsdtar -xf " + shell_quoted(zip) + " -C " + shell_quoted(work_ / "bsdtar")), 0);
    EXPECT_EQ(snapshot(work_ / "bsdtar/tree"), expected_);

    if (!has_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // The script's extractall creates the target folder itself.
    ASSERT_EQ(python(kPythonExtract, {zip, work_ / "python"}), 0);
    EXPECT_EQ(snapshot(work_ / "python/tree"), expected_);
}

// Output and exit status of a shell command.
std::pair<std::string, int> run_captured(const std::string& command) {
    // The exit status is -1 when popen fails or the command does not exit normally; stderr is
    // merged into the captured text.
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {out, -1};
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Python's ZipFile with nothing added writes only the end record: every
// tool takes it for an empty archive, and so does this reader.
TEST_F(ArchiveInterop, EmptyZipIsAnEmptyArchiveEverywhere) {
    if (!has_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    std::string zip = work_ / "empty.zip";
    // Python's ZipFile opened for writing and closed at once writes an archive with no members.
    ASSERT_EQ(run("python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"w\").close()' " + shell_quoted(zip)), 0);
    // Byte for byte equal to the builder's memberless output, the 22-byte end record alone.
    EXPECT_EQ(archive_fixtures::read_file(zip), ZipBuilder().bytes());

    EXPECT_EQ(list_archive_folder(zip, ""), std::vector<ArchiveEntry>{});
    EXPECT_EQ(extract_archive(zip, work_ / "ours"), 0u);
    EXPECT_EQ(snapshot(work_ / "ours"), (std::map<std::string, std::string>{}));

    EXPECT_EQ(run("python3 -c 'import sys, zipfile; assert zipfile.ZipFile(sys.argv[1]).namelist() == []' " +
                  shell_quoted(zip)),
              0);
    if (has_tool("unzip")) {
        // unzip's status 1 is a warning; a file that is no ZIP gives 9.
        auto [text, status] = run_captured("unzip -t " + shell_quoted(zip));
        EXPECT_EQ(status, 1) << text;
        EXPECT_NE(text.find("zipfile is empty"), std::string::npos) << text;
    }
    if (has_tool("bsdtar")) {
        auto [text, status] = run_captured("bsdtar -tf " + shell_quoted(zip));
        EXPECT_EQ(status, 0) << text;
        EXPECT_EQ(text, "");
    }
}

// How one tool writes `tree` from {src} into {out}.
struct ForeignArchive {
    const char* tool;
    const char* archive;
    const char* command;  // for Python: the script
};

// Replaces each {src} and {out} with the quoted path, searching again from the start after every
// replacement.
std::string expand(std::string text, const std::string& src, const std::string& out) {
    for (auto [key, value] : {std::pair{"{src}", &src}, std::pair{"{out}", &out}}) {
        // Both keys are five characters long, which the fixed length 5 in replace relies on.
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, 5, shell_quoted(*value));
    }
    return text;
}

// Adds the parameter to the interop fixture, so every tool case shares its source tree and
// helpers.
class ForeignArchives : public ArchiveInterop, public ::testing::WithParamInterface<ForeignArchive> {};

TEST_P(ForeignArchives, ListAndExtractLikeTheTree) {
    const ForeignArchive& c = GetParam();
    if (!has_tool(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
    std::string archive = work_ / c.archive;
    bool is_python = std::string(c.tool) == "python3";
    // Python cases run their script with the source and archive paths as arguments; the others run
    // the shell command with the placeholders expanded.
    int written = is_python ? python(c.command, {src_.path(), archive}) : run(expand(c.command, src_.path(), archive));
    ASSERT_EQ(written, 0);

    // A folder listing gives direct children under full archive paths, with folders reported as
    // size 0.
    const Listing root = {
        {"tree/docs", 0, true}, {"tree/empty", 0, true}, {"tree/notes.txt", expected_["notes.txt"].size(), false}};
    const Listing docs = {{"tree/docs/a.txt", 6, false}, {"tree/docs/grün.txt", 7, false}, {"tree/docs/sub", 0, true}};
    EXPECT_EQ(as_set(list_archive_folder(archive, "tree")), root);
    EXPECT_EQ(as_set(list_archive_folder(archive, "tree/docs")), docs);

    std::string dest = work_ / "out";
    auto count = extract_archive(archive, dest);
    ASSERT_TRUE(count) << count.error();
    // Four regular files: a.txt, grün.txt, sub/b.bin and notes.txt.
    EXPECT_EQ(*count, 4u);
    EXPECT_EQ(snapshot(dest + "/tree"), expected_);
}

// Each case names the tool that must be installed, the archive file name to write and how to write
// it; the file name also names the test.
INSTANTIATE_TEST_SUITE_P(
    Tools, ForeignArchives,
    ::testing::Values(ForeignArchive{"zip", "zip.zip", "cd {src} && zip -qr {out} tree"},
                      ForeignArchive{"tar", "gnu.tar", "tar -cf {out} -C {src} tree"},
                      ForeignArchive{"tar", "gnu-pax.tar", "tar --format=pax -cf {out} -C {src} tree"},
                      ForeignArchive{"tar", "gnu.tar.gz", "tar -czf {out} -C {src} tree"},
                      ForeignArchive{"bsdtar", "bsd.tar", "bsdtar -cf {out} -C {src} tree"},
                      ForeignArchive{"bsdtar", "bsd.tgz", "bsdtar -czf {out} -C {src} tree"},
                      ForeignArchive{"bsdtar", "bsd.zip", "bsdtar --format zip -cf {out} -C {src} tree"},
                      ForeignArchive{"python3", "python.zip", kPythonZip},
                      ForeignArchive{"python3", "python.tar.gz", kPythonTarGz}),
    [](const auto& info) {
        // Test names may only hold letters, digits and underscores, so "gnu.tar.gz" becomes
        // "gnu_tar_gz".
        std::string name = info.param.archive;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace file_explorer::fileops
