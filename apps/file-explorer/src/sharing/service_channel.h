// One request and one response per connection to the platform's share and
// received-file services. Both calls block their thread on a runtime of
// their own; a failure comes back as the finished message text to show.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sharing/received_messages.h"
#include "sharing/share_messages.h"

namespace file_explorer::sharing {

// Runs on a worker thread: connects to the share socket at `socket_path`.
std::expected<ShareResponse, std::string> run_share_request(const std::string& socket_path,
                                                            const ShareRequest& request);

// Finds a service descriptor handed to the process by name.
using ServiceLookup = std::function<std::optional<int>(std::string_view name)>;

// Talks to the descriptor named "vesk-fs", else "fs", on a duplicate of it,
// so the handed-over descriptor stays open.
std::expected<ReceivedResponse, std::string> run_received_request(const ReceivedRequest& request,
                                                                  const ServiceLookup& lookup);
// The same with the descriptors of runtime_portal.
std::expected<ReceivedResponse, std::string> run_received_request(const ReceivedRequest& request);

}  // namespace file_explorer::sharing
