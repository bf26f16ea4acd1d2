/*
 * Builds the merged patch file's name and header line and writes the file: the header is the count
 * text followed by the word form that count calls for, then three ";" lines and the body, all
 * written through a replace-when-done text file.
 */
#include "merged_file.h"

#include "text_file.h"

namespace sheaf {

namespace {
constexpr std::string_view kHeaderStart = ";VadaZidid \xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 ";
constexpr std::string_view kOnePatch = " \xEF\xE0\xF2\xF7";
constexpr std::string_view kFewPatches = " \xEF\xE0\xF2\xF7\xE0";
constexpr std::string_view kManyPatches = " \xEF\xE0\xF2\xF7\xE5\xE9";
}  // namespace

std::string_view PatchWordForm(int32_t count) {
  // Counts above 100 are judged by their last two digits: 112 gives 12, which takes the many form,
  // and 121 gives 21, which takes the one form.
  const int32_t m = count > 100 ? count % 100 : count;
  if (m >= 11 && m <= 14) return kManyPatches;
  switch (m % 10) {
    case 1:
      return kOnePatch;
    case 2:
    case 3:
    case 4:
      return kFewPatches;
    default:
      return kManyPatches;
  }
}

std::string MergedFileName(std::string_view count_text) {
  return "VadaZidid (" + std::string(count_text) + ").vkp";
}

std::string MergedHeaderLine(std::string_view count_text, int32_t count) {
  std::string line(kHeaderStart);
  line += count_text;
  line += PatchWordForm(count);
  return line;
}

void WriteMergedFile(Disk& disk, const std::string& path, std::string_view count_text,
                     int32_t count, const LineList& body) {
  ReplaceTextFile(disk, path, [&](TextFile& out) {
    out.WriteLine(MergedHeaderLine(count_text, count)).Check();
    for (int i = 0; i < 3; ++i) out.WriteLine(";").Check();
    out.WriteLines(body).Check();
  });
}

}  // namespace sheaf
