/*
 * Carries the history mode's requests over extended attributes of one descriptor.
 * HistoryTransport::open opens the item itself and hands the descriptor to a DescriptorIo, which
 * owns and closes it. All reads are bounded, and two tables map errno values to the platform's
 * read errors or checked outcomes. A restore is written as a serialized request and then answered
 * by reading the result attribute named after its intent id.
 */
#include "collab/history_transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace file_explorer::collab {

namespace ct = collab_types;

namespace {

// The UnsupportedOwner reason given for EOPNOTSUPP.
constexpr const char* kNoMapping = "The filesystem has no checked restore mapping for this content owner";

}  // namespace

DescriptorIo::~DescriptorIo() { ::close(fd_); }

// One byte more than the bound tells a value at the bound from a longer one;
// a value longer still fails with ERANGE.
std::expected<std::string, int> DescriptorIo::read(const std::string& name, std::size_t bound) {
    // Example with bound 4: the buffer holds 5 bytes. A 4-byte value returns, a 5-byte one yields
    // n = 5 > 4, and a 6-byte one fails with ERANGE; both longer cases report kValueTooLong.
    std::string value(bound + 1, '\0');
    const ssize_t n = ::fgetxattr(fd_, name.c_str(), value.data(), value.size());
    if (n < 0) return std::unexpected(errno == ERANGE ? kValueTooLong : errno);
    if (static_cast<std::size_t>(n) > bound) return std::unexpected(kValueTooLong);
    value.resize(static_cast<std::size_t>(n));
    return value;
}

int DescriptorIo::write(const std::string& name, std::string_view value) {
    // Flags 0 create the attribute or replace an existing value.
    return ::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

std::optional<int> open_history_descriptor(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device before fstat can refuse it; with
    // O_NOFOLLOW, a final symbolic link makes the open fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // A refused kind closes the descriptor here, since no owner has taken it yet.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

ct::CheckedHistoryOutcomeV1 outcome_for_errno(int error) {
    switch (error) {
        case EPERM:
        case EACCES:
        case EROFS: return ct::outcome::ReadOnly{};
        case ENOENT: return ct::outcome::NotVisible{};
        case EAGAIN: return ct::outcome::PendingWrites{};
        case EBUSY: return ct::outcome::ReviewRequired{};
        case EINVAL: return ct::outcome::InvalidRequest{};
        case EOPNOTSUPP: return ct::outcome::UnsupportedOwner{kNoMapping};
        default: return ct::outcome::Unavailable{};
    }
}

ct::FileHistoryReadErrorV1 read_error_for_errno(int error) {
    switch (error) {
        case EPERM:
        case ENOENT:
        case EACCES: return ct::FileHistoryReadErrorV1::NotVisible;
        // kValueTooLong is -1, which no errno takes, so it can share this table.
        case kValueTooLong:
        case E2BIG: return ct::FileHistoryReadErrorV1::TooLarge;
        case EBUSY: return ct::FileHistoryReadErrorV1::Stale;
        case EINVAL: return ct::FileHistoryReadErrorV1::InvalidRequest;
        case ENODATA: return ct::FileHistoryReadErrorV1::MissingVersion;
        default: return ct::FileHistoryReadErrorV1::Unavailable;
    }
}

std::unique_ptr<HistoryTransport> HistoryTransport::open(const std::string& path) {
    auto fd = open_history_descriptor(path);
    if (!fd) return nullptr;
    // From here on, DescriptorIo owns the descriptor and closes it on destruction.
    return std::make_unique<HistoryTransport>(std::make_unique<DescriptorIo>(*fd));
}

std::expected<std::string, ct::FileHistoryReadErrorV1> HistoryTransport::read_bounded(const std::string& name,
                                                                                      std::size_t bound) {
    auto value = io_->read(name, bound);
    if (!value) return std::unexpected(read_error_for_errno(value.error()));
    return std::move(*value);
}

std::expected<ct::FileHistoryReadResponseV1, ct::FileHistoryReadErrorV1> HistoryTransport::read_page(
    const ct::FileHistoryReadQueryV1& query) {
    // A parse failure and any schema other than 1 are both reported as InvalidRequest.
    auto bytes = read_bounded(query.xattr_name(), ct::kHistoryPageBound);
    if (!bytes) return std::unexpected(bytes.error());
    auto page = ct::parse_history_page(*bytes);
    if (!page || page->schema_version != 1) return std::unexpected(ct::FileHistoryReadErrorV1::InvalidRequest);
    return std::move(*page);
}

std::expected<std::string, ct::FileHistoryReadErrorV1> HistoryTransport::read_content(const ct::VersionRefV1& version) {
    return read_bounded(ct::content_xattr_name(version), ct::kHistoryContentBound);
}

ct::CheckedHistoryReviewResponseV1 HistoryTransport::review() {
    // Reads io_ directly rather than through read_bounded, because the review answers with
    // outcomes, not read errors; an oversize value is an invalid request here.
    auto bytes = io_->read(std::string(ct::kHistoryReviewAttribute), ct::kHistoryReviewBound);
    if (!bytes) {
        if (bytes.error() == kValueTooLong) return ct::CheckedHistoryOutcomeV1(ct::outcome::InvalidRequest{});
        return outcome_for_errno(bytes.error());
    }
    auto response = ct::parse_history_review(*bytes);
    if (!response) return ct::CheckedHistoryOutcomeV1(ct::outcome::InvalidRequest{});
    // A parsed restore review that fails its own validity check is rejected like unparsable bytes.
    if (const auto* review = std::get_if<ct::FileRestoreReviewV1>(&*response); review && !review->valid())
        return ct::CheckedHistoryOutcomeV1(ct::outcome::InvalidRequest{});
    return std::move(*response);
}

ct::CheckedHistoryOutcomeV1 HistoryTransport::restore(const ct::FileRestoreIntentV1& request) {
    // Validity and the size bound are checked before anything is written, so an invalid or
    // oversize request never reaches the filesystem.
    if (!request.valid()) return ct::outcome::InvalidRequest{};
    const std::string wire = ct::serialize(request);
    if (wire.size() > ct::kHistoryRequestBound) return ct::outcome::InvalidRequest{};
    if (int error = io_->write(std::string(ct::kHistoryRestoreAttribute), wire)) {
        // EALREADY on this write is answered as Unchanged with the request's intent id and review,
        // instead of going through the errno table.
        if (error == EALREADY) return ct::outcome::Unchanged{request.intent_id, request.review};
        return outcome_for_errno(error);
    }
    return fetch_result(request.intent_id);
}

ct::CheckedHistoryOutcomeV1 HistoryTransport::fetch_result(const ct::Uuid& intent) {
    auto bytes = io_->read(std::string(ct::kHistoryResultPrefix) + ct::format_uuid(intent), ct::kHistoryResultBound);
    if (!bytes) {
        // Here an oversize result counts as unavailable rather than invalid, as do an unparsable
        // result and a schema other than 1.
        if (bytes.error() == kValueTooLong) return ct::outcome::Unavailable{};
        return outcome_for_errno(bytes.error());
    }
    auto response = ct::parse_history_result(*bytes);
    if (!response || response->schema_version != 1) return ct::outcome::Unavailable{};
    return std::move(response->outcome);
}

}  // namespace file_explorer::collab
