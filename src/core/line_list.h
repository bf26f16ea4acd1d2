#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf {

// A list of byte-string lines in one buffer: compact for millions of lines, and each line
// comes back exactly as it was added.
class LineList {
 public:
  void Clear();
  void Reserve(size_t bytes, size_t lines);
  void Add(std::string_view line);
  // Adds one line whose bytes `fill` appends to the buffer it is given.
  template <class Fill>
  void AddFrom(Fill&& fill) {
    fill(bytes_);
    ends_.push_back(bytes_.size());
  }

  size_t Count() const { return ends_.size(); }
  bool Empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

}  // namespace sheaf
