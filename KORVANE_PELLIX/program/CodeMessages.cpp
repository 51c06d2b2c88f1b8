/*
 * Hands each code reported by the identity back end's observer to the console at once and to a
 * banner through the main queue. A banner is recognised by its accessibility identifier, which is
 * how a newer message finds and removes an older one. Otherwise a delayed task takes it down.
 */
#include "KORVANE_PELLIX/program/CodeMessages.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/vendor/veriko/VerikoBackend.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr double kBannerSeconds = 5;
constexpr const char* kBannerIdentifier = "codeMessageBanner";

void showBanner(const std::string& text) {
  auto window = UIApplication::shared()->keyWindow();
  // Without a key window the message is on the console alone.
  if (!window) return;
  // The newest message takes the place of one still shown, as the phone's banner does.
  const auto onWindow = window->subviews();  // a copy: removing changes the list
  for (const auto& shown : onWindow)
    if (shown->accessibilityIdentifier() == kBannerIdentifier) shown->removeFromSuperview();
  auto banner = UIView::make<UIView>();
  banner->setAccessibilityIdentifier(kBannerIdentifier);
  // Opaque: the bar's title under it would show through a see-through banner.
  banner->setBackgroundColor(UIColor(0.12, 0.12, 0.14, 1));
  banner->layer()->setCornerRadius(14);
  banner->layer()->setZPosition(1000);  // above the screens presented after it
  auto label = UIView::make<UILabel>();
  label->setText(text);
  label->setTextColor(UIColor::white());
  label->setNumberOfLines(0);
  label->setFont(appFont(AppFontKind::regular, 14));
  banner->addSubview(label);
  // The banner joins the window before the constraints are activated, because they need a common
  // ancestor.
  window->addSubview(banner);
  // With the autoresizing masks left on, the constraints made from them would conflict with those
  // below. The cast gives both list elements one type.
  for (const auto& view : {banner, std::static_pointer_cast<UIView>(label)})
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The label is pinned to all four sides of the banner and no height is set, so the banner grows
  // with the wrapped text.
  NSLayoutConstraint::activate({
      banner->topAnchor().constraintEqualTo(window->safeAreaLayoutGuide()->topAnchor(), 6),
      banner->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
      banner->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -10),
      label->topAnchor().constraintEqualTo(banner->topAnchor(), 12),
      label->bottomAnchor().constraintEqualTo(banner->bottomAnchor(), -12),
      label->leadingAnchor().constraintEqualTo(banner->leadingAnchor(), 14),
      label->trailingAnchor().constraintEqualTo(banner->trailingAnchor(), -14),
  });
  // Each task knows its own banner alone, so the task of a replaced one cannot take the newer one
  // down early.
  DispatchQueue::main().asyncAfter(kBannerSeconds, [weak = std::weak_ptr<UIView>(banner)] {
    if (auto shown = weak.lock()) shown->removeFromSuperview();
  });
}

}  // namespace

void showIdentityCodeMessages() {
  VerikoBackend::shared()->setCodeObserver([](const std::string& target, const std::string& code) {
    const std::string text = "Messages · to " + target + "\n" + code + " is your identity verification code.";
    std::printf("KORVANE_PELLIX: message to %s: %s is your identity verification code\n", target.c_str(), code.c_str());
    // Output to a pipe or a file is buffered in blocks, and without the flush the code could
    // appear much later.
    std::fflush(stdout);
    // The text is captured by value, since the task may run after the observer's arguments are
    // gone.
    DispatchQueue::main().async([text] { showBanner(text); });
  });
}
