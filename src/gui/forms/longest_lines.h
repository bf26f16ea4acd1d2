#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace forms {

// So many of a box's longest lines are measured for its horizontal range: enough to find the
// widest among lines of similar length in a proportional font.
inline constexpr size_t kMeasuredLines = 16;

// The `count` longest of the lines offered one by one, by a size of each, in one pass.
class LongestLines {
 public:
  explicit LongestLines(size_t count = kMeasuredLines) : count_(count) {}

  void Offer(size_t size, size_t line) {
    if (longest_.size() < count_) {
      longest_.emplace_back(size, line);
      std::push_heap(longest_.begin(), longest_.end(), kLonger);
    } else if (count_ != 0 && size > longest_.front().first) {
      std::pop_heap(longest_.begin(), longest_.end(), kLonger);
      longest_.back() = {size, line};
      std::push_heap(longest_.begin(), longest_.end(), kLonger);
    }
  }
  // The lines kept, the longest first.
  std::vector<size_t> Lines() const {
    std::vector<std::pair<size_t, size_t>> sorted = longest_;
    std::sort(sorted.begin(), sorted.end(), kLonger);
    std::vector<size_t> lines;
    for (const auto& [size, line] : sorted) lines.push_back(line);
    return lines;
  }

 private:
  static constexpr std::greater<> kLonger{};
  size_t count_;
  std::vector<std::pair<size_t, size_t>> longest_;  // a min-heap of (size, line)
};

}  // namespace forms
