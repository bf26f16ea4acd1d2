/*
 * Tests the merged file's name, its header line and the file's layout: the header, three ";"
 * lines, then each body line, each ending in CRLF. The word after the count changes with the
 * count. A write that fails at any step raises IoFailure, names the final path, keeps the earlier
 * file and leaves nothing else behind.
 */
#include "merge/merged_file.h"

#include <gtest/gtest.h>

#include "disk/io_failure.h"
#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::FaultyDisk;
using test_support::Op;
using test_support::RealDisk;
using test_support::TempTree;

const std::string kOne = " \xEF\xE0\xF2\xF7";           // " патч"
const std::string kFew = " \xEF\xE0\xF2\xF7\xE0";       // " патча"
const std::string kMany = " \xEF\xE0\xF2\xF7\xE5\xE9";  // " патчей"

TEST(MergedFileTest, WordFormFollowsTheCount) {
  // The form follows the last two digits. Those ending in 1 take kOne, except 11; those ending in
  // 2 to 4 take kFew, except 12 to 14; all others take kMany. For example, 111 ends in 11 and
  // takes kMany, and 122 ends in 22 and takes kFew.
  const std::vector<std::pair<int, std::string>> table = {
      {0, kMany},  {1, kOne},    {2, kFew},    {3, kFew},   {4, kFew},    {5, kMany},
      {11, kMany}, {12, kMany},  {14, kMany},  {21, kOne},  {22, kFew},   {100, kMany},
      {101, kOne}, {111, kMany}, {112, kMany}, {122, kFew}, {200, kMany}, {1001, kOne}};
  for (const auto& [count, form] : table) EXPECT_EQ(PatchWordForm(count), form) << count;
}

TEST(MergedFileTest, HeaderHasTheExactBytes) {
  const std::string start =
      "\x3B\x56\x61\x64\x61\x5A\x69\x64\x69\x64\x20\xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2\x20";
  // The count comes twice: as the text to print and as the number that picks the word form. "12"
  // with 12 gives kMany.
  EXPECT_EQ(MergedHeaderLine("12", 12), start + "12" + kMany);
  EXPECT_EQ(MergedFileName("12"), "VadaZidid (12).vkp");
}

TEST(MergedFileTest, WritesHeaderThreeSemicolonLinesAndBody) {
  TempTree tree;
  RealDisk disk;
  LineList body;
  for (const char* line : {"; patch", "0011: 00 01", "", "+0"}) body.Add(line);
  // A return of nullopt means the file was written.
  EXPECT_EQ(WriteMergedFile(disk, tree.Path("VadaZidid (1).vkp"), "1", 1, body), std::nullopt);
  EXPECT_EQ(tree.Read("VadaZidid (1).vkp"), MergedHeaderLine("1", 1) +
                                                "\r\n;\r\n;\r\n;\r\n; patch\r\n0011: 00 01\r\n"
                                                "\r\n+0\r\n");
  // Only the final name is left in the folder, so nothing written on the way stays beside it.
  EXPECT_EQ(tree.Names(""), std::vector<std::string>{"VadaZidid (1).vkp"});
}

TEST(MergedFileTest, AnEmptyBodyLeavesTheHeaderOnly) {
  TempTree tree;
  RealDisk disk;
  EXPECT_EQ(WriteMergedFile(disk, tree.Path("m.vkp"), "0", 0, LineList()), std::nullopt);
  // An empty body still gets the header and the three ";" lines.
  EXPECT_EQ(tree.Read("m.vkp"), MergedHeaderLine("0", 0) + "\r\n;\r\n;\r\n;\r\n");
}

TEST(MergedFileTest, AFailedWriteLeavesTheEarlierFileAndNoPartialOne) {
  // Each of the four write steps fails in turn, each in a fresh tree.
  for (Op op : {Op::kOpenCreate, Op::kWrite, Op::kClose, Op::kRename}) {
    TempTree tree;
    RealDisk real;
    tree.Write("VadaZidid (1).vkp", "earlier");
    FaultyDisk disk(real);
    disk.FailWhen(op, "VadaZidid", IoError::kDiskFull);
    LineList body;
    body.Add("line");
    try {
      static_cast<void>(WriteMergedFile(disk, tree.Path("VadaZidid (1).vkp"), "1", 1, body));
      ADD_FAILURE() << "no failure raised";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code(), IoError::kDiskFull);
      // The path is the target's for every step, even for a rename or a write that acts on another
      // name.
      EXPECT_EQ(failure.path(), tree.Path("VadaZidid (1).vkp"));
    }
    EXPECT_EQ(tree.Read("VadaZidid (1).vkp"), "earlier");
    EXPECT_EQ(tree.Names(""), std::vector<std::string>{"VadaZidid (1).vkp"});
  }
}

}  // namespace
}  // namespace sheaf
