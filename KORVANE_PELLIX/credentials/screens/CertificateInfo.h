#pragma once

#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UITableView;

/// The credential detail screen.
/// FIXME: the details, the management rows and the credential-information request.
class CertificateInfo : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// Set once the credential's authorisation key changed (after an activation).
  std::optional<bool> kakChanged;
  std::optional<int64_t> credentialID;
  // Set by the approval screen, which opens it for the request's credential ("pushToCertDetail",
  // "pushVC").
  std::string typeClicked;
  int64_t numSign = 0;
  int64_t numSignCurrent = 0;
  std::string goFrom;
  /// The table of the details.
  std::weak_ptr<UITableView> table_info;

  /// Without network the screen closes back to its presenter; with it and a credential
  /// identifier, the credential information is requested again. Main thread.
  void loadCredentialInfo();
};
