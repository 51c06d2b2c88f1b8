#pragma once

#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "tests/KORVANE_PELLIX/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/// The application launched on an activated device whose home screen has taken up the session
/// (the renewal by the refresh token of a "NOLOCK" owner), as the owner meets it after a start.
class ForegroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::launch();
    ASSERT_TRUE(harness.seedActivatedDevice(seed));
    harness.restartProcess();
    scene = shelltest::launch();
    ASSERT_TRUE(waitFor([&] { return shelltest::callsTo(harness, "/messages/list") >= 1; }));
    home = std::dynamic_pointer_cast<HomeController>(driver().topViewController());
    ASSERT_TRUE(home) << driver().dumpControllers();
    ASSERT_FALSE(SecurityToken::shared()->accessToken.empty());
  }

  /// On the key window, the scene's.
  UITestDriver& driver() { return keyWindow; }
  std::shared_ptr<UIViewController> top() { return driver().topViewController(); }
  bool waitFor(const std::function<bool()>& condition) { return shelltest::waitFor(harness, condition); }
  size_t calls(const std::string& path) { return shelltest::callsTo(harness, path); }
  std::optional<std::string> toastOn(const std::shared_ptr<UIViewController>& screen) {
    return shelltest::toastText(screen);
  }

  /// The owner leaves the application and comes back to it.
  void comeBack() {
    driver().enterBackground();
    driver().enterForeground();
    driver().runUntilIdle();
  }
  /// Comes back and waits until the bearer check has closed again.
  bool comeBackAndSettle() {
    comeBack();
    return waitFor([&] { return !anyCheck(); });
  }
  /// A bearer check anywhere in the key window's stack of presented screens.
  std::shared_ptr<CheckBearer> anyCheck() {
    for (auto screen = keyWindowRootViewController(); screen; screen = screen->presentedViewController())
      if (auto check = std::dynamic_pointer_cast<CheckBearer>(screen)) return check;
    return nullptr;
  }
  static void setLockType(const std::string& type) { UserDefaults::standard().set(type, "checkLocked"); }
  static std::shared_ptr<LocalAuthenticationStandIn> biometrics() { return LocalAuthenticationStandIn::shared(); }
  static size_t logLinesWith(const std::string& text) {
    const std::string contents = logFileContents();
    size_t count = 0;
    for (size_t at = contents.find(text); at != std::string::npos; at = contents.find(text, at + text.size())) ++count;
    return count;
  }

  AppHarness harness;
  ActivatedDeviceSeed seed;
  std::shared_ptr<SceneDelegate> scene;
  std::shared_ptr<HomeController> home;
  UITestDriver keyWindow;
};
