#pragma once

#include "KORVANE_PELLIX/core/PlaceholderScreen.h"

#include <string>

/// The approval screen of one signing request, made with its plain initialiser and given the
/// request before it is presented.
/// FIXME: the request's details, its verification code, the confirmation and the refusal; this
/// form shows the request's identifier and takes the pushed request as seen.
class TransactionView : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::string transactionID;
  std::string clusterName;
  std::string responseIDToSend;
  std::string authSignature;

  /// The session's transaction flag goes up, and the pushed request waiting in the session is
  /// taken (as reading its details will).
  void viewDidAppear(bool animated) override;
  /// The flag goes down.
  void viewWillDisappear(bool animated) override;

 protected:
  std::string titleKey() const override { return "nav.transaction.detail"; }
  std::vector<std::string> detailLines() const override;
};
