/*
 * Holds the small pure helpers behind Nearby Send's texts and identifiers. It turns transfer
 * progress into an overflow-safe percentage and maps status codes to status lines. It derives
 * resource locators by hashing the identifier under a fixed domain, and makes short hex ids.
 */
#include "nearby_send/nearby_texts.h"

#include <algorithm>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <limits>

namespace file_explorer::nearby_send {

namespace {
constexpr std::string_view kLocatorDomain = "ex.vesk.files.nearby-action-locator.v1";
// Pins the domain's length, so any edit to the hashed prefix, which would change every locator, is
// caught at compile time.
static_assert(kLocatorDomain.size() == 38);
}  // namespace

std::uint64_t percent(std::uint64_t completed, std::uint64_t total) {
    if (total == 0) return 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Saturates instead of wrapping. For example, 50 of 200 gives 5000 / 200 = 25, while a
    // completed count above max / 100 becomes the largest value before dividing.
    const std::uint64_t product = completed > kMax / 100 ? kMax : completed * 100;
    return product / total;
}

std::optional<std::string> status_line(const NearbyTransferStatus& t) {
    switch (t.status) {
        case 0:
        case 1: return std::nullopt;
        case 3: return "Sending " + t.name + " · " + std::to_string(percent(t.completed, t.total)) + "%";
        case 4: return "Nearby Send completed: " + t.name;
        case 5: return "Nearby Send failed: " + t.name + " · retry available";
        case 6: return "Nearby Send cancelled: " + t.name;
        // Status 2 and any unlisted value fall through to the queued line.
        default: return "Queued " + t.name + " for " + t.device_label;
    }
}

std::string locator(std::string_view kind, const Id16& id) {
    static constexpr unsigned char kZero = 0;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, kLocatorDomain.data(), kLocatorDomain.size());
    // NUL bytes separate domain, kind and id, so the boundaries between fields cannot shift
    // between inputs.
    EVP_DigestUpdate(ctx, &kZero, 1);
    EVP_DigestUpdate(ctx, kind.data(), kind.size());
    EVP_DigestUpdate(ctx, &kZero, 1);
    EVP_DigestUpdate(ctx, id.data(), id.size());
    EVP_DigestFinal_ex(ctx, digest.data(), &length);
    EVP_MD_CTX_free(ctx);
    Id16 head{};
    // Only the first 16 bytes of the 32-byte SHA-256 digest are kept, giving 32 hex digits.
    std::copy_n(digest.begin(), head.size(), head.begin());
    return vesk_ui::nearby::to_hex(head);
}

// Twelve hex digits cover the first 6 bytes of the id.
std::string short_id(const Id16& id) { return vesk_ui::nearby::to_hex(id).substr(0, 12); }

}  // namespace file_explorer::nearby_send
