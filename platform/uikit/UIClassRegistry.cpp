/*
 * Holds a table of classes by name and answers what can be made, connected, set or run on each.
 * The constructor fills the table with the built-in classes first and their attributes second,
 * since the second step edits entries the first one made. Superclasses are stored as names, so
 * each step up a chain is another lookup with find, and outlet, action and attribute all resolve
 * that way. performAction builds on action to run a method on a live object.
 */
#include "platform/uikit/UIClassRegistry.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIToolbar.h"

UIClassRegistry& UIClassRegistry::shared() {
  return *Environment::current().shared<UIClassRegistry>([] { return std::make_shared<UIClassRegistry>(); });
}

UIClassRegistry::UIClassRegistry() {
  registerClass<UIView>();
  registerClass<UILabel, UIView>();
  registerClass<UIImageView, UIView>();
  registerClass<UIStackView, UIView>();
  registerClass<UIControl, UIView>();
  registerClass<UIButton, UIControl>();
  registerClass<UIViewController>().outlet("view", &UIViewController::setView);
  // Both class steps come before the attributes, which fetch their entries with at() and would
  // throw for a class not yet registered. Registering a class again after that would reset its
  // entry and drop its attributes.
  registerBuiltinControls();
  registerBuiltinAttributes();
}

// The pointer goes into a std::map, so adding other classes leaves it valid. Registering the same
// name again overwrites the entry in place and frees the outlets, actions and attributes it held.
const UIClassInfo* UIClassRegistry::find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

// A registered class counts as a subclass of itself, and an unknown name gives false. The walk
// stops at the first superclass name that is not registered.
bool UIClassRegistry::isSubclass(const std::string& name, const std::string& of) const {
  for (auto* c = find(name); c; c = find(c->superclass))
    if (c->name == of) return true;
  return false;
}

const UIClassInfo::Outlet* UIClassRegistry::outlet(const std::string& cls, const std::string& property) const {
  for (auto* c = find(cls); c; c = find(c->superclass))
    if (auto it = c->outlets.find(property); it != c->outlets.end()) return &it->second;
  return nullptr;
}

const UIClassInfo::Action* UIClassRegistry::action(const std::string& cls, const std::string& selector) const {
  for (auto* c = find(cls); c; c = find(c->superclass))
    if (auto it = c->actions.find(selector); it != c->actions.end()) return &it->second;
  return nullptr;
}

// The first hit going up wins, so a subclass can replace an inherited key: "shadowColor" on a
// UILabel finds the label's entry, not the one of UIView.
const UIClassInfo::Attribute* UIClassRegistry::attribute(const std::string& cls, const std::string& key) const {
  for (auto* c = find(cls); c; c = find(c->superclass))
    if (auto it = c->attributes.find(key); it != c->attributes.end()) return &it->second;
  return nullptr;
}

const UIClassInfo::Attribute* UIClassRegistry::attributeOf(const UINibObject& object, const std::string& cls,
                                                           const std::string& key) const {
  // A registered `cls` that lacks the key gives nothing; the object's own class is not tried then.
  return attribute(find(cls) ? cls : registeredClassOf(object), key);
}

std::string UIClassRegistry::registeredClassOf(const UINibObject& object) const {
  std::string best;
  size_t bestDepth = 0;
  // An object matches its class and every registered base, so the longest chain decides: a
  // UIButton matches UIView at depth 1, UIControl at 2 and UIButton at 3. With no match the result
  // is empty.
  for (auto& [name, info] : classes_) {
    if (!info.isInstance || !info.isInstance(object)) continue;
    size_t depth = 1;
    for (auto* c = find(info.superclass); c; c = find(c->superclass)) ++depth;
    // On equal depth the name that sorts first stays, as the map is walked in name order.
    if (depth > bestDepth) best = name, bestDepth = depth;
  }
  return best;
}

bool UIClassRegistry::performAction(UIResponder& target, const std::string& cls, const std::string& selector,
                                    const UINibObject& sender) const {
  auto* a = action(cls, selector);
  // True means only that the action was found. One that takes a typed sender does nothing when the
  // sender is of another type. The target must be owned by a shared_ptr, because it is wrapped
  // through shared_from_this.
  if (!a) return false;
  (*a)(UINibObject(target.shared_from_this()), sender);
  return true;
}

bool UIClassRegistry::performAction(UIResponder& target, const std::string& cls, const std::string& selector,
                                    UIResponder* sender) const {
  // A null sender becomes an empty object, so actions without a parameter still run and those with
  // a typed sender are skipped.
  return performAction(target, cls, selector, sender ? UINibObject(sender->shared_from_this()) : UINibObject());
}

const std::string* UIClassRegistry::nibText(const std::string& name) const {
  auto it = nibs_.find(name);
  return it == nibs_.end() ? nullptr : &it->second;
}

const UIClassInfo* NSClassFromString(const std::string& name) { return UIClassRegistry::shared().find(name); }
// The order of these lines is free, because a superclass is recorded by name and not looked up
// until a search.
void UIClassRegistry::registerBuiltinControls() {
  registerClass<UIWindow, UIView>();
  // The keyboard's window and views, under the names code probing for the keyboard looks for.
  registerClass<UIRemoteKeyboardWindow, UIWindow>();
  registerClass<UIInputSetContainerView, UIView>();
  registerClass<UIInputSetHostView, UIView>();
  registerClass<UITextField, UIControl>();
  registerClass<UIScrollView, UIView>();
  registerClass<UITableView, UIScrollView>();
  registerClass<UITableViewCell, UIView>();
  registerClass<UITableViewHeaderFooterView, UIView>();
  registerClass<UINavigationController, UIViewController>();
  registerClass<UIAlertController, UIViewController>();
  registerClass<UITextView, UIScrollView>();
  registerClass<UIPickerView, UIView>();
  registerClass<UIProgressView, UIView>();
  registerClass<UIActivityIndicatorView, UIView>();
  registerClass<UIDatePicker, UIControl>();
  registerClass<UIRefreshControl, UIControl>();
  registerClass<UIToolbar, UIView>();
  registerClass<UITabBarController, UIViewController>();
}
