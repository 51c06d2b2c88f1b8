#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The home screen of an activated device, made with its default initialiser.
/// FIXME: the home screen itself (owner name, pending requests, menu); only what the outcome
/// screen reaches is here.
class HomeController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The owner's name shown on the screen.
  std::string fullname;

  /// Queues the home screen's refresh on the main queue (then
  /// `fetchRequestsOrOpenTransaction`); nothing once the screen is gone.
  void refreshHomeOnMain();
  /// Fetches the pending requests, or opens the pending transaction. Main thread.
  void fetchRequestsOrOpenTransaction();
};
