// The program's side of the share service: which request each sharing
// command sends, the rules its options must meet, which responses it takes
// and the status each outcome shows. Plain functions over values; the
// sharing area runs them and carries the request to a worker.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "command/command.h"
#include "sharing/identity_directory.h"
#include "sharing/share_messages.h"

namespace file_explorer::sharing {

// What a job started as, which decides the responses it accepts.
enum class ShareJobKind : std::uint8_t { OneTimeLink, PlainShare, Composed, Revoke };

struct ShareJob {
    ShareJobKind kind = ShareJobKind::OneTimeLink;
    ShareRequest request;
    bool operator==(const ShareJob&) const = default;
};

inline constexpr std::uint32_t kMaxLinkUses = 1000;
inline constexpr std::size_t kMaxShareDevices = 32;

// now + the choice's duration, saturating; none for Never.
std::optional<std::uint64_t> expiry_instant(command::ShareExpiry expiry, std::uint64_t now_ms);

// Keys in byte order, each once.
void sort_unique_devices(std::vector<Key>& devices);

// View access for 24 hours, one use.
ShareJob one_time_link_job(const Uuid& record, std::uint64_t now_ms);
// View access without expiry to all of the person's devices. The person's
// entry must list a device (the caller says "files-share-recipient-unreachable"
// otherwise).
ShareJob plain_share_job(const Uuid& record, const HumanEntry& person);
// Checks the options and builds the link or person request; a refusal is the
// message to show.
std::expected<ShareJob, std::string> composed_job(const Uuid& record, const command::ShareOptions& options,
                                                  std::uint64_t now_ms);
ShareJob revoke_job(const Uuid& grant);

// The response if the job takes it; "files-share-refused" with the reason
// for a refusal, "files-share-wrong-response" for a kind the job does not
// take.
std::expected<ShareResponse, std::string> accept_response(ShareJobKind kind, const ShareResponse& response);

// The status an accepted response shows; people are named by the directory.
std::string outcome_text(const ShareResponse& response, const IdentityDirectory& directory);

// The worker's whole job: send the request to the socket and take the answer.
std::expected<ShareResponse, std::string> run_share_job(const std::string& socket_path, const ShareJob& job);

}  // namespace file_explorer::sharing
