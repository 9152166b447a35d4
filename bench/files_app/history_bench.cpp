// Version history costs the window must not feel:
// - `sync` with a file that has history selected in a 100,000-entry
//   workspace folder, against nothing selected (goal: at most 1.1);
// - the history mode's first frame after reading a history page at its
//   61440-byte bound, parsed by the program's transport (goal: under 16 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "collab/history_transport.h"
#include "files_app/explorer_widget.h"
#include "vesk_ui/recording_painter.h"
#include "vesk_ui/theme.h"
#include "vesk_ui/widget.h"

using file_explorer::files_app::ExplorerConfig;
using file_explorer::files_app::FileExplorerWidget;
namespace ct = collab_types;
namespace hm = vesk_ui::history_mode;

namespace {

// Entry count of the generated folder; history.md is added beside these items, so the listing
// holds one more entry.
constexpr int kFileCount = 100'000;
const std::string kFolder = "/tmp/files-bench-history-100k";
// The folder lives at a fixed path so later runs reuse it; the marker beside it is touched only
// after every file exists, so a run cut off midway builds the folder again on the next start.
const std::string kDoneMarker = kFolder + ".complete";
// Record identifier shared by the stored projection, by every version in the served page and by
// the target opened in the panel.
const std::string kRecord = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// Takes the upper middle element for even sizes rather than the mean of the two; an empty vector
// gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Creates the file when absent, without truncating, so rerunning over an existing folder leaves
// its files as they are; only a failed open is reported.
bool touch(const std::string& path) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Builds the JSON stored on history.md: one version with no parents, with every key and hash field
// spelled as the same 32-element array held in `key`.
std::string history_projection() {
    std::string key = "[";
    for (int i = 0; i < 32; ++i) key += (i ? ",4" : "4");
    key += "]";
    return R"({"schema_version":1,"record_id":")" + kRecord +
           R"(","total_versions":1,"versions_truncated":false,"heads":[],"versions":[{"id":"6f1c2a3b-0000-4000-8000-00000000000a","record_id":")" +
           kRecord + R"(","parents":[],"actor":{"person":)" + key + R"(,"device":)" + key +
           R"(},"timestamp_ms":1700000000000,"content_hash":)" + key + R"(,"metadata_hash":)" + key +
           R"(,"provenance":"Edit"}],"conflicts_truncated":false,"conflicts":[]})";
}

// Returns true at once when the marker exists; mkdir's result is ignored, so a folder left by an
// interrupted run is filled again rather than failing.
bool make_folder() {
    if (::access(kDoneMarker.c_str(), F_OK) == 0) return true;
    ::mkdir(kFolder.c_str(), 0755);
    for (int i = 0; i < kFileCount; ++i)
        if (!touch(kFolder + "/item-" + std::to_string(i) + ".txt")) return false;
    const std::string file = kFolder + "/history.md";
    const std::string value = history_projection();
    // lsetxattr writes the attribute on the path itself without following a symlink; a file system
    // that refuses user attributes makes the benchmark skip with an error.
    if (!touch(file) || ::lsetxattr(file.c_str(), "user.vesk.history", value.data(), value.size(), 0) != 0)
        return false;
    return touch(kDoneMarker);
}

// Wall-clock seconds of one sync call, with nothing else inside the timed span.
double sync_once(FileExplorerWidget& w) {
    const auto start = std::chrono::steady_clock::now();
    w.sync();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SyncWithHistoryFileSelectedVersusNone(benchmark::State& state) {
    if (!make_folder()) {
        state.SkipWithError("could not create the benchmark folder");
        return;
    }
    ExplorerConfig config;
    config.fixed_workspace_roots = std::vector<std::string>{kFolder};
    // Two widgets over the same folder and config that differ only in selection, so the ratio
    // shows what a selected file with history adds to sync.
    FileExplorerWidget none(config, kFolder);
    FileExplorerWidget one(config, kFolder);
    // Scans the listing by name; select_only replaces any earlier selection, so at most one entry
    // stays selected.
    for (std::size_t i = 0; i < one.entries().size(); ++i)
        if (one.entries()[i].name == "history.md") one.selection().select_only(i);
    one.sync();  // the target is made once, when the selection changes
    std::vector<double> with_none, with_one;
    // Both syncs run in every iteration, so each meets the same machine conditions.
    for (auto _ : state) {
        with_none.push_back(sync_once(none));
        with_one.push_back(sync_once(one));
    }
    state.counters["none_s"] = median(with_none);
    state.counters["history_file_s"] = median(with_one);
    // Goal: at most 1.1.
    state.counters["selected_vs_none"] = median(with_one) / median(with_none);
}
BENCHMARK(BM_SyncWithHistoryFileSelectedVersusNone)->Iterations(2000);

// A history page of exactly the bound, served from memory.
class PageIo final : public file_explorer::collab::AttributeIo {
public:
    // Fills the page with kMaxHistoryPageEntries versions, each copying the record identifier with
    // its last byte set from the index and a timestamp one millisecond after the previous one. It
    // then pads the last entry's provenance with a note sized from the serialized length measured
    // without it, bringing the page up to kHistoryPageBound.
    PageIo() {
        ct::FileHistoryReadResponseV1 page;
        page.record_id = *ct::parse_uuid(kRecord);
        for (unsigned i = 0; i < ct::kMaxHistoryPageEntries; ++i) {
            ct::FileHistoryEntryV1 e;
            e.version_id = *ct::parse_uuid(kRecord);
            e.version_id[15] = static_cast<std::uint8_t>(i);
            e.timestamp_ms = 1700000000000 + i;
            e.content_hash = ct::PublicKey{};
            e.provenance = "Edit";
            page.entries.push_back(e);
        }
        const std::size_t base = ct::serialize(page).size();
        page.entries.back().provenance = ct::Json{{"Note", std::string(ct::kHistoryPageBound - base - 5, 'x')}};
        page_ = ct::serialize(page);
    }
    std::size_t size() const { return page_.size(); }
    // Names outside the history page prefix get a short fixed text; a bound smaller than the page
    // returns kValueTooLong instead of the page.
    std::expected<std::string, int> read(const std::string& name, std::size_t bound) override {
        if (!name.starts_with(ct::kHistoryPagePrefix)) return std::string("older text");
        if (page_.size() > bound) return std::unexpected(file_explorer::collab::kValueTooLong);
        return page_;
    }
    int write(const std::string&, std::string_view) override { return 0; }

private:
    std::string page_;
};

void BM_HistoryPanelFirstFrameAfterAFullPage(benchmark::State& state) {
    auto io = std::make_unique<PageIo>();
    const std::size_t page_bytes = io->size();
    // The PageIo is moved into the transport, so its size is read first; the transport then
    // reaches the history mode through toolkit_transport.
    auto program = std::make_shared<file_explorer::collab::HistoryTransport>(std::move(io));
    auto transport = file_explorer::files_app::toolkit_transport(program);
    hm::HistoryLabels labels;
    // The label callbacks return fixed strings, so the frame measures reading, parsing and drawing
    // rather than text formatting.
    labels.title = [](std::string_view n) { return std::string(n); };
    labels.version_label = [](const ct::FileHistoryEntryV1&) { return std::string("Edited"); };
    labels.version_detail = [](const ct::FileHistoryEntryV1&) { return std::string("someone · 2026-03-16 10:00"); };
    labels.preview = [](const ct::Uuid&, const hm::ContentRead&) { return hm::Preview{"File revision", "text"}; };
    labels.activity = [](const ct::FileHistoryEntryV1&, std::string_view) { return hm::ActivityCard{}; };
    labels.outcome = [](const ct::CheckedHistoryOutcomeV1&) { return std::string(); };
    labels.read_error = [](ct::FileHistoryReadErrorV1) { return std::string(); };
    std::vector<double> frames;
    for (auto _ : state) {
        // A fresh source in each iteration, with jobs run inline on the calling thread, so the
        // page read happens inside the timed open and poll.
        hm::FileHistorySource source(labels, [](std::function<void()> job) { job(); });
        source.set_target(hm::HistoryTarget{hm::random_uuid(), "/bench/notes.txt", *ct::parse_uuid(kRecord), transport});
        vesk_ui::RecordingPainter painter;
        const auto start = std::chrono::steady_clock::now();
        source.open();
        source.poll();
        source.draw(painter, vesk_ui::DrawContext{vesk_ui::Theme::dark(), vesk_ui::Clock::now()},
                    vesk_ui::Rect{0, 0, 1280, 800});
        frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A version count below the page size means the page was rejected or cut, so the timing
        // would not cover a full page.
        if (source.versions().size() != ct::kMaxHistoryPageEntries) state.SkipWithError("the page was not read");
    }
    state.counters["page_bytes"] = double(page_bytes);
    // Goal: under 0.016.
    state.counters["first_frame_s"] = median(frames);
}
BENCHMARK(BM_HistoryPanelFirstFrameAfterAFullPage)->Iterations(50);

}  // namespace
