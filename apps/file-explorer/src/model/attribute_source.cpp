/*
 * Provides the two attribute sources. The file source reads extended attributes with lgetxattr and
 * status with stat. The table source answers from in-memory maps and counts its reads. Both report
 * a value longer than the limit as Oversized and keep none of its bytes.
 */
#include "model/attribute_source.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace file_explorer::model {

AttributeValue FileAttributeSource::read(const std::string& path, std::string_view name, std::size_t limit) {
    // The buffer is one byte longer than the limit, so an oversized value shows up as a longer
    // read. With limit 10, an 11-byte value returns n = 11, which is over 10, so it is Oversized.
    limit = std::min(limit, kLargestAttribute);
    buffer_.resize(limit + 1);
    const std::string key(name);
    const ssize_t n = ::lgetxattr(path.c_str(), key.c_str(), buffer_.data(), buffer_.size());
    AttributeValue out;
    if (n < 0) {
        // ERANGE or E2BIG means the value did not fit in the buffer. Any other error, such as a
        // missing attribute or file, leaves the value Absent.
        if (errno == ERANGE || errno == E2BIG) out.state = AttributeValue::State::Oversized;
        return out;
    }
    if (static_cast<std::size_t>(n) > limit) {
        out.state = AttributeValue::State::Oversized;
        return out;
    }
    out.state = AttributeValue::State::Present;
    out.bytes.assign(buffer_.data(), static_cast<std::size_t>(n));
    return out;
}

std::optional<RootStatus> FileAttributeSource::status(const std::string& path) {
    struct stat st {};
    // Unlike lgetxattr, stat follows a final link.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    RootStatus s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // A negative seconds value leaves the modification time unset.
    if (st.st_mtim.tv_sec >= 0)
        s.modified = std::pair(static_cast<std::uint64_t>(st.st_mtim.tv_sec), static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
    return s;
}

AttributeValue TableAttributeSource::read(const std::string& path, std::string_view name, std::size_t limit) {
    // Reads are counted whether or not a value is found.
    ++reads_;
    AttributeValue out;
    auto it = values_.find(std::pair<std::string, std::string>(path, std::string(name)));
    if (it == values_.end()) return out;
    if (it->second.size() > limit) {
        out.state = AttributeValue::State::Oversized;
        return out;
    }
    out.state = AttributeValue::State::Present;
    out.bytes = it->second;
    return out;
}

std::optional<RootStatus> TableAttributeSource::status(const std::string& path) {
    auto it = statuses_.find(path);
    // A path never given a status reads as a zero status. Only an explicitly stored none reads as
    // unreadable.
    if (it == statuses_.end()) return RootStatus{};
    return it->second;
}

}  // namespace file_explorer::model
