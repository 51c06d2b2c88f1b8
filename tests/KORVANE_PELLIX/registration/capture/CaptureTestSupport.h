#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>

/// Taps the back button of the first navigation bar in `screen`'s view, as a person does; false
/// when there is none to tap.
inline bool tapNavigationBack(UITestDriver& driver, UIViewController& screen) {
  std::function<std::shared_ptr<UINavigationBar>(const std::shared_ptr<UIView>&)> findBar =
      [&](const std::shared_ptr<UIView>& view) -> std::shared_ptr<UINavigationBar> {
    if (auto bar = std::dynamic_pointer_cast<UINavigationBar>(view)) return bar;
    for (const auto& sub : view->subviews())
      if (auto bar = findBar(sub)) return bar;
    return nullptr;
  };
  auto bar = screen.isViewLoaded() ? findBar(screen.view()) : nullptr;
  if (!bar) return false;
  for (const auto& view : bar->subviews())
    if (auto button = std::dynamic_pointer_cast<UIButton>(view)) return driver.tap(button);
  return false;
}
