/*
 * Implements PublishedTable's storage. Each record is a single heap block holding the Record head
 * followed by its path bytes, owned through a unique_ptr with FreeBlock. A hash's top bits pick
 * the shard, its low bits pick the home cell, and probing walks forward cell by cell. assign grows
 * a shard before it passes three quarters full. erase moves later records back into the freed
 * cell, so probe can always stop at the first empty cell.
 */
#include "model/published_table.h"

#include <algorithm>
#include <cstring>
#include <new>


namespace file_explorer::model {

// The block was built with placement new in raw operator new memory, so it is destroyed explicitly
// and freed as raw memory.
void PublishedTable::FreeBlock::operator()(Record* r) const {
    r->~Record();
    ::operator delete(static_cast<void*>(r));
}

PublishedTable::Block PublishedTable::make_block(const Record& head, std::string_view path) {
    // One allocation covers both the head and the path; Record::path reads the bytes just past the
    // head.
    void* memory = ::operator new(sizeof(Record) + path.size());
    Block block(new (memory) Record(head));
    block->path_size = static_cast<std::uint32_t>(path.size());
    if (!path.empty()) std::memcpy(block.get() + 1, path.data(), path.size());
    return block;
}

std::size_t PublishedTable::probe(const Shard& shard, const RecordId& id, std::size_t hash) {
    // Cell counts are 16 doubled any number of times, so masking gives the index. The loop ends
    // because assign always keeps at least a quarter of the cells empty.
    const std::size_t mask = shard.cells.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        if (!shard.cells[i] || shard.cells[i]->id == id) return i;
}

void PublishedTable::grow(Shard& shard) {
    std::vector<Block> old = std::move(shard.cells);
    // Blocks are moved, not copied, so a record's address survives growth.
    shard.cells = std::vector<Block>(std::max<std::size_t>(16, old.size() * 2));
    for (Block& b : old)
        if (b) shard.cells[probe(shard, b->id, RecordIdHash{}(b->id))] = std::move(b);
}

const PublishedTable::Record* PublishedTable::find(const RecordId& id) const {
    const std::size_t hash = RecordIdHash{}(id);
    const Shard& shard = shard_of(hash);
    // A shard that never held a record has no cells to probe.
    if (shard.cells.empty()) return nullptr;
    return shard.cells[probe(shard, id, hash)].get();
}

PublishedTable::Record* PublishedTable::find(const RecordId& id) {
    return const_cast<Record*>(static_cast<const PublishedTable&>(*this).find(id));
}

PublishedTable::Record& PublishedTable::assign(const RecordId& id, std::string_view path) {
    const std::size_t hash = RecordIdHash{}(id);
    Shard& shard = shard_of(hash);
    // Grows when one more record would fill more than three quarters of the cells. With 16 cells,
    // an insert with 12 already used grows to 32. An empty shard always grows to 16 first.
    if ((shard.used + 1) * 4 > shard.cells.size() * 3) grow(shard);
    Block& cell = shard.cells[probe(shard, id, hash)];
    if (!cell) {
        Record head;
        head.id = id;
        cell = make_block(head, path);
        ++shard.used;
        ++size_;
    } else if (cell->path() != path) {
        // A different path needs a block of another size, so a new block copies the head fields
        // and the old one is freed; earlier pointers to this record no longer hold.
        cell = make_block(*cell, path);
    }
    return *cell;
}

bool PublishedTable::erase(const RecordId& id) {
    const std::size_t hash = RecordIdHash{}(id);
    Shard& shard = shard_of(hash);
    if (shard.cells.empty()) return false;
    std::size_t hole = probe(shard, id, hash);
    if (!shard.cells[hole]) return false;
    shard.cells[hole].reset();
    --shard.used;
    --size_;
    // Records after the hole in its run move back into it unless that
    // would put them before their home cell.
    const std::size_t mask = shard.cells.size() - 1;
    for (std::size_t j = (hole + 1) & mask; shard.cells[j]; j = (j + 1) & mask) {
        const std::size_t home = RecordIdHash{}(shard.cells[j]->id) & mask;
        // A record stays when its home lies cyclically in (hole, j]; otherwise it moves into the
        // hole and stays reachable. With 16 cells, hole 14 and j wrapped to 1, a record with home
        // 15 stays, while one with home 13 moves to 14.
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        shard.cells[hole] = std::move(shard.cells[j]);
        hole = j;
    }
    return true;
}

}  // namespace file_explorer::model
