#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_list.h"
#include "gui/forms/object.h"

namespace forms {

class TForm;
// The platform's control behind a TControl; only the backend knows what it holds.
struct Peer;
// The backends' way in to what the classes keep from the program (forms/backend.h).
struct BackendAccess;

class TControl : public TObject {
 public:
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // In the parent's client coordinates, in 96-dpi pixels.
  void SetPlace(int left, int top);
  void SetBounds(int left, int top, int width, int height);
  // Where the control comes in the form's tab order; a negative order leaves it out.
  void SetTabOrder(int order) { tab_order_ = order; }
  int TabOrder() const { return tab_order_; }
  // A disabled control takes no input and is drawn greyed; the focus it had moves on.
  void SetEnabled(bool enabled);
  // Draws the control and what it holds now, before the thread goes on to other work.
  void Repaint();

 protected:
  // A control of `parent` (nullptr for a form).
  TControl(TForm* parent, std::unique_ptr<Peer> peer);

 private:
  friend struct BackendAccess;
  std::unique_ptr<Peer> peer_;
  int tab_order_ = -1;
};

// The words of a memo's context menu, in UTF-8, each with its access key after '&'.
struct MemoMenuWords {
  std::string undo;
  std::string redo;
  std::string cut;
  std::string copy;
  std::string paste;
  std::string erase;
  std::string select_all;
};

// A multi-line plain-text box. Lines are shown as they are when valid UTF-8, else as
// Windows-1251; the user may edit what is shown.
class TMemo : public TControl {
 public:
  explicit TMemo(TForm& parent);
  // The words of the context menu where the layer draws it (Qt). Windows' edit control has a
  // menu of its own, in the system's language, and takes none.
  void SetMenuWords(MemoMenuWords words);
  // A box the user reads, selects and copies from, but cannot change.
  void SetReadOnly(bool read_only);
  // Puts `lines` in the box in one go, in place of its text; the box takes the list.
  void SetLines(sheaf::LineList lines);
  // The same, sharing the list: the caller may read it meanwhile on another thread, and the box
  // keeps its share no longer than it shows the lines.
  void ShowLines(std::shared_ptr<const sheaf::LineList> lines);
  // What the box holds now, as shown and edited, in UTF-8.
  size_t LineCount() const;
  std::string Line(size_t i) const;
};

// A single-line text box. Its text is in the encoding of the disk's paths: the local 8-bit
// encoding on POSIX, UTF-8 on Windows.
class TEdit : public TControl {
 public:
  explicit TEdit(TForm& parent);
  std::string Text() const;
  void SetText(std::string_view text);
};

// A caption, sized to its text.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm& parent);
  void SetCaption(std::string_view caption);
};

class TButton : public TControl {
 public:
  explicit TButton(TForm& parent);
  void SetCaption(std::string_view caption);

  TNotifyEvent OnClick;
};

// A table in columns that asks for the text of the cells it draws and holds none itself, so that a
// million rows cost it no more than ten. The user chooses rows with the mouse and the keyboard
// (several where SetMultiSelect allows, Ctrl+A all of them), sorts by a click on a column's
// header (OnColumnClick), and copies the chosen rows with Ctrl+C, a line each (OnRowText).
class TListView : public TControl {
 public:
  struct Column {
    std::string_view caption;
    int width;  // in 96-dpi pixels
  };
  // The rows chosen, as runs from `first` to `last`, both in.
  struct Run {
    size_t first;
    size_t last;
    bool operator==(const Run&) const = default;
  };

  explicit TListView(TForm& parent);
  void SetColumns(const std::vector<Column>& columns);
  void SetMultiSelect(bool multi);
  // How many rows there are: each is asked for again as it is drawn, none is chosen.
  void SetItemCount(size_t count);
  size_t ItemCount() const;
  // Chooses one row, as a click on it does, and shows it.
  void Select(size_t row);
  // The rows chosen, in order.
  std::vector<Run> Selected() const;

  // A cell's text as drawn, in UTF-8: the row, then the column from 0.
  std::function<std::string(size_t row, int column)> OnData;
  // A row's line as Ctrl+C copies it, in UTF-8.
  std::function<std::string(size_t row)> OnRowText;
  // After the rows chosen have changed, by the user or Select.
  TNotifyEvent OnSelectItem;
  // A click on a column's header, with the column from 0.
  TEvent<int> OnColumnClick;

  // The chosen rows' lines, joined by `line_end`.
  std::string SelectedText(std::string_view line_end) const;
};

enum class TPosition { kDesigned, kScreenCenter, kOwnerFormCenter };

// A top-level window holding controls at fixed places: resizing it moves none of them. Its
// background is the face colour of dialogs and buttons.
class TForm : public TControl {
 public:
  // A window of its own, or one that `owner` owns: it stays above its owner and goes with it.
  explicit TForm(TForm* owner = nullptr);
  ~TForm() override;

  void SetCaption(std::string_view caption);
  // The outer size, used where the platform reports the window frame before the window is
  // first shown; otherwise the client size holds.
  void SetOuterSize(int width, int height);
  void SetClientSize(int width, int height);
  void SetPosition(TPosition position);
  // Falls back to a face of the same widths where `name` is missing, else to the platform's.
  void SetFont(std::string_view name, int points);

  void Show();
  // Shows a form that has an owner as a dialog: the other forms take no input until it is
  // closed (Esc closes it too, where it has no OnEscape), and then this returns.
  void ShowModal();
  // Asks OnCloseQuery, then hides the form; the program ends when no form is shown.
  void Close();
  // Runs OnCreate, as the platform does once the form is built.
  void DoCreate();
  // Runs `call` on the form's thread, from its message loop, after what is already waiting
  // there; callable from any thread. A call still waiting when the form goes is dropped.
  void Queue(std::function<void()> call);

  TNotifyEvent OnCreate;
  // Before the form closes by Close(), its close button or the system menu.
  TCloseQueryEvent OnCloseQuery;
  // Esc in the form. A form that has an owner and no OnEscape closes on it.
  TNotifyEvent OnEscape;

 private:
  friend class TControl;
  friend struct BackendAccess;

  // Once, before the form is first shown: its tab order, size and place.
  void PlaceOnFirstShow();

  std::vector<TControl*> controls_;
  TForm* owner_ = nullptr;
  int outer_width_ = 0;
  int outer_height_ = 0;
  TPosition position_ = TPosition::kDesigned;
  bool shown_ = false;
};

}  // namespace forms
