/*
 * Maps each DavError to the fixed English sentence shown for it, one case per enumerator.
 */
#include "remote/dav_error.h"

namespace file_explorer::remote {

std::string_view dav_error_message(DavError error) {
    // There is no default case, so a compiler can warn when an enumerator has no message.
    switch (error) {
        case DavError::unavailable: return "This remote file account is unavailable";
        case DavError::sign_in: return "Sign in again in Settings before opening remote files";
        case DavError::offline: return "The remote file service is unavailable while offline";
        case DavError::needs_attention: return "This remote account needs attention in Settings";
        case DavError::redirected: return "The server redirected to another origin; credentials were not sent";
        case DavError::invalid_response: return "The remote server returned an invalid file response";
        case DavError::too_large: return "The remote response is larger than Files can safely handle";
        case DavError::changed: return "The remote file changed before this operation completed";
        case DavError::failed: return "The remote file operation failed";
    }
    // Reached only for a value outside the enumerators, such as a byte cast to DavError, which
    // gets the generic failure text.
    return "The remote file operation failed";
}

}  // namespace file_explorer::remote
