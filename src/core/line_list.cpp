#include "line_list.h"

namespace sheaf {

void LineList::Clear() {
  // Release the memory too: a list of a large build must not outlive the next one's start.
  decltype(bytes_)().swap(bytes_);
  decltype(ends_)().swap(ends_);
}

void LineList::Reserve(size_t bytes, size_t lines) {
  bytes_.reserve(bytes);
  ends_.reserve(lines);
}

}  // namespace sheaf
