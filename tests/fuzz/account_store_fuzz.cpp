// Fuzz entry point for the account store's two files: the first byte picks
// the account store (0) or the status store (1), the rest is the file's
// text. Accounts read are written as Settings writes them; reading that
// again must give the same accounts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/account_store.h"
#include "accounts/sync_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1) {
        const auto statuses = accounts::AccountSyncStatusStore::parse(text);
        for (const char* id : {"a", "anna", "x"})
            if (const auto status = statuses.get(*accounts::AccountId::from_text(id));
                status && *status > accounts::AccountSyncStatus::failed)
                __builtin_trap();
        return 0;
    }
    const auto store = accounts::AccountStore::parse(text);
    const std::string written = accounts::format_account_store(store.accounts());
    // A store near the bound may grow past it when written out; Settings refuses to write that.
    if (written.size() > accounts::kMaxStoreBytes) return 0;
    if (accounts::AccountStore::parse(written).accounts() != store.accounts()) __builtin_trap();
    return 0;
}
