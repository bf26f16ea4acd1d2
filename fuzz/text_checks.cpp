/*
 * Runs the text-file type on an in-memory disk and holds what it does against ReferenceLines. The
 * first input byte picks, through ChunkFor, the size of the pieces that disk reads return.
 * CheckReading reads the file line by line, then into a LineList, then copies it, and compares
 * each result with the model. CheckRoundTrip writes the model's lines one by one and as a list,
 * checks the bytes written, and reads them back.
 */
#include "text_checks.h"

#include <vector>

#include "check_tools.h"
#include "memory_disk.h"
#include "reference_lines.h"
#include "text/text_file.h"

namespace sheaf::fuzzing {

namespace {

using Lines = std::vector<std::string>;

// The file type's buffer is 64 KiB: lines are stretched across it.
constexpr size_t kStretchTo = 65530;

}  // namespace

std::string CheckReading(std::string_view input) {
  if (input.empty()) return "";
  MemoryDisk disk;
  disk.SetReadPiece(ChunkFor(static_cast<unsigned char>(input[0])));
  const std::string_view bytes = input.substr(1);
  disk.files["in"] = bytes;
  // Bytes from the first 0x1A on belong to no expected line.
  const Lines expected = ReferenceLines(bytes);

  Lines each;
  if (std::string failed = ReadEach(disk, "in", expected.size(), each); !failed.empty()) {
    return failed;
  }
  if (std::string wrong = Compare(each, expected, "line by line"); !wrong.empty()) return wrong;

  LineList list;
  try {
    TextFile file(disk, "in");
    file.Reset().ReadLines(list);
  } catch (const IoFailure& failure) {
    return Failed("reading into a line list", failure);
  }
  Lines listed;
  for (size_t i = 0; i < list.Count(); ++i) listed.emplace_back(list[i]);
  if (std::string wrong = Compare(listed, expected, "into a line list"); !wrong.empty()) {
    return wrong;
  }

  // Copied to another file, the lines come out as writing them one by one would write them.
  try {
    TextFile in(disk, "in");
    TextFile out(disk, "copy");
    in.Reset().CopyLinesTo(out.Rewrite());
    out.Close();
  } catch (const IoFailure& failure) {
    return Failed("copying the lines", failure);
  }
  std::string written;
  // Each line gets CR LF whatever ended it in the input, so "a\nb" must copy as "a\r\nb\r\n".
  for (const std::string& line : expected) written += line + "\r\n";
  if (disk.files["copy"] != written) {
    return "the lines copied are " + Quoted(disk.files["copy"]) + ", expected " + Quoted(written);
  }
  return "";
}

std::string CheckRoundTrip(std::string_view input) {
  if (input.empty()) return "";
  const auto options = static_cast<unsigned char>(input[0]);
  Lines lines = ReferenceLines(input.substr(1));
  size_t chunk = ChunkFor(options);
  // Bit 0x40 repeats a nonempty first line until it reaches kStretchTo; for example, "abc" grows
  // to 65532 bytes.
  if ((options & 0x40) && !lines.empty() && !lines[0].empty()) {
    const std::string piece = lines[0];
    while (lines[0].size() < kStretchTo) lines[0] += piece;
    // Reads of a few bytes would spend the run on one long line.
    if (chunk != SIZE_MAX) chunk *= 1024;
  }

  MemoryDisk disk;
  disk.SetReadPiece(chunk);
  std::string expected_bytes;
  LineList list;
  try {
    TextFile out(disk, "out");
    out.Rewrite();
    for (const std::string& line : lines) {
      out.WriteLine(line);
      expected_bytes += line + "\r\n";
      list.Add(line);
    }
    out.Close();
    TextFile whole(disk, "whole");
    whole.Rewrite().WriteLines(list).Close();
  } catch (const IoFailure& failure) {
    return Failed("writing", failure);
  }
  // Writing line by line and writing the list must both give the same bytes.
  for (const char* path : {"out", "whole"}) {
    if (disk.files[path] != expected_bytes) {
      return std::string("the bytes written to ") + path + " are " + Quoted(disk.files[path]) +
             ", expected " + Quoted(expected_bytes);
    }
  }

  Lines back;
  // Only "out" is read back; "whole" holds the same bytes, as checked just above.
  if (std::string failed = ReadEach(disk, "out", lines.size(), back); !failed.empty()) {
    return failed;
  }
  return Compare(back, lines, "read back");
}

}  // namespace sheaf::fuzzing
