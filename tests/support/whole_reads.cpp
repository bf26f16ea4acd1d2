/*
 * Lays down files along with the ReadFile outcomes expected of them, then checks a Folder against
 * that list, so the same list serves each disk layer.
 */
#include "whole_reads.h"

#include <gtest/gtest.h>

#include "io_error_printer.h"

namespace sheaf::test_support {

std::vector<WholeRead> LayWholeReads(const TempTree& tree) {
  const std::string small(3000, 's');
  // 2^16 bytes, 65536, the size the header calls one whole first read.
  const std::string piece(size_t(1) << 16, 'p');
  const std::string large(100000, 'l');
  tree.Write("small.vkp", small);
  tree.Write("piece.vkp", piece);
  tree.Write("large.vkp", large);
  tree.Write("empty.vkp", "");
  tree.Write("sub/deeper/small.vkp", small);
  tree.MakeDir("folder");
  constexpr uint64_t kMiB = uint64_t(1) << 20;
  // Each file is read at a limit of its own size, which fits, and at one byte less, which does
  // not; the cases expect "sub/../small.vkp" to be not found even though small.vkp exists at the
  // root.
  return {
      {"small.vkp", kMiB, IoError::kNone, true, small},
      {"small.vkp", small.size(), IoError::kNone, true, small},
      {"small.vkp", small.size() - 1, IoError::kNone, false, ""},
      {"piece.vkp", kMiB, IoError::kNone, true, piece},
      {"piece.vkp", piece.size() - 1, IoError::kNone, false, ""},
      {"large.vkp", kMiB, IoError::kNone, true, large},
      {"large.vkp", large.size(), IoError::kNone, true, large},
      {"large.vkp", large.size() - 1, IoError::kNone, false, ""},
      {"empty.vkp", kMiB, IoError::kNone, true, ""},
      {"empty.vkp", 0, IoError::kNone, true, ""},
      {"sub/deeper/small.vkp", kMiB, IoError::kNone, true, small},
      {"sub/../small.vkp", kMiB, IoError::kFileNotFound, true, ""},
      {"folder", kMiB, IoError::kAccessDenied, true, ""},
      {"missing.vkp", kMiB, IoError::kFileNotFound, true, ""},
  };
}

void ExpectWholeReads(Folder& folder, const std::vector<WholeRead>& reads) {
  for (const WholeRead& read : reads) {
    SCOPED_TRACE(read.name + " limit " + std::to_string(read.limit));
    std::string bytes = "stale";
    // Starting bytes as "stale" and fits as the opposite of the expected value makes any call that
    // leaves either untouched fail the checks.
    bool fits = !read.fits;
    EXPECT_EQ(folder.ReadFile(Spelled(read.name), read.limit, bytes, fits), read.code);
    if (read.code != IoError::kNone) continue;
    EXPECT_EQ(fits, read.fits);
    if (read.fits) {
      EXPECT_EQ(bytes, read.bytes);
    }
  }
}

}  // namespace sheaf::test_support
