#include "base/line_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace sheaf {
namespace {

std::string LineNumber(size_t i) { return "line " + std::to_string(i) + std::string(i % 7, '\0'); }

// Growing past the size where blocks are mapped from the system, with and without room
// reserved, keeps every line byte for byte; a cleared list starts afresh.
TEST(LineListTest, KeepsEveryLineAcrossMappedBlocks) {
  for (const bool reserve : {false, true}) {
    SCOPED_TRACE(reserve ? "reserved" : "grown");
    LineList list;
    if (reserve) list.Reserve(kLargeBlock * 3, kLargeBlock / 8);
    size_t bytes = 0;
    size_t count = 0;
    for (; bytes < kLargeBlock * 3; ++count) {
      list.Add(LineNumber(count));
      bytes += LineNumber(count).size();
    }
    list.Add("");
    ASSERT_EQ(list.Count(), count + 1);
    for (size_t i = 0; i < count; i += 997) EXPECT_EQ(list[i], LineNumber(i)) << i;
    EXPECT_EQ(list[count - 1], LineNumber(count - 1));
    EXPECT_EQ(list[count], "");

    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.Add("again");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], "again");
  }
}

// Lines of varied length, enough to grow the buffer from the heap into a mapping and move that
// mapping a few times.
std::vector<std::string> ShortLines() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < 60000; ++i) lines.push_back(std::string(i % 301, char('a' + i % 26)));
  return lines;
}

// Every byte value, NUL among them, at a line's start, middle and end.
std::vector<std::string> AllBytes() {
  std::vector<std::string> lines;
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    lines.push_back(std::string(1, c) + "x" + std::string(2, c) + "y" + std::string(1, c));
  }
  lines.push_back(std::string(5000, '\0'));
  return lines;
}

// Short lines around lines longer than all the buffer held before, the longest past twice the
// size where the buffer becomes a mapping, each followed by empty ones.
std::vector<std::string> LongLines() {
  std::vector<std::string> lines;
  for (const size_t length : {size_t(10) << 10, size_t(300) << 10, 2 * kLargeBlock + 1}) {
    for (size_t i = 0; i < 50; ++i) lines.push_back(LineNumber(i));
    std::string line(length, 'L');
    line.front() = '<';
    line.back() = '>';
    lines.push_back(line);
    lines.push_back("");
    lines.push_back("");
    lines.push_back("after");
  }
  return lines;
}

struct Shape {
  const char* name;
  std::vector<std::string> (*lines)();
};

// How the lines go in: whole, or put piece by piece (pieces of `piece` bytes); before line
// `reserve_at`, room is asked for `reserve` bytes.
struct Way {
  const char* name;
  size_t piece;
  size_t reserve_at;
  size_t reserve;
};

void AddAll(LineList& list, const std::vector<std::string>& lines, const Way& way) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == way.reserve_at) list.Reserve(way.reserve, 1000);
    const std::string& line = lines[i];
    if (way.piece == 0) {
      list.Add(line);
      continue;
    }
    list.AddFrom([&](auto&& put) {
      // An empty line is one empty piece.
      size_t at = 0;
      do {
        const size_t size = std::min(way.piece, line.size() - at);
        put(line.data() + at, line.data() + at + size);
        at += size;
      } while (at < line.size());
    });
  }
}

void ExpectLines(const LineList& list, const std::vector<std::string>& lines) {
  ASSERT_EQ(list.Count(), lines.size());
  size_t wrong = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (list[i] != lines[i] && ++wrong <= 3) ADD_FAILURE() << "line " << i;
  }
  EXPECT_EQ(wrong, 0u);
}

// Every line comes back byte for byte however it went in, also in a list cleared and filled
// again: lines put across the buffer's growth, lines longer than all before them, and lines
// after room was asked for, too little or with lines already in.
TEST(LineListTest, KeepsLinesOfEveryShape) {
  const Shape shapes[] = {
      {"short lines", ShortLines},
      {"all bytes", AllBytes},
      {"long lines", LongLines},
  };
  const size_t kNever = size_t(-1);
  const Way ways[] = {
      {"whole", 0, kNever, 0},
      {"in pieces of 3", 3, kNever, 0},
      {"in pieces of 64 KiB", size_t(64) << 10, kNever, 0},
      {"room for 1 KiB first", 0, 0, size_t(1) << 10},
      {"room for a mapping after 100 lines", 0, 100, 2 * kLargeBlock},
      {"in pieces, room for a mapping after 100 lines", 3, 100, 2 * kLargeBlock},
  };
  for (const Shape& shape : shapes) {
    const std::vector<std::string> lines = shape.lines();
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(shape.name) + ", " + way.name);
      LineList list;
      for (const char* round : {"first", "after Clear"}) {
        SCOPED_TRACE(round);
        list.Clear();
        AddAll(list, lines, way);
        ExpectLines(list, lines);
      }
    }
  }
}

// A copy keeps its own lines, the list moved from is empty, and each takes lines on its own:
// small, and past the size where the buffer is a mapping.
TEST(LineListTest, CopiesAndMovesKeepTheirOwnLines) {
  for (const size_t count : {size_t(10), size_t(200000)}) {
    SCOPED_TRACE(count);
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) lines.push_back(LineNumber(i));
    LineList list;
    for (const std::string& line : lines) list.Add(line);

    LineList copy = list;
    LineList assigned;
    assigned.Add("replaced");
    assigned = copy;
    LineList moved = std::move(list);
    EXPECT_TRUE(list.Empty());
    list.Add("reused");
    copy.Add("copy");
    assigned.Add("assigned");
    moved.Add("moved");

    for (auto [name, other, last] :
         {std::tuple("copy", &copy, "copy"), std::tuple("assigned", &assigned, "assigned"),
          std::tuple("moved", &moved, "moved")}) {
      SCOPED_TRACE(name);
      std::vector<std::string> expected = lines;
      expected.push_back(last);
      ExpectLines(*other, expected);
    }
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], "reused");
  }
}

// Millions of lines, mostly empty, fill several index blocks: every line keeps its place.
TEST(LineListTest, CountsMillionsOfEmptyLines) {
  const size_t count = 3 * LineEnds::kBlock + 5;
  const auto expected = [](size_t i) { return i % 1000 == 999 ? std::to_string(i) : ""; };
  LineList list;
  for (size_t i = 0; i < count; ++i) list.Add(expected(i));
  ASSERT_EQ(list.Count(), count);
  EXPECT_FALSE(list.Empty());
  size_t wrong = 0;
  for (size_t i = 0; i < count; ++i) {
    if (list[i] != expected(i) && ++wrong <= 3) ADD_FAILURE() << "line " << i;
  }
  EXPECT_EQ(wrong, 0u);
}

// Ends past 4 GiB come back whole, though the index keeps 32 bits of each: ends that cross a
// multiple of 2^32 one by one, empty lines right at one, a line that jumps over several, and a
// crossing in a later index block. No bytes behind them: the ends alone are what wraps.
TEST(LineListTest, KeepsEndsPastFourGiB) {
  constexpr uint64_t k4G = uint64_t(1) << 32;
  std::vector<uint64_t> late(LineEnds::kBlock + 10, 7);
  for (size_t i = LineEnds::kBlock + 3; i < late.size(); ++i) late[i] = k4G + i;
  const struct {
    const char* name;
    std::vector<uint64_t> ends;
  } cases[] = {
      {"one by one", {k4G - 2, k4G - 1, k4G, k4G + 1, 2 * k4G - 1, 2 * k4G + 5}},
      {"empty lines at the wrap", {0, k4G, k4G, k4G, k4G + 1}},
      {"a line over several", {5, 3 * k4G + 7, 3 * k4G + 7, 4 * k4G}},
      {"in a later block", late},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineEnds ends;
    for (const uint64_t end : c.ends) ends.Add(end);
    ASSERT_EQ(ends.Count(), c.ends.size());
    size_t wrong = 0;
    for (size_t i = 0; i < c.ends.size(); ++i) {
      const std::pair<uint64_t, uint64_t> expected(i == 0 ? 0 : c.ends[i - 1], c.ends[i]);
      if (ends.Bounds(i) != expected && ++wrong <= 3) ADD_FAILURE() << "entry " << i;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A fill that throws adds no line and leaves none of its bytes to the next line, whether it
// put nothing, a few bytes, or enough to grow the buffer.
TEST(LineListTest, DropsTheLineOfAFailedFill) {
  const std::string grown(size_t(100) << 10, 'g');
  for (const size_t put_bytes : {size_t(0), size_t(5), grown.size()}) {
    for (const size_t before : {size_t(0), size_t(3)}) {
      SCOPED_TRACE("put " + std::to_string(put_bytes) + " after " + std::to_string(before));
      LineList list;
      for (size_t i = 0; i < before; ++i) list.Add(LineNumber(i));
      EXPECT_THROW(list.AddFrom([&](auto&& put) {
        put(grown.data(), grown.data() + put_bytes);
        throw std::runtime_error("read failed");
      }),
                   std::runtime_error);
      ASSERT_EQ(list.Count(), before);
      list.Add("next");
      list.AddFrom([](auto&& put) { put("", ""); });
      ASSERT_EQ(list.Count(), before + 2);
      for (size_t i = 0; i < before; ++i) EXPECT_EQ(list[i], LineNumber(i));
      EXPECT_EQ(list[before], "next");
      EXPECT_EQ(list[before + 1], "");
    }
  }
}

}  // namespace
}  // namespace sheaf
