#pragma once

#include "platform/uikit/UIView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class NSCoder;
class UIViewController;

/// What interface files and lookups by name know of one class: how to make it (in code and from
/// a file), and its outlets, actions (by selector text) and user-defined attributes by name.
struct UIClassInfo {
  using Outlet = std::function<void(UIResponder& self, const std::shared_ptr<UIResponder>& value)>;
  using Action = std::function<void(UIResponder& self, UIResponder* sender)>;
  using Attribute = std::function<bool(UIResponder& self, const std::string& value)>;
  std::string name{};
  std::string superclass{};
  std::function<std::shared_ptr<UIResponder>()> make{};                   // empty: the class has no code initialiser
  std::function<std::shared_ptr<UIResponder>(NSCoder&)> makeWithCoder{};  // nothing: refused
  std::map<std::string, Outlet> outlets{};
  std::map<std::string, Action> actions{};
  std::map<std::string, Attribute> attributes{};

  template <class T, class V>
  UIClassInfo& outlet(const std::string& property, std::weak_ptr<V> T::*member) {
    outlets[property] = [member](UIResponder& self, const std::shared_ptr<UIResponder>& value) {
      if (auto* t = dynamic_cast<T*>(&self)) (t->*member) = std::dynamic_pointer_cast<V>(value);
    };
    return *this;
  }
  template <class T, class V>
  UIClassInfo& outlet(const std::string& property, std::shared_ptr<V> T::*member) {
    outlets[property] = [member](UIResponder& self, const std::shared_ptr<UIResponder>& value) {
      if (auto* t = dynamic_cast<T*>(&self)) (t->*member) = std::dynamic_pointer_cast<V>(value);
    };
    return *this;
  }
  /// An outlet with a setter, so set-up code runs as the file connects it.
  template <class T, class V>
  UIClassInfo& outlet(const std::string& property, void (T::*setter)(std::shared_ptr<V>)) {
    outlets[property] = [setter](UIResponder& self, const std::shared_ptr<UIResponder>& value) {
      if (auto* t = dynamic_cast<T*>(&self)) (t->*setter)(std::dynamic_pointer_cast<V>(value));
    };
    return *this;
  }
  template <class T, class S>
  UIClassInfo& action(const std::string& selector, void (T::*method)(S&)) {
    actions[selector] = [method](UIResponder& self, UIResponder* sender) {
      auto* t = dynamic_cast<T*>(&self);
      auto* s = dynamic_cast<S*>(sender);
      if (t && s) (t->*method)(*s);
    };
    return *this;
  }
  template <class T>
  UIClassInfo& action(const std::string& selector, void (T::*method)()) {
    actions[selector] = [method](UIResponder& self, UIResponder*) {
      if (auto* t = dynamic_cast<T*>(&self)) (t->*method)();
    };
    return *this;
  }
  template <class T>
  UIClassInfo& attribute(const std::string& key, std::function<void(T&, const std::string&)> set) {
    attributes[key] = [set = std::move(set)](UIResponder& self, const std::string& value) {
      auto* t = dynamic_cast<T*>(&self);
      if (t) set(*t, value);
      return t != nullptr;
    };
    return *this;
  }
};

/// Classes, interface files and actions by name, kept in the current Environment. The platform's
/// own view and controller classes are there from the start.
class UIClassRegistry {
 public:
  static UIClassRegistry& shared();
  UIClassRegistry();

  /// Registers `T` under its type's name (`UIClassNameOf`), with `Super`'s as its superclass
  /// (none only for the roots, UIView and UIViewController), replacing an earlier entry; returns
  /// it for outlets and actions.
  template <class T, class Super = void>
  UIClassInfo& registerClass();
  /// A class with no code initialiser: it is made only from interface files.
  template <class T, class Super>
  UIClassInfo& registerCoderOnlyClass() {
    auto& info = registerClass<T, Super>();
    info.make = nullptr;
    return info;
  }

  /// Nothing for an unknown name.
  const UIClassInfo* find(const std::string& name) const;
  bool isSubclass(const std::string& name, const std::string& of) const;
  /// These walk the superclass chain.
  const UIClassInfo::Outlet* outlet(const std::string& cls, const std::string& property) const;
  const UIClassInfo::Action* action(const std::string& cls, const std::string& selector) const;
  const UIClassInfo::Attribute* attribute(const std::string& cls, const std::string& key) const;

  /// Runs the action named `selector` on `target` (by its class name); false when it has none.
  bool performAction(UIResponder& target, const std::string& cls, const std::string& selector,
                     UIResponder* sender) const;

  /// Interface-file text registered by name; looked up before the bundle's Interfaces folder.
  void registerNib(const std::string& name, std::string xml) { nibs_[name] = std::move(xml); }
  const std::string* nibText(const std::string& name) const;

 private:
  void registerBuiltinControls();
  std::map<std::string, UIClassInfo> classes_;
  std::map<std::string, std::string> nibs_;
};

/// The class registered under `name`, or nothing.
const UIClassInfo* NSClassFromString(const std::string& name);

#include "platform/uikit/UIViewController.h"

template <class T, class Super>
UIClassInfo& UIClassRegistry::registerClass() {
  if constexpr (std::is_void_v<Super>)
    static_assert(std::is_same_v<T, UIView> || std::is_same_v<T, UIViewController>, "name the superclass");
  else
    static_assert(std::is_base_of_v<Super, T> && !std::is_same_v<Super, T>, "Super must be a base of T");
  std::string name = UIClassNameOf(typeid(T));
  auto& info = classes_[name];
  info = UIClassInfo{};
  info.name = name;
  if constexpr (!std::is_void_v<Super>) info.superclass = UIClassNameOf(typeid(Super));
  if constexpr (std::is_base_of_v<UIView, T>) {
    info.make = [] { return std::static_pointer_cast<UIResponder>(UIView::make<T>()); };
    info.makeWithCoder = [](NSCoder& c) { return std::static_pointer_cast<UIResponder>(UIView::makeWithCoder<T>(c)); };
  } else {
    static_assert(std::is_base_of_v<UIViewController, T>, "views and controllers only");
    info.make = [] { return std::static_pointer_cast<UIResponder>(UIViewController::make<T>()); };
    info.makeWithCoder = [](NSCoder& c) {
      return std::static_pointer_cast<UIResponder>(UIViewController::makeWithCoder<T>(c));
    };
  }
  return info;
}
