/*
 * Lays out a button that replaces its built-in title with its own icon and label, and draws
 * animated result marks on image views. A layout pass first moves the title's text into `label`,
 * then installs the subviews if needed, and last fits the width to the label's text. The marks
 * share three helpers: `prepareMark` clears the view, `markLayer` makes an undrawn stroke and
 * `strokeAnimation` draws it.
 */
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIBezierPath.h"

#include <vector>

void DoneButton::layoutSubviews() {
  UIButton::layoutSubviews();
  if (!isBackButton)
    if (auto arrow = editionImage("hideArrow")) {
      imageLeft->setImage(arrow);
      imageLeft->setTintColor(enableTextColor());
    }
  auto title = titleLabel();
  // An empty title leaves `label` alone, so a text set directly on it survives the pass.
  if (auto text = title->text(); text && !text->empty()) {
    title->setHidden(true);
    label->setText(text);
  }
  setBackgroundColor(UIColor::clear());
  label->setTextColor(enableTextColor());
  // Runs on the first pass only; a second run would activate the same constraints again.
  if (!installed_) {
    installed_ = true;
    addSubview(imageLeft);
    addSubview(label);
    imageLeft->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The icon is a square 20 points shorter than the button: at a height of 44 it is 24 by 24.
    NSLayoutConstraint::activate({
        imageLeft->leadingAnchor().constraintEqualTo(leadingAnchor(), 20),
        imageLeft->topAnchor().constraintEqualTo(topAnchor(), 10),
        imageLeft->bottomAnchor().constraintEqualTo(bottomAnchor(), -10),
        imageLeft->widthAnchor().constraintEqualTo(imageLeft->heightAnchor()),
        label->leadingAnchor().constraintEqualTo(imageLeft->trailingAnchor(), 10),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
  }
  if (auto text = label->text(); text && !text->empty()) {
    const CGSize size = sizeWithAttributes(*text, {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)}});
    // A text 60 by 17 beside an icon 24 wide gives 60 + 40 + 17 + 24 = 141. The icon's width is
    // read from its current bounds, so it counts only as far as the icon has been laid out.
    const CGFloat width = size.width + 40 + size.height + imageLeft->bounds().size.width;
    // One width constraint, updated: a new one at each text change would conflict with the last.
    if (!width_) {
      width_ = widthAnchor().constraintEqualToConstant(width);
      width_->setActive(true);
    } else {
      width_->setConstant(width);
    }
  }
  title->setHidden(true);
}

namespace {

std::shared_ptr<CABasicAnimation> strokeAnimation(double duration) {
  auto animation = CABasicAnimation::make("strokeEnd");
  animation->setDuration(duration);
  animation->setFromValue(0.0);
  animation->setToValue(1.0);
  // The layer's own `strokeEnd` stays 0, so the finished animation has to be kept in place; if it
  // were removed, the mark would vanish at its end.
  animation->setFillMode(CAMediaTimingFillMode::forwards);
  animation->setRemovedOnCompletion(false);
  return animation;
}

std::shared_ptr<CAShapeLayer> markLayer(const CGPath& path) {
  auto layer = CAShapeLayer::make();
  layer->setPath(path);
  // The fill matches the background that `prepareMark` sets, so the area enclosed by the bent tick
  // does not stand out.
  layer->setFillColor(enableTextColor().cgColor());
  layer->setStrokeColor(mainBackgroundColor().cgColor());
  layer->setLineWidth(4);
  layer->setLineCap(CGLineCap::round);
  layer->setLineJoin(CGLineJoin::round);
  layer->setStrokeEnd(0);
  return layer;
}

void prepareMark(UIImageView& view) {
  view.setImage(nullptr);
  view.setBackgroundColor(enableTextColor());
  view.layer()->setMasksToBounds(true);
  view.setClipsToBounds(true);
}

}  // namespace

void showSuccessMark(UIImageView& self) {
  prepareMark(self);
  const CGFloat w = self.frame().size.width;
  const double delay = self.alpha() == 0 ? 0.25 : 0;
  // Both coordinates scale with the width: at 100 the tick runs from (20, 50) through (40, 70) to
  // (80, 30).
  auto path = UIBezierPath::make();
  path->move({0.2 * w, 0.5 * w});
  path->addLine({0.4 * w, 0.7 * w});
  path->addLine({0.8 * w, 0.3 * w});
  auto animation = strokeAnimation(0.25);
  animation->setBeginTime(CACurrentMediaTime() + delay);
  auto layer = markLayer(path->cgPath());
  layer->addAnimation(animation, "animation");
  self.layer()->addSublayer(layer);
}

void showFailureMark(UIImageView& self) {
  auto weak = weakSelf(&self);
  // The weak reference keeps the pending block from extending the view's life. The view's size and
  // alpha are read when the block runs, not when it is queued.
  DispatchQueue::main().asyncAfter(0.1, [weak] {
    if (auto view = weak.lock()) drawAnimatedCross(*view);
  });
}

void drawAnimatedCross(UIImageView& self) {
  prepareMark(self);
  const CGFloat w = self.frame().size.width;
  const double delay = self.alpha() == 0 ? 0.1 : 0;
  // At a width of 100 the strokes run from (30, 30) to (70, 70) and from (30, 70) to (70, 30),
  // each on its own layer so that both are drawn at once.
  auto first = UIBezierPath::make();
  first->move({0.3 * w, 0.3 * w});
  first->addLine({0.7 * w, 0.7 * w});
  auto second = UIBezierPath::make();
  second->move({0.3 * w, 0.7 * w});
  second->addLine({0.7 * w, 0.3 * w});
  auto animation = strokeAnimation(0.2);
  for (const auto& stroke : {first, second}) {
    auto layer = markLayer(stroke->cgPath());
    animation->setBeginTime(CACurrentMediaTime() + delay);
    layer->addAnimation(animation, "animation");
    self.layer()->addSublayer(layer);
  }
}
