/*
 * Keeps a memo's text as a shared, read-only list of the program's lines plus edited lines, with a
 * vector of 64-bit handles naming each box line. Until the first Replace there is no handle vector
 * and box line i is given line i. Replace builds it, splits new text into edited lines, splices
 * their handles in and records a step; Undo and Redo splice a step's handle lists back and forth.
 */
#include "gui/forms/memo_lines.h"

#include <algorithm>
#include <numeric>

#include "gui/forms/longest_lines.h"

namespace forms {

void MemoLines::Reset(std::shared_ptr<const sheaf::LineList> lines) {
  given_ = std::move(lines);
  edited_ = {};
  steps_ = {};
  done_ = 0;
  typing_ = false;
  lines_ = {};
  // An empty list still shows one line: it is mapped at once with a single empty edited line, so
  // Count is 1.
  mapped_ = given_->Empty();
  if (mapped_) lines_.push_back(Keep({}));
}

void MemoLines::Map() {
  if (mapped_) return;
  lines_.resize(given_->Count());
  // Handle i names given line i, as HandleAt reported before mapping.
  std::iota(lines_.begin(), lines_.end(), Handle{0});
  mapped_ = true;
}

std::wstring MemoLines::Line(size_t i) const {
  const Handle line = HandleAt(i);
  if (line & kEdited) return edited_[line & ~kEdited];
  return shown_((*given_)[line]);
}

std::vector<size_t> MemoLines::Longest(size_t count) const {
  // Bytes for the program's lines, characters for edited ones: the few found are measured, so
  // a rough order is enough.
  LongestLines longest(count);
  for (size_t i = 0; i < Count(); ++i) {
    const Handle line = HandleAt(i);
    longest.Offer(line & kEdited ? edited_[line & ~kEdited].size() : (*given_)[line].size(), i);
  }
  return longest.Lines();
}

MemoLines::Position MemoLines::Clamp(Position at) const {
  // A line past the end clamps to the end of the text, not to that line.
  if (at.line >= Count()) return End();
  at.column = std::min(at.column, Line(at.line).size());
  return at;
}

MemoLines::Position MemoLines::End() const { return {Count() - 1, Line(Count() - 1).size()}; }

std::wstring MemoLines::Text(Position from, Position to, std::wstring_view line_end) const {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (from.line == to.line) return Line(from.line).substr(from.column, to.column - from.column);
  // From {0,2} to {2,1} over "abc", "de", "fg" with "\n" this gives "c\nde\nf".
  std::wstring text = Line(from.line).substr(from.column);
  for (size_t i = from.line + 1; i < to.line; ++i) {
    text += line_end;
    text += Line(i);
  }
  text += line_end;
  text += Line(to.line).substr(0, to.column);
  return text;
}

MemoLines::Handle MemoLines::Keep(std::wstring line) {
  edited_.push_back(std::move(line));
  // The top bit marks an edited handle; the rest indexes edited_, which grows until Reset, so
  // handles of undone steps stay valid for Redo.
  return kEdited | (edited_.size() - 1);
}

void MemoLines::Splice(size_t line, size_t count, const std::vector<Handle>& with) {
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(line);
  const size_t common = std::min(count, with.size());
  // The first min(count, with.size()) handles are overwritten, then the surplus erased or the rest
  // of `with` inserted: count 3 with one handle overwrites one and erases two.
  std::copy_n(with.begin(), common, first);
  if (count > common) {
    lines_.erase(first + static_cast<std::ptrdiff_t>(common),
                 first + static_cast<std::ptrdiff_t>(count));
  } else {
    lines_.insert(first + static_cast<std::ptrdiff_t>(common),
                  with.begin() + static_cast<std::ptrdiff_t>(common), with.end());
  }
}

MemoLines::Position MemoLines::Replace(Position from, Position to, std::wstring_view text,
                                       bool typing) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  const bool breaks = text.find_first_of(L"\r\n") != std::wstring_view::npos;

  // Typing on from where the last keystroke left off changes that step's one line in place.
  if (typing && typing_ && !breaks && from == to && done_ == steps_.size() && done_ != 0) {
    Step& last = steps_.back();
    if (last.inserted.size() == 1 && last.after == from &&
        HandleAt(from.line) == last.inserted[0]) {
      // Growing the edited string in place changes the line the step inserted, so one Undo takes
      // back all the merged keystrokes.
      edited_[last.inserted[0] & ~kEdited].insert(from.column, text);
      last.after.column += text.size();
      return last.after;
    }
  }

  Map();
  const std::wstring first = Line(from.line);
  const std::wstring last = to.line == from.line ? first : Line(to.line);
  Step step{from.line, {}, {}, from, {}};
  step.removed.assign(lines_.begin() + static_cast<std::ptrdiff_t>(from.line),
                      lines_.begin() + static_cast<std::ptrdiff_t>(to.line) + 1);

  // Inserting "ab\r\ncd" at column 2 of "xyz" keeps "xyab", then ends with "cd" plus the tail "z";
  // after is one line down at column 2.
  std::wstring line = first.substr(0, from.column);
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find_first_of(L"\r\n", at), text.size());
    line.append(text.substr(at, end - at));
    if (end == text.size()) break;
    step.inserted.push_back(Keep(std::move(line)));
    line.clear();
    // CR LF counts as one break.
    at = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
  }
  step.after = {from.line + step.inserted.size(), line.size()};
  line.append(last.substr(to.column));
  step.inserted.push_back(Keep(std::move(line)));

  Splice(from.line, step.removed.size(), step.inserted);
  // A new edit drops every undone step.
  steps_.resize(done_);
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  typing_ = typing && !breaks;
  return steps_.back().after;
}

MemoLines::Position MemoLines::Undo() {
  typing_ = false;
  // Expects CanUndo(); the removed handles go back in place of the inserted ones.
  const Step& step = steps_[--done_];
  Splice(step.line, step.inserted.size(), step.removed);
  return step.before;
}

MemoLines::Position MemoLines::Redo() {
  typing_ = false;
  const Step& step = steps_[done_++];
  Splice(step.line, step.removed.size(), step.inserted);
  return step.after;
}

namespace {

enum class Class { kBlank, kWord, kMark };

// By code alone, the same in every locale: outside ASCII all but the blanks counts as letters.
Class ClassOf(wchar_t c) {
  // Non-breaking space, U+2000 to U+200B and the ideographic space are blanks.
  if (c == L' ' || c == L'\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000) {
    return Class::kBlank;
  }
  if (c >= 0x80 || c == L'_' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') ||
      (c >= L'A' && c <= L'Z')) {
    return Class::kWord;
  }
  return Class::kMark;
}

}  // namespace

size_t WordBefore(std::wstring_view line, size_t column) {
  column = std::min(column, line.size());
  while (column > 0 && ClassOf(line[column - 1]) == Class::kBlank) --column;
  if (column == 0) return 0;
  const Class word = ClassOf(line[column - 1]);
  while (column > 0 && ClassOf(line[column - 1]) == word) --column;
  return column;
}

size_t WordAfter(std::wstring_view line, size_t column) {
  if (column >= line.size()) return line.size();
  const Class word = ClassOf(line[column]);
  while (column < line.size() && ClassOf(line[column]) == word) ++column;
  while (column < line.size() && ClassOf(line[column]) == Class::kBlank) ++column;
  return column;
}

std::pair<size_t, size_t> WordAround(std::wstring_view line, size_t column) {
  if (line.empty()) return {0, 0};
  // The column is held to the last character, so a click past the end selects the last run.
  column = std::min(column, line.size() - 1);
  const Class word = ClassOf(line[column]);
  size_t begin = column;
  size_t end = column;
  while (begin > 0 && ClassOf(line[begin - 1]) == word) --begin;
  while (end < line.size() && ClassOf(line[end]) == word) ++end;
  return {begin, end};
}

}  // namespace forms
