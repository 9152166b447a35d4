// Names of the enumerations the projection records spell out, in each
// enumeration's order.
#pragma once

#include <string_view>

namespace file_explorer::model {

inline constexpr std::string_view kPhaseNames[] = {"idle", "queued", "downloading", "uploading", "verifying"};
inline constexpr std::string_view kPolicyNames[] = {"automatic", "pinned"};
inline constexpr std::string_view kPermissionNames[] = {"View", "Edit"};
inline constexpr std::string_view kShareStatusNames[] = {"active", "expired", "revoked", "exhausted"};

}  // namespace file_explorer::model
