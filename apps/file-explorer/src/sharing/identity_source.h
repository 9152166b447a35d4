// The identity directory as the root widget keeps it: loaded at start and
// again at every poll, but re-read and re-parsed only when the file is not
// the one last read or a kept device's certificate has expired since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sharing/identity_directory.h"
#include "sharing/identity_file.h"

namespace file_explorer::sharing {

class IdentitySource {
public:
    explicit IdentitySource(std::string path = identity_file_path());

    // Brings the directory up to date at now_ns; true when it changed (a
    // failed load leaves it empty, which is a change from a filled one).
    bool refresh(std::uint64_t now_ns = identity_now_ns());

    const IdentityDirectory& directory() const { return directory_; }
    // The last load's failure text; the directory is then empty.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    bool current(std::uint64_t now_ns) const;

    std::string path_;
    IdentityDirectory directory_;
    std::optional<std::string> failure_;
    std::optional<IdentityFileStamp> stamp_;   // of the last read; none: read again
    std::optional<std::uint64_t> stale_at_ns_;  // the first kept device's expiry
};

}  // namespace file_explorer::sharing
