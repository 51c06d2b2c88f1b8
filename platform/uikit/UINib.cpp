/*
 * Turns an XML interface description into live UIKit objects, using the class registry to make
 * them and to look up their attributes, outlets and actions. The text is parsed once into a
 * document the nib keeps, and instantiate walks it afresh at each call. It first reports what
 * unresolvedNames finds, then works in a fixed order: objects, constraints, user-defined
 * attributes, outlets, actions, awakeFromNib. Later steps find objects through an id map that
 * lives for one call. Both methods share the name tables and the placement rule, so a name added
 * there is accepted by the check and the build together.
 */
#include "platform/uikit/UINib.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/OSLog.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITableViewCell.h"

#include <pugixml.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace {
const OSLog& nibLog() {
  static const OSLog log("UIKit", "nib");
  return log;
}

void report(const std::string& message) { nibLog().write(OSLogType::error, message); }

// The table is a function-local static, built on first use. Lookups are exact and case-sensitive,
// so "TouchDown" is not found, and an action from a control with that event is left unconnected.
const std::map<std::string, unsigned>& eventNames() {
  static const std::map<std::string, unsigned> names = {
      {"touchDown", UIControlEventTouchDown},
      {"touchUpInside", UIControlEventTouchUpInside},
      {"touchUpOutside", UIControlEventTouchUpOutside},
      {"touchCancel", UIControlEventTouchCancel},
      {"valueChanged", UIControlEventValueChanged},
      {"primaryActionTriggered", UIControlEventPrimaryActionTriggered},
      {"editingDidBegin", UIControlEventEditingDidBegin},
      {"editingChanged", UIControlEventEditingChanged},
      {"editingDidEnd", UIControlEventEditingDidEnd},
      {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
  };
  return names;
}

// Serves both ends of a constraint. A name missing here makes unresolvedNames report the
// constraint, and instantiate then skips it if that end is in use.
const std::map<std::string, NSLayoutAttribute>& layoutAttributeNames() {
  static const std::map<std::string, NSLayoutAttribute> names = {
      {"left", NSLayoutAttribute::left},
      {"right", NSLayoutAttribute::right},
      {"top", NSLayoutAttribute::top},
      {"bottom", NSLayoutAttribute::bottom},
      {"leading", NSLayoutAttribute::leading},
      {"trailing", NSLayoutAttribute::trailing},
      {"width", NSLayoutAttribute::width},
      {"height", NSLayoutAttribute::height},
      {"centerX", NSLayoutAttribute::centerX},
      {"centerY", NSLayoutAttribute::centerY},
      {"lastBaseline", NSLayoutAttribute::lastBaseline},
      {"firstBaseline", NSLayoutAttribute::firstBaseline},
      {"leftMargin", NSLayoutAttribute::leftMargin},
      {"rightMargin", NSLayoutAttribute::rightMargin},
      {"topMargin", NSLayoutAttribute::topMargin},
      {"bottomMargin", NSLayoutAttribute::bottomMargin},
      {"leadingMargin", NSLayoutAttribute::leadingMargin},
      {"trailingMargin", NSLayoutAttribute::trailingMargin},
      {"centerXWithinMargins", NSLayoutAttribute::centerXWithinMargins},
      {"centerYWithinMargins", NSLayoutAttribute::centerYWithinMargins},
  };
  return names;
}

const std::map<std::string, NSLayoutRelation>& relationNames() {
  static const std::map<std::string, NSLayoutRelation> names = {
      {"equal", NSLayoutRelation::equal},
      {"lessThanOrEqual", NSLayoutRelation::lessThanOrEqual},
      {"greaterThanOrEqual", NSLayoutRelation::greaterThanOrEqual}};
  return names;
}

// These are the keys checkConstraint accepts. A key outside the set is reported, but the
// constraint is still made from the keys that are known, so a new key must be added here as well
// as read in instantiate.
const std::set<std::string>& constraintKeys() {
  static const std::set<std::string> keys = {"id",         "firstItem",       "firstAttribute", "relation",
                                             "secondItem", "secondAttribute", "multiplier",     "constant",
                                             "priority",   "identifier",      "active"};
  return keys;
}

// The guides a constraint may name after an object's id.
const std::set<std::string>& guideNames() {
  static const std::set<std::string> names = {"safeAreaLayoutGuide", "layoutMarginsGuide", "contentLayoutGuide",
                                              "frameLayoutGuide"};
  return names;
}

// The singular and plural spellings are both accepted, and the build treats them alike: each bar
// item found under one of them is appended to that side's list.
const std::set<std::string>& barItemKeys() {
  static const std::set<std::string> keys = {"leftBarButtonItem", "leftBarButtonItems", "rightBarButtonItem",
                                             "rightBarButtonItems", "backBarButtonItem"};
  return keys;
}

// Deeper nesting than any screen needs is refused rather than risk the stack.
constexpr int kMaxDepth = 200;

// Attributes of an object element that say where it stands rather than what it is.
bool isStructural(const std::string& key) { return key == "class" || key == "id" || key == "key"; }

// Leaves out class, id and key, which the nib handles itself. Passed on, they would be applied to
// the object as if they were properties of it.
NSCoder::Attributes attributesOf(const pugi::xml_node& node) {
  NSCoder::Attributes out;
  for (auto a : node.attributes())
    if (!isStructural(a.name())) out.emplace_back(a.name(), a.value());
  return out;
}

// A missing attribute counts as success and leaves out as it was, so the caller sets the default
// first. False means that the attribute is there but cannot be read as a number; out is untouched
// then too.
bool readNumber(const pugi::xml_node& node, const char* key, double& out) {
  auto a = node.attribute(key);
  if (!a) return true;
  std::optional<double> v;
  if (!NSCoder::readValue(a.value(), v)) return false;
  out = *v;
  return true;
}

// Whether an object of class `child` may stand in one of class `parent` under `key`.
bool placementAllowed(const UIClassRegistry& registry, const std::string& parent, const std::string& child,
                      const std::string& key) {
  // A navigation item is matched by its exact class name and takes bar items under the five bar
  // keys, or a view as titleView. Any other parent must be a view and the child must carry no key:
  // a UIView with key "titleView" inside a UIStackView is refused.
  bool childIsView = registry.isSubclass(child, "UIView");
  if (parent == "UINavigationItem") {
    if (child == "UIBarButtonItem") return barItemKeys().count(key) != 0;
    return childIsView && key == "titleView";
  }
  if (!key.empty() || !registry.isSubclass(parent, "UIView")) return false;
  // A navigation item fits just in a navigation bar, where place() pushes it rather than adding it
  // as a subview.
  if (child == "UINavigationItem") return registry.isSubclass(parent, "UINavigationBar");
  return childIsView;
}

// Names a constraint in reports by its id, or else by its first end: firstItem "header" with
// firstAttribute "top" gives "constraint header.top".
std::string describeConstraint(const pugi::xml_node& node) {
  if (auto id = node.attribute("id")) return std::string("constraint ") + id.value();
  return std::string("constraint ") + node.attribute("firstItem").value() + "." +
         node.attribute("firstAttribute").value();
}
}  // namespace

// Wraps the parsed tree so that users of the nib's header need not see pugixml. The xml_node
// handles used while instantiating point into this tree, so it must outlive them.
struct UINib::Document {
  pugi::xml_document xml;
};

// Defaulted here, after Document is complete, so that destroying doc_ sees the whole type.
UINib::~UINib() = default;

// Returns null, after a report, both for text that does not parse and for parsed text without an
// "interface" root. The other methods therefore take that root for granted.
std::shared_ptr<UINib> UINib::makeFromText(const std::string& name, const std::string& text) {
  auto nib = std::shared_ptr<UINib>(new UINib());
  nib->name_ = name;
  nib->doc_ = std::make_unique<Document>();
  // pugixml parses its own copy of the string, so the caller's text need not outlive the call.
  auto result = nib->doc_->xml.load_string(text.c_str());
  if (!result || !nib->doc_->xml.child("interface")) {
    report("Interface file \"" + name + "\" is not well-formed: " + result.description());
    return nullptr;
  }
  return nib;
}

// An unreadable path gives null without a report, while a file that opens but holds bad XML is
// reported by makeFromText. The nib's name is the file name without its extension: "Login.xml"
// becomes "Login".
std::shared_ptr<UINib> UINib::makeFromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  return makeFromText(path.stem().string(), text.str());
}

// Text registered under the name wins over a file in the bundle. If that text fails to parse the
// result is null; the file is not tried as a second choice.
std::shared_ptr<UINib> UINib::make(const std::string& name) {
  if (auto* text = UIClassRegistry::shared().nibText(name)) return makeFromText(name, *text);
  return makeFromFile(Environment::current().bundlePath() / "Interfaces" / (name + ".xml"));
}

// Parts that cannot be made are reported and left out, and the rest is still built, so the caller
// gets a partial result rather than none. The returned list holds the outermost objects that are
// responders, in file order.
std::vector<std::shared_ptr<UIResponder>> UINib::instantiate(const std::shared_ptr<UIResponder>& owner,
                                                             const std::map<std::string, std::string>&) {
  auto& registry = UIClassRegistry::shared();
  auto root = doc_->xml.child("interface");
  struct Made {
    UINibObject object;
    std::string cls;
    pugi::xml_node node;
    bool topLevel = false;
  };
  // A parent is added before its children, because build appends the object before it descends.
  // The attribute step and the awakeFromNib step follow this order.
  std::vector<Made> made;  // creation order
  std::map<std::string, Made> byId;
  // The file's own owner attribute takes precedence over the class name of the object passed in.
  // This class decides which outlets and actions the registry offers for the owner.
  std::string ownerClass = root.attribute("owner").value();
  if (owner) {
    if (ownerClass.empty()) {
      if (auto vc = std::dynamic_pointer_cast<UIViewController>(owner))
        ownerClass = vc->className();
      else if (auto v = std::dynamic_pointer_cast<UIView>(owner))
        ownerClass = v->className();
    }
    // The owner is reachable under the id "owner" but is not in made, so it gets no user-defined
    // attributes and no awakeFromNib from here. With no owner passed, connections that name it
    // find nothing.
    byId["owner"] = {UINibObject(owner), ownerClass, {}, false};
  }
  // What nothing knows is said once, then left out below without another word.
  for (auto& name : unresolvedNames(ownerClass)) {
    // Entries from unresolvedNames begin with their kind. The six characters of "class " are cut
    // off here, so "class FooView" is reported as "Unknown class FooView".
    if (name.starts_with("class "))
      report("Unknown class " + name.substr(6) + " in interface file \"" + name_ + "\"");
    else
      report("Interface file \"" + name_ + "\" names what nothing knows: " + name);
  }

  struct Pending {
    pugi::xml_node node;
    std::string enclosing;  // the id of the object it stands in, if any
    UINibObject enclosingObject;
  };
  // Constraints are gathered during the walk and made afterwards, since one may name an object
  // that stands later in the file. The enclosing object is kept with each, so it can serve as
  // first item even when it has no id.
  std::vector<Pending> constraints;
  std::vector<std::shared_ptr<UIResponder>> top;

  // Puts a finished child into its parent. A refused placement returns silently, because
  // unresolvedNames has reported it; the child still exists and can be found by its id, but is not
  // attached to the parent.
  auto place = [&](const Made& parent, const Made& child, const std::string& key) {
    if (!placementAllowed(registry, parent.cls, child.cls, key)) return;
    if (auto item = parent.object.as<UINavigationItem>()) {
      if (auto bar = child.object.as<UIBarButtonItem>()) {
        if (key == "leftBarButtonItem" || key == "leftBarButtonItems") {
          // The setter replaces the list, so the present items are copied, extended and set again.
          // Two children under leftBarButtonItem thus both stay, in file order.
          auto items = item->leftBarButtonItems();
          items.push_back(bar);
          item->setLeftBarButtonItems(items);
        } else if (key == "rightBarButtonItem" || key == "rightBarButtonItems") {
          auto items = item->rightBarButtonItems();
          items.push_back(bar);
          item->setRightBarButtonItems(items);
        } else {
          item->setBackBarButtonItem(bar);
        }
      } else if (auto v = child.object.as<UIView>()) {
        item->setTitleView(v);
      }
      return;
    }
    auto view = parent.object.as<UIView>();
    if (auto item = child.object.as<UINavigationItem>()) {
      if (auto bar = std::dynamic_pointer_cast<UINavigationBar>(view)) bar->pushItem(item);
      return;
    }
    auto sub = child.object.as<UIView>();
    if (!view || !sub) return;
    // The more special containers are tested before the plain view. Subviews of a stack must be
    // arranged ones to take part in its layout, and those of a cell belong in its content view.
    if (auto stack = std::dynamic_pointer_cast<UIStackView>(view))
      stack->addArrangedSubview(sub);
    else if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(view))
      cell->contentView()->addSubview(sub);
    else
      view->addSubview(sub);
  };

  // Makes one object and then, depth first, its children. It is a std::function because it calls
  // itself. An empty result drops the whole subtree, with the constraints inside it, since the
  // children are not visited.
  std::function<std::optional<Made>(const pugi::xml_node&, int)> build = [&](const pugi::xml_node& node, int depth) {
    bool topLevel = depth == 0;
    std::string cls = node.attribute("class").value();
    auto* info = registry.find(cls);
    // Outermost objects have depth 0, so depth 200 is still built and 201 is refused. The unknown
    // class or the excess depth has been reported before.
    if (!info || depth > kMaxDepth) return std::optional<Made>();
    UINibObject object;
    if (info->makeWithCoder) {
      NSCoder coder(attributesOf(node), cls);
      // A class with a coder maker gets the attributes while it is being made and may refuse by
      // returning null. A view then has the standard attributes applied, other responders all of
      // theirs.
      auto responder = info->makeWithCoder(coder);
      if (!responder) {
        report("Class " + cls + " refused to be made from interface file \"" + name_ + "\"");
        return std::optional<Made>();
      }
      object = UINibObject(responder);
      if (auto view = std::dynamic_pointer_cast<UIView>(responder))
        coder.applyStandardAttributes(*view);
      else
        coder.applyAttributes(object);
    } else if (info->makePlain) {
      // A class without a coder maker is made bare and takes its attributes afterwards.
      object = info->makePlain();
      NSCoder(attributesOf(node), cls).applyAttributes(object);
    } else {
      return std::optional<Made>();
    }
    Made m{object, cls, node, topLevel};
    made.push_back(m);
    // With a repeated id the later object replaces the earlier one in the map, so connections go
    // to the later; both are still built.
    if (auto id = node.attribute("id"); id) byId[id.value()] = m;
    for (auto child : node.children()) {
      std::string element = child.name();
      if (element == "object") {
        // The child's own subtree is complete before the child is placed, so a parent receives a
        // filled view.
        if (auto sub = build(child, depth + 1)) place(m, *sub, child.attribute("key").value());
      } else if (element == "constraint") {
        constraints.push_back({child, node.attribute("id").value(), object});
      }
    }
    return std::optional<Made>(m);
  };
  for (auto node : root.children()) {
    std::string element = node.name();
    if (element == "object") {
      // A top-level object that is no responder is left out of the result, though it was built and
      // can still be named by id.
      if (auto m = build(node, 0); m && m->object.responder()) top.push_back(m->object.responder());
    } else if (element == "constraint") {
      constraints.push_back({node, {}, {}});
    }
  }

  // Constraints, once every object exists.
  auto itemOf = [&](const std::string& ref, const Pending& p) -> std::optional<NSLayoutItem> {
    // A reference is split at its first dot: "list.contentLayoutGuide" gives id "list" and guide
    // "contentLayoutGuide". An entirely empty reference means the view the constraint stands in,
    // and a guide the view does not offer gives no item.
    std::string id = ref, guide;
    if (auto dot = ref.find('.'); dot != std::string::npos) id = ref.substr(0, dot), guide = ref.substr(dot + 1);
    std::shared_ptr<UIView> view;
    if (id.empty() && ref.empty())
      view = p.enclosingObject.as<UIView>();
    else if (auto it = byId.find(id); it != byId.end())
      view = it->second.object.as<UIView>();
    if (!view) return std::nullopt;
    if (guide == "safeAreaLayoutGuide") return NSLayoutItem{{}, view->safeAreaLayoutGuide()};
    if (guide == "layoutMarginsGuide") return NSLayoutItem{{}, view->layoutMarginsGuide()};
    if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(view)) {
      if (guide == "contentLayoutGuide") return NSLayoutItem{{}, scroll->contentLayoutGuide()};
      if (guide == "frameLayoutGuide") return NSLayoutItem{{}, scroll->frameLayoutGuide()};
    }
    if (!guide.empty()) return std::nullopt;
    return NSLayoutItem{view, {}};
  };
  std::vector<std::shared_ptr<NSLayoutConstraint>> activate;
  for (auto& p : constraints) {
    auto n = p.node;
    auto first = itemOf(n.attribute("firstItem").value(), p);
    auto firstAttribute = layoutAttributeNames().find(n.attribute("firstAttribute").value());
    std::string secondRef = n.attribute("secondItem").value();
    // An empty secondItem is valid and means no second item, unlike an empty firstItem. So
    // firstAttribute "width" with constant "44" fixes the width at 44.
    std::optional<NSLayoutItem> second = secondRef.empty() ? std::optional(NSLayoutItem{}) : itemOf(secondRef, p);
    // A missing secondAttribute repeats the first: "top" against another item means top to top.
    std::string secondName = n.attribute("secondAttribute").as_string(n.attribute("firstAttribute").value());
    auto secondAttribute = layoutAttributeNames().find(secondName);
    auto relation = relationNames().find(n.attribute("relation").as_string("equal"));
    double multiplier = 1, constant = 0, priority = UILayoutPriorityRequired;
    std::optional<bool> active = true;
    if (auto a = n.attribute("active")) {
      // Without the attribute the constraint is active. If it is present, the default is cleared
      // first, so that an unreadable value stays empty and skips the constraint instead of passing
      // as true.
      active.reset();
      NSCoder::readValue(a.value(), active);
    }
    if (!first || firstAttribute == layoutAttributeNames().end() || !second ||
        (!secondRef.empty() && secondAttribute == layoutAttributeNames().end()) || relation == relationNames().end() ||
        !readNumber(n, "multiplier", multiplier) || !readNumber(n, "constant", constant) ||
        !readNumber(n, "priority", priority) || !active)
      continue;  // reported with the file's unknown names
    auto c = NSLayoutConstraint::make(*first, firstAttribute->second, relation->second, *second,
                                      secondRef.empty() ? NSLayoutAttribute::notAnAttribute : secondAttribute->second,
                                      multiplier, constant);
    c->setPriority(UILayoutPriority(priority));
    c->setIdentifier(n.attribute("identifier").value());
    // Registering the constraint lets an outlet name it. This happens for inactive ones too, so
    // code can hold one and activate it later.
    if (auto id = n.attribute("id"); id) byId[id.value()] = {UINibObject(c), "NSLayoutConstraint", n, false};
    // A nested view that a constraint places (as its first item) no longer takes its frame from
    // its mask; one that is only related to keeps its frame.
    if (auto v = c->firstItemRef().view.lock())
      for (auto& m : made)
        if (m.object.responder() == v && !m.topLevel && !m.node.attribute("translatesAutoresizingMaskIntoConstraints"))
          v->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (*active) activate.push_back(c);
  }
  // Activation waits until all constraints are made and the mask flags above are cleared, so no
  // view is still translating its mask while its constraints come into force. A constraint that
  // stays inactive is reported, and the rest go on.
  for (auto& c : activate) {
    c->setActive(true);
    if (!c->isActive()) report("Interface file \"" + name_ + "\": " + c->description() + " cannot be activated");
  }

  // User-defined attributes, through the class's table.
  for (auto& m : made)
    for (auto a : m.node.children("attribute")) {
      // A null entry is an attribute the registry does not know, reported earlier; here the one
      // new failure is a setter that refuses the value.
      auto* set = registry.attributeOf(m.object, m.cls, a.attribute("key").value());
      if (set && !set->apply(m.object, a.attribute("value").value()))
        report("Class " + m.cls + " refused attribute " + a.attribute("key").value());
    }
  // Outlets, then actions.
  for (auto o : root.children("outlet")) {
    auto src = byId.find(o.attribute("source").value());
    auto dst = byId.find(o.attribute("destination").value());
    std::string property = o.attribute("property").value();
    // This also catches an object that the file declares but that was not built, such as one whose
    // class refused, which the name check cannot tell.
    if (src == byId.end() || dst == byId.end()) {
      report("Outlet " + property + " in \"" + name_ + "\" names a missing object");
      continue;
    }
    // A null setter means an unknown outlet, already reported. A setter that returns false could
    // not take an object of the destination's type.
    auto* set = registry.outlet(src->second.cls, property);
    if (set && !(*set)(src->second.object, dst->second.object))
      report("Outlet " + src->second.cls + "." + property + " in \"" + name_ + "\" cannot hold a " + dst->second.cls);
  }
  for (auto a : root.children("action")) {
    auto src = byId.find(a.attribute("source").value());
    auto dst = byId.find(a.attribute("destination").value());
    std::string selector = a.attribute("selector").value();
    // Skipped without a report here: unresolvedNames has already listed wrong ids and unknown
    // selectors.
    if (src == byId.end() || dst == byId.end() || !registry.action(dst->second.cls, selector)) continue;
    // The handlers capture the target weakly, so a control does not keep its target alive, and an
    // action sent after the target is gone does nothing. Class and selector are captured by value,
    // as they must outlive this call.
    std::weak_ptr<UIResponder> target = dst->second.object.responder();
    std::string cls = dst->second.cls;
    if (auto item = src->second.object.as<UIBarButtonItem>()) {
      // A bar item has one action and needs no event name, so the event attribute is not read for
      // it. The sender is turned back into a shared pointer because UINibObject is made from one.
      item->setAction([target, cls, selector](UIBarButtonItem& sender) {
        if (auto t = target.lock())
          UIClassRegistry::shared().performAction(
              *t, cls, selector, UINibObject(std::static_pointer_cast<UIBarButtonItem>(sender.shared_from_this())));
      });
      continue;
    }
    auto control = src->second.object.as<UIControl>();
    auto event = eventNames().find(a.attribute("event").value());
    // A control needs a known event and a target that is a live responder; otherwise the action is
    // left out.
    if (!control || event == eventNames().end() || target.expired()) continue;
    control->addTarget(
        std::weak_ptr<void>(target.lock()), selector,
        [target, cls, selector](UIControl& sender) {
          if (auto t = target.lock()) UIClassRegistry::shared().performAction(*t, cls, selector, &sender);
        },
        event->second);
  }
  // Runs last, so each object wakes with its constraints, attributes, outlets and actions in
  // place. Parents wake before their children.
  for (auto& m : made) {
    if (auto v = m.object.as<UIView>())
      v->awakeFromNib();
    else if (auto vc = m.object.as<UIViewController>())
      vc->awakeFromNib();
  }
  return top;
}

// Checks the file against the registry without making an object, so it can run on its own. The
// result lists each problem once, in the order found, and is empty when nothing is wrong.
std::vector<std::string> UINib::unresolvedNames(const std::string& ownerClassIn) const {
  auto& registry = UIClassRegistry::shared();
  auto root = doc_->xml.child("interface");
  std::vector<std::string> out;
  auto add = [&](const std::string& name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  };
  std::map<std::string, std::string> classOf;
  std::string ownerClass = root.attribute("owner").value();
  if (ownerClass.empty()) ownerClass = ownerClassIn;
  if (!ownerClass.empty()) {
    classOf["owner"] = ownerClass;
    if (!registry.find(ownerClass)) add("class " + ownerClass);
  }
  // First every id, so that a constraint or outlet may name an object that comes later.
  std::function<void(const pugi::xml_node&, int)> collect = [&](const pugi::xml_node& node, int depth) {
    // Stops at the same depth limit as the build, so a deeply nested file cannot exhaust the stack
    // here either.
    if (depth > kMaxDepth) return;
    for (auto child : node.children()) {
      std::string element = child.name();
      // Only the class is recorded for an id, which is enough to check references. Constraints
      // count as NSLayoutConstraint, so outlets to them resolve.
      if (auto id = child.attribute("id"); id && element == "object")
        classOf[id.value()] = child.attribute("class").value();
      if (auto id = child.attribute("id"); id && element == "constraint") classOf[id.value()] = "NSLayoutConstraint";
      if (element == "object") collect(child, depth + 1);
    }
  };
  collect(root, 0);

  // Tells an unknown attribute from a known one with a bad value: if UILabel has "alpha", the text
  // "abc" for it gives "value UILabel.alpha=abc".
  auto checkValue = [&](const std::string& cls, const std::string& key, const std::string& value) {
    auto* attribute = registry.attribute(cls, key);
    if (!attribute)
      add("attribute " + cls + "." + key);
    else if (!attribute->accepts(value))
      add("value " + cls + "." + key + "=" + value);
  };
  // Mirrors itemOf in instantiate, but works on class names instead of objects. The two must
  // accept the same references, or a constraint would be dropped without a report.
  auto checkItem = [&](const std::string& ref, bool nested) {
    if (ref.empty()) return nested;
    std::string id = ref, guide;
    if (auto dot = ref.find('.'); dot != std::string::npos) id = ref.substr(0, dot), guide = ref.substr(dot + 1);
    auto it = classOf.find(id);
    if (it == classOf.end() || !registry.isSubclass(it->second, "UIView")) return false;
    // These two guides belong to scroll views, so on a plain view the reference is wrong.
    if (guide == "contentLayoutGuide" || guide == "frameLayoutGuide")
      return registry.isSubclass(it->second, "UIScrollView");
    return guide.empty() || guideNames().count(guide) != 0;
  };
  // Tests every part separately, so one constraint may give several entries. The second item is
  // checked as not nested, since an empty one is no reference to the enclosing view.
  auto checkConstraint = [&](const pugi::xml_node& n, bool nested) {
    std::string what = describeConstraint(n);
    for (auto a : n.attributes())
      if (!constraintKeys().count(a.name())) add(what + ": key " + a.name());
    if (!checkItem(n.attribute("firstItem").value(), nested)) add(what + ": item " + n.attribute("firstItem").value());
    std::string second = n.attribute("secondItem").value();
    if (!second.empty() && !checkItem(second, false)) add(what + ": item " + second);
    std::string fa = n.attribute("firstAttribute").value();
    if (!layoutAttributeNames().count(fa)) add(what + ": attribute " + fa);
    if (auto sa = n.attribute("secondAttribute"); sa && !layoutAttributeNames().count(sa.value()))
      add(what + ": attribute " + sa.value());
    if (auto r = n.attribute("relation"); r && !relationNames().count(r.value())) add(what + ": relation " + r.value());
    for (const char* key : {"multiplier", "constant", "priority"}) {
      double v = 0;
      if (!readNumber(n, key, v)) add(what + ": " + key + " " + n.attribute(key).value());
    }
    std::optional<bool> active;
    if (auto a = n.attribute("active"); a && !NSCoder::readValue(a.value(), active))
      add(what + ": active " + a.value());
  };
  std::function<void(const pugi::xml_node&, const std::string&, int)> walk = [&](const pugi::xml_node& node,
                                                                                 const std::string& parent, int depth) {
    // Reports the depth once and gives up this branch; siblings are still checked.
    if (depth > kMaxDepth) return add("nesting deeper than " + std::to_string(kMaxDepth));
    std::string cls = node.attribute("class").value();
    bool known = registry.find(cls) != nullptr;
    if (!known) add("class " + cls);
    // Placement is judged when both classes are known, so an unknown class does not bring a second
    // complaint about where it stands. Outermost objects have an empty parent and no placement to
    // check.
    if (known && !parent.empty() && registry.find(parent) &&
        !placementAllowed(registry, parent, cls, node.attribute("key").value()))
      add("placement " + cls + (node.attribute("key") ? std::string(" as ") + node.attribute("key").value() : "") +
          " in " + parent);
    if (known)
      for (auto a : node.attributes())
        if (!isStructural(a.name())) checkValue(cls, a.name(), a.value());
    // Children of an unknown class are still walked, so one pass lists the bad names below it too,
    // although instantiate would drop that subtree.
    for (auto child : node.children()) {
      std::string element = child.name();
      if (element == "object")
        walk(child, cls, depth + 1);
      else if (element == "attribute") {
        if (known) checkValue(cls, child.attribute("key").value(), child.attribute("value").value());
      } else if (element == "constraint")
        checkConstraint(child, registry.isSubclass(cls, "UIView"));
      else
        add("element " + element);
    }
  };
  // Outlets and actions are accepted directly under the root, where instantiate reads them; inside
  // an object they are reported as unknown elements. A constraint here has no enclosing view, so
  // it must name its first item.
  for (auto node : root.children()) {
    std::string element = node.name();
    if (element == "object")
      walk(node, "", 0);
    else if (element == "constraint")
      checkConstraint(node, false);
    else if (element != "outlet" && element != "action")
      add("element " + element);
  }
  for (auto o : root.children("outlet")) {
    auto src = classOf.find(o.attribute("source").value());
    std::string property = o.attribute("property").value();
    // An unknown source shows as "?", as in "outlet ?.title". With a known source, a missing
    // destination and an unknown property give the same entry.
    if (src == classOf.end() || !classOf.count(o.attribute("destination").value()) ||
        !registry.outlet(src->second, property))
      add(std::string("outlet ") + (src == classOf.end() ? "?" : src->second) + "." + property);
  }
  for (auto a : root.children("action")) {
    auto src = classOf.find(a.attribute("source").value());
    auto dst = classOf.find(a.attribute("destination").value());
    std::string selector = a.attribute("selector").value();
    // The source must be a bar item, or a control with a known event name, matching the two
    // branches that connect actions in instantiate. The entry names the destination's class, since
    // that is where the selector is looked up.
    bool fromItem = src != classOf.end() && src->second == "UIBarButtonItem";
    bool fromControl = src != classOf.end() && registry.isSubclass(src->second, "UIControl") &&
                       eventNames().count(a.attribute("event").value());
    if (dst == classOf.end() || !registry.action(dst->second, selector) || !(fromItem || fromControl))
      add(std::string("action ") + (dst == classOf.end() ? "?" : dst->second) + "." + selector);
  }
  return out;
}
