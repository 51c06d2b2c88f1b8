#pragma once

#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIView.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class UIViewController;

/// An object an interface file makes or connects: a responder (a view or a controller) or a plain
/// object of any other type (a constraint, a navigation item, a bar button item).
class UINibObject {
 public:
  UINibObject() = default;
  template <class T>
  UINibObject(std::shared_ptr<T> object) {  // NOLINT(google-explicit-constructor): any object converts
    if constexpr (std::is_base_of_v<UIResponder, T>)
      responder_ = std::move(object);
    else if (object)
      plain_ = std::move(object);
  }
  /// The object as a `V` (a base of it, for responders), or nothing.
  template <class V>
  std::shared_ptr<V> as() const {
    if constexpr (std::is_base_of_v<UIResponder, V>) {
      return std::dynamic_pointer_cast<V>(responder_);
    } else {
      auto* p = std::any_cast<std::shared_ptr<V>>(&plain_);
      return p ? *p : nullptr;
    }
  }
  const std::shared_ptr<UIResponder>& responder() const { return responder_; }
  explicit operator bool() const { return responder_ || plain_.has_value(); }

 private:
  std::shared_ptr<UIResponder> responder_;
  std::any plain_;
};

/// Reads an enumeration from its case names, for `UIClassInfo::property`.
template <class E>
std::function<bool(const std::string&, std::optional<E>&)> UINibCases(std::vector<std::pair<std::string, E>> cases) {
  return [cases = std::move(cases)](const std::string& text, std::optional<E>& out) {
    for (auto& [name, value] : cases)
      if (name == text) return out = value, true;
    return false;
  };
}

/// What interface files and lookups by name know of one class: how to make it (in code and from
/// a file), and its outlets, actions (by selector text) and attributes by name. The attributes
/// are the class's own table of settable properties: an interface file may set every one of them,
/// as an attribute of the object's element or as an `<attribute key value>` child.
struct UIClassInfo {
  /// False when the value is not of the outlet's type.
  using Outlet = std::function<bool(const UINibObject& self, const UINibObject& value)>;
  using Action = std::function<void(const UINibObject& self, const UINibObject& sender)>;
  struct Attribute {
    /// Whether the text is a value of the attribute's type (an image that exists, a known case).
    std::function<bool(const std::string& value)> accepts;
    /// False when `self` is not of the class or the value is refused.
    std::function<bool(const UINibObject& self, const std::string& value)> apply;
  };
  std::string name{};
  std::string superclass{};
  std::function<std::shared_ptr<UIResponder>()> make{};                   // empty: the class has no code initialiser
  std::function<std::shared_ptr<UIResponder>(NSCoder&)> makeWithCoder{};  // nothing: refused
  std::function<UINibObject()> makePlain{};                               // a plain (non-responder) class
  std::function<bool(const UINibObject&)> isInstance{};
  std::map<std::string, Outlet> outlets{};
  std::map<std::string, Action> actions{};
  std::map<std::string, Attribute> attributes{};

  template <class T, class V>
  UIClassInfo& outlet(const std::string& property, std::weak_ptr<V> T::*member) {
    outlets[property] = [member](const UINibObject& self, const UINibObject& value) {
      auto t = self.as<T>();
      auto v = value.as<V>();
      if (!t || !v) return false;
      (*t).*member = v;
      return true;
    };
    return *this;
  }
  template <class T, class V>
  UIClassInfo& outlet(const std::string& property, std::shared_ptr<V> T::*member) {
    outlets[property] = [member](const UINibObject& self, const UINibObject& value) {
      auto t = self.as<T>();
      auto v = value.as<V>();
      if (!t || !v) return false;
      (*t).*member = v;
      return true;
    };
    return *this;
  }
  /// An outlet with a setter, so set-up code runs as the file connects it.
  template <class T, class V>
  UIClassInfo& outlet(const std::string& property, void (T::*setter)(std::shared_ptr<V>)) {
    outlets[property] = [setter](const UINibObject& self, const UINibObject& value) {
      auto t = self.as<T>();
      auto v = value.as<V>();
      if (!t || !v) return false;
      ((*t).*setter)(v);
      return true;
    };
    return *this;
  }
  template <class T, class S>
  UIClassInfo& action(const std::string& selector, void (T::*method)(S&)) {
    actions[selector] = [method](const UINibObject& self, const UINibObject& sender) {
      auto t = self.as<T>();
      auto s = sender.as<S>();
      if (t && s) ((*t).*method)(*s);
    };
    return *this;
  }
  template <class T>
  UIClassInfo& action(const std::string& selector, void (T::*method)()) {
    actions[selector] = [method](const UINibObject& self, const UINibObject&) {
      if (auto t = self.as<T>()) ((*t).*method)();
    };
    return *this;
  }
  /// An attribute that takes any text.
  template <class T>
  UIClassInfo& attribute(const std::string& key, std::function<void(T&, const std::string&)> set) {
    attributes[key] = {[](const std::string&) { return true; },
                       [set = std::move(set)](const UINibObject& self, const std::string& value) {
                         auto t = self.as<T>();
                         if (t) set(*t, value);
                         return t != nullptr;
                       }};
    return *this;
  }
  /// An attribute of a typed value: read by `read` (the interface-file forms of `NSCoder::readValue`
  /// unless given, `UINibCases` for enumerations), then handed to `set`.
  template <class T, class V>
  UIClassInfo& property(const std::string& key, std::function<void(T&, V)> set,
                        std::function<bool(const std::string&, std::optional<V>&)> read = nullptr) {
    if constexpr (requires(const std::string& text, std::optional<V>& out) { NSCoder::readValue(text, out); })
      if (!read) read = [](const std::string& text, std::optional<V>& out) { return NSCoder::readValue(text, out); };
    if (!read) read = [](const std::string&, std::optional<V>&) { return false; };  // a type no file can spell
    attributes[key] = {[read](const std::string& text) {
                         std::optional<V> v;
                         return read(text, v);
                       },
                       [read, set = std::move(set)](const UINibObject& self, const std::string& text) {
                         auto t = self.as<T>();
                         std::optional<V> v;
                         if (!t || !read(text, v)) return false;
                         set(*t, std::move(*v));
                         return true;
                       }};
    return *this;
  }
  /// The property of a one-argument setter.
  template <class T, class Arg>
  UIClassInfo& property(
      const std::string& key, void (T::*setter)(Arg),
      std::function<bool(const std::string&, std::optional<std::remove_cvref_t<Arg>>&)> read = nullptr) {
    using V = std::remove_cvref_t<Arg>;
    return property<T, V>(key, std::function<void(T&, V)>([setter](T& t, V v) { (t.*setter)(std::move(v)); }),
                          std::move(read));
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
  /// A class that is no responder (`std::make_shared<T>()` makes it), for its attributes and outlets.
  template <class T>
  UIClassInfo& registerPlainClass() {
    std::string name = UIClassNameOf(typeid(T));
    auto& info = classes_[name];
    info = UIClassInfo{};
    info.name = name;
    info.makePlain = [] { return UINibObject(std::make_shared<T>()); };
    info.isInstance = [](const UINibObject& o) { return o.as<T>() != nullptr; };
    return info;
  }

  /// Nothing for an unknown name.
  const UIClassInfo* find(const std::string& name) const;
  bool isSubclass(const std::string& name, const std::string& of) const;
  /// These walk the superclass chain.
  const UIClassInfo::Outlet* outlet(const std::string& cls, const std::string& property) const;
  const UIClassInfo::Action* action(const std::string& cls, const std::string& selector) const;
  const UIClassInfo::Attribute* attribute(const std::string& cls, const std::string& key) const;
  /// The attribute `key` of `object`: through `cls` when it is registered, else through the
  /// nearest registered class the object is an instance of.
  const UIClassInfo::Attribute* attributeOf(const UINibObject& object, const std::string& cls,
                                            const std::string& key) const;
  /// The name of the nearest registered class `object` is an instance of.
  std::string registeredClassOf(const UINibObject& object) const;

  /// Runs the action named `selector` on `target` (by its class name); false when it has none.
  bool performAction(UIResponder& target, const std::string& cls, const std::string& selector,
                     const UINibObject& sender) const;
  bool performAction(UIResponder& target, const std::string& cls, const std::string& selector,
                     UIResponder* sender) const;

  /// Interface-file text registered by name; looked up before the bundle's Interfaces folder.
  void registerNib(const std::string& name, std::string xml) { nibs_[name] = std::move(xml); }
  const std::string* nibText(const std::string& name) const;

 private:
  void registerBuiltinControls();
  void registerBuiltinAttributes();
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
  info.isInstance = [](const UINibObject& o) { return o.as<T>() != nullptr; };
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
