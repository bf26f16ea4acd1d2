#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "large_allocator.h"

namespace sheaf {

// A list of byte-string lines in one buffer: compact for millions of lines, and each line
// comes back exactly as it was added.
class LineList {
 public:
  void Clear();
  void Reserve(size_t bytes, size_t lines);
  void Add(std::string_view line) {
    bytes_.insert(bytes_.end(), line.begin(), line.end());
    ends_.push_back(bytes_.size());
  }
  // Adds one line whose bytes `fill` hands, piece by piece, to the function it is given:
  // put(first, last).
  template <class Fill>
  void AddFrom(Fill&& fill) {
    fill([this](const char* first, const char* last) { bytes_.insert(bytes_.end(), first, last); });
    ends_.push_back(bytes_.size());
  }

  size_t Count() const { return ends_.size(); }
  bool Empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }

 private:
  std::vector<char, LargeAllocator<char>> bytes_;
  std::vector<size_t, LargeAllocator<size_t>> ends_;
};

}  // namespace sheaf
