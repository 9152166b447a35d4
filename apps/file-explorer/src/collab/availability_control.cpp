/*
 * Translates each availability action into one extended-attribute name and value, and writes it
 * with `lsetxattr`, which acts on a link itself rather than its target.
 */
#include "collab/availability_control.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace file_explorer::collab {

ControlWrite control_write(AvailabilityAction action) {
    switch (action) {
        case AvailabilityAction::KeepOffline: return {kPinAttribute, "pinned"};
        case AvailabilityAction::UseAutomaticStorage: return {kPinAttribute, "automatic"};
        case AvailabilityAction::FreeLocalSpace: return {kAvailabilityControlAttribute, "evict"};
        case AvailabilityAction::RetryDownload: return {kAvailabilityControlAttribute, "retry"};
    }
    // Fallback for a value outside the enumerators.
    return {kAvailabilityControlAttribute, "retry"};
}

int write_control(const std::string& path, ControlWrite write) {
    // The length comes from `strlen`, so no terminator is written; flags 0 create or replace the
    // attribute.
    if (::lsetxattr(path.c_str(), write.name, write.value, std::strlen(write.value), 0) == 0) return 0;
    return errno;
}

}  // namespace file_explorer::collab
