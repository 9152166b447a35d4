// The records a publisher gave out, by id. Each record is one block (its
// fields, then its path's bytes), found through open-addressed tables of
// pointers in shards that grow on their own: a record costs little more
// than its path, and no insert rehashes more than a shard's share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "model/collab_fields.h"

namespace file_explorer::model {

struct RecordIdHash {
    std::size_t operator()(const RecordId& id) const noexcept {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
    }
};

class PublishedTable {
public:
    // The head of a block; the path's bytes follow it.
    struct Record {
        RecordId id{};
        std::uint64_t generation = 0;
        std::uint32_t sink_epoch = 0;
        std::uint32_t path_size = 0;
        bool is_dir = false;

        std::string_view path() const { return {reinterpret_cast<const char*>(this + 1), path_size}; }
    };

    Record* find(const RecordId& id);
    const Record* find(const RecordId& id) const;
    // The record with this id, added when missing, holding `path`; its
    // other fields are kept.
    Record& assign(const RecordId& id, std::string_view path);
    bool erase(const RecordId& id);
    std::size_t size() const { return size_; }

private:
    struct FreeBlock {
        void operator()(Record* r) const;
    };
    using Block = std::unique_ptr<Record, FreeBlock>;
    // Linear probing without tombstones (erasing shifts the run back).
    struct Shard {
        std::vector<Block> cells;
        std::size_t used = 0;
    };
    static constexpr unsigned kShardBits = 8;

    static Block make_block(const Record& head, std::string_view path);
    Shard& shard_of(std::size_t hash) { return shards_[hash >> (8 * sizeof(std::size_t) - kShardBits)]; }
    const Shard& shard_of(std::size_t hash) const { return shards_[hash >> (8 * sizeof(std::size_t) - kShardBits)]; }
    // The cell holding `id`, or the empty cell where it would go.
    static std::size_t probe(const Shard& shard, const RecordId& id, std::size_t hash);
    static void grow(Shard& shard);

    std::array<Shard, std::size_t(1) << kShardBits> shards_;
    std::size_t size_ = 0;
};

}  // namespace file_explorer::model
