#pragma once

#include "platform/foundation/JSON.h"
#include "platform/uikit/UIViewController.h"

/// The details of a credential order, made with its plain initialiser.
/// FIXME: the order's rows; the approval screen only hands it the request's data.
class UpgradeInfoDetails : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The data of the request or order shown.
  JSON dataSourceInfo = JSON::object();
};
