/*
 * Creates layout constraints, ties them to a view while they are active, and prints them for logs.
 * Both make overloads end in the one that takes NSLayoutItem. setActive looks for the nearest view
 * that contains both items and passes the constraint to it; the weak holder_ is what tells active
 * from inactive. A new constant or priority goes through changed(), which asks that holder for a
 * new layout and does nothing while there is none. constraintsWithVisualFormat parses a small text
 * format into two constraints, which it returns inactive.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include "platform/uikit/UIView.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

std::shared_ptr<UIView> NSLayoutItem::owningView() const {
  // The view is tried first, then the guide; null means that the item was empty or that what it
  // referred to is gone.
  if (auto v = view.lock()) return v;
  if (auto g = guide.lock()) return g->owningView();
  return nullptr;
}

bool NSLayoutItem::operator==(const NSLayoutItem& o) const {
  // Expired references lock to null, so an item whose view has been destroyed compares equal to an
  // empty one.
  return view.lock() == o.view.lock() && guide.lock() == o.guide.lock();
}

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::make(NSLayoutItem first, NSLayoutAttribute fa,
                                                             NSLayoutRelation rel, NSLayoutItem second,
                                                             NSLayoutAttribute sa, CGFloat multiplier,
                                                             CGFloat constant) {
  auto c = std::make_shared<NSLayoutConstraint>();
  c->first_ = std::move(first);
  c->firstAttribute_ = fa;
  c->relation_ = rel;
  c->second_ = std::move(second);
  // Without a second item the attribute is forced to notAnAttribute, whatever the caller passed.
  // description() relies on this to print only the constant.
  c->secondAttribute_ = c->second_.isNone() ? NSLayoutAttribute::notAnAttribute : sa;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::make(const std::shared_ptr<UIView>& item, NSLayoutAttribute a,
                                                             NSLayoutRelation rel,
                                                             const std::shared_ptr<UIView>& toItem,
                                                             NSLayoutAttribute ta, CGFloat multiplier,
                                                             CGFloat constant) {
  // A null toItem makes an empty second item, so the result is a constraint against the constant
  // alone.
  return make(NSLayoutItem{item, {}}, a, rel, NSLayoutItem{toItem, {}}, ta, multiplier, constant);
}

namespace {

std::shared_ptr<UIView> commonAncestor(const std::shared_ptr<UIView>& a, const std::shared_ptr<UIView>& b) {
  // With one side missing the other view is the answer, so a fixed width is held by the view it
  // sizes. Two nulls give null.
  if (!a) return b;
  if (!b) return a;
  // Climbs from a and stops at the first view that also contains b, hence the nearest one. The
  // walk starts at a itself, so a parent constrained to its own child is the holder.
  for (auto v = a; v; v = v->superview())
    if (b->isDescendant(*v)) return v;
  return nullptr;
}

}  // namespace

void NSLayoutConstraint::setActive(bool active) {
  // Asking for the present state does nothing, so activating twice does not register the
  // constraint twice. A constraint whose holder was destroyed counts as inactive and can be
  // activated again.
  if (active == isActive()) return;
  if (!active) {
    if (auto h = holder()) h->deactivate(shared_from_this());
    return;
  }
  // The views must already share a hierarchy: a label constrained to a card before it is added to
  // it finds no common ancestor and stays inactive.
  auto a = first_.owningView(), b = second_.owningView();
  auto holder = commonAncestor(a, b);
  if (!holder) {
    // The platform stops the program here; a clear line and an inactive constraint serve better.
    std::fprintf(stderr, "Unable to activate constraint with items that have no common ancestor: %s\n",
                 description().c_str());
    return;
  }
  holder->activate(shared_from_this());
}

void NSLayoutConstraint::activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& cs) {
  // Goes one by one in list order, skipping nulls; one that cannot be activated does not stop
  // those after it.
  for (auto& c : cs)
    if (c) c->setActive(true);
}

void NSLayoutConstraint::deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& cs) {
  for (auto& c : cs)
    if (c) c->setActive(false);
}

void NSLayoutConstraint::changed() {
  auto h = holder();
  // While inactive there is no layout to redo; the new value simply stays stored in the
  // constraint.
  if (!h) return;
  h->noteEngineChange();
  h->setNeedsLayout();
}

void NSLayoutConstraint::setConstant(CGFloat c) {
  if (c == constant_) return;
  constant_ = c;
  changed();
}

void NSLayoutConstraint::setPriority(UILayoutPriority p) {
  if (p == priority_) return;
  priority_ = p;
  changed();
}

namespace {
std::string number(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros, so 16.0 prints as "16"; its longest
  // output fits well within 32 characters.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
}  // namespace

const char* layoutAttributeName(NSLayoutAttribute attribute) {
  // There is no default case, so a compiler can warn about an enumerator without a name; the final
  // return covers values outside the enumeration.
  switch (attribute) {
    case NSLayoutAttribute::left: return "left";
    case NSLayoutAttribute::right: return "right";
    case NSLayoutAttribute::top: return "top";
    case NSLayoutAttribute::bottom: return "bottom";
    case NSLayoutAttribute::leading: return "leading";
    case NSLayoutAttribute::trailing: return "trailing";
    case NSLayoutAttribute::width: return "width";
    case NSLayoutAttribute::height: return "height";
    case NSLayoutAttribute::centerX: return "centerX";
    case NSLayoutAttribute::centerY: return "centerY";
    case NSLayoutAttribute::lastBaseline: return "lastBaseline";
    case NSLayoutAttribute::firstBaseline: return "firstBaseline";
    case NSLayoutAttribute::leftMargin: return "leftMargin";
    case NSLayoutAttribute::rightMargin: return "rightMargin";
    case NSLayoutAttribute::topMargin: return "topMargin";
    case NSLayoutAttribute::bottomMargin: return "bottomMargin";
    case NSLayoutAttribute::leadingMargin: return "leadingMargin";
    case NSLayoutAttribute::trailingMargin: return "trailingMargin";
    case NSLayoutAttribute::centerXWithinMargins: return "centerXWithinMargins";
    case NSLayoutAttribute::centerYWithinMargins: return "centerYWithinMargins";
    case NSLayoutAttribute::notAnAttribute: return "notAnAttribute";
  }
  return "notAnAttribute";
}

std::string layoutItemName(const NSLayoutItem& item) {
  auto named = [](const std::string& kind, const std::string& identifier, const void* address) {
    if (!identifier.empty()) return kind + ":" + identifier;
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return kind + ":" + text;
  };
  if (auto v = item.view.lock()) return named(v->className(), v->accessibilityIdentifier(), v.get());
  if (auto g = item.guide.lock()) return named("UILayoutGuide", g->identifier(), g.get());
  // Items are weak, so a constraint can still be printed after its views are gone.
  return "nil";
}

std::string NSLayoutConstraint::description() const {
  // The phone's form: "<NSLayoutConstraint 'id' UILabel:title.trailing == UIView:card.trailing - 16 @1000>".
  std::string out = "<NSLayoutConstraint";
  if (!identifier_.empty()) out += " '" + identifier_ + "'";
  out += " " + layoutItemName(first_) + "." + layoutAttributeName(firstAttribute_);
  out += relation_ == NSLayoutRelation::equal             ? " == "
         : relation_ == NSLayoutRelation::lessThanOrEqual ? " <= "
                                                          : " >= ";
  if (secondAttribute_ != NSLayoutAttribute::notAnAttribute) {
    if (multiplier_ != 1) out += number(multiplier_) + "*";
    out += layoutItemName(second_) + "." + layoutAttributeName(secondAttribute_);
    // The sign becomes the operator and the number is printed without it: multiplier 0.5 and
    // constant -8 give "0.5*UIView:card.width - 8".
    if (constant_ != 0) out += (constant_ < 0 ? " - " : " + ") + number(std::abs(constant_));
  } else {
    out += number(constant_);
  }
  return out + " @" + number(priority_) + ">";
}

std::vector<std::shared_ptr<NSLayoutConstraint>> NSLayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, const std::shared_ptr<UIView>& view) {
  // "H:|-8-[v]-8-|" and the plain "H:|[v]|": the view pinned to both edges of its superview.
  std::vector<std::shared_ptr<NSLayoutConstraint>> out;
  auto parent = view ? view->superview() : nullptr;
  // The length is tested before the characters are indexed. Every refusal in this parser returns
  // the empty list, so a caller sees a bad format only as missing constraints.
  if (!view || !parent || format.size() < 6 || (format[0] != 'H' && format[0] != 'V') || format[1] != ':') return out;
  bool horizontal = format[0] == 'H';
  std::string_view rest(format);
  rest.remove_prefix(2);
  auto margin = [](std::string_view& text, bool leading) -> std::optional<double> {
    // "-n-" before the view (after the bar) or after it (before the bar); nothing when absent.
    if (text.empty() || text.front() != '-') return 0.0;
    // For "-8-[v]" the second dash is at 2, so the number is "8" and "[v]" is left in text. "--"
    // puts it at 1 and is refused, which also rules out negative margins.
    size_t end = text.find('-', 1);
    if (end == std::string_view::npos || end == 1) return std::nullopt;
    std::string number(text.substr(1, end - 1));
    char* stop = nullptr;
    double value = std::strtod(number.c_str(), &stop);
    if (!stop || *stop != 0) return std::nullopt;
    text.remove_prefix(end + 1);
    (void)leading;
    return value;
  };
  if (rest.empty() || rest.front() != '|' || rest.back() != '|') return out;
  rest.remove_prefix(1);
  rest.remove_suffix(1);
  auto lead = margin(rest, true);
  // Must follow the call to margin, which shortens rest and so shifts the positions in it.
  size_t close = rest.find(']');
  // A bracket at 1 would mean an empty name. The name is checked for form only; the constraints
  // use the view passed in.
  if (!lead || rest.empty() || rest.front() != '[' || close == std::string_view::npos || close < 2) return out;
  // The cast matters because isalnum is undefined for negative char values.
  for (char ch : rest.substr(1, close - 1))
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return out;
  rest.remove_prefix(close + 1);
  std::optional<double> trail = 0.0;
  if (!rest.empty()) {
    if (rest.size() < 3 || rest.front() != '-' || rest.back() != '-') return out;
    trail = margin(rest, false);
    // Anything left over is refused: "-8-8-" reads 8 and leaves "8-".
    if (!trail || !rest.empty()) return out;
  }
  auto a = horizontal ? NSLayoutAttribute::leading : NSLayoutAttribute::top;
  auto b = horizontal ? NSLayoutAttribute::trailing : NSLayoutAttribute::bottom;
  out.push_back(make(view, a, NSLayoutRelation::equal, parent, a, 1, *lead));
  // The parent comes first here so that a positive margin moves inwards: parent edge = view edge +
  // margin. In a 320 wide parent with margins of 8, the view runs from 8 to 312.
  out.push_back(make(parent, b, NSLayoutRelation::equal, view, b, 1, *trail));
  return out;
}
