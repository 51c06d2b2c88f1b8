#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// An empty payment screen: it holds the address it is given and shows nothing of it.
class PaymentController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  std::string urlString;
};
