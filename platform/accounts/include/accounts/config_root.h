// Where the account store, the status store and the secret vault live.
#pragma once

#include <filesystem>

namespace accounts {

// $VESK_ACCOUNTS_DIR when it is an absolute path; else "vesk/accounts" under
// $XDG_CONFIG_HOME when that is absolute; else ~/.config/vesk/accounts. Relative
// values are ignored, as the XDG base directory rules ask.
std::filesystem::path config_root();

}  // namespace accounts
