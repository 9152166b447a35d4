// The availability area of the root widget: Keep Offline, Use Automatic
// Storage, Free Local Space, Retry Download and the confirmed destructive
// eviction. Each action writes the service's control attributes once per
// eligible selected item; the service's answers show up in later
// projections.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collab/availability.h"
#include "command/area.h"

namespace file_explorer::collab {

// What an item was when the confirmation was opened for it, so that the
// confirmation never evicts whatever has taken its path since.
struct ItemStamp {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_s = 0;
    std::int64_t mtime_ns = 0;

    bool operator==(const ItemStamp&) const = default;
};

// The stamp of the item at `path` itself (a link is not followed); none when
// it cannot be examined.
std::optional<ItemStamp> stamp_item(const std::string& path);

class AvailabilityArea {
public:
    std::optional<command::Outcome> run(const command::Command& command, const command::Scope& scope);

private:
    command::Outcome request(AvailabilityAction action, const command::Scope& scope);
    command::Outcome free_local_space(const std::vector<std::string>& paths);
    command::Outcome evict_destructively(const std::vector<std::string>& paths);

    // The items of the last confirmation opened.
    std::vector<ItemStamp> confirming_;
};

// The destructive-eviction confirmation for `paths`.
command::Sheet destructive_eviction_sheet(std::vector<std::string> paths);

}  // namespace file_explorer::collab
