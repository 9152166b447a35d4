// What the share service does with a request: the grants of one workspace
// folder, published on each item as "user.vesk.share" before the answer
// goes out, and the links they make redeemable through the received-file
// service, which copies the shared item into the received folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "share_service/wire.h"

namespace share_service {

inline constexpr const char* kShareAttribute = "user.vesk.share";
inline constexpr const char* kRecordIdAttribute = "user.vesk.record-id";
inline constexpr const char* kShareControlAttribute = "user.vesk.share-control";
// The projection holds at most this many grants per item.
inline constexpr std::size_t kGrantsPerItem = 32;
inline constexpr std::size_t kDevicesPerShare = 32;

struct Grant {
    Uuid id{};
    Uuid record{};
    std::optional<Key> person;  // none: a bearer link
    std::uint8_t permission = 0;
    std::optional<std::uint64_t> expires_at_ms;
    std::optional<std::uint32_t> max_redemptions;
    std::uint32_t redemptions = 0;
    bool revoked = false;
    std::string secret;  // links: the part of the link text only its holder knows
};

std::string uuid_text(const Uuid& id);
std::string hex(const std::uint8_t* bytes, std::size_t n);

// The "user.vesk.share" value for the grants of one record at `now_ms`.
std::string share_projection(const Uuid& record, const std::vector<const Grant*>& grants, std::uint64_t now_ms);

class Workspace {
public:
    using Clock = std::function<std::uint64_t()>;  // milliseconds since 1970
    Workspace(std::string root, std::string received, Clock clock);

    // The response payload for one decoded share request.
    std::string share(const ShareRequestIn& request);
    // The response payload for an admit-link request.
    std::string admit(const std::string& link);

private:
    std::string share_with_person(const PersonShare& request);
    std::string create_link(const LinkCreate& request);
    std::string revoke(const Uuid& grant);
    // The item whose record id is `record`, looked up afresh each time, as
    // items move.
    std::optional<std::string> find_record(const Uuid& record) const;
    // Publishes the record's grants with `added` among them; false when the
    // attribute could not be written.
    bool publish(const std::string& item, const Uuid& record, const Grant* added) const;
    std::size_t grant_count(const Uuid& record) const;

    std::string root_;
    std::string received_;
    Clock clock_;
    std::vector<Grant> grants_;  // in the order they were made
};

}  // namespace share_service
