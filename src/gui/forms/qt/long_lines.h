#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/line_list.h"

namespace forms {

// The hidden rest of the lines of one text box that are too long to lay out at once. Such a
// line is shown as its first kShownBytes bytes and one placeholder: a character of the
// supplementary private-use planes whose code says which rest it stands for, and that no text
// the box was given holds itself. Whatever reads or copies the box's text expands the
// placeholders, so it gets every line whole.
class LongLines {
 public:
  // Laying out a line costs about 0.7 µs a character: a screenful of lines this long still
  // paints within a few tens of milliseconds.
  static constexpr size_t kShownBytes = 4096;

  LongLines() { Clear(); }
  // Keeps the placeholders off the codes that `text` holds; for all text before it is added.
  void KeepCodesOf(std::string_view text);
  // Appends `line`, a program line of bytes, to `out` as shown: UTF-8 as it is, anything else
  // read as Windows-1251; shortened when long.
  void AppendShown(std::string_view line, std::string& out);
  // The most bytes AppendShown makes of `line`, while codes are left for the placeholders.
  static size_t ShownSize(std::string_view line);
  // Appends `text`, UTF-8 with lines ended by CR and/or LF, to `out`, shortening its long lines.
  void AppendShownText(std::string_view text, std::string& out);
  // `shown` with every placeholder replaced by the rest it stands for, in UTF-8.
  std::string Expand(std::string_view shown) const;
  bool HoldsPlaceholder(std::string_view shown) const;

  size_t Count() const { return rests_.size(); }
  // The UTF-8 bytes of the placeholder of rest `i`.
  std::string Placeholder(size_t i) const;
  void Clear();

 private:
  struct Rest {
    // Mapped with the huge-page hint: a rest of 50 MB costs a few page faults, not thousands.
    sheaf::ByteBuffer bytes;
    bool cp1251;  // converted only when read: most hidden rests are never read
    char32_t code;
    std::string_view view() const { return {bytes.data(), bytes.size()}; }
  };
  // Appends a line that is valid UTF-8 (cp1251: Windows-1251), shortened when long.
  void AppendLine(std::string_view line, bool cp1251, std::string& out);
  // The rest that the placeholder at `at` stands for, or null when there is none.
  const Rest* RestAt(std::string_view shown, size_t at) const;
  // The next code free for a placeholder, or 0 when none is left.
  char32_t NextCode();

  std::vector<Rest> rests_;
  std::unordered_map<char32_t, size_t> rest_of_code_;
  std::unordered_set<char32_t> kept_codes_;
  char32_t next_code_;
};

}  // namespace forms
