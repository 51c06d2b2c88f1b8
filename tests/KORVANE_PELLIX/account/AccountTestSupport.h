#pragma once

#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIViewController.h"
#include "service/StandIn.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

/// An activated device whose owner the stand-in knows, its lock type "NOLOCK" unless a case says
/// otherwise, and a plain screen in the window standing for the screen that opens the account
/// screens (the settings screen, the credential detail screen, the login screen).
class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    issued = harness.seedActivatedDevice(seed);
    ASSERT_TRUE(issued);
    UserDefaults::standard().set("NOLOCK", "checkLocked");
    opener = UIViewController::make<UIViewController>();
    harness.show(opener);
  }

  /// Presents `screen` from the opener as the account screens are opened, and lets it appear.
  template <class T>
  std::shared_ptr<T> open(std::shared_ptr<T> screen) {
    screen->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    screen->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    opener->present(screen, /*animated=*/false);
    harness.driver().runUntilIdle();
    return screen;
  }

  /// Taps the field named `identifier` and types `text` as a person would.
  void typeInto(const std::string& identifier, const std::string& text) {
    auto field = harness.driver().findIdentifier(identifier);
    ASSERT_TRUE(field) << identifier << "\n" << harness.driver().dumpViews();
    ASSERT_TRUE(harness.driver().tap(field)) << identifier << " cannot be tapped";
    ASSERT_TRUE(harness.driver().type(text));
  }

  bool tapIdentifier(const std::string& identifier) {
    return harness.driver().tap(harness.driver().findIdentifier(identifier));
  }

  size_t sent(const std::string& path) { return harness.service().requests(path).size(); }

  /// Waits until `condition` holds, then lets the main queue settle.
  bool waitUntil(const std::function<bool()>& condition) {
    bool held = harness.runUntil(condition);
    harness.driver().runUntilIdle();
    return held;
  }

  template <class T>
  std::shared_ptr<T> presentedBy(const UIViewController& screen) {
    return std::dynamic_pointer_cast<T>(screen.presentedViewController());
  }

  void fault(const std::string& path, standin::FaultAction action, int count = 1) {
    standin::FaultRule rule;
    rule.path = path;
    rule.action = std::move(action);
    rule.count = count;
    harness.service().addFault(std::move(rule));
  }

  std::optional<std::string> toastOn(const UIViewController& screen) { return shownToastText(screen); }

  AppHarness harness;
  ActivatedDeviceSeed seed;
  std::optional<standin::SeededDevice> issued;
  std::shared_ptr<UIViewController> opener;
};
