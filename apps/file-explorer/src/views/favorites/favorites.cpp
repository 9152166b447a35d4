/*
 * Loads, edits and saves the favourites list. load reads the state folder's file without following
 * links and up to a size cap, then parses it into paths and derives a label and icon for each
 * through derive_place, falling back to the defaults when nothing usable results. A read problem
 * other than absence is recorded and marks the file to be set aside. add, remove and move only
 * edit the list in memory. save first sets a damaged file aside once, then writes the whole list
 * through write_file_atomically, which writes a temporary sibling, flushes it, renames it over the
 * target and flushes the folder.
 */
#include "views/favorites/favorites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fileops/free_name.h"
#include "fileops/paths.h"
#include "fileops/text.h"
#include "fileops/transfer.h"
#include "i18n/i18n.h"
#include "vesk_ui/file_read.h"

namespace file_explorer::views {

namespace {

using vesk_ui::Icon;
using vesk_ui::sysdirs::StandardDir;

constexpr std::string_view kFileName = "favorites";

// Templates and PublicShare have no icon of their own. The return after the switch covers values
// outside the listed enumerators.
Icon icon_for(StandardDir dir) {
    switch (dir) {
        case StandardDir::Desktop: return Icon::PlaceDesktop;
        case StandardDir::Documents: return Icon::PlaceDocuments;
        case StandardDir::Downloads: return Icon::PlaceDownloads;
        case StandardDir::Music: return Icon::PlaceMusic;
        case StandardDir::Pictures: return Icon::PlacePictures;
        case StandardDir::Videos: return Icon::PlaceVideos;
        case StandardDir::Templates:
        case StandardDir::PublicShare: return Icon::Folder;
    }
    return Icon::Folder;
}

std::string errno_text(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Retries on EINTR and carries on after short writes. A zero-byte write counts as failure, so the
// loop cannot spin.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Place derive_place(const std::string& path, const std::optional<std::string>& home,
                   const vesk_ui::sysdirs::UserDirs& dirs) {
    Place place;
    place.path = path;
    // The Home check comes first and uses fileops::same_path. An absent or empty home never
    // matches.
    if (home && !home->empty() && fileops::same_path(path, *home)) {
        place.label = i18n::tr("files-place-home");
        place.icon = Icon::PlaceHome;
        place.home = true;
        return place;
    }
    if (auto dir = dirs.classify(path)) place.icon = icon_for(*dir);
    std::string_view name = fileops::file_name(path);
    // When the path has no last component, the label falls back to the whole path.
    place.label = fileops::lossy_utf8(name.empty() ? std::string_view(path) : name);
    return place;
}

std::vector<Place> default_favorites(const std::optional<std::string>& home, const vesk_ui::sysdirs::UserDirs& dirs) {
    std::vector<Place> out;
    if (home && !home->empty()) out.push_back(derive_place(*home, home, dirs));
    for (const std::string& path : dirs.content_places()) out.push_back(derive_place(path, home, dirs));
    return out;
}

std::vector<std::string> parse_favorites(std::string_view text) {
    std::vector<std::string> out;
    // Trace for "a\n\n  b \n": "a" is taken; the empty line is skipped; "  b " is trimmed to "b";
    // the text is then empty, giving ["a", "b"]. A last line without a line feed is taken whole.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = fileops::trim_white_space(line);
        if (!line.empty()) out.emplace_back(line);
    }
    return out;
}

std::string format_favorites(const std::vector<Place>& places) {
    std::string out;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // The separator goes only between entries, so there is no trailing line feed, and an empty
        // list gives an empty string.
        if (i > 0) out += '\n';
        out += fileops::lossy_utf8(places[i].path);
    }
    return out;
}

std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view bytes) {
    // The counter is shared by all calls in the process and is atomic, so two writes never pick
    // the same name. The pid keeps names from different processes apart.
    static std::atomic<unsigned> counter{0};
    const auto folder = fileops::parent_path(path);
    // An empty folder means a bare relative name. Folder creation is skipped for it, and "." is
    // flushed after the rename.
    if (!folder || fileops::file_name(path).empty()) return std::unexpected("not a file path: " + path);
    if (!folder->empty()) {
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        if (ec) return std::unexpected("create " + *folder + ": " + ec.message());
    }
    // A hidden name that says whose it is: ".favorites.tmp-<pid>-<n>".
    std::string temp_name(1, '.');
    temp_name.append(fileops::file_name(path));
    temp_name.append(".tmp-");
    temp_name.append(std::to_string(::getpid()));
    temp_name.push_back('-');
    temp_name.append(std::to_string(counter.fetch_add(1)));
    const std::string temp = fileops::join_path(*folder, temp_name);
    // O_EXCL makes creation fail when the name already exists, so an existing file is never opened
    // and truncated.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(errno_text("create temporary file", errno));
    std::string error;
    // Only the first failure is kept. close runs even after a failed write so the descriptor is
    // released. The rename happens only after a successful flush, so the target never holds
    // partial content.
    if (!write_all(fd, bytes)) error = errno_text("write", errno);
    else if (::fsync(fd) != 0) error = errno_text("flush", errno);
    if (::close(fd) != 0 && error.empty()) error = errno_text("close", errno);
    if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0) error = errno_text("rename", errno);
    if (!error.empty()) {
        ::unlink(temp.c_str());
        return std::unexpected(error);
    }
    // The rename itself lasts only once the folder is flushed too.
    if (int dir = ::open(folder->empty() ? "." : folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

FavoritesStore FavoritesStore::load(std::optional<std::string> state_dir, std::optional<std::string> home,
                                    vesk_ui::sysdirs::UserDirs dirs) {
    FavoritesStore store;
    store.state_dir_ = std::move(state_dir);
    store.home_ = std::move(home);
    store.dirs_ = std::move(dirs);
    // Without a state folder nothing is read, no problem is recorded and the defaults are used.
    if (auto file = store.file_path()) {
        auto text = vesk_ui::file_read::read_regular(*file, max_file_bytes, vesk_ui::file_read::Links::refuse);
        // A NUL byte marks the file as damaged. A missing file is not a problem and simply leads
        // to the defaults.
        if (text && text->find('\0') != std::string::npos) {
            store.load_problem_ = *file + ": not a text file";
        } else if (text) {
            for (const std::string& path : parse_favorites(*text))
                store.places_.push_back(derive_place(path, store.home_, store.dirs_));
        } else if (text.error().problem != vesk_ui::file_read::Problem::missing) {
            store.load_problem_ = text.error().reason;
        }
        // Any recorded problem leaves places_ empty, so the defaults follow, and the next save
        // sets the file aside first.
        store.needs_set_aside_ = store.load_problem_.has_value();
    }
    // This also applies when the file held only blank lines.
    if (store.places_.empty()) store.places_ = default_favorites(store.home_, store.dirs_);
    return store;
}

std::optional<std::string> FavoritesStore::file_path() const {
    if (!state_dir_ || state_dir_->empty()) return std::nullopt;
    return fileops::join_path(*state_dir_, kFileName);
}

const Place* FavoritesStore::find(std::string_view path) const {
    for (const Place& p : places_)
        if (fileops::same_path(p.path, path)) return &p;
    return nullptr;
}

bool FavoritesStore::add(const std::string& path) {
    // A path equal to an existing one under same_path is refused, and the list is left unchanged.
    if (find(path)) return false;
    places_.push_back(derive_place(path, home_, dirs_));
    return true;
}

bool FavoritesStore::remove(std::string_view path) {
    const auto before = places_.size();
    // Every matching entry is removed, not only the first.
    std::erase_if(places_, [&](const Place& p) { return fileops::same_path(p.path, path); });
    return places_.size() < before;
}

bool FavoritesStore::move(std::size_t from, std::size_t to) {
    // Example: for [A,B,C], move(0,2) takes A out to leave [B,C], then inserts it at index 2 to
    // give [B,C,A].
    if (from >= places_.size() || to >= places_.size() || from == to) return false;
    Place moved = std::move(places_[from]);
    places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(from));
    places_.insert(places_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    return true;
}

std::expected<void, std::string> FavoritesStore::save() {
    auto file = file_path();
    if (!file) return std::unexpected("no state folder");
    // If setting aside fails, that error is returned and nothing is written. needs_set_aside_
    // stays true, so each later save tries again.
    if (needs_set_aside_) {
        auto aside = set_damaged_file_aside(*file);
        if (!aside) return aside;
    }
    return write_file_atomically(*file, format_favorites(places_));
}

// Whatever the user had is kept, never overwritten: the file goes to a free
// name beside it. A folder in its place is left alone; nothing can be saved
// then, and every save says so.
std::expected<void, std::string> FavoritesStore::set_damaged_file_aside(const std::string& file) {
    struct stat status {};
    // lstat examines a link at the path itself rather than its target.
    if (::lstat(file.c_str(), &status) != 0) {
        // Gone meanwhile: nothing left to keep.
        if (errno == ENOENT) {
            needs_set_aside_ = false;
            return {};
        }
        return std::unexpected(errno_text(file.c_str(), errno));
    }
    if (S_ISDIR(status.st_mode)) return std::unexpected(file + " is a folder, not a favourites file");
    // When no parent can be taken, the folder is empty.
    const std::string folder = fileops::parent_path(file).value_or("");
    // Tries numbers 1 to kLastNameNumber with a rename that never replaces. EEXIST moves on to the
    // next number; any other error stops the search at once.
    for (int n = 1; n <= fileops::kLastNameNumber; ++n) {
        const std::string aside =
            fileops::join_path(folder, fileops::numbered_name(fileops::name_parts(kDamagedFavoritesName), n));
        auto moved = fileops::rename_no_replace(file, aside);
        if (moved) {
            set_aside_path_ = aside;
            needs_set_aside_ = false;
            return {};
        }
        if (moved.error() != EEXIST) return std::unexpected(errno_text(("keep " + file).c_str(), moved.error()));
    }
    return std::unexpected("no free name to keep " + file);
}

}  // namespace file_explorer::views
