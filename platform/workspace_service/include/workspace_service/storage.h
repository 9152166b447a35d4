// The two folders behind the service: the backing folder with the items'
// bytes (a non-resident file is a sparse placeholder of its full size) and the
// replica folder, where a blob named by the lower-case hex SHA-256 of some
// content stands for a durable copy of it elsewhere.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "workspace_service/item.h"

namespace workspace_service {

class Storage {
public:
    static std::expected<Storage, std::string> open(const std::string& backing,
                                                    const std::string& replicas);
    Storage(Storage&&) noexcept;
    Storage& operator=(Storage&&) = delete;
    Storage(const Storage&) = delete;
    ~Storage();

    // Paths are relative to the backing folder; "" is the folder itself.
    int fd() const { return fd_; }
    static const char* at(const std::string& rel) { return rel.empty() ? "." : rel.c_str(); }

    std::optional<struct stat> lstat(const std::string& rel) const;
    std::optional<Digest> hash_of(const std::string& rel) const;
    bool has_blob(const Digest&) const;
    // Each answers 0 or an errno.
    int store_blob(const std::string& rel, const Digest&) const;
    // Keeps the size and the modification time; bytes past `keep` become a hole.
    int make_placeholder(const std::string& rel, std::uint64_t keep) const;
    // Replaces the item's bytes, keeping the file itself.
    int replace_content(const std::string& rel, std::string_view bytes) const;
    // Writes the blob's bytes back; EIO when the blob is missing or is not
    // the content it is named after.
    int fetch(const std::string& rel, const Digest&) const;

private:
    Storage(int fd, std::string replicas) : fd_(fd), replicas_(std::move(replicas)) {}
    std::string blob_path(const Digest& d) const { return replicas_ + "/" + hex(d); }

    int fd_ = -1;
    std::string replicas_;
};

std::optional<Digest> sha256_of_fd(int fd);
Digest sha256(std::string_view bytes);

}  // namespace workspace_service
