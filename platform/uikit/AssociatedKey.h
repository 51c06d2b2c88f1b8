#pragma once

#include "platform/uikit/UIView.h"

#include <any>
#include <optional>
#include <string>
#include <utility>

/// A typed key for state a view carries on behalf of someone else (a toast's label and timer on
/// the view it shows on), so no reader casts an `std::any`. A value of another type stored under
/// the same name reads as nothing. Main thread, like the view.
///
///     inline const AssociatedKey<std::shared_ptr<ToastState>> toastKey{"toast"};
///     toastKey.set(*view, state);
///     if (auto state = toastKey.get(*view)) ...
template <class T>
class AssociatedKey {
 public:
  explicit AssociatedKey(std::string name) : name_(std::move(name)) {}

  /// The value set on `view`, or nothing.
  std::optional<T> get(const UIView& view) const {
    std::any value = view.associatedObject(name_);
    if (auto* typed = std::any_cast<T>(&value)) return std::move(*typed);
    return std::nullopt;
  }
  /// The value, or `fallback` when there is none.
  T value(const UIView& view, T fallback = T{}) const { return get(view).value_or(std::move(fallback)); }
  void set(UIView& view, T value) const { view.setAssociatedObject(name_, std::any(std::move(value))); }
  void remove(UIView& view) const { view.setAssociatedObject(name_, std::any{}); }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
