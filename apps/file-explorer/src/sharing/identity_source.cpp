#include "sharing/identity_source.h"

namespace file_explorer::sharing {

IdentitySource::IdentitySource(std::string path) : path_(std::move(path)) {}

bool IdentitySource::current(std::uint64_t now_ns) const {
    if (!stamp_) return false;
    if (stale_at_ns_ && now_ns >= *stale_at_ns_) return false;
    return stamp_identity_file(path_) == stamp_;
}

bool IdentitySource::refresh(std::uint64_t now_ns) {
    if (current(now_ns)) return false;
    IdentityDirectory loaded;
    failure_.reset();
    stamp_.reset();
    if (auto content = read_identity_file(path_)) {
        // Parsing gives the same answer for the same bytes, so a file that
        // failed to parse is not parsed again until it changes either.
        stamp_ = content->stamp;
        if (auto directory = identity_directory_of(*content, now_ns))
            loaded = std::move(*directory);
        else
            failure_ = std::move(directory.error());
    } else {
        failure_ = std::move(content.error());
    }
    stale_at_ns_ = next_device_expiry(loaded);
    if (loaded == directory_) return false;
    directory_ = std::move(loaded);
    return true;
}

}  // namespace file_explorer::sharing
