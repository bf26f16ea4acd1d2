#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/flat_array.h"
#include "base/large_allocator.h"

namespace sheaf {

// The ends of lines, byte offsets that never decrease, in 4 bytes each: their low 32 bits, in
// blocks of fixed size that growth never copies, and the entries where they pass each multiple
// of 2^32 (a list past 4 GiB passes a few).
class LineEnds {
 public:
  // Entries per block: 4 MiB, mapped with the huge-page hint.
  static constexpr size_t kBlock = size_t(1) << 20;

  size_t Count() const {
    return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlock + blocks_.back().size();
  }
  // Room for `count` entries in all, if they fit the first block.
  void Reserve(size_t count);
  void Add(uint64_t end) {
    while (end >> 32 > wraps_.size()) wraps_.push_back(Count());
    if (blocks_.empty() || blocks_.back().size() == kBlock) NewBlock();
    blocks_.back().push_back(static_cast<uint32_t>(end));
  }
  // The bounds of line i: entries i - 1 (0 for the first line) and i.
  std::pair<uint64_t, uint64_t> Bounds(size_t i) const {
    const size_t at = i % kBlock;
    const uint32_t* block = blocks_[i / kBlock].data();
    // Both lie in one block unless entry i begins one.
    uint64_t begin = at != 0 ? block[at - 1] : i != 0 ? blocks_[i / kBlock - 1].back() : 0;
    uint64_t end = block[at];
    if (!wraps_.empty()) {
      begin |= i != 0 ? High(i - 1) : 0;
      end |= High(i);
    }
    return {begin, end};
  }

 private:
  void NewBlock();
  // 2^32 for each wrap at or before entry i.
  uint64_t High(size_t i) const {
    return static_cast<uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), i) - wraps_.begin())
           << 32;
  }

  std::vector<std::vector<uint32_t, LargeAllocator<uint32_t>>> blocks_;
  std::vector<size_t> wraps_;  // wraps_[k]: the first entry at or past (k + 1) << 32
};

// A list of byte-string lines: 4 bytes a line besides its bytes, for hundreds of millions of
// lines, and each line comes back exactly as it was added.
class LineList {
 public:
  void Clear();
  void Reserve(size_t bytes, size_t lines);
  void Add(std::string_view line) {
    bytes_.Append(line.data(), line.size());
    ends_.Add(bytes_.size());
  }
  // Adds one line whose bytes `fill` hands, piece by piece, to the function it is given:
  // put(first, last). If `fill` throws, no byte of the line stays.
  template <class Fill>
  void AddFrom(Fill&& fill) {
    const size_t begin = bytes_.size();
    try {
      fill([this](const char* first, const char* last) {
        bytes_.Append(first, static_cast<size_t>(last - first));
      });
    } catch (...) {
      bytes_.Truncate(begin);
      throw;
    }
    ends_.Add(bytes_.size());
  }

  size_t Count() const { return ends_.Count(); }
  bool Empty() const { return Count() == 0; }
  std::string_view operator[](size_t i) const {
    const auto [begin, end] = ends_.Bounds(i);
    return std::string_view(bytes_.data() + begin, static_cast<size_t>(end - begin));
  }

 private:
  ByteBuffer bytes_;
  LineEnds ends_;
};

}  // namespace sheaf
