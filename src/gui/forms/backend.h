#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/forms/controls.h"
#include "gui/forms/dialogs.h"

// What the portable part of the layer and a backend give each other. Only backends include it.
namespace forms {

// The native control behind a TControl; each backend derives its own.
struct Peer {
  virtual ~Peer() = default;
};

struct BackendAccess {
  static Peer& PeerOf(const TControl& control) { return *control.peer_; }
  static const std::vector<TControl*>& Controls(const TForm& form) { return form.controls_; }
};

// A call of TForm::Queue, on the form's thread; what escapes it is shown as a handler's is.
void RunQueued(const std::function<void()>& call);

// The form's controls that take part in its tab order, in that order.
std::vector<TControl*> TabOrdered(const TForm& form);

// A box's text as shown: in UTF-8, its lines separated by LF.
std::string ShownBoxText(std::string_view text);

// Each backend's own modal box, the one shown unless a test put a recorder in its place.
void ShowSystemBox(const BoxRequest& request);

}  // namespace forms
