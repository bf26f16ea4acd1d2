/*
 * Holds the portable parts of the control classes: tab ordering, box-text line endings, queued
 * calls, list-view copying and form setup. Each control appends itself to its parent form's list
 * when built, and tab ordering relies on that order.
 */
#include "gui/forms/controls.h"

#include <algorithm>
#include <iterator>

#include "base/display_text.h"
#include "gui/forms/backend.h"

namespace forms {

std::vector<TControl*> TabOrdered(const TForm& form) {
  std::vector<TControl*> order;
  const std::vector<TControl*>& controls = BackendAccess::Controls(form);
  std::copy_if(controls.begin(), controls.end(), std::back_inserter(order),
               [](const TControl* control) { return control->TabOrder() >= 0; });
  // stable_sort keeps controls with equal orders in the order they were built, the order in which
  // each constructor appended itself to controls_.
  std::stable_sort(order.begin(), order.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return order;
}

void RunQueued(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& failure) {
    ShowEscaped(failure);
  }
}

std::string ShownBoxText(std::string_view text) {
  std::string shown = sheaf::ShownUtf8(text);
  std::string lines;
  lines.reserve(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    // CR LF becomes LF and a lone CR becomes LF, so "a\r\nb\rc" gives "a\nb\nc".
    if (shown[i] != '\r') {
      lines += shown[i];
    } else if (i + 1 == shown.size() || shown[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}

TControl::TControl(TForm* parent, std::unique_ptr<Peer> peer) : peer_(std::move(peer)) {
  if (parent != nullptr) parent->controls_.push_back(this);
}

TControl::~TControl() = default;

std::string TListView::SelectedText(std::string_view line_end) const {
  std::string text;
  // Without OnRowText no row has a line, so the result is empty.
  if (!OnRowText) return text;
  for (const Run& run : Selected()) {
    for (size_t row = run.first; row <= run.last; ++row) {
      // The separator goes between rows only, never after the last.
      if (!text.empty()) text += line_end;
      text += OnRowText(row);
    }
  }
  return text;
}

void TForm::SetOuterSize(int width, int height) {
  outer_width_ = width;
  outer_height_ = height;
}

void TForm::SetPosition(TPosition position) { position_ = position; }

void TForm::DoCreate() { Dispatch(OnCreate, this); }

}  // namespace forms
