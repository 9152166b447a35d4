// Display texts of the identity directory that go through the catalogs.
#pragma once

#include <string>

#include "sharing/identity_directory.h"

namespace file_explorer::sharing {

// "files-certified-device-detail": label, key fingerprint, capability words,
// issue time and expiry, times in local time.
std::string device_detail_line(const IdentityDevice& device);

}  // namespace file_explorer::sharing
