/*
 * Fills the screen with one vertical column of centred rows and handles the way back from it.
 * `viewDidLoad` asks the subclass for the title key and the detail lines, so both must be ready
 * before the view loads. Going back runs the dismissal first and then hands over to the subclass
 * through `didGoBack`.
 */
#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

namespace {

std::shared_ptr<UILabel> line(const std::string& text, CGFloat size) {
  auto label = UIView::make<UILabel>();
  label->setText(text);
  label->setFont(appFont(AppFontKind::medium, size));
  label->setTextColor(enableTextColor());
  // Zero means no line limit, so long text wraps.
  label->setNumberOfLines(0);
  label->setTextAlignment(NSTextAlignment::center);
  return label;
}

}  // namespace

void PlaceholderScreen::viewDidLoad() {
  auto root = view();
  root->setBackgroundColor(mainBackgroundColor());
  rows = UIView::make<UIStackView>();
  rows->setAxis(NSLayoutConstraintAxis::vertical);
  rows->setSpacing(16);
  rows->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(rows);

  auto title = line(localizedText(titleKey()), 18);
  rows->addArrangedSubview(title);
  // The column owns the label; this weak reference is valid only while the row exists.
  lbl_title = title;
  for (const auto& detail : detailLines()) rows->addArrangedSubview(line(detail, 14));
  rows->addArrangedSubview(line(localizedText("text.screen.not.available"), 14));

  auto back = UIButton::button(UIButtonType::system);
  back->setTitle(localizedText("button.title.back"), UIControlStateNormal);
  back->setTitleColor(enableTextColor(), UIControlStateNormal);
  back->addTarget(std::static_pointer_cast<PlaceholderScreen>(selfController()), &PlaceholderScreen::click_back,
                  UIControlEventTouchUpInside);
  rows->addArrangedSubview(back);
  btn_back = back;

  auto guide = root->safeAreaLayoutGuide();
  // There is no bottom constraint, so the rows decide the column's height.
  NSLayoutConstraint::activate({rows->topAnchor().constraintEqualTo(guide->topAnchor(), 40),
                                rows->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), 20),
                                rows->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -20)});
}

void PlaceholderScreen::click_back(UIButton&) { goBack(); }

void PlaceholderScreen::goBack() {
  // Read before the dismissal, because UIKit clears this link once the screen is gone. Both
  // captures are weak: if this screen has died nothing is called, and if only the presenter has
  // died `didGoBack` gets null.
  auto presenter = presentingViewController();
  dismissFromLeft(*this, [weak = weakSelf(this), below = std::weak_ptr<UIViewController>(presenter)] {
    if (auto screen = weak.lock()) screen->didGoBack(below.lock());
  });
}
