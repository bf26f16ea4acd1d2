#pragma once

#include <Qsci/qsciscintilla.h>

#include <memory>
#include <string>
#include <utility>

#include "base/line_list.h"
#include "gui/forms/controls.h"
#include "gui/forms/qt/long_lines.h"

namespace forms {

// The multi-line plain-text box behind TMemo: a Scintilla editor set up to behave as the
// platform's memo (keys, context menu, look) and to stay quick with a million lines.
class MemoBox : public QsciScintilla {
 public:
  explicit MemoBox(QWidget* parent);

  void SetMenuWords(MemoMenuWords words) { menu_words_ = std::move(words); }
  // Replaces the text with `lines` in one go, as a fresh box: nothing to undo.
  void Fill(const sheaf::LineList& lines);
  // What the box holds, line by line, in UTF-8; long lines whole.
  size_t LineCount() const;
  std::string Line(size_t i) const;

 protected:
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
  QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

 private:
  // Font and colours from the widget's own, which the window sets.
  void ApplyLook();
  void FillEditable(const sheaf::LineList& lines);
  void KeepMemoKeys();
  // Shows the placeholders made since `first` as an ellipsis.
  void ShowPlaceholders(size_t first) const;
  void Append(const std::string& bytes);

  // Pasting adds long lines too, from a const hook.
  mutable LongLines long_lines_;
  MemoMenuWords menu_words_;
  // An editor never shown, which makes the box's documents off the window's thread: making one
  // may reset the editor's own view of its lines, which no one reads of this one meanwhile.
  std::unique_ptr<QsciScintillaBase> documents_ = std::make_unique<QsciScintillaBase>();
};

}  // namespace forms
