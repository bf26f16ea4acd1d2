/*
 * Checks that the includes in src/ keep to a layer table. The table lists each layer as a folder,
 * lowest first, with the layers and single headers its files may include. ReadTable parses the
 * table, and LayerOf maps a path to its deepest layer. Violations first checks the table itself,
 * then every quoted include of each .h and .cpp file. The tests run it on the real src/ and
 * layers.txt, match the layers against the rows of docs/design.md, and try a small fixed table
 * against made-up files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sheaf {
namespace {

// Path from src/ to text, for the files of src/.
using Files = std::map<std::string, std::string>;

struct Layer {
  std::string folder;
  std::vector<std::string> open;  // layers and single headers its files may include
};

// The table as src/layers.txt writes it: a layer a line, lowest first, "#" starting a comment.
std::vector<Layer> ReadTable(const std::string& text) {
  std::vector<Layer> table;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Everything from the first '#' is dropped; with no '#', find returns npos and substr keeps
    // the whole line.
    std::istringstream words(line.substr(0, line.find('#')));
    Layer layer;
    // A blank or comment-only line yields no folder and adds no layer.
    if (!(words >> layer.folder)) continue;
    for (std::string word; words >> word;) layer.open.push_back(word);
    table.push_back(std::move(layer));
  }
  return table;
}

// The layer whose folder is the longest to hold `path`, or none.
const Layer* LayerOf(const std::vector<Layer>& table, const std::string& path) {
  const Layer* found = nullptr;
  for (const Layer& layer : table) {
    // The trailing slash keeps "gui" from matching "guide/x". For nested layers, e.g. gui and
    // gui/forms holding gui/forms/f.h, the longer folder wins.
    if (path.starts_with(layer.folder + "/") &&
        (!found || layer.folder.size() > found->folder.size())) {
      found = &layer;
    }
  }
  return found;
}

// A header of src/, or one the build makes from its ".in".
bool IsHeader(const Files& files, const std::string& path) {
  // So "version.h" counts as a header when src/ holds "version.h.in".
  return files.contains(path) || files.contains(path + ".in");
}

// What runs against the table: in the table itself, then each include of each file, a line each,
// naming the file and the include.
std::vector<std::string> Violations(const std::string& table_text, const Files& files) {
  const std::vector<Layer> table = ReadTable(table_text);
  std::vector<std::string> found;
  // A folder counts only if some file lies below it, so an empty directory is reported as missing.
  const auto is_folder = [&files](const std::string& folder) {
    return std::any_of(files.begin(), files.end(), [&folder](const auto& file) {
      return file.first.starts_with(folder + "/");
    });
  };
  for (size_t i = 0; i < table.size(); ++i) {
    const Layer& layer = table[i];
    if (!is_folder(layer.folder)) found.push_back("layer " + layer.folder + ": no such folder");
    for (const std::string& open : layer.open) {
      // Only the entries before layer i are searched. A name that is the layer itself or one
      // listed later is reported, unless it is also a header.
      const auto below = std::find_if(table.begin(), table.begin() + i,
                                      [&open](const Layer& l) { return l.folder == open; });
      if (below == table.begin() + i && !IsHeader(files, open)) {
        found.push_back("layer " + layer.folder + ": " + open +
                        " is neither a layer listed above nor a header");
      }
    }
  }
  // Only quoted includes match, with spaces allowed around '#'; angle-bracket includes are
  // ignored.
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const auto& [path, text] : files) {
    // Other files, such as layers.txt or .in templates, are not checked.
    if (!path.ends_with(".h") && !path.ends_with(".cpp")) continue;
    const Layer* layer = LayerOf(table, path);
    if (!layer) {
      found.push_back("src/" + path + ": in no layer");
      continue;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string header = match[1];
      const std::string where = "src/" + path + ": #include \"" + header + "\": ";
      const Layer* to = LayerOf(table, header);
      // Otherwise an include passes if it stays in the file's own layer, or if the open list names
      // the exact header or the header's layer. Nothing is transitive: with "gui merge
      // disk/disk.h", gui may include merge/m.h and disk/disk.h, but not disk/names.h or
      // text/text_file.h.
      if (!IsHeader(files, header)) {
        found.push_back(where + "no such header in src/");
      } else if (to != layer &&
                 std::find_if(layer->open.begin(), layer->open.end(), [&](const std::string& open) {
                   return open == header || (to && open == to->folder);
                 }) == layer->open.end()) {
        // The message names the header's layer, or the header itself when it lies in no layer, as
        // with version.h.
        found.push_back(where + layer->folder + " may not include " + (to ? to->folder : header));
      }
    }
  }
  return found;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads in binary, so line ends are kept as stored; a file that cannot be opened reads as an
  // empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Layers, EveryIncludeOfSrcKeepsToTheTable) {
  const std::filesystem::path src = SHEAF_SOURCE_DIR "/src";
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (entry.is_regular_file()) {
      // Keys are relative to src/ with forward slashes, as the table's folders and the include
      // spellings are.
      files[entry.path().lexically_relative(src).generic_string()] = ReadFile(entry.path());
    }
  }
  // Requires more than 50 files, so a wrong or empty source path fails here instead of passing
  // with little checked.
  ASSERT_GT(files.size(), 50u);
  const std::string table = ReadFile(src / "layers.txt");
  ASSERT_FALSE(ReadTable(table).empty());
  EXPECT_EQ(Violations(table, files), std::vector<std::string>{});
}

// docs/design.md says what each layer holds, a row a layer, and no more layers than the table.
TEST(Layers, TheDesignNotesTellEachLayerOfTheTable) {
  const std::filesystem::path root = SHEAF_SOURCE_DIR;
  std::vector<std::string> layers;
  for (const Layer& layer : ReadTable(ReadFile(root / "src/layers.txt"))) {
    layers.push_back(layer.folder);
  }
  std::vector<std::string> told;
  // Only rows starting "| `src/<folder>/` |" count; the captured folder may hold slashes, as
  // gui/forms does.
  const std::regex row(R"re(^\| `src/(.+)/` \|)re");
  std::istringstream notes(ReadFile(root / "docs/design.md"));
  for (std::string line; std::getline(notes, line);) {
    if (std::smatch match; std::regex_search(line, match, row)) told.push_back(match[1]);
  }
  // Sorting both sides means only the names and their counts must agree, not their order.
  std::sort(layers.begin(), layers.end());
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, layers);
}

// disk/disk.h is open to merge and gui as a single header, which leaves the rest of disk closed to
// them; gui/forms sits beside gui and reaches only base.
const char kTable[] = R"(# lowest first
base
disk   base  # the seam
text   disk
merge  text disk/disk.h base
gui/forms base
gui    merge disk/disk.h gui/forms version.h
)";

struct ViolationCase {
  const char* name;
  Files files;
  std::vector<std::string> found;
};

void PrintTo(const ViolationCase& c, std::ostream* os) { *os << c.name; }

class LayerViolationTest : public ::testing::TestWithParam<ViolationCase> {};

TEST_P(LayerViolationTest, NamesTheFileAndTheInclude) {
  Files files = {{"base/a.h", ""},      {"base/win32/w.h", ""},   {"disk/disk.h", ""},
                 {"disk/names.h", ""},  {"text/text_file.h", ""}, {"merge/m.h", ""},
                 {"gui/forms/f.h", ""}, {"version.h.in", ""}};
  // Map merge keeps the fixed entries where a case repeats a key, and adds the case's new files.
  files.merge(Files(GetParam().files));
  // Expected lines follow the order of Violations: the table's findings first, then files in map
  // order, then includes in file order.
  EXPECT_EQ(Violations(kTable, files), GetParam().found);
}

const ViolationCase kViolations[] = {
    {"OwnNamedAndSingleHeadersAreOpen",
     {{"gui/Unit1.cpp",
       "#include \"gui/Unit1.h\"\n#include \"merge/m.h\"\n  # include \"disk/disk.h\"\n"
       "#include \"gui/forms/f.h\"\n#include \"version.h\"\n#include <string>\n"},
      {"gui/Unit1.h", ""},
      {"merge/x.cpp", "#include \"base/win32/w.h\"\n#include \"text/text_file.h\"\n"}},
     {}},
    {"ALayerBelowThoseNamed",
     {{"gui/Unit1.cpp", "#include \"merge/m.h\"\n#include \"text/text_file.h\"\n"}},
     {"src/gui/Unit1.cpp: #include \"text/text_file.h\": gui may not include text"}},
    {"AnotherHeaderOfALayerNamedByOne",
     {{"gui/Unit1.cpp", "#include \"disk/names.h\"\n"}},
     {"src/gui/Unit1.cpp: #include \"disk/names.h\": gui may not include disk"}},
    {"UpwardsAndIntoAnotherBranch",
     {{"text/t.cpp", "#include \"merge/m.h\"\n"},
      {"gui/forms/g.cpp", "#include \"gui/Unit1.h\"\n#include \"disk/disk.h\"\n"},
      {"gui/Unit1.h", ""}},
     {"src/gui/forms/g.cpp: #include \"gui/Unit1.h\": gui/forms may not include gui",
      "src/gui/forms/g.cpp: #include \"disk/disk.h\": gui/forms may not include disk",
      "src/text/t.cpp: #include \"merge/m.h\": text may not include merge"}},
    {"NotFromSrcOrInNoLayer",
     {{"gui/u.cpp", "#include \"u.h\"\n"}, {"other/o.cpp", ""}},
     {"src/gui/u.cpp: #include \"u.h\": no such header in src/", "src/other/o.cpp: in no layer"}},
};

INSTANTIATE_TEST_SUITE_P(Layers, LayerViolationTest, ::testing::ValuesIn(kViolations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layers, TheTableNamesOnlyLayersBelowAndHeaders) {
  const Files files = {{"base/a.h", ""}, {"disk/disk.h", ""}};
  // disk comes before base, so base is not above disk. base may name disk, but disk/missing.h is
  // no file. No file lies below text.
  EXPECT_EQ(Violations("disk base\nbase disk disk/missing.h\ntext base\n", files),
            (std::vector<std::string>{
                "layer disk: base is neither a layer listed above nor a header",
                "layer base: disk/missing.h is neither a layer listed above nor a header",
                "layer text: no such folder"}));
}

}  // namespace
}  // namespace sheaf
