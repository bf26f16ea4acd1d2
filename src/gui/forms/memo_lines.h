#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_list.h"

namespace forms {

// What a memo of our own holds: the program's lines as they were handed over, and the user's
// edits beside them. Showing millions of lines copies none of their text, and an edit or its
// undo costs the lines it touches plus 8 bytes for each line of the box.
class MemoLines {
 public:
  // Where the caret stands: a line from 0, and a column in the line's shown characters.
  struct Position {
    size_t line = 0;
    size_t column = 0;
    auto operator<=>(const Position&) const = default;
  };
  // A line's bytes as the box shows them.
  using Shown = std::function<std::wstring(std::string_view)>;

  explicit MemoLines(Shown shown) : shown_(std::move(shown)) {
    Reset(std::make_shared<const sheaf::LineList>());
  }

  // The box holds `lines` in place of all it held, with nothing to undo; shared lines are only
  // read, from here as from the threads of those who share them.
  void Reset(std::shared_ptr<const sheaf::LineList> lines);
  // At least one: an empty box holds one empty line.
  size_t Count() const { return mapped_ ? lines_.size() : given_->Count(); }
  bool Empty() const { return Count() == 1 && Line(0).empty(); }
  std::wstring Line(size_t i) const;
  // Up to `count` lines that take the most bytes, for the width a view scrolls over.
  std::vector<size_t> Longest(size_t count) const;
  // The same place, or the nearest that lies in the text.
  Position Clamp(Position at) const;
  Position End() const;

  // The text from `from` to `to`, its lines joined by `line_end`.
  std::wstring Text(Position from, Position to, std::wstring_view line_end) const;
  // The text from `from` to `to` replaced by `text`, whose lines may end in CR LF, LF or CR.
  // Returns where the inserted text ends. `typing` joins an insertion that follows the last one
  // on its line into one step to undo.
  Position Replace(Position from, Position to, std::wstring_view text, bool typing = false);

  // Each returns where the caret goes, at the end of what it brings back.
  bool CanUndo() const { return done_ != 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  Position Undo();
  Position Redo();

 private:
  // A line of the box: an index into the program's lines, or with kEdited into edited_.
  using Handle = uint64_t;
  static constexpr Handle kEdited = Handle(1) << 63;
  struct Step {
    size_t line;                   // the first line replaced
    std::vector<Handle> removed;   // the lines as they were
    std::vector<Handle> inserted;  // the lines that took their place
    Position before;               // where the replaced text began
    Position after;                // where the inserted text ended
  };

  Handle HandleAt(size_t i) const { return mapped_ ? lines_[i] : i; }
  // Until the first edit the box's lines are the given ones, one for one, with no list.
  void Map();
  Handle Keep(std::wstring line);
  // Lines `line` on, `count` of them, made `with`.
  void Splice(size_t line, size_t count, const std::vector<Handle>& with);

  Shown shown_;
  std::shared_ptr<const sheaf::LineList> given_;
  std::vector<std::wstring> edited_;
  std::vector<Handle> lines_;
  bool mapped_ = false;
  std::vector<Step> steps_;
  size_t done_ = 0;  // steps_ before it are done, the rest undone
  bool typing_ = false;
};

// Where a word begins before `column`, and where one ends after it, as Ctrl+Left and
// Ctrl+Right move: words are letters, digits and '_', or runs of other marks; blanks
// between them are passed over.
size_t WordBefore(std::wstring_view line, size_t column);
size_t WordAfter(std::wstring_view line, size_t column);
// The word or run of blanks or marks around `column`, as a double click selects it.
std::pair<size_t, size_t> WordAround(std::wstring_view line, size_t column);

}  // namespace forms
