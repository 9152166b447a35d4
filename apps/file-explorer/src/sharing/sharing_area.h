// The sharing area of the root widget: at most one share job at a time, the
// path of the item it changes, and the slot its worker leaves the answer in.
// Commands start jobs; the root polls the finished one and applies it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/area.h"
#include "model/file_entry.h"
#include "sharing/identity_directory.h"
#include "sharing/share_client.h"

namespace file_explorer::sharing {

// What a command may read beside the scope: the people, the workspace
// roots (to find the share socket) and the time the expiries count from.
struct SharingContext {
    const IdentityDirectory& directory;
    const std::vector<std::string>& roots;
    std::uint64_t now_ms = 0;
};

// A finished job as the root applies it: the link goes to the clipboard
// before the status shows; after a success the item's share projection is
// read again.
struct ShareFinished {
    std::string status;
    bool failed = false;
    std::optional<std::string> link;
    std::optional<std::string> reread;
};

class SharingArea {
public:
    SharingArea();
    ~SharingArea();
    SharingArea(const SharingArea&) = delete;
    SharingArea& operator=(const SharingArea&) = delete;

    // create-share-link, share-with, compose-share and revoke-share; none
    // for any other command. A started job answers with its progress text; a
    // refusal is a failed outcome and starts nothing.
    std::optional<command::Outcome> run(const command::Command& c, const command::Scope& s,
                                        const SharingContext& context);

    // A job is running: its item's path.
    bool pending() const { return pending_path_.has_value(); }
    const std::optional<std::string>& pending_path() const { return pending_path_; }

    // The finished job, taken once; the pending path clears with it.
    std::optional<ShareFinished> poll(const IdentityDirectory& directory);

private:
    struct Slot;
    command::Outcome start(ShareJob job, std::string path, std::string socket, std::string progress);

    std::optional<std::string> pending_path_;
    std::shared_ptr<Slot> slot_;
};

// The milliseconds since 1970 now.
std::uint64_t now_ms();

// Reads the share projection of `path` again into the listed entry with that
// path; true when the entry changed.
bool store_share_projection(std::vector<model::FileEntry>& entries, const std::string& path);

}  // namespace file_explorer::sharing
