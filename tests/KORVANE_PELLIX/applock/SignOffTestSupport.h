#pragma once

#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/OSLog.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

inline constexpr char kPin[] = "246810";
inline constexpr char kWrongPin[] = "135791";

/// `screen` with its fields set by `configure`, presented from `host` as every presenter does
/// (the push from the right, over full screen, unanimated), and shown.
template <class Screen, class Configure>
std::shared_ptr<Screen> presentFrom(AppHarness& harness, UIViewController& host, Configure configure) {
  auto screen = UIViewController::make<Screen>();
  configure(*screen);
  animateTransitionFromRight(host);
  presentOverFullScreen(host, screen);
  harness.driver().runUntilIdle();
  return screen;
}

/// Taps the keypad keys of `digits` on the keypad on top, one by one, as the owner would.
inline void enterDigits(AppHarness& harness, const std::string& digits) {
  for (char digit : digits) {
    auto key = harness.driver().findIdentifier(std::string("btn_") + digit);
    ASSERT_TRUE(key) << "no key " << digit << "\n" << harness.driver().dumpControllers();
    ASSERT_TRUE(harness.driver().tap(key)) << "key " << digit << " is covered";
  }
}

inline void tapDelete(AppHarness& harness) {
  ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_del")));
}

/// Taps the back button of `screen`'s navigation bar.
template <class Screen>
void tapBack(AppHarness& harness, Screen& screen) {
  auto bar = screen.navigationBar.lock();
  ASSERT_TRUE(bar);
  for (const auto& view : bar->subviews())
    if (auto button = std::dynamic_pointer_cast<UIButton>(view)) {
      ASSERT_TRUE(harness.driver().tap(button));
      return;
    }
  FAIL() << "no back button";
}

inline std::string resultLine(const PinKeypadScreen& screen) {
  auto label = screen.lbl_res.lock();
  return label ? label->text().value_or("") : "";
}

/// How often a screen of `className` was presented in this test.
inline int presentationsOf(const std::string& className) {
  int count = 0;
  for (const auto& record : OSLog::records())
    if (record.message.rfind("present <" + className + ">", 0) == 0) ++count;
  return count;
}

/// The direction of the window push running now, if one is.
inline std::optional<CATransitionSubtype> runningPush(AppHarness& harness) {
  auto push = std::dynamic_pointer_cast<CATransition>(harness.window()->layer()->animation("transition"));
  if (!push) return std::nullopt;
  return push->subtype();
}
