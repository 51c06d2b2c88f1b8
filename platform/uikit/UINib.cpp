#include "platform/uikit/UINib.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/OSLog.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITableViewCell.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

namespace {
const OSLog& nibLog() {
  static const OSLog log("UIKit", "nib");
  return log;
}

void report(const std::string& message) { nibLog().write(OSLogType::error, message); }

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

std::map<std::string, std::string> attributesOf(const pugi::xml_node& node) {
  std::map<std::string, std::string> out;
  for (auto a : node.attributes()) {
    std::string key = a.name();
    if (key == "class" || key == "id") continue;
    out[key] = a.value();
  }
  return out;
}
}  // namespace

struct UINib::Document {
  pugi::xml_document xml;
};

UINib::~UINib() = default;

std::shared_ptr<UINib> UINib::makeFromText(const std::string& name, const std::string& text) {
  auto nib = std::shared_ptr<UINib>(new UINib());
  nib->name_ = name;
  nib->doc_ = std::make_unique<Document>();
  auto result = nib->doc_->xml.load_string(text.c_str());
  if (!result || !nib->doc_->xml.child("interface")) {
    report("Interface file \"" + name + "\" is not well-formed: " + result.description());
    return nullptr;
  }
  return nib;
}

std::shared_ptr<UINib> UINib::makeFromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  return makeFromText(path.stem().string(), text.str());
}

std::shared_ptr<UINib> UINib::make(const std::string& name) {
  if (auto* text = UIClassRegistry::shared().nibText(name)) return makeFromText(name, *text);
  return makeFromFile(Environment::current().bundlePath() / "Interfaces" / (name + ".xml"));
}

std::vector<std::shared_ptr<UIResponder>> UINib::instantiate(const std::shared_ptr<UIResponder>& owner,
                                                             const std::map<std::string, std::string>&) {
  auto& registry = UIClassRegistry::shared();
  auto root = doc_->xml.child("interface");
  struct Made {
    std::shared_ptr<UIResponder> object;
    std::string cls;
    pugi::xml_node node;
  };
  std::vector<Made> made;  // creation order
  std::map<std::string, Made> byId;
  std::string ownerClass = root.attribute("owner").value();
  if (owner) {
    if (ownerClass.empty()) {
      if (auto vc = std::dynamic_pointer_cast<UIViewController>(owner))
        ownerClass = vc->className();
      else if (auto v = std::dynamic_pointer_cast<UIView>(owner))
        ownerClass = v->className();
    }
    byId["owner"] = {owner, ownerClass, {}};
  }

  std::vector<std::shared_ptr<UIResponder>> top;
  std::function<std::shared_ptr<UIResponder>(const pugi::xml_node&)> build = [&](const pugi::xml_node& node) {
    std::string cls = node.attribute("class").value();
    auto* info = registry.find(cls);
    if (!info || !info->makeWithCoder) {
      report("Unknown class " + cls + " in interface file \"" + name_ + "\"");
      return std::shared_ptr<UIResponder>();
    }
    NSCoder coder(attributesOf(node));
    auto object = info->makeWithCoder(coder);
    if (!object) {
      report("Class " + cls + " refused to be made from interface file \"" + name_ + "\"");
      return object;
    }
    auto view = std::dynamic_pointer_cast<UIView>(object);
    if (view) coder.applyStandardAttributes(*view);
    Made m{object, cls, node};
    made.push_back(m);
    if (auto id = node.attribute("id"); id) byId[id.value()] = m;
    for (auto child : node.children("object")) {
      auto sub = std::dynamic_pointer_cast<UIView>(build(child));
      if (!sub || !view) continue;
      auto cell = std::dynamic_pointer_cast<UITableViewCell>(view);
      (cell ? cell->contentView() : view)->addSubview(sub);
    }
    return object;
  };
  for (auto node : root.children("object"))
    if (auto o = build(node)) top.push_back(o);

  // User-defined attributes, through setters by name.
  for (auto& m : made)
    for (auto a : m.node.children("attribute")) {
      auto* set = registry.attribute(m.cls, a.attribute("key").value());
      if (!set || !(*set)(*m.object, a.attribute("value").value()))
        report("Class " + m.cls + " has no attribute " + a.attribute("key").value());
    }
  // Outlets, then actions.
  for (auto o : root.children("outlet")) {
    auto src = byId.find(o.attribute("source").value());
    auto dst = byId.find(o.attribute("destination").value());
    std::string property = o.attribute("property").value();
    if (src == byId.end() || dst == byId.end()) {
      report("Outlet " + property + " in \"" + name_ + "\" names a missing object");
      continue;
    }
    auto* set = registry.outlet(src->second.cls, property);
    if (!set) {
      report("Class " + src->second.cls + " has no outlet " + property);
      continue;
    }
    (*set)(*src->second.object, dst->second.object);
  }
  for (auto a : root.children("action")) {
    auto src = byId.find(a.attribute("source").value());
    auto dst = byId.find(a.attribute("destination").value());
    std::string selector = a.attribute("selector").value();
    auto control = src == byId.end() ? nullptr : std::dynamic_pointer_cast<UIControl>(src->second.object);
    auto event = eventNames().find(a.attribute("event").value());
    if (!control || dst == byId.end() || event == eventNames().end()) {
      report("Action " + selector + " in \"" + name_ + "\" is not connectable");
      continue;
    }
    if (!registry.action(dst->second.cls, selector)) {
      report("Class " + dst->second.cls + " has no action " + selector);
      continue;
    }
    std::weak_ptr<UIResponder> target = dst->second.object;
    std::string cls = dst->second.cls;
    control->addTarget(
        std::weak_ptr<void>(dst->second.object), selector,
        [target, cls, selector](UIControl& sender) {
          if (auto t = target.lock()) UIClassRegistry::shared().performAction(*t, cls, selector, &sender);
        },
        event->second);
  }
  for (auto& m : made) {
    if (auto v = std::dynamic_pointer_cast<UIView>(m.object))
      v->awakeFromNib();
    else if (auto vc = std::dynamic_pointer_cast<UIViewController>(m.object))
      vc->awakeFromNib();
  }
  return top;
}

std::vector<std::string> UINib::unresolvedNames(const std::string& ownerClassIn) const {
  auto& registry = UIClassRegistry::shared();
  auto root = doc_->xml.child("interface");
  std::vector<std::string> out;
  std::map<std::string, std::string> classOf;
  std::string ownerClass = root.attribute("owner").value();
  if (ownerClass.empty()) ownerClass = ownerClassIn;
  if (!ownerClass.empty()) {
    classOf["owner"] = ownerClass;
    if (!registry.find(ownerClass)) out.push_back("class " + ownerClass);
  }
  std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& node) {
    std::string cls = node.attribute("class").value();
    if (!registry.find(cls)) out.push_back("class " + cls);
    if (auto id = node.attribute("id"); id) classOf[id.value()] = cls;
    for (auto a : node.children("attribute"))
      if (!registry.attribute(cls, a.attribute("key").value()))
        out.push_back("attribute " + cls + "." + a.attribute("key").value());
    for (auto c : node.children("object")) walk(c);
  };
  for (auto n : root.children("object")) walk(n);
  for (auto o : root.children("outlet")) {
    auto src = classOf.find(o.attribute("source").value());
    std::string property = o.attribute("property").value();
    if (src == classOf.end() || !classOf.count(o.attribute("destination").value()) ||
        !registry.outlet(src->second, property))
      out.push_back(std::string("outlet ") + (src == classOf.end() ? "?" : src->second) + "." + property);
  }
  for (auto a : root.children("action")) {
    auto dst = classOf.find(a.attribute("destination").value());
    std::string selector = a.attribute("selector").value();
    if (dst == classOf.end() || !registry.action(dst->second, selector) ||
        !eventNames().count(a.attribute("event").value()))
      out.push_back(std::string("action ") + (dst == classOf.end() ? "?" : dst->second) + "." + selector);
  }
  return out;
}
