#pragma once

namespace forms {

// The root of the layer's classes: a handler is told which object raised its event.
class TObject {
 public:
  virtual ~TObject() = default;
};

// An event property: a method bound to its object. Comparable, so a binding can be checked.
class TNotifyEvent {
 public:
  using Method = void (TObject::*)(TObject* sender);

  TNotifyEvent() = default;
  template <class T>
  TNotifyEvent(T* object, void (T::*method)(TObject*))
      : object_(object), method_(static_cast<Method>(method)) {}

  explicit operator bool() const { return object_ != nullptr; }
  void operator()(TObject* sender) const { (object_->*method_)(sender); }
  bool operator==(const TNotifyEvent&) const = default;

 private:
  TObject* object_ = nullptr;
  Method method_ = nullptr;
};

// Runs `event` for `sender`. An exception that escapes the handler is shown in the
// application's default box and goes no further: the window stays usable.
void Dispatch(const TNotifyEvent& event, TObject* sender);

}  // namespace forms
