#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class UITableView;

/// The certificate list of one PKI SIM.
/// FIXME: the stored certificates, their rows and the reload.
class SimCertList : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::string iccid;
  /// The table of the SIM's certificates.
  std::weak_ptr<UITableView> table_list_sim;

  /// Loads the stored certificates of `iccid` into the screen's lists; the caller then reloads
  /// `table_list_sim`. Main thread.
  void cert_in_sim();
};
