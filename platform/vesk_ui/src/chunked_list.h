// A list that grows a chunk at a time. Appending moves at most one chunk
// (the first, while it doubles up to full size), so a list of millions
// never stops a step to copy itself, and no more than one chunk is spare.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vesk_ui {

template <class T, unsigned ChunkBits>
class ChunkedList {
public:
    static constexpr std::size_t kChunk = std::size_t(1) << ChunkBits;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return chunks_[i >> ChunkBits][i & (kChunk - 1)]; }
    const T& operator[](std::size_t i) const { return chunks_[i >> ChunkBits][i & (kChunk - 1)]; }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (chunks_.empty() || chunks_.back().size() == kChunk) {
            chunks_.emplace_back();
            // Short lists stay small; once a list fills a chunk it is long.
            if (chunks_.size() > 1) chunks_.back().reserve(kChunk);
        }
        ++size_;
        return chunks_.back().emplace_back(std::forward<Args>(args)...);
    }
    void push_back(T value) { emplace_back(std::move(value)); }

    // Keeps, in order, the elements `keep` accepts; chunks left empty are freed.
    template <class Keep>
    void retain(Keep&& keep) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            if (!keep((*this)[i])) continue;
            if (out != i) (*this)[out] = std::move((*this)[i]);
            ++out;
        }
        truncate(out);
    }

    void clear() {
        chunks_.clear();
        size_ = 0;
    }

private:
    void truncate(std::size_t n) {
        if (n >= size_) return;
        chunks_.erase(chunks_.begin() + std::ptrdiff_t((n + kChunk - 1) >> ChunkBits), chunks_.end());
        if (!chunks_.empty()) {
            std::vector<T>& last = chunks_.back();
            last.erase(last.begin() + std::ptrdiff_t(n - ((chunks_.size() - 1) << ChunkBits)), last.end());
        }
        size_ = n;
    }

    std::vector<std::vector<T>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace vesk_ui
