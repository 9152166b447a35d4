// The control attributes through which the workspace service takes
// availability requests: one write on the item itself, never through a link.
#pragma once

#include <string>

#include "collab/availability.h"

namespace file_explorer::collab {

inline constexpr const char* kPinAttribute = "user.vesk.pin";
inline constexpr const char* kAvailabilityControlAttribute = "user.vesk.availability-control";
inline constexpr const char* kEvictDestructive = "evict-destructive";

struct ControlWrite {
    const char* name;
    const char* value;
};

// The attribute and value that ask the service for the action.
ControlWrite control_write(AvailabilityAction action);

// Writes (creating or replacing) the attribute on the item at `path`; a link
// gets the write itself, which the system refuses for user attributes. 0 on
// success, else the errno.
int write_control(const std::string& path, ControlWrite write);

}  // namespace file_explorer::collab
