/*
 * Reads an availability record from JSON in one streaming pass, filling an AvailabilityProjection
 * as values arrive. A stack of frames records which object is open and, as a bit set, which of its
 * members have appeared. key() sets key_ to the member's place in that object's key table, and
 * each value callback uses object() and key_ to decide where the value goes. Nested objects are
 * checked when they close and turned into their variant. An unknown key, a duplicate, an
 * unexpected type or an out-of-range number returns false, which ends the parse with no result.
 */
#include "model/availability_events.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "collab_types/strict_json.h"
#include "model/collab_names.h"

namespace file_explorer::model {
namespace {

using collab_types::Json;

// One value per kind of object that can be open. keys_of maps each to its key table.
enum class Object : std::uint8_t { Record, Residency, Transfer, Progress, Replicas, Freshness };

// The keys each object may hold; a member's number is its place here.
constexpr std::string_view kRecordKeys[] = {"schema_version", "record_id",        "current_version",
                                            "residency",      "transfer",         "policy",
                                            "policy_inherited", "replicas",       "freshness"};
// The order matters: resident_bytes and bytes, at places 1 and 2, are stored at
// residency_bytes_[0] and [1].
constexpr std::string_view kResidencyKeys[] = {"state", "resident_bytes", "bytes"};
constexpr std::string_view kTransferKeys[] = {"phase", "progress", "last_error", "last_error_at_ms",
                                              "error_truncated"};
constexpr std::string_view kProgressKeys[] = {"completed_bytes", "total_bytes"};
constexpr std::string_view kReplicasKeys[] = {"state", "reachable", "durable"};
constexpr std::string_view kFreshnessKeys[] = {"metadata_observed_at_ms", "local_verified_at_ms",
                                               "replicas_observed_at_ms"};

// A state's place here is the residency_state_ value that finish_residency switches on: 0, 1 or 2.
constexpr std::string_view kResidencyStates[] = {"not_resident", "partial", "resident"};
constexpr std::string_view kReplicaStates[] = {"unknown", "known"};

// These values must match the places in kRecordKeys, since key() stores a table index in key_. The
// other objects use bare numbers instead.
enum RecordKey { SchemaVersion, RecordIdKey, CurrentVersion, ResidencyKey, TransferKey, Policy, PolicyInherited,
                 ReplicasKey, FreshnessKey };
// These values must match the places in kTransferKeys.
enum TransferKey { Phase, ProgressKey, LastError, LastErrorAt, ErrorTruncated };

// The empty fallback would make key() reject every name.
std::span<const std::string_view> keys_of(Object object) {
    switch (object) {
        case Object::Record: return kRecordKeys;
        case Object::Residency: return kResidencyKeys;
        case Object::Transfer: return kTransferKeys;
        case Object::Progress: return kProgressKeys;
        case Object::Replicas: return kReplicasKeys;
        case Object::Freshness: return kFreshnessKeys;
    }
    return {};
}

template <std::size_t N>
int index_of(const std::string_view (&names)[N], std::string_view name) {
    auto it = std::find(std::begin(names), std::end(names), name);
    return it == std::end(names) ? -1 : static_cast<int>(it - std::begin(names));
}

// Each object has at most nine keys, so every member fits one bit of `seen`.
bool has(unsigned seen, int key) { return (seen >> key) & 1u; }

// Every event outside the plain shape returns false, which stops the parse
// and leaves the decision to the general reader.
class AvailabilityEvents final : public nlohmann::json_sax<Json> {
public:
    // A null outside any object, such as a document that is only "null", is refused.
    bool null() override {
        if (stack_.empty()) return false;
        // Every optional member reads null as absent; members are absent
        // until read, so a null only needs to be allowed.
        switch (object()) {
            case Object::Record: return key_ == CurrentVersion;
            case Object::Transfer: return key_ == ProgressKey || key_ == LastError || key_ == LastErrorAt;
            // Place 1 is total_bytes, so a null leaves that optional unset.
            case Object::Progress: return key_ == 1;
            case Object::Freshness: return true;
            default: return false;
        }
    }

    bool boolean(bool value) override {
        if (stack_.empty()) return false;
        // The comma expression stores the value and accepts it in one return.
        if (object() == Object::Record && key_ == PolicyInherited) return (record_.policy_inherited = value, true);
        if (object() == Object::Transfer && key_ == ErrorTruncated) return (record_.transfer.error_truncated = value, true);
        return false;
    }

    // The library delivers negative integers here, so any negative number stops the parse. Floats,
    // binary values and arrays stop it too.
    bool number_integer(number_integer_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool number_unsigned(number_unsigned_t value) override {
        if (stack_.empty()) return false;
        switch (object()) {
            case Object::Record:
                // A schema version above 65535 does not fit uint16 and is refused.
                if (key_ != SchemaVersion || value > std::numeric_limits<std::uint16_t>::max()) return false;
                record_.schema_version = static_cast<std::uint16_t>(value);
                return true;
            case Object::Residency:
                // The residency state must be a string, not a number.
                if (key_ == 0) return false;
                // Both byte counts are kept whatever the state. finish_residency then uses only
                // the one its state needs.
                residency_bytes_[key_ - 1] = value;
                return true;
            case Object::Transfer:
                if (key_ != LastErrorAt) return false;
                record_.transfer.last_error_at_ms = value;
                return true;
            case Object::Progress:
                (key_ == 0 ? progress_.completed_bytes : progress_.total_bytes.emplace()) = value;
                return true;
            case Object::Replicas:
                // The state at place 0 must be a string, and counts above uint32 are refused.
                if (key_ == 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
                (key_ == 1 ? replicas_.reachable : replicas_.durable) = static_cast<std::uint32_t>(value);
                return true;
            case Object::Freshness: {
                auto& f = record_.freshness;
                (key_ == 0 ? f.metadata_observed_at_ms : key_ == 1 ? f.local_verified_at_ms : f.replicas_observed_at_ms) =
                    value;
                return true;
            }
        }
        return false;
    }

    bool string(string_t& value) override {
        if (stack_.empty()) return false;
        switch (object()) {
            case Object::Record:
                if (key_ == RecordIdKey) return (record_.record_id = std::move(value), true);
                if (key_ == CurrentVersion) return (record_.current_version = std::move(value), true);
                // The policy string must name an entry of kPolicyNames, and its place becomes the
                // enum value.
                if (key_ == Policy) return name(kPolicyNames, value, record_.policy);
                return false;
            // An unknown state name stores -1 and refuses the value. A state string in any other
            // member of residency is refused as well.
            case Object::Residency: return key_ == 0 && (residency_state_ = index_of(kResidencyStates, value)) >= 0;
            case Object::Transfer:
                if (key_ == Phase) return name(kPhaseNames, value, record_.transfer.phase);
                if (key_ == LastError) return (record_.transfer.last_error = std::move(value), true);
                return false;
            // Works the same way as residency: only place 0 takes a string, and it must be a known
            // state name.
            case Object::Replicas: return key_ == 0 && (replica_state_ = index_of(kReplicaStates, value)) >= 0;
            default: return false;
        }
    }

    // At top level only one record may open, and a second object after it ends is refused. Inside
    // the record, only four members may hold objects, and inside transfer only progress may. Any
    // other object, such as "policy": {}, stops the parse.
    bool start_object(std::size_t) override {
        if (stack_.empty()) return !done_ && open(Object::Record);
        if (object() == Object::Record) {
            if (key_ == ResidencyKey) return open(Object::Residency);
            if (key_ == TransferKey) return open(Object::Transfer);
            if (key_ == ReplicasKey) return open(Object::Replicas);
            if (key_ == FreshnessKey) return open(Object::Freshness);
        }
        if (object() == Object::Transfer && key_ == ProgressKey) return open(Object::Progress);
        return false;
    }

    // key() is only called inside an object, so the stack has a frame here.
    bool key(string_t& name) override {
        Frame& frame = stack_.back();
        auto keys = keys_of(frame.object);
        auto it = std::find(keys.begin(), keys.end(), name);
        if (it == keys.end()) return false;
        key_ = static_cast<int>(it - keys.begin());
        // A repeated member stops the parse rather than overwriting the earlier value.
        if (has(frame.seen, key_)) return false;
        frame.seen |= 1u << key_;
        return true;
    }

    bool end_object() override {
        // The frame is copied because pop_back destroys it before finish needs it.
        Frame frame = stack_.back();
        stack_.pop_back();
        if (!finish(frame)) return false;
        // Only the closing of the outermost object marks the record complete.
        if (stack_.empty()) done_ = true;
        return true;
    }

    // Returns nothing unless the outermost record closed with every required member.
    std::optional<AvailabilityProjection> take() {
        if (!done_) return std::nullopt;
        return std::move(record_);
    }

private:
    struct Frame {
        Object object;
        unsigned seen = 0;
    };

    Object object() const { return stack_.back().object; }

    bool open(Object object) {
        stack_.push_back({object});
        // Resetting key_ leaves no member of the new object selected until its first key arrives.
        key_ = -1;
        return true;
    }

    template <class Enum, std::size_t N>
    static bool name(const std::string_view (&names)[N], std::string_view value, Enum& out) {
        int index = index_of(names, value);
        if (index < 0) return false;
        out = static_cast<Enum>(index);
        return true;
    }

    // The required members are there; variants take their case.
    bool finish(const Frame& frame) {
        switch (frame.object) {
            case Object::Record: {
                // current_version is not in this list, so it may be missing as well as null.
                constexpr int kRequired[] = {SchemaVersion, RecordIdKey, ResidencyKey, TransferKey,
                                             Policy,        PolicyInherited, ReplicasKey, FreshnessKey};
                return std::all_of(std::begin(kRequired), std::end(kRequired),
                                   [&](int key) { return has(frame.seen, key); });
            }
            case Object::Residency: return finish_residency();
            // Progress, last_error and last_error_at_ms may be missing. Phase and error_truncated
            // may not.
            case Object::Transfer: return has(frame.seen, Phase) && has(frame.seen, ErrorTruncated);
            case Object::Progress:
                // total_bytes may be missing, but completed_bytes may not.
                if (!has(frame.seen, 0)) return false;
                record_.transfer.progress = progress_;
                return true;
            case Object::Replicas: return finish_replicas(frame);
            case Object::Freshness: return true;
        }
        return false;
    }

    bool finish_residency() {
        switch (residency_state_) {
            // "not_resident" needs no byte counts.
            case 0: record_.residency = NotResident{}; return true;
            case 1:
                // "partial" needs resident_bytes.
                if (!residency_bytes_[0]) return false;
                record_.residency = PartlyResident{*residency_bytes_[0]};
                return true;
            case 2:
                // "resident" needs bytes.
                if (!residency_bytes_[1]) return false;
                record_.residency = Resident{*residency_bytes_[1]};
                return true;
            default: return false;
        }
    }

    bool finish_replicas(const Frame& frame) {
        switch (replica_state_) {
            // "unknown" ignores any reachable or durable values that came with it.
            case 0: record_.replicas = ReplicasUnknown{}; return true;
            case 1:
                // "known" needs both reachable and durable.
                if (!has(frame.seen, 1) || !has(frame.seen, 2)) return false;
                record_.replicas = replicas_;
                return true;
            default: return false;
        }
    }

    AvailabilityProjection record_;
    // Each slot stays unset until its number arrives, which lets finish_residency tell a missing
    // count from a zero.
    std::array<std::optional<std::uint64_t>, 2> residency_bytes_;  // resident_bytes, bytes
    // The state stays -1 until a state string is read, so a residency object without one is
    // refused.
    int residency_state_ = -1;
    TransferProgress progress_;
    // Holds reachable and durable until the replicas object closes and its state decides whether
    // they are used.
    ReplicasKnown replicas_;
    int replica_state_ = -1;
    std::vector<Frame> stack_;
    int key_ = -1;  // the member of the innermost object the next value fills
    bool done_ = false;
};

}  // namespace

// Returns nothing when the strict parse reports failure, including when a handler callback refused
// a value.
std::optional<AvailabilityProjection> read_availability_events(std::string_view bytes) {
    AvailabilityEvents events;
    if (!collab_types::sax_parse_strict(bytes, events)) return std::nullopt;
    return events.take();
}

}  // namespace file_explorer::model
