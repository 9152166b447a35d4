// What the toolbar shows of the root's state: which navigation buttons are
// enabled, the view mode, and whether an archive is browsed.
#pragma once

namespace file_explorer::views {

struct ToolbarState {
    bool can_go_back = false;
    bool can_go_forward = false;
    bool can_go_up = false;
    bool grid_mode = false;
    bool in_archive = false;
};

}  // namespace file_explorer::views
