/*
 * Manages sharing grants for records found under a root directory. A record is located by an
 * extended attribute holding its 16-byte id, and each record's grant list is published as JSON
 * into a second extended attribute on the item. Person shares and bearer links create grants kept
 * in memory in grants_, and revocation and link redemption change those grants in place. Each
 * change is published before it is stored or confirmed, and a failed publish undoes the in-memory
 * change. Redeeming a link copies the item into the received directory and counts one use against
 * the grant.
 */
#include "share_service/workspace.h"

#include <sys/random.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace share_service {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLinkPrefix = "vesk://share/";

// Loops because getrandom may return fewer bytes than asked. Zero or negative returns are retried,
// so the function returns only once all N bytes are filled.
template <std::size_t N>
std::array<std::uint8_t, N> random_bytes() {
    std::array<std::uint8_t, N> out{};
    std::size_t have = 0;
    while (have < N) {
        const ssize_t n = ::getrandom(out.data() + have, N - have, 0);
        if (n > 0) have += static_cast<std::size_t>(n);
    }
    return out;
}

// Forces the version nibble of byte 6 to 4 and the top two bits of byte 8 to binary 10, the random
// version-4 UUID layout.
Uuid random_uuid() {
    Uuid id = random_bytes<16>();
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

// Accepts only the 36-character dashed form, with dashes at offsets 8, 13, 18 and 23 and lowercase
// hex digits everywhere else. Uppercase digits or any other character yield nullopt. Each pair of
// digits becomes one byte, so the 32 digits fill all 16 bytes.
std::optional<Uuid> parse_uuid(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i++] != '-') return std::nullopt;
            continue;
        }
        unsigned value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[i++];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        id[byte++] = static_cast<std::uint8_t>(value);
    }
    return id;
}

enum class Status { Active, Expired, Revoked, Exhausted };

// The order of the checks sets precedence: a revoked grant reports Revoked even when it has also
// expired, and expiry wins over exhaustion. Expiry is inclusive, so a grant whose expires_at_ms
// equals now is already expired. An absent expiry or use limit never triggers.
Status status_of(const Grant& g, std::uint64_t now_ms) {
    if (g.revoked) return Status::Revoked;
    if (g.expires_at_ms && *g.expires_at_ms <= now_ms) return Status::Expired;
    if (g.max_redemptions && g.redemptions >= *g.max_redemptions) return Status::Exhausted;
    return Status::Active;
}

const char* status_word(Status s) {
    switch (s) {
        case Status::Active: return "active";
        case Status::Expired: return "expired";
        case Status::Revoked: return "revoked";
        case Status::Exhausted: return "exhausted";
    }
    // Reached only for a value outside the four enumerators.
    return "active";
}

// The revoked, expired and exhausted flags are computed independently, so several can be true
// while status names only the first one in status_of's order. Permission 1 is shown as Edit and
// any other value as View. An absent expiry or use limit becomes JSON null, and the link secret is
// not written.
nlohmann::ordered_json grant_json(const Grant& g, std::uint64_t now_ms) {
    const Status status = status_of(g, now_ms);
    nlohmann::ordered_json subject = {{"kind", g.person ? "person" : "bearer_link"}};
    if (g.person) subject["person"] = *g.person;
    nlohmann::ordered_json j = {
        {"grant_id", uuid_text(g.id)},
        {"subject", subject},
        {"permission", g.permission == 1 ? "Edit" : "View"},
        {"expires_at_ms", g.expires_at_ms ? nlohmann::ordered_json(*g.expires_at_ms) : nullptr},
        {"revoked", g.revoked},
        {"expired", g.expires_at_ms && *g.expires_at_ms <= now_ms},
        {"used", g.redemptions > 0},
        {"exhausted", g.max_redemptions && g.redemptions >= *g.max_redemptions},
        {"status", status_word(status)},
        {"redemptions", g.redemptions},
        {"max_redemptions", g.max_redemptions ? nlohmann::ordered_json(*g.max_redemptions) : nullptr},
    };
    return j;
}

}  // namespace

// Writes two lowercase characters per byte, high nibble first; for example, byte 0xA7 becomes
// "a7". An n of zero gives an empty string.
std::string hex(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

// Splits the 32 hex characters into groups of 8-4-4-4-12, the same form parse_uuid accepts.
std::string uuid_text(const Uuid& id) {
    const std::string h = hex(id.data(), id.size());
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// Serialises the grants in the order given, as compact JSON with schema version 1 and the
// observation time. Every pointer must be non-null.
std::string share_projection(const Uuid& record, const std::vector<const Grant*>& grants, std::uint64_t now_ms) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Grant* g : grants) list.push_back(grant_json(*g, now_ms));
    const nlohmann::ordered_json j = {
        {"schema_version", 1}, {"record_id", uuid_text(record)}, {"observed_at_ms", now_ms}, {"grants", list}};
    return j.dump();
}

Workspace::Workspace(std::string root, std::string received, Clock clock)
    : root_(std::move(root)), received_(std::move(received)), clock_(std::move(clock)) {}

// The trailing refusal is reached only for a kind outside the three that are handled.
std::string Workspace::share(const ShareRequestIn& request) {
    switch (request.kind) {
        case ShareRequestIn::Kind::Person: return share_with_person(request.person);
        case ShareRequestIn::Kind::Link: return create_link(request.link);
        case ShareRequestIn::Kind::Revoke: return revoke(request.revoke.grant);
    }
    return share_refused(ShareRefusal::Internal);
}

// Checks the device count first (at least one, at most kDevicesPerShare), so a bad list is refused
// before the filesystem is scanned. The grant is passed to publish as the extra grant while it is
// not yet in grants_, and it is stored only after the attribute has been written.
std::string Workspace::share_with_person(const PersonShare& request) {
    if (request.devices.empty()) return share_refused(ShareRefusal::InvalidRequest);
    if (request.devices.size() > kDevicesPerShare) return share_refused(ShareRefusal::LimitReached);
    const auto item = find_record(request.record);
    if (!item) return share_refused(ShareRefusal::RecordNotFound);
    if (grant_count(request.record) >= kGrantsPerItem) return share_refused(ShareRefusal::LimitReached);
    Grant grant;
    grant.id = random_uuid();
    grant.record = request.record;
    grant.person = request.person;
    grant.permission = request.permission;
    grant.expires_at_ms = request.expires_at_ms;
    if (!publish(*item, request.record, &grant)) return share_refused(ShareRefusal::Internal);
    grants_.push_back(grant);
    // Delivery is immediate here: the first device stands for all of them.
    return shared_response({.grant = grant.id, .record = grant.record, .delivery_id = random_uuid(),
                            .person = request.person, .permission = grant.permission,
                            .expires_at_ms = grant.expires_at_ms,
                            .device = *std::min_element(request.devices.begin(), request.devices.end()),
                            .delivered = true});
}

// The expiry must lie strictly after the current clock, and a use limit, if given, must be at
// least one. A link with no limit can be redeemed any number of times until it expires. The link
// is the prefix, the grant's UUID text, a slash and the 32-hex-character secret.
std::string Workspace::create_link(const LinkCreate& request) {
    if (request.expires_at_ms <= clock_() || (request.uses && *request.uses == 0))
        return share_refused(ShareRefusal::InvalidRequest);
    const auto item = find_record(request.record);
    if (!item) return share_refused(ShareRefusal::RecordNotFound);
    if (grant_count(request.record) >= kGrantsPerItem) return share_refused(ShareRefusal::LimitReached);
    const auto secret = random_bytes<16>();
    Grant grant;
    grant.id = random_uuid();
    grant.record = request.record;
    grant.permission = request.permission;
    grant.expires_at_ms = request.expires_at_ms;
    grant.max_redemptions = request.uses;
    grant.secret = hex(secret.data(), secret.size());
    if (!publish(*item, request.record, &grant)) return share_refused(ShareRefusal::Internal);
    grants_.push_back(grant);
    return link_response(kLinkPrefix + uuid_text(grant.id) + "/" + grant.secret);
}

// An unknown grant id is refused as RecordNotFound. A grant that is already expired, revoked or
// exhausted is left unchanged and reported with false.
std::string Workspace::revoke(const Uuid& id) {
    const auto found = std::find_if(grants_.begin(), grants_.end(), [&](const Grant& g) { return g.id == id; });
    if (found == grants_.end()) return share_refused(ShareRefusal::RecordNotFound);
    Grant& grant = *found;
    if (status_of(grant, clock_()) != Status::Active) return revoked_response(id, false);
    // Set before publishing because publish reads grants_, and the projection must show the grant
    // as revoked. The flag is reset if the write fails. If the record can no longer be found, the
    // revocation stands without being published.
    grant.revoked = true;
    const auto item = find_record(grant.record);
    if (item && !publish(*item, grant.record, nullptr)) {
        grant.revoked = false;
        return share_refused(ShareRefusal::Internal);
    }
    return revoked_response(id, true);
}

// After the prefix the link holds 36 UUID characters, a slash at offset 36, and the secret from
// offset 37 to the end. A short remainder makes parse_uuid fail, and the size test runs before
// substr(37) so that call cannot go past the end. Person grants are rejected even when the id
// matches, because they have no link.
std::string Workspace::admit(const std::string& link) {
    if (!link.starts_with(kLinkPrefix)) return received_refused(ReceivedRefusal::InvalidLink);
    const std::string_view rest = std::string_view(link).substr(std::string_view(kLinkPrefix).size());
    const auto id = parse_uuid(rest.substr(0, 36));
    if (!id || rest.size() < 37 || rest[36] != '/') return received_refused(ReceivedRefusal::InvalidLink);
    const auto found = std::find_if(grants_.begin(), grants_.end(), [&](const Grant& g) { return g.id == *id; });
    if (found == grants_.end() || found->person || found->secret != rest.substr(37))
        return received_refused(ReceivedRefusal::InvalidLink);
    Grant& grant = *found;
    const Status status = status_of(grant, clock_());
    // Exhausted links get LimitReached, while expired or revoked links are refused exactly like
    // unknown ones.
    if (status == Status::Exhausted) return received_refused(ReceivedRefusal::LimitReached);
    if (status != Status::Active) return received_refused(ReceivedRefusal::InvalidLink);
    const auto item = find_record(grant.record);
    if (!item) return received_refused(ReceivedRefusal::NotFound);

    // The copy takes the item's own file name inside received_. Any existing entry at that name,
    // even a dangling symlink, is refused as a collision rather than overwritten.
    const fs::path target = fs::path(received_) / fs::path(*item).filename();
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found)
        return received_refused(ReceivedRefusal::Collision);
    const bool single_file = !fs::is_directory(*item, ec);
    fs::create_directories(received_, ec);
    fs::copy(*item, target, fs::copy_options::recursive, ec);
    // Only the copy's error code is checked. A partial copy is removed so that it cannot block a
    // later attempt as a collision.
    if (ec) {
        fs::remove_all(target, ec);
        return received_refused(ReceivedRefusal::Internal);
    }
    // Counted before publishing so the projection shows the new use. If publishing fails, the
    // count is undone and the copy removed, so the redemption can be attempted again.
    ++grant.redemptions;
    if (!publish(*item, grant.record, nullptr)) {
        --grant.redemptions;
        fs::remove_all(target, ec);
        return received_refused(ReceivedRefusal::Internal);
    }
    return admitted_response(
        {.single_file = single_file, .grant = grant.id, .record = grant.record, .location = target.string()});
}

// Scans root_ recursively, skipping unreadable directories and symlinks, and returns the first
// entry whose attribute is exactly 16 bytes equal to record. An iteration error ends the walk with
// nullopt. Each call is a full scan.
std::optional<std::string> Workspace::find_record(const Uuid& record) const {
    std::error_code ec;
    const auto check = [&](const fs::path& p) {
        std::array<std::uint8_t, 17> value{};
        const ssize_t n = ::lgetxattr(p.c_str(), kRecordIdAttribute, value.data(), value.size());
        return n == 16 && std::equal(record.begin(), record.end(), value.begin());
    };
    for (fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        if (check(it->path())) return it->path().string();
    }
    return std::nullopt;
}

// Rebuilds the whole projection from every stored grant of the record, plus added, which callers
// pass for a grant not yet in grants_. The attribute is set on the path itself, not on a symlink's
// target, and true means lsetxattr succeeded.
bool Workspace::publish(const std::string& item, const Uuid& record, const Grant* added) const {
    std::vector<const Grant*> grants;
    for (const Grant& g : grants_)
        if (g.record == record) grants.push_back(&g);
    if (added) grants.push_back(added);
    const std::string value = share_projection(record, grants, clock_());
    return ::lsetxattr(item.c_str(), kShareAttribute, value.data(), value.size(), 0) == 0;
}

// Counts every grant of the record whatever its status, so revoked, expired and exhausted grants
// still count toward kGrantsPerItem.
std::size_t Workspace::grant_count(const Uuid& record) const {
    return static_cast<std::size_t>(
        std::count_if(grants_.begin(), grants_.end(), [&](const Grant& g) { return g.record == record; }));
}

}  // namespace share_service
