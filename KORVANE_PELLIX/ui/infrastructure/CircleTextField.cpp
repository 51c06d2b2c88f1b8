/*
 * A round PIN box that shows whether it holds a character by its fill colour and a short pulse.
 * Each layout pass counts the characters and picks the empty or the filled look, and both go
 * through one animation that differs in how it shrinks back and in the final colour.
 */
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"

#include <limits>

void CircleTextField::initWithFrame(CGRect frame) {
  UITextField::initWithFrame(frame);
  // Mended: the digit sat in the plain text, readable by every text query and the view dump.
  setSecureTextEntry(true);
}

bool CircleTextField::initWithCoder(NSCoder& coder) {
  if (!UITextField::initWithCoder(coder)) return false;
  // Set after the base class has decoded, so that the decoded value cannot replace it.
  setSecureTextEntry(true);
  return true;
}

void CircleTextField::awakeFromNib() {
  UITextField::awakeFromNib();
  setBackgroundColor(mainBackgroundColor());
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(1);
}

void CircleTextField::layoutSubviews() {
  UITextField::layoutSubviews();
  setFont(appFont(AppFontKind::medium, std::numeric_limits<double>::denorm_min()));
  layer()->setCornerRadius(bounds().size.height / 2);
  // A text of two or more characters leaves the present colour and size as they are.
  switch (countCharacters(text())) {
    case 0: showEmpty(); break;
    case 1: showFilled(); break;
    default: break;
  }
}

void CircleTextField::showFilled() { pulse(/*animateBack=*/true, enableTextColor()); }

void CircleTextField::showEmpty() { pulse(/*animateBack=*/false, mainBackgroundColor()); }

// Filled: 0.1 s growing, then 0.1 s shrinking, with the colour set at about 0.1 s, near the peak.
// Empty: the same growth, then the size is reset without animation. The delayed steps hold the box
// weakly, so they do nothing once it has been released.
void CircleTextField::pulse(bool animateBack, const UIColor& fill) {
  auto weak = weakSelf(this);
  UIView::animate(
      0.1, [this] { setTransform(CGAffineTransform::makeScale(1.5, 1.5)); },
      [weak, animateBack](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (animateBack)
          UIView::animate(0.1, [&self] { self->setTransform(CGAffineTransform::identity()); });
        else
          self->setTransform(CGAffineTransform::identity());
      });
  DispatchQueue::main().asyncAfter(0.1, [weak, fill] {
    if (auto self = weak.lock()) self->setBackgroundColor(fill);
  });
}
