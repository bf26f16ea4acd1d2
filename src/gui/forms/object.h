#pragma once

#include <exception>
#include <type_traits>

namespace forms {

// The root of the layer's classes: a handler is told which object raised its event.
class TObject {
 public:
  virtual ~TObject() = default;
};

// An event property: a method bound to its object, called with the sender and `Args`.
// Comparable, so a binding can be checked.
template <class... Args>
class TEvent {
 public:
  using Method = void (TObject::*)(TObject* sender, Args...);

  TEvent() = default;
  template <class T>
  TEvent(T* object, void (T::*method)(TObject*, Args...))
      : object_(object), method_(static_cast<Method>(method)) {}

  explicit operator bool() const { return object_ != nullptr; }
  void operator()(TObject* sender, Args... args) const { (object_->*method_)(sender, args...); }
  bool operator==(const TEvent&) const = default;

 private:
  TObject* object_ = nullptr;
  Method method_ = nullptr;
};

using TNotifyEvent = TEvent<>;
// Asked before a form closes: a handler that clears `can_close` keeps it open.
using TCloseQueryEvent = TEvent<bool&>;

// An exception that escaped a handler, in the application's default box.
void ShowEscaped(const std::exception& failure);

// Runs `event` for `sender`. An exception that escapes the handler is shown in the
// application's default box and goes no further: the window stays usable.
template <class... Args>
void Dispatch(const TEvent<Args...>& event, TObject* sender, std::type_identity_t<Args>... args) {
  if (!event) return;
  try {
    event(sender, args...);
  } catch (const std::exception& failure) {
    ShowEscaped(failure);
  }
}

}  // namespace forms
