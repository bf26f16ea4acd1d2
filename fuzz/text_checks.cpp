#include "text_checks.h"

#include <vector>

#include "memory_disk.h"
#include "reference_lines.h"
#include "text_file.h"

namespace sheaf::fuzzing {

namespace {

using Lines = std::vector<std::string>;

// The file type's buffer is 64 KiB: lines are stretched across it.
constexpr size_t kStretchTo = 65530;

// The low six bits of the option byte: the most one read returns, 0 for no limit.
size_t ChunkFor(unsigned char options) {
  const size_t chunk = options & 0x3F;
  return chunk == 0 ? SIZE_MAX : chunk;
}

std::string Shown(std::string_view bytes) {
  std::string shown = "\"";
  for (unsigned char c : bytes.substr(0, 40)) {
    static const char kHex[] = "0123456789ABCDEF";
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return shown + (bytes.size() > 40 ? "\"..." : "\"");
}

std::string Compare(const Lines& got, const Lines& expected, const char* what) {
  if (got == expected) return "";
  std::string text = std::string(what) + ": " + std::to_string(got.size()) + " lines, " +
                     std::to_string(expected.size()) + " expected";
  for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
    if (got[i] != expected[i]) {
      return text + "; line " + std::to_string(i) + " is " + Shown(got[i]) + ", expected " +
             Shown(expected[i]);
    }
  }
  return text;
}

// The lines of `path`, read one at a time; stops after `most` lines.
std::string ReadEach(MemoryDisk& disk, const std::string& path, size_t most, Lines& lines) {
  TextFile file(disk, path);
  if (file.Reset().TakeResult() != IoError::kNone) return "the open failed";
  for (;;) {
    const bool end = file.Eof();
    if (file.TakeResult() != IoError::kNone) return "the end test failed";
    if (end) break;
    std::string line;
    if (file.ReadLine(line).TakeResult() != IoError::kNone) return "a read failed";
    lines.push_back(std::move(line));
    if (lines.size() > most) return "more lines than the rules give";
  }
  std::string after = "stale";
  if (file.ReadLine(after).TakeResult() != IoError::kNone || !after.empty()) {
    return "a read at the end gave " + Shown(after) + " or an error";
  }
  if (file.Close().TakeResult() != IoError::kNone) return "the close failed";
  return "";
}

}  // namespace

std::string CheckReading(std::string_view input) {
  if (input.empty()) return "";
  MemoryDisk disk(ChunkFor(static_cast<unsigned char>(input[0])));
  const std::string_view bytes = input.substr(1);
  disk.files["in"] = bytes;
  const Lines expected = ReferenceLines(bytes);

  Lines each;
  if (std::string failed = ReadEach(disk, "in", expected.size(), each); !failed.empty()) {
    return failed;
  }
  if (std::string wrong = Compare(each, expected, "line by line"); !wrong.empty()) return wrong;

  TextFile file(disk, "in");
  LineList list;
  if (file.Reset().ReadLines(list).TakeResult() != IoError::kNone)
    return "reading into a line list failed";
  Lines listed;
  for (size_t i = 0; i < list.Count(); ++i) listed.emplace_back(list[i]);
  if (std::string wrong = Compare(listed, expected, "into a line list"); !wrong.empty()) {
    return wrong;
  }

  // Copied to another file, the lines come out as writing them one by one would write them.
  TextFile in(disk, "in");
  TextFile out(disk, "copy");
  if (out.Rewrite().TakeResult() != IoError::kNone ||
      in.Reset().CopyLinesTo(out).TakeResult() != IoError::kNone ||
      out.Close().TakeResult() != IoError::kNone) {
    return "copying the lines failed";
  }
  std::string written;
  for (const std::string& line : expected) written += line + "\r\n";
  if (disk.files["copy"] != written) {
    return "the lines copied are " + Shown(disk.files["copy"]) + ", expected " + Shown(written);
  }
  return "";
}

std::string CheckRoundTrip(std::string_view input) {
  if (input.empty()) return "";
  const auto options = static_cast<unsigned char>(input[0]);
  Lines lines = ReferenceLines(input.substr(1));
  size_t chunk = ChunkFor(options);
  if ((options & 0x40) && !lines.empty() && !lines[0].empty()) {
    const std::string piece = lines[0];
    while (lines[0].size() < kStretchTo) lines[0] += piece;
    // Reads of a few bytes would spend the run on one long line.
    if (chunk != SIZE_MAX) chunk *= 1024;
  }

  MemoryDisk disk(chunk);
  TextFile out(disk, "out");
  out.Rewrite();
  std::string expected_bytes;
  LineList list;
  for (const std::string& line : lines) {
    out.WriteLine(line);
    expected_bytes += line + "\r\n";
    list.Add(line);
  }
  if (out.Close().TakeResult() != IoError::kNone) return "writing failed";
  TextFile whole(disk, "whole");
  if (whole.Rewrite().WriteLines(list).Close().TakeResult() != IoError::kNone)
    return "writing a list failed";
  for (const char* path : {"out", "whole"}) {
    if (disk.files[path] != expected_bytes) {
      return std::string("the bytes written to ") + path + " are " + Shown(disk.files[path]) +
             ", expected " + Shown(expected_bytes);
    }
  }

  Lines back;
  if (std::string failed = ReadEach(disk, "out", lines.size(), back); !failed.empty()) {
    return failed;
  }
  return Compare(back, lines, "read back");
}

}  // namespace sheaf::fuzzing
