#include "disk/read_whole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "disk/memory_file.h"
#include "io_error_printer.h"

namespace sheaf {
namespace {

// The bytes as a file that returns at most `piece` bytes a read (0: all that is asked), as FUSE
// and network file systems may, and fails its `fail_at`-th read (from 1; 0: none).
class PieceFile : public MemoryFile {
 public:
  PieceFile(std::string_view bytes, size_t piece, int fail_at)
      : MemoryFile(bytes), piece_(piece), fail_at_(fail_at) {}

  IoStatus Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (++reads_ == fail_at_) return IoError::kIoError;
    return MemoryFile::Read(buffer, piece_ == 0 ? capacity : std::min(capacity, piece_), got);
  }

 private:
  size_t piece_;
  int fail_at_;
  int reads_ = 0;
};

// Whatever the size the system gave, however short the reads, a file within the limit is read
// whole and one past it is told by `fits`.
TEST(ReadWholeTest, ReadsTheWholeFileWhateverItsGivenSizeAndTheReadsReturn) {
  const std::string small(3000, 's');
  std::string grown(70000, 'g');
  for (size_t i = 0; i < grown.size(); ++i) grown[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    const std::string& bytes;
    uint64_t expected;
    uint64_t limit;
  };
  const std::string empty;
  const Case cases[] = {
      {"as given", small, small.size(), 1 << 20},
      {"grown past the size given", grown, small.size(), 1 << 20},
      {"grown from nothing", grown, 0, 1 << 20},
      {"shrunk below the size given", small, grown.size(), 1 << 20},
      {"empty", empty, 0, 1 << 20},
      {"at the limit", grown, small.size(), grown.size()},
      {"a byte past the limit", grown, small.size(), grown.size() - 1},
      {"grown past the limit", grown, 0, small.size()},
      {"given as past the limit", small, small.size(), small.size() - 1},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t(0), size_t(1), size_t(7), size_t(4096)}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(piece));
      PieceFile file(c.bytes, piece, 0);
      std::string bytes = "stale";
      bool fits = false;
      ASSERT_EQ(ReadWhole(file, c.expected, c.limit, bytes, fits), IoError::kNone);
      const bool within = c.bytes.size() <= c.limit && c.expected <= c.limit;
      EXPECT_EQ(fits, within);
      if (within) {
        EXPECT_EQ(bytes, c.bytes);
      }
    }
  }
}

// A size given past what a string can hold (a gigabyte in a 32-bit process) is memory run out,
// as io_failure.h has it, rather than the std::length_error of a string asked for too much.
TEST(ReadWholeTest, ASizePastWhatAStringHoldsIsOutOfMemory) {
  PieceFile file("small", 0, 0);
  std::string bytes;
  bool fits = false;
  EXPECT_THROW(ReadWhole(file, bytes.max_size(), UINT64_MAX, bytes, fits), std::bad_alloc);
}

// A read that fails, first or after others, short or whole, is the result, whatever was read;
// a failure past the end is never reached.
TEST(ReadWholeTest, AFailedReadIsTheResult) {
  const std::string bytes(70000, 'x');
  struct Case {
    size_t piece;
    int fail_at;
    IoError code;
  };
  // In pieces of 2000 bytes the file takes 36 reads at least, whole 2.
  for (const Case& c : {Case{0, 1, IoError::kIoError}, Case{0, 2, IoError::kIoError},
                        Case{2000, 1, IoError::kIoError}, Case{2000, 5, IoError::kIoError},
                        Case{2000, 36, IoError::kIoError}, Case{0, 1000, IoError::kNone},
                        Case{2000, 1000, IoError::kNone}}) {
    SCOPED_TRACE("read " + std::to_string(c.fail_at) + " in pieces of " + std::to_string(c.piece));
    PieceFile file(bytes, c.piece, c.fail_at);
    std::string read;
    bool fits = false;
    EXPECT_EQ(ReadWhole(file, 3000, 1 << 20, read, fits), c.code);
    if (c.code == IoError::kNone) {
      EXPECT_EQ(read, bytes);
    }
  }
}

}  // namespace
}  // namespace sheaf
