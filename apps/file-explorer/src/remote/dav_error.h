// The one failure of a WebDAV request, as the remote operations show it.
#pragma once

#include <cstdint>
#include <string_view>

namespace file_explorer::remote {

enum class DavError : std::uint8_t {
    unavailable = 0,       // account missing, disabled or of another kind
    sign_in = 1,           // no usable secret, or 401/403
    offline = 2,           // the request could not be sent or its body not read
    needs_attention = 3,   // invalid account settings, remote path or name
    redirected = 4,        // a 3xx answer, or a built URL left the origin
    invalid_response = 5,  // not UTF-8, not well-formed XML, no usable file
    too_large = 6,         // a body above its bound
    changed = 7,           // 412, or the download target exists
    failed = 8,            // any other status or internal failure
};

// The fixed English message of the code.
std::string_view dav_error_message(DavError error);

// What a request tells the account's status in Settings.
enum class DavReport : std::uint8_t { succeeded, offline, needs_authentication, failed };

}  // namespace file_explorer::remote
