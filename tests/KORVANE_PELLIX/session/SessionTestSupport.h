#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

/// What reached a completion, from whichever thread, and whether it is done with: called, or let
/// go on purpose (its body, which holds `alive`, is released either way).
template <class... Args>
struct Calls {
  std::mutex mutex;  // guards got, onMain
  std::vector<std::tuple<Args...>> got;
  std::vector<bool> onMain;
  std::weak_ptr<void> alive;

  size_t count() {
    std::lock_guard lock(mutex);
    return got.size();
  }
  std::tuple<Args...> first() {
    std::lock_guard lock(mutex);
    return got.at(0);
  }
  bool firstOnMain() {
    std::lock_guard lock(mutex);
    return onMain.at(0);
  }
  bool settled() const { return alive.expired(); }
};

/// A completion that records its calls into `calls`.
template <class... Args>
Completion<Args...> recorder(const std::shared_ptr<Calls<Args...>>& calls, std::string label = "test") {
  auto alive = std::make_shared<int>(0);
  calls->alive = alive;
  return Completion<Args...>(std::move(label), [calls, alive](Args... args) {
    std::lock_guard lock(calls->mutex);
    calls->got.emplace_back(std::move(args)...);
    calls->onMain.push_back(Thread::isMainThread());
  });
}

/// An activated device whose owner the stand-in knows, and a plain screen in the window that the
/// login client's calls come from.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  /// Seeds the device (with `seed`) and shows a fresh caller.
  void start() {
    issued = harness.seedActivatedDevice(seed);
    ASSERT_TRUE(issued);
    screen = UIViewController::make<UIViewController>();
    harness.show(screen);
  }

  /// Waits until the completion is done with, then lets the main queue settle.
  template <class... Args>
  bool settle(const std::shared_ptr<Calls<Args...>>& calls) {
    bool done = harness.runUntil([&] { return calls->settled(); });
    harness.driver().runUntilIdle();
    return done;
  }

  /// The text of the toast showing on `on`'s view (the caller's when none is given).
  std::optional<std::string> toastText(const std::shared_ptr<UIViewController>& on = nullptr) {
    return shownToastText(on ? *on : *screen);
  }

  bool spinnerShown() { return screen->view()->viewWithTag(kSpinnerOverlayTag) != nullptr; }

  /// The spinner on the caller, as a screen shows it before it calls the login client.
  void startSpinner() {
    showSpinner(*screen);
    harness.driver().runUntilIdle();
    ASSERT_TRUE(spinnerShown());
  }

  std::shared_ptr<LoginHelper> helper() { return LoginHelper::shared(); }

  AppHarness harness;
  ActivatedDeviceSeed seed;
  std::optional<standin::SeededDevice> issued;
  std::shared_ptr<UIViewController> screen;
};
