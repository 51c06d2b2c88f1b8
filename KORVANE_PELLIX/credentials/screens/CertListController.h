#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIViewController.h"

#include <optional>

/// The credential list screen.
/// FIXME: the list, its filter and its rows.
class CertListController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The completion of a credential-list request for this screen: a reply goes to
  /// `handleCredentialListReply` on the main queue while the screen lives; nothing otherwise.
  Completion<std::optional<Data>> credentialListCompletion();
  /// Main thread.
  void handleCredentialListReply(const Data& reply);
};
