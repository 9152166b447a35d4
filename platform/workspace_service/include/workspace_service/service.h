// The stand-in workspace service: an item table over the backing folder that
// publishes projections, answers control writes at once and carries out the
// accepted requests one step at a time. Every public call takes the item's
// path inside the mount ("/" is the root) and may come from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "workspace_service/item.h"
#include "workspace_service/journal.h"
#include "workspace_service/seed.h"
#include "workspace_service/storage.h"

namespace workspace_service {

class Service {
public:
    // Applies the seed: stores the requested blobs, then turns non-resident
    // items into placeholders.
    static std::expected<std::unique_ptr<Service>, std::string> create(Storage, Journal,
                                                                       std::vector<SeedItem>);

    std::expected<std::string, int> getxattr(const std::string& path, const std::string& name);
    std::expected<std::vector<std::string>, int> listxattr(const std::string& path);
    int setxattr(const std::string& path, const std::string& name, std::string_view value,
                 int flags);
    int removexattr(const std::string& path, const std::string& name);

    // Reads through the open descriptor; a non-resident item is fetched
    // first, or the read fails with EIO: a placeholder's zeros never leave.
    ssize_t read(const std::string& path, int fd, char* buf, std::size_t size, off_t offset);
    // Called at open: fetches a non-resident file (0) or answers EIO.
    int ensure_resident(const std::string& path);
    // The item's bytes are being replaced as a whole (opened with O_TRUNC,
    // truncated to 0): there is nothing to fetch, and it becomes local.
    void content_replaced(const std::string& path);

    // The item table follows what happens through the mount.
    void renamed(const std::string& from, const std::string& to);
    void removed(const std::string& path);

    // Advances every transfer by one step; gives the number of steps so far.
    std::uint64_t step();
    // Lets every access held by a fault go on, now and later.
    void release_holds();

    const Storage& storage() const { return storage_; }

private:
    Service(Storage s, Journal j) : storage_(std::move(s)), journal_(std::move(j)) {}
    std::expected<void, std::string> apply_seed(SeedItem&);

    Item& item_at(const std::string& rel);
    const Item* find(const std::string& rel) const;
    bool pinned_by_parent(const std::string& rel) const;
    std::optional<Digest> current_hash(const std::string& rel, const Item&, const struct stat&);
    std::string record_id(const Item&, const struct stat&) const;
    std::optional<std::string> generated(const std::string& rel, const std::string& name,
                                         const struct stat&);
    int answer_write(const std::string& rel, const std::string& name, std::string_view value);
    int answer_history_write(const std::string& rel, const std::string& name, std::string_view value);
    std::expected<std::string, int> lookup(const std::string& rel, const std::string& name);
    // The errno of the attribute's fault, after waiting out its hold; 0 when
    // the access goes on. Takes the mutex itself.
    int pass_fault(const std::string& rel, const std::string& name);
    int fetch_now(const std::string& rel, Item&);
    void advance(const std::string& rel, Item&, std::uint64_t now);
    void fail(Item&, std::string text, std::uint64_t now);
    void pin_below(const std::string& rel, std::uint64_t now);

    struct CachedHash {
        off_t size;
        struct timespec mtime, ctime;
        Digest digest;
    };

    std::mutex mutex_;
    std::condition_variable released_;
    std::uint64_t releases_ = 0;  // guarded by mutex_; holds end at the first
    Storage storage_;
    Journal journal_;
    std::map<std::string, Item> items_;   // by path relative to the backing folder
    std::map<std::string, CachedHash> hashes_;
    std::uint64_t steps_ = 0;
};

std::uint64_t now_ms();

}  // namespace workspace_service
