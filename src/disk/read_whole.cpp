#include "disk/read_whole.h"

#include <algorithm>
#include <new>

namespace sheaf {

IoStatus ReadWhole(File& file, uint64_t expected, uint64_t limit, std::string& bytes, bool& fits) {
  bytes.clear();
  fits = expected <= limit;
  if (!fits) return IoError::kNone;
  // What the size says and a byte more, so that a file of the size it was given ends with one
  // read that finds nothing; then a piece at a time where it grew. A read that returns less
  // leaves the rest of the room for the next: growing the buffer costs writing and faulting in
  // every byte added, which for a patch of a few kilobytes is most of its reading.
  constexpr uint64_t kPiece = uint64_t(1) << 16;
  size_t size = 0;
  for (uint64_t want = expected + 1;; want = std::max<uint64_t>(kPiece, size)) {
    // A byte past the limit tells a larger file.
    if (const uint64_t room = limit - size; room < want) want = room + 1;
    // More than a string can hold (a gigabyte in a 32-bit process) is memory run out.
    if (want > bytes.max_size() - size) throw std::bad_alloc();
    bytes.resize(size + static_cast<size_t>(want));
    while (size < bytes.size()) {
      size_t got = 0;
      const IoStatus code = file.Read(bytes.data() + size, bytes.size() - size, got);
      if (code != IoError::kNone) {
        bytes.resize(size);
        return code;
      }
      if (got == 0) {
        bytes.resize(size);
        return IoError::kNone;
      }
      size += got;
    }
    if (size > limit) {
      fits = false;
      bytes.resize(size);
      return IoError::kNone;
    }
  }
}

}  // namespace sheaf
