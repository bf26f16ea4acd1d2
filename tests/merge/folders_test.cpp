/*
 * Tests MakePatchFolder, which gives a program folder its "Patches" folder. Sample patches are
 * copied only into a folder that did not exist yet, and only the top-level ".vkp" files among
 * them. An existing folder, even an empty one, is left as it is, and the samples folder is only
 * read. A sample that cannot be copied is skipped without ending the call, and the other samples
 * are still copied.
 */
#include "merge/folders.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "faulty_disk.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::FaultyDisk;
using test_support::Op;
using test_support::RealDisk;
using test_support::TempTree;
using Files = std::map<std::string, std::string>;

// The installed build's samples: two patches, and what is not one.
const Files kSamples = {{"a.vkp", "0001: 00 01\r\n"},
                        {"b.vkp", "0002: 00 02\r\n"},
                        {"notes.txt", "not a patch"},
                        {"more/c.vkp", "0003: 00 03\r\n"}};
// notes.txt is no patch and more/c.vkp sits in a subfolder, so the two top-level patches are the
// only copies expected.
const Files kSampleCopies = {{"a.vkp", "0001: 00 01\r\n"}, {"b.vkp", "0002: 00 02\r\n"}};

// The patch folder before, where the samples are, and the patch folder after.
struct PatchFolderCase {
  const char* name;
  std::optional<Files> before;         // none: no patch folder yet
  std::optional<std::string> samples;  // below the temporary folder; none: the disk has none
  Files after;
};

// GoogleTest prints a parameter through PrintTo, so a failing case is shown by its name rather
// than by its bytes.
void PrintTo(const PatchFolderCase& c, std::ostream* out) { *out << c.name; }

// Existing folders, empty or not, take no samples, whatever the samples folder holds. A samples
// path that names no folder ("gone") gives the same empty folder as no samples at all.
const PatchFolderCase kPatchFolders[] = {
    {"NewFolderGetsTheSamplePatches", std::nullopt, "samples", kSampleCopies},
    {"EmptiedFolderStaysEmpty", Files{}, "samples", {}},
    {"UsersPatchesLeftAlone", Files{{"a.vkp", "mine"}}, "samples", {{"a.vkp", "mine"}}},
    {"NoSamplesGivesAnEmptyFolder", std::nullopt, std::nullopt, {}},
    {"MissingSamplesGiveAnEmptyFolder", std::nullopt, "gone", {}},
};

class MakePatchFolderTest : public ::testing::TestWithParam<PatchFolderCase> {
 protected:
  MakePatchFolderTest() {
    for (const auto& [name, bytes] : kSamples) tree_.Write("samples/" + name, bytes);
  }

  TempTree tree_;
  RealDisk real_;
};

TEST_P(MakePatchFolderTest, StartsOnlyANewFolderWithTheSamples) {
  const PatchFolderCase& c = GetParam();
  if (c.before) {
    tree_.MakeDir("prog/Patches");
    for (const auto& [name, bytes] : *c.before) tree_.Write("prog/Patches/" + name, bytes);
  }
  const ProgramFolders folders{.program = tree_.Folder("prog"),
                               .samples = c.samples ? tree_.Folder(*c.samples) : std::string()};

  MakePatchFolder(real_, folders);

  ASSERT_TRUE(tree_.Exists("prog/Patches"));
  EXPECT_EQ(tree_.Snapshot("prog/Patches"), c.after);
  // The samples must match what the fixture wrote, so the copy never moves or changes a source.
  EXPECT_EQ(tree_.Snapshot("samples"), kSamples);
}

INSTANTIATE_TEST_SUITE_P(Folders, MakePatchFolderTest, ::testing::ValuesIn(kPatchFolders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MakePatchFolderFaultTest, ASampleThatCannotBeCopiedIsOnlyOneFewer) {
  TempTree tree;
  for (const auto& [name, bytes] : kSamples) tree.Write("samples/" + name, bytes);
  RealDisk real;
  FaultyDisk disk(real);
  // Only a.vkp's copy fails; b.vkp is still copied, and the failure escapes nothing, as the test
  // catches no exception.
  disk.FailWhen(Op::kCopyFile, "a.vkp", IoError::kDiskFull);

  MakePatchFolder(disk, {.program = tree.Folder("prog"), .samples = tree.Folder("samples")});

  EXPECT_EQ(tree.Snapshot("prog/Patches"), (Files{{"b.vkp", "0002: 00 02\r\n"}}));
}

}  // namespace
}  // namespace sheaf
