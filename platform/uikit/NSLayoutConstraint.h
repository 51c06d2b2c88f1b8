#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIView;
class UILayoutGuide;

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum class NSLayoutConstraintAxis { horizontal, vertical };

enum class NSLayoutAttribute {
  left = 1,
  right,
  top,
  bottom,
  leading,
  trailing,
  width,
  height,
  centerX,
  centerY,
  lastBaseline,
  firstBaseline = 12,
  leftMargin,
  rightMargin,
  topMargin,
  bottomMargin,
  leadingMargin,
  trailingMargin,
  centerXWithinMargins,
  centerYWithinMargins,
  notAnAttribute = 0,
};
enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

/// Something a constraint can relate: a view or a layout guide, held weakly.
struct NSLayoutItem {
  std::weak_ptr<UIView> view;
  std::weak_ptr<UILayoutGuide> guide;
  bool isNone() const { return view.expired() && guide.expired(); }
  /// The view that owns the item: the view itself or the guide's owning view.
  std::shared_ptr<UIView> owningView() const;
  bool operator==(const NSLayoutItem& o) const;
};

/// "leading", "width", ...: how constraint logs name an attribute.
const char* layoutAttributeName(NSLayoutAttribute attribute);
/// "UILabel:title" (class and accessibility identifier, else the address) or "UILayoutGuide:<id>".
std::string layoutItemName(const NSLayoutItem& item);

/// A linear relation between two items' attributes: first = second × multiplier + constant.
/// Items are held weakly; the constraint belongs to the nearest common ancestor while active.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
 public:
  static std::shared_ptr<NSLayoutConstraint> make(NSLayoutItem first, NSLayoutAttribute firstAttribute,
                                                  NSLayoutRelation relation, NSLayoutItem second,
                                                  NSLayoutAttribute secondAttribute, CGFloat multiplier,
                                                  CGFloat constant);
  static std::shared_ptr<NSLayoutConstraint> make(const std::shared_ptr<UIView>& item, NSLayoutAttribute attribute,
                                                  NSLayoutRelation relation, const std::shared_ptr<UIView>& toItem,
                                                  NSLayoutAttribute toAttribute, CGFloat multiplier, CGFloat constant);
  /// The two formats the screens use: "H:|[v]|" and "V:|[v]|" (optionally with "-n-" margins).
  static std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsWithVisualFormat(
      const std::string& format, const std::shared_ptr<UIView>& view);

  static void activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

  const NSLayoutItem& firstItemRef() const { return first_; }
  const NSLayoutItem& secondItemRef() const { return second_; }
  std::shared_ptr<UIView> firstItem() const { return first_.view.lock(); }
  std::shared_ptr<UIView> secondItem() const { return second_.view.lock(); }
  NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
  NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
  NSLayoutRelation relation() const { return relation_; }
  CGFloat multiplier() const { return multiplier_; }
  CGFloat constant() const { return constant_; }
  /// An equal value changes nothing and lays nothing out again.
  void setConstant(CGFloat c);
  UILayoutPriority priority() const { return priority_; }
  void setPriority(UILayoutPriority p);
  bool isActive() const { return !holder_.expired(); }
  void setActive(bool active);
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }
  /// The view holding it while active.
  std::shared_ptr<UIView> holder() const { return holder_.lock(); }
  std::string description() const;

  /// Stack views and guides mark theirs; they do not show in a view's `constraints()`.
  bool isGenerated() const { return generated_; }
  void setGenerated(bool g) { generated_ = g; }
  /// Activation order, which decides which required constraint a conflict breaks.
  uint64_t activationSerial() const { return serial_; }

 private:
  friend class UIView;
  friend class LayoutEngine;
  void changed();
  NSLayoutItem first_;
  NSLayoutAttribute firstAttribute_ = NSLayoutAttribute::notAnAttribute;
  NSLayoutRelation relation_ = NSLayoutRelation::equal;
  NSLayoutItem second_;
  NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::notAnAttribute;
  CGFloat multiplier_ = 1;
  CGFloat constant_ = 0;
  UILayoutPriority priority_ = UILayoutPriorityRequired;
  std::string identifier_;
  std::weak_ptr<UIView> holder_;
  bool generated_ = false;
  uint64_t serial_ = 0;
  bool conflictReported_ = false;  // a broken constraint is reported once in its life
};

/// One attribute of an item, the start of a constraint. Anchors come in three kinds, x-axis,
/// y-axis and dimension, each its own type: a constraint relates two anchors of one kind, so
/// relating a leading edge to a height does not compile. Every maker takes the multiplier before
/// the constant; a single number is the constant.
template <class Kind>
class NSLayoutAnchor {
 public:
  NSLayoutAnchor(NSLayoutItem item, NSLayoutAttribute attribute) : item_(std::move(item)), attribute_(attribute) {}
  std::shared_ptr<NSLayoutConstraint> constraintEqualTo(const Kind& other, CGFloat constant = 0) const {
    return make(NSLayoutRelation::equal, other, 1, constant);
  }
  std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const Kind& other, CGFloat constant = 0) const {
    return make(NSLayoutRelation::greaterThanOrEqual, other, 1, constant);
  }
  std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const Kind& other, CGFloat constant = 0) const {
    return make(NSLayoutRelation::lessThanOrEqual, other, 1, constant);
  }

  const NSLayoutItem& item() const { return item_; }
  NSLayoutAttribute attribute() const { return attribute_; }

 protected:
  std::shared_ptr<NSLayoutConstraint> make(NSLayoutRelation relation, const Kind& other, CGFloat multiplier,
                                           CGFloat constant) const {
    return NSLayoutConstraint::make(item_, attribute_, relation, other.item_, other.attribute_, multiplier, constant);
  }
  std::shared_ptr<NSLayoutConstraint> make(NSLayoutRelation relation, CGFloat constant) const {
    return NSLayoutConstraint::make(item_, attribute_, relation, {}, NSLayoutAttribute::notAnAttribute, 1, constant);
  }

 private:
  NSLayoutItem item_;
  NSLayoutAttribute attribute_;
};

/// Leading, trailing, left, right and centre-x.
class NSLayoutXAxisAnchor : public NSLayoutAnchor<NSLayoutXAxisAnchor> {
 public:
  using NSLayoutAnchor::NSLayoutAnchor;
};

/// Top, bottom, centre-y and the baselines.
class NSLayoutYAxisAnchor : public NSLayoutAnchor<NSLayoutYAxisAnchor> {
 public:
  using NSLayoutAnchor::NSLayoutAnchor;
};

/// Width and height: they also relate to a constant, and to each other with a multiplier.
class NSLayoutDimension : public NSLayoutAnchor<NSLayoutDimension> {
 public:
  using NSLayoutAnchor::NSLayoutAnchor;
  using NSLayoutAnchor::constraintEqualTo;
  using NSLayoutAnchor::constraintGreaterThanOrEqualTo;
  using NSLayoutAnchor::constraintLessThanOrEqualTo;
  std::shared_ptr<NSLayoutConstraint> constraintEqualTo(const NSLayoutDimension& other, CGFloat multiplier,
                                                        CGFloat constant) const {
    return make(NSLayoutRelation::equal, other, multiplier, constant);
  }
  std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const NSLayoutDimension& other, CGFloat multiplier,
                                                                     CGFloat constant) const {
    return make(NSLayoutRelation::greaterThanOrEqual, other, multiplier, constant);
  }
  std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const NSLayoutDimension& other, CGFloat multiplier,
                                                                  CGFloat constant) const {
    return make(NSLayoutRelation::lessThanOrEqual, other, multiplier, constant);
  }
  std::shared_ptr<NSLayoutConstraint> constraintEqualToConstant(CGFloat c) const {
    return make(NSLayoutRelation::equal, c);
  }
  std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat c) const {
    return make(NSLayoutRelation::greaterThanOrEqual, c);
  }
  std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat c) const {
    return make(NSLayoutRelation::lessThanOrEqual, c);
  }
};

/// A rectangle that takes part in layout without being a view; owned by a view.
class UILayoutGuide : public std::enable_shared_from_this<UILayoutGuide> {
 public:
  static std::shared_ptr<UILayoutGuide> make() { return std::make_shared<UILayoutGuide>(); }
  std::shared_ptr<UIView> owningView() const { return owningView_.lock(); }
  /// In the owning view's coordinates, after the last layout.
  CGRect layoutFrame() const { return layoutFrame_; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }

  NSLayoutXAxisAnchor leadingAnchor() { return {item(), NSLayoutAttribute::leading}; }
  NSLayoutXAxisAnchor trailingAnchor() { return {item(), NSLayoutAttribute::trailing}; }
  NSLayoutXAxisAnchor leftAnchor() { return {item(), NSLayoutAttribute::left}; }
  NSLayoutXAxisAnchor rightAnchor() { return {item(), NSLayoutAttribute::right}; }
  NSLayoutYAxisAnchor topAnchor() { return {item(), NSLayoutAttribute::top}; }
  NSLayoutYAxisAnchor bottomAnchor() { return {item(), NSLayoutAttribute::bottom}; }
  NSLayoutDimension widthAnchor() { return {item(), NSLayoutAttribute::width}; }
  NSLayoutDimension heightAnchor() { return {item(), NSLayoutAttribute::height}; }
  NSLayoutXAxisAnchor centerXAnchor() { return {item(), NSLayoutAttribute::centerX}; }
  NSLayoutYAxisAnchor centerYAnchor() { return {item(), NSLayoutAttribute::centerY}; }

  /// Margin and safe-area guides follow their view's insets; a scroll view's content and frame
  /// guides are its content area and its frame; plain guides are free.
  enum class Kind { plain, margins, safeArea, contentArea, frameArea };
  Kind kind() const { return kind_; }

 private:
  friend class UIView;
  friend class UIScrollView;
  friend class LayoutEngine;
  NSLayoutItem item() { return NSLayoutItem{{}, weak_from_this()}; }
  std::weak_ptr<UIView> owningView_;
  CGRect layoutFrame_;
  std::string identifier_;
  Kind kind_ = Kind::plain;
};
