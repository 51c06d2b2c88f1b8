#include "KORVANE_PELLIX/approval/TransactionView.h"

#include "KORVANE_PELLIX/session/SecurityToken.h"

void TransactionView::viewDidAppear(bool animated) {
  PlaceholderScreen::viewDidAppear(animated);
  auto session = SecurityToken::shared();
  session->isShowingTransaction = true;
  if (session->transactionID == transactionID) session->transactionID.clear();
}

void TransactionView::viewWillDisappear(bool animated) {
  SecurityToken::shared()->isShowingTransaction = false;
  PlaceholderScreen::viewWillDisappear(animated);
}

std::vector<std::string> TransactionView::detailLines() const {
  std::vector<std::string> lines{transactionID};
  if (!clusterName.empty()) lines.push_back(clusterName);
  return lines;
}
