#include "base/line_list.h"

namespace sheaf {

void LineEnds::Reserve(size_t count) {
  // Only the first block can lack room: the others are whole from the start.
  if (blocks_.empty()) blocks_.emplace_back();
  blocks_[0].reserve(std::min(count, kBlock));
}

void LineEnds::NewBlock() {
  blocks_.emplace_back();
  // Only the first block grows as entries come, so that a short list stays small; the others
  // are whole from the start, and none is copied once full.
  if (blocks_.size() > 1) blocks_.back().reserve(kBlock);
}

void LineList::Clear() {
  // Release the memory too: a list of a large build must not outlive the next one's start.
  *this = LineList();
}

void LineList::Reserve(size_t bytes, size_t lines) {
  bytes_.Reserve(bytes);
  ends_.Reserve(lines);
}

}  // namespace sheaf
