#pragma once

#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// A plain screen with one button, "Send", that counts its taps: what the helpers are used from.
class SendScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
  void viewDidLoad() override {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::white());
    button = UIButton::button(UIButtonType::system, CGRect{20, 400, 350, 44});
    button->setTitle("Send", UIControlStateNormal);
    button->addAction(
        [weak = weakSelf(this)](UIControl&) {
          if (auto self = weak.lock()) ++self->taps;
        },
        UIControlEventTouchUpInside);
    view()->addSubview(button);
  }
  std::shared_ptr<UIButton> button;
  int taps = 0;
};

/// A harness without the service: these helpers never call it.
inline AppHarness::Options offlineHarness(DeviceFacts device = AppHarness::defaultDevice()) {
  AppHarness::Options options;
  options.device = std::move(device);
  options.startService = false;
  return options;
}

/// `harness` shows a fresh `SendScreen` as the window's root and gives it back.
inline std::shared_ptr<SendScreen> showHost(AppHarness& harness) {
  auto host = UIViewController::make<SendScreen>();
  harness.show(host);
  return host;
}

/// The text of the toast on `screen`'s view, when it is showing.
inline std::optional<std::string> toastText(UIViewController& screen) {
  auto toast = currentToast(*screen.view());
  if (!toast || !toast->superview() || toast->alpha() == 0) return std::nullopt;
  std::function<std::optional<std::string>(const UIView&)> find =
      [&](const UIView& view) -> std::optional<std::string> {
    if (dynamic_cast<const UILabelPadding_Center*>(&view)) return UITestDriver::textOf(view);
    for (const auto& sub : view.subviews())
      if (auto text = find(*sub)) return text;
    return std::nullopt;
  };
  return find(*toast);
}

/// Runs `call` on a worker, as a reply handler would, and lets the main queue settle after it.
inline void fromWorker(AppHarness& harness, std::function<void()> call) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  DispatchQueue::global().async([call = std::move(call), done] {
    call();
    done->store(true);
  });
  ASSERT_TRUE(harness.runUntil([&] { return done->load(); }));
  harness.driver().runUntilIdle();
}
