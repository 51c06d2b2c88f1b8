#pragma once

#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shelltest {

/// The application launched as the device launches it: the application delegate, one scene
/// with the scene delegate (opened by `urls`), activated. Gives the scene's delegate.
inline std::shared_ptr<SceneDelegate> launch(std::vector<UIOpenURLContext> urls = {}) {
  UIApplication::shared()->launch(
      std::make_shared<AppDelegate>(), [] { return std::make_shared<SceneDelegate>(); }, std::move(urls));
  UITestDriver().runUntilIdle();
  return SceneDelegate::current();
}

/// The screen on top of the key window.
inline std::shared_ptr<UIViewController> top() { return UITestDriver().topViewController(); }

/// The text of the toast showing on `host`'s view.
inline std::optional<std::string> toastText(const std::shared_ptr<UIViewController>& host) {
  return host ? shownToastText(*host) : std::nullopt;
}

/// Waits on the main loop (real time) for `condition`, laying out as a person would see it.
inline bool waitFor(AppHarness& harness, const std::function<bool()>& condition) {
  bool met = harness.runUntil(condition);
  UITestDriver().runUntilIdle();
  return met;
}

/// The requests the stand-in got on `path`.
inline size_t callsTo(AppHarness& harness, const std::string& path) { return harness.service().requests(path).size(); }

}  // namespace shelltest
