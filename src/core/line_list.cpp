#include "line_list.h"

namespace sheaf {

void LineList::Clear() {
  // Release the memory too: a list of a large build must not outlive the next one's start.
  std::string().swap(bytes_);
  std::vector<size_t>().swap(ends_);
}

void LineList::Reserve(size_t bytes, size_t lines) {
  bytes_.reserve(bytes);
  ends_.reserve(lines);
}

void LineList::Add(std::string_view line) {
  bytes_.append(line);
  ends_.push_back(bytes_.size());
}

}  // namespace sheaf
