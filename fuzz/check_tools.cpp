/*
 * Helpers the fuzz checks share for building failure messages and for reading a file back line by
 * line through the text-file type. Each check helper returns its message, or "" on success, so a
 * caller can run checks in turn and stop at the first non-empty result. Quoted keeps messages
 * short and readable, and Compare builds on it.
 */
#include "check_tools.h"

#include <cstdint>
#include <utility>

#include "text/text_file.h"

namespace sheaf::fuzzing {

size_t ChunkFor(unsigned char options) {
  // Masking with 0x3F gives 0 to 63. For example, an options byte of 0xC5 gives a chunk of 5, and
  // 0 becomes SIZE_MAX so reads are unlimited.
  const size_t chunk = options & 0x3F;
  return chunk == 0 ? SIZE_MAX : chunk;
}

std::string Quoted(std::string_view bytes) {
  std::string shown = "\"";
  for (unsigned char c : bytes.substr(0, 40)) {
    static const char kHex[] = "0123456789ABCDEF";
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      // Quotes and backslashes are escaped along with unprintable bytes, so the quoted text reads
      // one way only. For example, byte 0x0A becomes \x0A.
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return shown + (bytes.size() > 40 ? "\"..." : "\"");
}

std::string Compare(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                    const char* what) {
  if (got == expected) return "";
  std::string text = std::string(what) + ": " + std::to_string(got.size()) + " lines, " +
                     std::to_string(expected.size()) + " expected";
  // Only the shared prefix is compared. When one list is a prefix of the other, the line counts
  // alone tell them apart.
  for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
    if (got[i] != expected[i]) {
      return text + "; line " + std::to_string(i) + " is " + Quoted(got[i]) + ", expected " +
             Quoted(expected[i]);
    }
  }
  return text;
}

std::string Failed(std::string_view what, const IoFailure& failure) {
  return std::string(what) + " failed with I/O error " +
         std::to_string(static_cast<int>(failure.code()));
}

std::string ReadEach(MemoryDisk& disk, const std::string& path, size_t most,
                     std::vector<std::string>& lines) {
  try {
    TextFile file(disk, path);
    file.Reset();
    while (!file.Eof()) {
      std::string line;
      file.ReadLine(line);
      lines.push_back(std::move(line));
      // The test comes after the push, so exactly `most` lines are allowed and one more fails.
      if (lines.size() > most) return "more lines than the rules give";
    }
    // The non-empty seed shows whether a ReadLine past the end clears its output rather than
    // leaving it untouched.
    std::string after = "stale";
    file.ReadLine(after);
    if (!after.empty()) return "a read at the end gave " + Quoted(after);
    file.Close();
  } catch (const IoFailure& failure) {
    return Failed("reading line by line", failure);
  }
  return "";
}

}  // namespace sheaf::fuzzing
