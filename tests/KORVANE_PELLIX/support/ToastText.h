#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <optional>
#include <string>

/// The text of the toast showing on `on`'s view, as a person reads it: nothing when none shows
/// (or the view was never loaded).
inline std::optional<std::string> shownToastText(const UIViewController& on) {
  auto host = on.viewIfLoaded();
  auto toast = host ? currentToast(*host) : nullptr;
  if (!toast || !toast->superview()) return std::nullopt;
  std::function<std::optional<std::string>(const UIView&)> find =
      [&](const UIView& view) -> std::optional<std::string> {
    for (const auto& sub : view.subviews()) {
      if (auto text = UITestDriver::textOf(*sub); text && !text->empty()) return text;
      if (auto text = find(*sub)) return text;
    }
    return std::nullopt;
  };
  return find(*toast);
}
