/*
 * Builds the merged file's name and header, writes the file, and deletes leftovers of interrupted
 * writes. The name and header join fixed byte strings with the count's text. WriteMergedFile
 * writes through ReplaceTextFile, putting the header and three ";" lines before the body.
 * RemoveStaleMergedFiles deletes ".part" files whose replaced name is a merged file's name.
 */
#include "merge/merged_file.h"

#include <vector>

namespace sheaf {

namespace {
constexpr std::string_view kHeaderStart = ";VadaZidid \xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 ";
constexpr std::string_view kOnePatch = " \xEF\xE0\xF2\xF7";
constexpr std::string_view kFewPatches = " \xEF\xE0\xF2\xF7\xE0";
constexpr std::string_view kManyPatches = " \xEF\xE0\xF2\xF7\xE5\xE9";
// The merged file's name: the start, the count's digits, the end.
constexpr std::string_view kNameStart = "VadaZidid (";
constexpr std::string_view kNameEnd = ").vkp";
}  // namespace

std::string_view PatchWordForm(int32_t count) {
  // Only a count above 100 is reduced to its last two digits. So 112 gives 12 and takes the many
  // form; 21 ends in 1 and takes the one form; 111 gives 11 and takes the many form; 100 ends in 0
  // and takes the many form.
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
  std::string name(kNameStart);
  name += count_text;
  name += kNameEnd;
  return name;
}

// The count's text is shown as given, while the number alone chooses the word form.
std::string MergedHeaderLine(std::string_view count_text, int32_t count) {
  std::string line(kHeaderStart);
  line += count_text;
  line += PatchWordForm(count);
  return line;
}

std::optional<IoFailure> WriteMergedFile(Disk& disk, const std::string& path,
                                         std::string_view count_text, int32_t count,
                                         const std::function<void(TextFile&)>& write_body) {
  return ReplaceTextFile(disk, path, [&](TextFile& out) {
    out.WriteLine(MergedHeaderLine(count_text, count));
    for (int i = 0; i < 3; ++i) out.WriteLine(";");
    write_body(out);
  });
}

std::optional<IoFailure> WriteMergedFile(Disk& disk, const std::string& path,
                                         std::string_view count_text, int32_t count,
                                         const LineList& body) {
  // The body is written line by line after the same header as the callback form.
  return WriteMergedFile(disk, path, count_text, count,
                         [&body](TextFile& out) { out.WriteLines(body); });
}

namespace {

bool IsMergedFileName(std::string_view name) {
  if (!name.starts_with(kNameStart) || !name.ends_with(kNameEnd)) return false;
  const std::string_view count =
      name.substr(kNameStart.size(), name.size() - kNameStart.size() - kNameEnd.size());
  // The count part must be non-empty and all digits, so a name with an empty or non-digit count is
  // left alone.
  return !count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void RemoveStaleMergedFiles(Disk& disk, const std::string& program_folder) {
  std::vector<DirEntry> entries;
  // If the folder cannot be listed, the function leaves everything as it is.
  if (disk.List(program_folder, "*.part", attr::kReadOnly | attr::kArchive, ListDetail::kFull,
                entries) != IoError::kNone)
    return;
  for (const DirEntry& entry : entries) {
    // Only regular files: a link of such a name is not one the program made.
    if ((entry.attributes & ~(attr::kReadOnly | attr::kArchive)) != 0) continue;
    // Only a ".part" file whose name, as ReplacedName maps it, is a merged file's name is deleted.
    // The result of the delete is ignored.
    if (IsMergedFileName(ReplacedName(entry.name))) disk.DeleteFile(program_folder + entry.name);
  }
}

}  // namespace sheaf
