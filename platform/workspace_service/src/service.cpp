/*
 * Serves extended attributes and reads for a mirrored folder, keeping per-path Item state in
 * items_ and a content-hash cache in hashes_, both keyed by the path with its leading slashes
 * removed. Attributes under user.vesk. are computed from that state, or taken from an item's raw
 * overrides, instead of being read from disk, while other names pass through to the backing file
 * via /proc/self/fd. Writes to own names go through the control and history answerers and are
 * recorded in the journal, and read fetches a non-resident file's blob before reading it. step()
 * moves queued fetch, evict, discard and upload work on by one stage per call. Every public entry
 * point takes mutex_, and renamed and removed rekey or drop entries in both maps when paths
 * change.
 */
#include "workspace_service/service.h"

#include <fmt/format.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "workspace_service/control.h"
#include "workspace_service/history.h"
#include "workspace_service/projection.h"

namespace workspace_service {
namespace {

// Names with this prefix are answered from item state: lookup never reads them from the backing
// file, setxattr never writes them there, listxattr hides stored ones and removexattr never
// removes them.
constexpr std::string_view kOwnPrefix = "user.vesk.";

// Strips every leading slash, so "/a/b" becomes "a/b" and "/" becomes the empty string, which is
// the root's key in items_ and hashes_.
std::string relative(const std::string& path) {
    std::size_t start = 0;
    while (start < path.size() && path[start] == '/') ++start;
    return path.substr(start);
}

// True only when path lies strictly inside folder: below("a/b", "a") holds, but below("ab", "a")
// and below("a", "a") do not; with an empty folder, the root, every non-empty path counts.
bool below(const std::string& path, const std::string& folder) {
    return folder.empty() ? !path.empty()
                          : path.size() > folder.size() && path.starts_with(folder) &&
                                path[folder.size()] == '/';
}

// Reaches rel through the open directory descriptor of the backing folder, because the path-based
// xattr calls used here take a path rather than a directory descriptor.
std::string backing_path(const Storage& s, const std::string& rel) {
    return fmt::format("/proc/self/fd/{}/{}", s.fd(), rel);
}

// Compares nanoseconds too, so a change within the same second still invalidates a cached hash.
bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A version 4 UUID that stays with the inode, so that an item keeps its
// record through renames without being in the table.
std::array<std::uint8_t, 16> derived_uuid(const struct stat& st) {
    const auto digest = sha256(fmt::format("vesk-workspace-record:{}:{}", st.st_dev, st.st_ino));
    std::array<std::uint8_t, 16> out{};
    std::copy_n(digest.begin(), 16, out.begin());
    // The high nibble of byte 6 becomes 4 and the top two bits of byte 8 become binary 10, the RFC
    // 4122 variant.
    out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
    out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
    return out;
}

// Splits the 32 hex digits into the 8-4-4-4-12 groups of the usual UUID text.
std::string uuid_text(const std::array<std::uint8_t, 16>& u) {
    const std::string h = hex(u.data(), u.size());
    return fmt::format("{}-{}-{}-{}-{}", h.substr(0, 8), h.substr(8, 4), h.substr(12, 4),
                       h.substr(16, 4), h.substr(20));
}

// Turns UUID text back into 16 raw bytes; the text must be 36 characters with exactly 32 of them
// not dashes, and each pair must be hex digits, otherwise nullopt.
std::optional<std::string> uuid_bytes(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != '-') digits.push_back(c);
    if (digits.size() != 32 || text.size() != 36) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < 32; i += 2) {
        const auto byte = digits.substr(i, 2);
        if (byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
        out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    }
    return out;
}

}  // namespace

// Wall-clock milliseconds since the Unix epoch, used for changed_at_ms and error times.
std::uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Seeds are applied in order, and the first one that fails aborts creation with that seed's path
// in the message; the half-built service is discarded with it.
std::expected<std::unique_ptr<Service>, std::string> Service::create(Storage storage,
                                                                     Journal journal,
                                                                     std::vector<SeedItem> seed) {
    std::unique_ptr<Service> service(new Service(std::move(storage), std::move(journal)));
    for (auto& s : seed)
        if (auto r = service->apply_seed(s); !r)
            return std::unexpected("seed: \"" + s.path + "\": " + r.error());
    return service;
}

// The item is stored before any check runs, so a rejected seed still leaves an entry, although
// create then drops the whole service. For a non-resident file the hash is taken before the
// placeholder is made, because stored_hash must describe the real content that make_placeholder
// then clears.
std::expected<void, std::string> Service::apply_seed(SeedItem& s) {
    const auto st = storage_.lstat(s.path);
    if (!st) return std::unexpected("not in the backing folder");
    const bool file = S_ISREG(st->st_mode);
    if (!file && !S_ISDIR(st->st_mode)) return std::unexpected("neither a file nor a folder");
    Item& item = items_[s.path] = std::move(s.item);
    item.changed_at_ms = now_ms();
    if (!file) {
        if (item.residency != Residency::Resident || s.blob || item.work != Work::None)
            return std::unexpected("a folder has no content to store or transfer");
        return {};
    }
    const auto hash = storage_.hash_of(s.path);
    if (!hash) return std::unexpected("cannot read its content");
    if (s.blob)
        if (int e = storage_.store_blob(s.path, *hash))
            return std::unexpected(fmt::format("cannot store its blob: {}", std::strerror(e)));
    if (item.residency == Residency::Resident) return {};
    item.stored_hash = *hash;
    // A Partial item keeps its first resident_bytes on disk, while NotResident keeps none, so the
    // whole file becomes a hole of the same size.
    const std::uint64_t keep = item.residency == Residency::Partial ? item.resident_bytes : 0;
    if (int e = storage_.make_placeholder(s.path, keep))
        return std::unexpected(fmt::format("cannot make its placeholder: {}", std::strerror(e)));
    return {};
}

// Inserts a default Item when rel is untracked, so a caller that answers a write starts tracking
// the path.
Item& Service::item_at(const std::string& rel) { return items_[rel]; }

const Item* Service::find(const std::string& rel) const {
    const auto it = items_.find(rel);
    return it == items_.end() ? nullptr : &it->second;
}

// Walks the ancestors from nearest to root: for "a/b/c" it checks "a/b", then "a", then "", and
// stops. The root has no parent, so an empty rel is never pinned by inheritance.
bool Service::pinned_by_parent(const std::string& rel) const {
    if (rel.empty()) return false;
    for (std::size_t slash = rel.rfind('/');; slash = rel.rfind('/', slash - 1)) {
        const std::string parent = slash == std::string::npos ? "" : rel.substr(0, slash);
        if (const Item* p = find(parent); p && p->policy == Policy::Pinned) return true;
        if (slash == std::string::npos || slash == 0) return false;
    }
}

// Non-resident content is not on disk, so the hash recorded when it was released is returned. For
// a resident file a cached digest is reused only while size, mtime and ctime all match the new
// stat; a failed hash is not cached, so the next call tries again.
std::optional<Digest> Service::current_hash(const std::string& rel, const Item& item,
                                            const struct stat& st) {
    if (item.residency != Residency::Resident) return item.stored_hash;
    if (const auto it = hashes_.find(rel); it != hashes_.end()) {
        const CachedHash& c = it->second;
        if (c.size == st.st_size && same_time(c.mtime, st.st_mtim) && same_time(c.ctime, st.st_ctim))
            return c.digest;
    }
    const auto digest = storage_.hash_of(rel);
    if (digest) hashes_[rel] = CachedHash{st.st_size, st.st_mtim, st.st_ctim, *digest};
    return digest;
}

// An explicit record_id wins; otherwise the id comes from device and inode, so it survives renames
// but a copy gets a different one.
std::string Service::record_id(const Item& item, const struct stat& st) const {
    return item.record_id ? *item.record_id : uuid_text(derived_uuid(st));
}

// Computes one of the four published own attributes, or nullopt when the name is unknown or does
// not apply: the root and anything that is neither file nor folder get none, and sync and
// content-hash exist only for files. Untracked paths are answered as a default Item.
std::optional<std::string> Service::generated(const std::string& rel, const std::string& name,
                                              const struct stat& st) {
    const bool file = S_ISREG(st.st_mode);
    if (rel.empty() || (!file && !S_ISDIR(st.st_mode))) return std::nullopt;
    static const Item kDefault{};
    const Item* found = find(rel);
    const Item& item = found ? *found : kDefault;
    if (name == "user.vesk.sync") return file ? std::optional(std::string(sync_word(item))) : std::nullopt;
    if (name == "user.vesk.content-hash") {
        if (!file) return std::nullopt;
        const auto digest = current_hash(rel, item, st);
        if (!digest) return std::nullopt;
        // Returned as the raw digest bytes, not as hex text.
        return std::string(reinterpret_cast<const char*>(digest->data()), digest->size());
    }
    // Returned as 16 raw bytes parsed back from the text form.
    if (name == "user.vesk.record-id") return uuid_bytes(record_id(item, st));
    if (name != "user.vesk.availability") return std::nullopt;
    ItemFacts facts;
    facts.folder = !file;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    // An item pinned by an ancestor is reported as Pinned with inherited set; an item's own Pinned
    // policy takes precedence and is not marked inherited.
    const bool inherited = item.policy != Policy::Pinned && pinned_by_parent(rel);
    facts.policy = inherited ? Policy::Pinned : item.policy;
    facts.inherited = inherited;
    facts.record_id = record_id(item, st);
    // Explicit replica counts on the item win; folders report one of one, and a file reports one
    // of one only when a blob for its current hash exists, else zero of zero.
    if (item.replicas) {
        facts.replicas = *item.replicas;
    } else if (!file) {
        facts.replicas = Replicas{1, 1};
    } else {
        const auto digest = current_hash(rel, item, st);
        const bool durable = digest && storage_.has_blob(*digest);
        facts.replicas = Replicas{durable ? 1u : 0u, durable ? 1u : 0u};
    }
    return availability_json(item, facts);
}

// Applies an injected fault for this item and attribute name: an error code is returned as is, and
// a hold blocks until release_holds has been called at least once. Waiting releases mutex_, so a
// held call does not stall other callers.
int Service::pass_fault(const std::string& rel, const std::string& name) {
    std::unique_lock lock(mutex_);
    const auto item = items_.find(rel);
    if (item == items_.end()) return 0;
    const auto fault = item->second.faults.find(name);
    if (fault == item->second.faults.end()) return 0;
    if (fault->second.error) return fault->second.error;
    if (fault->second.hold) released_.wait(lock, [&] { return releases_ > 0; });
    return 0;
}

// releases_ only grows, so after the first release every hold, present or later, passes without
// waiting.
void Service::release_holds() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    released_.notify_all();
}

// pass_fault runs before mutex_ is taken here because it locks and may wait on that same mutex
// itself.
std::expected<std::string, int> Service::getxattr(const std::string& path, const std::string& name) {
    const std::string rel = relative(path);
    const int fault = pass_fault(rel, name);
    std::lock_guard lock(mutex_);
    // A fault skips the lookup and is reported as that error code.
    std::expected<std::string, int> value = std::unexpected(fault);
    if (!fault) value = lookup(rel, name);
    // Only reads of these two name families are journaled, with an empty value and the error code
    // when the read failed.
    if (name.starts_with("user.kiv.") || name.starts_with("user.vesk.merge-preflight."))
        journal_.record_read(path, name, value.value_or(""), value ? 0 : value.error());
    return value;
}

// Precedence: a missing path gives ENOENT, a raw override on the item wins over everything else,
// own names are generated or give ENODATA, and any other name is read from the backing file.
std::expected<std::string, int> Service::lookup(const std::string& rel, const std::string& name) {
    const auto st = storage_.lstat(rel);
    if (!st) return std::unexpected(ENOENT);
    if (const Item* item = find(rel))
        if (const auto it = item->raw.find(name); it != item->raw.end()) return it->second;
    if (name.starts_with(kOwnPrefix)) {
        if (auto value = generated(rel, name, *st)) return *value;
        return std::unexpected(ENODATA);
    }
    const std::string p = backing_path(storage_, rel);
    // The first call asks only for the size; if the attribute changes before the second call, that
    // call returns its own error or a shorter length, which the resize keeps.
    const ssize_t size = ::lgetxattr(p.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::unexpected(errno);
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::lgetxattr(p.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0) return std::unexpected(errno);
    value.resize(static_cast<std::size_t>(got));
    return value;
}

// Lists the backing file's names minus own-prefix ones, then each published name that currently
// has a value, then raw override names not yet listed. Generating content-hash and availability
// may hash a resident file, so a listing can read its whole content.
std::expected<std::vector<std::string>, int> Service::listxattr(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string rel = relative(path);
    const auto st = storage_.lstat(rel);
    if (!st) return std::unexpected(ENOENT);
    std::vector<std::string> names;
    const std::string p = backing_path(storage_, rel);
    const ssize_t size = ::llistxattr(p.c_str(), nullptr, 0);
    if (size > 0) {
        std::string buf(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::llistxattr(p.c_str(), buf.data(), buf.size());
        for (std::size_t i = 0; got > 0 && i < static_cast<std::size_t>(got);) {
            std::string n(buf.c_str() + i);
            i += n.size() + 1;
            if (!n.starts_with(kOwnPrefix)) names.push_back(std::move(n));
        }
    }
    for (const char* n : {"user.vesk.sync", "user.vesk.content-hash", "user.vesk.record-id",
                          "user.vesk.availability"})
        if (generated(rel, n, *st)) names.emplace_back(n);
    if (const Item* item = find(rel))
        for (const auto& [n, _] : item->raw)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return names;
}

// Published names are read-only (EPERM), a name that is no known control gives EOPNOTSUPP, and
// only files and folders accept controls.
int Service::answer_write(const std::string& rel, const std::string& name, std::string_view value) {
    if (is_published_name(name)) return EPERM;
    const auto control = control_of(name);
    if (!control) return EOPNOTSUPP;
    const auto st = storage_.lstat(rel);
    if (!st) return ENOENT;
    const bool folder = S_ISDIR(st->st_mode);
    if (!folder && !S_ISREG(st->st_mode)) return EPERM;
    // item_at inserts an entry, so a write to an untracked path starts tracking it even when the
    // control is then refused.
    Item& item = item_at(rel);
    ControlFacts facts;
    facts.folder = folder;
    facts.pinned = item.policy == Policy::Pinned || pinned_by_parent(rel);
    if (!folder) {
        const auto digest = current_hash(rel, item, *st);
        facts.durable = digest && storage_.has_blob(*digest);
    }
    const Policy before = item.policy;
    const std::uint64_t now = now_ms();
    const int answer = answer_control(item, *control, value, facts, now);
    // Only a folder's change into Pinned queues fetches beneath it; writing to an already pinned
    // folder queues nothing more.
    if (answer == 0 && folder && before != Policy::Pinned && item.policy == Policy::Pinned)
        pin_below(rel, now);
    return answer;
}

// Only tracked items strictly below rel are touched, and only those that are idle and not fully
// resident become queued fetches for step to carry out.
void Service::pin_below(const std::string& rel, std::uint64_t now) {
    for (auto& [path, item] : items_) {
        if (!below(path, rel) || item.phase != Phase::Idle) continue;
        if (item.residency == Residency::Resident) continue;
        item.phase = Phase::Queued;
        item.work = Work::Fetch;
        item.changed_at_ms = now;
    }
}

// answer_history updates the item; the file's bytes are replaced only when it returns no error and
// some content, and an answer with neither succeeds without touching the file.
int Service::answer_history_write(const std::string& rel, const std::string& name, std::string_view value) {
    const auto st = storage_.lstat(rel);
    if (!st) return ENOENT;
    if (!S_ISREG(st->st_mode)) return EPERM;
    const HistoryAnswer answer = answer_history(item_at(rel), name, value, now_ms());
    if (answer.error || !answer.content) return answer.error;
    return storage_.replace_content(rel, *answer.content);
}

// Fault and history writes are journaled with their result, as are own-prefix control writes;
// other names go straight to the backing file with the caller's flags and are not journaled.
int Service::setxattr(const std::string& path, const std::string& name, std::string_view value,
                      int flags) {
    const std::string rel = relative(path);
    const int fault = pass_fault(rel, name);
    std::lock_guard lock(mutex_);
    if (fault || is_history_write(name)) {
        const int answer = fault ? fault : answer_history_write(rel, name, value);
        journal_.record(path, name, value, answer);
        return answer;
    }
    if (!name.starts_with(kOwnPrefix)) {
        const std::string p = backing_path(storage_, rel);
        return ::lsetxattr(p.c_str(), name.c_str(), value.data(), value.size(), flags) == 0 ? 0 : errno;
    }
    const int answer = answer_write(rel, name, value);
    journal_.record(path, name, value, answer);
    return answer;
}

// Own-prefix attributes can never be removed: published names and raw overrides give EPERM and any
// other own name ENODATA, while other names are removed from the backing file.
int Service::removexattr(const std::string& path, const std::string& name) {
    std::lock_guard lock(mutex_);
    const std::string rel = relative(path);
    if (!name.starts_with(kOwnPrefix)) {
        const std::string p = backing_path(storage_, rel);
        return ::lremovexattr(p.c_str(), name.c_str()) == 0 ? 0 : errno;
    }
    const Item* item = find(rel);
    if (is_published_name(name) || (item && item->raw.contains(name))) return EPERM;
    return ENODATA;
}

// Records the error and drops pending work and progress, leaving the item idle so step skips it
// until new work is queued.
void Service::fail(Item& item, std::string text, std::uint64_t now) {
    item.error = make_error(text, now);
    item.phase = Phase::Idle;
    item.work = Work::None;
    item.progress.reset();
    item.changed_at_ms = now;
}

// Copies the stored blob over the placeholder at once. Without a stored hash there is nothing to
// fetch, which fails with EIO just as a missing or mismatching blob does.
int Service::fetch_now(const std::string& rel, Item& item) {
    const std::uint64_t now = now_ms();
    const int e = item.stored_hash ? storage_.fetch(rel, *item.stored_hash) : EIO;
    if (e != 0) {
        fail(item,
             item.stored_hash ? fmt::format("No replica holds content {}", hex(*item.stored_hash))
                              : std::string("The content of this item is unknown"),
             now);
        return EIO;
    }
    item.residency = Residency::Resident;
    item.resident_bytes = 0;
    item.phase = Phase::Idle;
    item.work = Work::None;
    item.progress.reset();
    item.error.reset();
    item.changed_at_ms = now;
    return 0;
}

// Untracked and already resident items need nothing and return 0.
int Service::ensure_resident(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string rel = relative(path);
    const auto it = items_.find(rel);
    if (it == items_.end() || it->second.residency == Residency::Resident) return 0;
    return fetch_now(rel, it->second);
}

// Once the content has been overwritten the bytes are local, so the item becomes resident and its
// stored hash, error and pending work are dropped; resident items and untracked paths are left as
// they are.
void Service::content_replaced(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(relative(path));
    if (it == items_.end() || it->second.residency == Residency::Resident) return;
    Item& item = it->second;
    item.residency = Residency::Resident;
    item.resident_bytes = 0;
    item.stored_hash.reset();
    item.error.reset();
    item.phase = Phase::Idle;
    item.work = Work::None;
    item.progress.reset();
    item.changed_at_ms = now_ms();
}

// Fetches a non-resident file before reading, holding mutex_ through both the fetch and the pread,
// so concurrent calls wait. Errors come back as negative errno values.
ssize_t Service::read(const std::string& path, int fd, char* buf, std::size_t size, off_t offset) {
    std::lock_guard lock(mutex_);
    const std::string rel = relative(path);
    if (const auto it = items_.find(rel); it != items_.end() && it->second.residency != Residency::Resident)
        if (fetch_now(rel, it->second) != 0) return -EIO;
    const ssize_t n = ::pread(fd, buf, size, offset);
    return n < 0 ? -errno : n;
}

void Service::renamed(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    const std::string a = relative(from), b = relative(to);
    auto move_key = [&](auto& table) {
        // Entries at or below the destination are dropped first, because the rename replaced
        // whatever was there.
        for (auto it = table.begin(); it != table.end();)
            it = (it->first == b || below(it->first, b)) ? table.erase(it) : std::next(it);
        // Moved entries are collected and erased before reinsertion, so the loop never meets a key
        // it has just written; renaming "d" to "e" turns "d/f" into "e/f".
        std::vector<std::pair<std::string, typename std::decay_t<decltype(table)>::mapped_type>> moved;
        for (auto it = table.begin(); it != table.end();) {
            if (it->first != a && !below(it->first, a)) {
                ++it;
                continue;
            }
            moved.emplace_back(b + it->first.substr(a.size()), std::move(it->second));
            it = table.erase(it);
        }
        for (auto& [k, v] : moved) table.insert_or_assign(k, std::move(v));
    };
    move_key(items_);
    move_key(hashes_);
}

void Service::removed(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string rel = relative(path);
    items_.erase(rel);
    hashes_.erase(rel);
}

// Moves one item one stage through its work. Progress grows by half the size, rounded up and at
// least 1, so a 5-byte file goes 0, 3, 5 and completes on the second growth, while a 0-byte file
// completes on the first.
void Service::advance(const std::string& rel, Item& item, std::uint64_t now) {
    const auto st = storage_.lstat(rel);
    if (!st) return fail(item, "The item is gone", now);
    const auto size = static_cast<std::uint64_t>(st->st_size);
    const auto half = std::max<std::uint64_t>(1, (size + 1) / 2);
    item.changed_at_ms = now;
    auto grow = [&](Phase done_phase) {
        if (!item.progress) item.progress = Progress{0, size};
        item.progress->completed = std::min(size, item.progress->completed + half);
        item.progress->total = size;
        if (item.progress->completed >= size) item.phase = done_phase;
    };
    switch (item.work) {
    case Work::None: item.phase = Phase::Idle; return;
    // A fetch takes several steps: Queued checks that a blob exists and starts Downloading at 0,
    // Downloading grows until Verifying, and the step after that does the real copy through
    // fetch_now.
    case Work::Fetch:
        if (item.phase == Phase::Queued) {
            if (!item.stored_hash || !storage_.has_blob(*item.stored_hash))
                return fail(item, fmt::format("No replica holds content {}",
                                              item.stored_hash ? hex(*item.stored_hash) : "(unknown)"),
                            now);
            item.phase = Phase::Downloading;
            item.progress = Progress{0, size};
        } else if (item.phase == Phase::Downloading) {
            grow(Phase::Verifying);
        } else {
            fetch_now(rel, item);
        }
        return;
    case Work::Evict:
    case Work::Discard: {
        // The hash is taken before the placeholder is made, since afterwards the disk no longer
        // holds the content. Evict requires a stored blob of that content, while Discard releases
        // the local copy regardless.
        const auto digest = current_hash(rel, item, *st);
        if (item.work == Work::Evict && !(digest && storage_.has_blob(*digest)))
            return fail(item, "The content changed and has no durable copy; the local copy was kept", now);
        if (int e = storage_.make_placeholder(rel, 0))
            return fail(item, fmt::format("Cannot release the local copy: {}", std::strerror(e)), now);
        item.stored_hash = digest;
        item.residency = Residency::NotResident;
        item.phase = Phase::Idle;
        item.work = Work::None;
        item.progress.reset();
        // The cached hash described resident bytes that are now gone; current_hash answers from
        // stored_hash from here on.
        hashes_.erase(rel);
        return;
    }
    // Upload spends one step entering Uploading, then grows each step; only when progress
    // completes is the blob stored, from the file's content at that moment.
    case Work::Upload:
        if (item.phase != Phase::Uploading) {
            item.phase = Phase::Uploading;
            item.progress = Progress{0, size};
            return;
        }
        grow(Phase::Idle);
        if (item.phase != Phase::Idle) {
            item.phase = Phase::Uploading;
            return;
        }
        if (const auto digest = current_hash(rel, item, *st); !digest || storage_.store_blob(rel, *digest) != 0)
            return fail(item, "The upload could not be stored", now);
        item.work = Work::None;
        item.progress.reset();
        return;
    }
}

// Advances each item that has work or a non-idle phase and is not marked hold, all under one lock,
// and returns the running step count.
std::uint64_t Service::step() {
    std::lock_guard lock(mutex_);
    const std::uint64_t now = now_ms();
    for (auto& [rel, item] : items_)
        if (!item.hold && (item.phase != Phase::Idle || item.work != Work::None)) advance(rel, item, now);
    return ++steps_;
}

}  // namespace workspace_service
