// Where the record index scan reads a root's attributes and status from:
// the file system, or a table in tests and benchmarks, so that every rule
// is tried at any value size whatever the file system under the tests takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace file_explorer::model {

struct AttributeValue {
    enum class State : std::uint8_t { Absent, Present, Oversized };
    State state = State::Absent;
    std::string bytes;  // the value when Present

    bool present() const { return state == State::Present; }
    // There, whether or not it fitted.
    bool exists() const { return state != State::Absent; }
};

// A root's own status (links followed), for the generation fingerprint.
struct RootStatus {
    std::uint64_t size = 0;
    // Seconds and nanoseconds since 1970; none for an earlier time.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> modified;
};

class AttributeSource {
public:
    virtual ~AttributeSource() = default;
    // The attribute `name` of `path` itself (a final link not followed);
    // a value longer than `limit` is Oversized, its bytes not kept.
    virtual AttributeValue read(const std::string& path, std::string_view name, std::size_t limit) = 0;
    // None when the status cannot be read.
    virtual std::optional<RootStatus> status(const std::string& path) = 0;
};

// The largest value an extended attribute can hold on Linux.
inline constexpr std::size_t kLargestAttribute = 65536;

// lgetxattr into one buffer of limit + 1 bytes: never a probe of the size
// first, which another writer could make stale before the read.
class FileAttributeSource final : public AttributeSource {
public:
    AttributeValue read(const std::string& path, std::string_view name, std::size_t limit) override;
    std::optional<RootStatus> status(const std::string& path) override;

private:
    std::string buffer_;
};

// A table of values and statuses.
class TableAttributeSource final : public AttributeSource {
public:
    void set(const std::string& path, std::string_view name, std::string value) {
        values_[{path, std::string(name)}] = std::move(value);
    }
    void erase(const std::string& path, std::string_view name) { values_.erase({path, std::string(name)}); }
    void set_status(const std::string& path, std::optional<RootStatus> status) { statuses_[path] = status; }
    std::size_t reads() const { return reads_; }

    AttributeValue read(const std::string& path, std::string_view name, std::size_t limit) override;
    std::optional<RootStatus> status(const std::string& path) override;

private:
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> values_;
    std::map<std::string, std::optional<RootStatus>, std::less<>> statuses_;
    std::size_t reads_ = 0;
};

}  // namespace file_explorer::model
