// The transport of the toolkit's history mode: history pages, historical
// content, the restore review, reviewed restores and their results, all as
// extended attributes of one open descriptor of the file. Every failure comes
// back as the platform's read error or checked outcome; nothing is shown
// from here.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "collab_types/history.h"

namespace file_explorer::collab {

// A read whose value is longer than its bound.
inline constexpr int kValueTooLong = -1;

// The attribute operations the transport performs, so that every answer of
// the system can be put to it.
class AttributeIo {
public:
    virtual ~AttributeIo() = default;
    // The whole value when it has at most `bound` bytes; kValueTooLong when
    // it is longer, else the errno.
    virtual std::expected<std::string, int> read(const std::string& name, std::size_t bound) = 0;
    // Replaces the value; 0 or the errno.
    virtual int write(const std::string& name, std::string_view value) = 0;
};

// Attributes of an open descriptor, which it owns.
class DescriptorIo final : public AttributeIo {
public:
    explicit DescriptorIo(int fd) : fd_(fd) {}
    ~DescriptorIo() override;
    DescriptorIo(const DescriptorIo&) = delete;
    DescriptorIo& operator=(const DescriptorIo&) = delete;

    std::expected<std::string, int> read(const std::string& name, std::size_t bound) override;
    int write(const std::string& name, std::string_view value) override;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A read-only descriptor of the item at `path` itself: not through a final
// link, never waiting on a FIFO or device (those and every other kind but
// regular files and folders are refused), not inherited by children.
std::optional<int> open_history_descriptor(const std::string& path);

// The outcome table of attribute errors; EALREADY means "unchanged" only for
// the write of a restore request, which `restore` handles itself.
collab_types::CheckedHistoryOutcomeV1 outcome_for_errno(int error);
collab_types::FileHistoryReadErrorV1 read_error_for_errno(int error);

class HistoryTransport {
public:
    explicit HistoryTransport(std::unique_ptr<AttributeIo> io) : io_(std::move(io)) {}
    // A transport over a new descriptor of `path`; none when it cannot be
    // opened.
    static std::unique_ptr<HistoryTransport> open(const std::string& path);

    // In the order of the history mode's transport interface.
    std::expected<collab_types::FileHistoryReadResponseV1, collab_types::FileHistoryReadErrorV1> read_page(
        const collab_types::FileHistoryReadQueryV1& query);
    std::expected<std::string, collab_types::FileHistoryReadErrorV1> read_content(
        const collab_types::VersionRefV1& version);
    collab_types::CheckedHistoryReviewResponseV1 review();
    collab_types::CheckedHistoryOutcomeV1 restore(const collab_types::FileRestoreIntentV1& request);
    collab_types::CheckedHistoryOutcomeV1 fetch_result(const collab_types::Uuid& intent);

private:
    std::expected<std::string, collab_types::FileHistoryReadErrorV1> read_bounded(const std::string& name,
                                                                                  std::size_t bound);
    std::unique_ptr<AttributeIo> io_;
};

}  // namespace file_explorer::collab
