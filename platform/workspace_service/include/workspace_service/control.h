// How the service answers a write of one of its attributes: the names it
// owns, the two control attributes with their values, and the change an
// accepted request makes to the item.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "workspace_service/item.h"

namespace workspace_service {

enum class Control : std::uint8_t { Pin, Availability };
enum class Request : std::uint8_t { Pin, Unpin, Evict, EvictDestructive, Retry };

// Names the service publishes; writing or removing them is refused.
bool is_published_name(std::string_view name);
std::optional<Control> control_of(std::string_view name);
// The value must be the exact word, without terminator or white space.
std::optional<Request> request_of(Control, std::string_view value);

struct ControlFacts {
    bool folder = false;
    bool pinned = false;          // by the item itself or by a parent folder
    bool durable = false;         // a replica holds the current content
};

// The errno a write of `control` = `value` answers (0: accepted, and the item
// changed accordingly). Checked in this order: a folder refuses the
// availability control (EISDIR); a bad value EINVAL; the item's seeded errno;
// a transfer in progress EINPROGRESS (not EAGAIN: the kernel turns an EAGAIN
// answer to a FUSE attribute write into EOPNOTSUPP); then the request's own
// rules.
int answer_control(Item&, Control, std::string_view value, const ControlFacts&,
                   std::uint64_t now_ms);

}  // namespace workspace_service
