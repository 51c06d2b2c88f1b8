#pragma once

#include "platform/uikit/UIView.h"

enum class UIStackViewDistribution {
  fill = 0,
  fillEqually = 1,
  fillProportionally = 2,
  equalSpacing = 3,
  equalCentering = 4
};
enum class UIStackViewAlignment {
  fill = 0,
  leading = 1,
  top = 1,
  firstBaseline = 2,
  center = 3,
  trailing = 4,
  bottom = 4,
  lastBaseline = 5
};

/// Arranges its arranged subviews in a row or column through constraints it makes itself, which
/// the solver sees with everything else. Hidden arranged views take no space and no spacing.
class UIStackView : public UIView {
 public:
  using UIView::UIView;

  const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<UIView>& view);
  void insertArrangedSubview(const std::shared_ptr<UIView>& view, size_t index);
  /// The view stays a subview.
  void removeArrangedSubview(const std::shared_ptr<UIView>& view);

  NSLayoutConstraintAxis axis() const { return axis_; }
  void setAxis(NSLayoutConstraintAxis a);
  UIStackViewDistribution distribution() const { return distribution_; }
  void setDistribution(UIStackViewDistribution d);
  UIStackViewAlignment alignment() const { return alignment_; }
  void setAlignment(UIStackViewAlignment a);
  CGFloat spacing() const { return spacing_; }
  void setSpacing(CGFloat s);
  bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
  void setLayoutMarginsRelativeArrangement(bool m);

  void generatedConstraints(std::vector<std::shared_ptr<NSLayoutConstraint>>& out) override;
  void willRemoveSubview(const std::shared_ptr<UIView>& subview) override;

 private:
  void changed();
  void buildConstraints(const std::vector<std::shared_ptr<UIView>>& shown);
  // The constraints made last, kept (the same objects) while what they were made from holds.
  struct Made {
    std::vector<const UIView*> shown;
    UIEdgeInsets margins;
    std::vector<CGFloat> sizes;
    bool operator==(const Made&) const = default;
  };
  std::optional<Made> made_;
  std::vector<std::shared_ptr<NSLayoutConstraint>> generated_;
  std::vector<std::shared_ptr<UIView>> arranged_;
  // Invisible guides between neighbours, made as views are arranged so the engine sees them;
  // equal spacing and equal centering make their lengths equal.
  std::vector<std::shared_ptr<UILayoutGuide>> spacers_;
  NSLayoutConstraintAxis axis_ = NSLayoutConstraintAxis::horizontal;
  UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
  UIStackViewAlignment alignment_ = UIStackViewAlignment::fill;
  CGFloat spacing_ = 0;
  bool marginsRelative_ = false;
};
