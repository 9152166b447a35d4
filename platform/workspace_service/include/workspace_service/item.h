// The state the stand-in workspace service keeps for one item, and the words
// its projections spell that state with.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace workspace_service {

using Digest = std::array<std::uint8_t, 32>;

enum class Residency : std::uint8_t { NotResident, Partial, Resident };
enum class Phase : std::uint8_t { Idle, Queued, Downloading, Uploading, Verifying };
enum class Policy : std::uint8_t { Automatic, Pinned };
// What a transfer in progress is for; None exactly when the phase is idle.
// An Evict is checked again when it happens (the content may have changed
// since it was accepted); a Discard was confirmed and is not.
enum class Work : std::uint8_t { None, Fetch, Evict, Discard, Upload };

struct Replicas {
    std::uint32_t reachable = 0;
    std::uint32_t durable = 0;
};

struct Progress {
    std::uint64_t completed = 0;
    std::optional<std::uint64_t> total;
};

struct TransferError {
    std::string text;  // already cut to the published bound
    std::uint64_t at_ms = 0;
    bool truncated = false;
};

// What an access to one attribute meets before the service looks at it:
// an errno answered every time, or a hold that keeps every access waiting
// until the service's holds are released (once, for good).
struct Fault {
    int error = 0;
    bool hold = false;
};

struct Item {
    std::optional<std::string> record_id;  // hyphenated UUID; none: derived from the inode
    std::optional<std::string> current_version;
    Residency residency = Residency::Resident;
    std::uint64_t resident_bytes = 0;  // Partial only
    Policy policy = Policy::Automatic;  // the item's own pin, not an inherited one
    Phase phase = Phase::Idle;
    Work work = Work::None;
    std::optional<Progress> progress;
    std::optional<TransferError> error;
    // Seeded replica evidence: nullopt derives it from the replica folder,
    // a nullopt inside means "unknown".
    std::optional<std::optional<Replicas>> replicas;
    // The content a placeholder stands for; a resident file's hash is read
    // from its bytes instead.
    std::optional<Digest> stored_hash;
    int write_errno = 0;  // answers every control write when not 0
    bool hold = false;    // the transfer never advances: a stuck one
    std::map<std::string, std::string> raw;  // attribute name -> bytes served verbatim
    std::map<std::string, Fault> faults;     // attribute name -> fault of its reads and writes
    std::uint64_t changed_at_ms = 0;
};

std::string_view residency_word(Residency);
std::string_view phase_word(Phase);
std::string_view policy_word(Policy);
std::optional<Residency> residency_from(std::string_view);
std::optional<Phase> phase_from(std::string_view);
std::optional<Policy> policy_from(std::string_view);

std::string hex(const std::uint8_t* bytes, std::size_t size);
inline std::string hex(const Digest& d) { return hex(d.data(), d.size()); }

}  // namespace workspace_service
