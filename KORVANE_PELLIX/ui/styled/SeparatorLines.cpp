#include "KORVANE_PELLIX/ui/styled/SeparatorLines.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"

namespace {

void lineLook(UIView& line, std::shared_ptr<NSLayoutConstraint>& height) {
  line.setBackgroundColor(enableTextColor());
  line.setTranslatesAutoresizingMaskIntoConstraints(false);
  line.layer()->setShadowColor(UIColor::clear().cgColor());
  line.layer()->setShadowOffset(CGSize{0, 0});
  // A fixed height from an interface file gives way to the line's point, so the two never
  // conflict. The line's own constraint is installed once: a new one every pass would pile up.
  setFixedConstraintConstant(line, 1, NSLayoutAttribute::height);
  if (!height) {
    height = line.heightAnchor().constraintEqualToConstant(1);
    height->setActive(true);
  }
}

}  // namespace

void horizontalLine::layoutSubviews() {
  UILabel::layoutSubviews();
  lineLook(*this, height_);
  setText("");
}

void bottomLine::layoutSubviews() {
  UIView::layoutSubviews();
  lineLook(*this, height_);
}

void ShadowUIView_Table::layoutSubviews() {
  UIView::layoutSubviews();
  applyPanelShadow(*this);
}
