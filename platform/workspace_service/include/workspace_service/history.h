// How the service answers the history attributes of an item: the control
// request "user.vesk.history-control" (validated, applied to the published
// "user.vesk.history", which is republished at once) and the reviewed
// restore request "user.kiv.history-restore" (its result is published under
// "user.kiv.history-result." + the intent at once). A restored version's
// bytes are those of its "user.kiv.history-content." attribute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workspace_service/item.h"

namespace workspace_service {

inline constexpr std::string_view kHistoryControlName = "user.vesk.history-control";
inline constexpr std::string_view kHistoryRestoreName = "user.kiv.history-restore";

bool is_history_write(std::string_view name);

struct HistoryAnswer {
    int error = 0;                        // 0: accepted and applied
    std::optional<std::string> content;   // the file's bytes from now on
};

// The answer to writing `value` to the history attribute `name`; on success
// the item's published attributes are already updated.
//
// Control request: EINVAL unless it is a well-formed request; a conflict the
// history does not list is ENOENT, one already resolved EALREADY; a version
// without recorded content ENODATA.
// Restore request: EINVAL unless well formed and valid; EALREADY when its
// intent already has a result; EBUSY when its review is not the published
// one; ENODATA when the version has no recorded content.
HistoryAnswer answer_history(Item& item, std::string_view name, std::string_view value, std::uint64_t now_ms);

}  // namespace workspace_service
