#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <memory>

/// A host screen shown in a window of the given size (375 × 800 unless said), no service.
struct WidgetHarness {
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  std::shared_ptr<HostScreen> screen = UIViewController::make<HostScreen>();

  explicit WidgetHarness(CGSize size = {375, 800}) {
    UIScreen::main().setBounds({0, 0, size.width, size.height});
    harness.window()->setFrame({0, 0, size.width, size.height});
    harness.show(screen);
  }
  UITestDriver& driver() { return harness.driver(); }
  std::shared_ptr<UIView> root() { return screen->view(); }
  /// Runs what is queued, layout passes included.
  void settle() { driver().runUntilIdle(); }
  /// Whether the main loop runs out of work (it would not while a view keeps asking for passes).
  bool goesIdle() { return harness.env().mainRunLoop().runUntilIdle(); }
  /// Lets animations and delayed steps run to their end.
  void advance(double seconds) { driver().advance(seconds); }
};
