/*
 * Turns the key an operation was parked under into the code that runs it again once a lock screen
 * is done. `resumeParkedOperation` finds the key's row, takes the screen under the lock screen if
 * the row accepts it, closes the lock screen and passes that screen to the row's action. The rows
 * call back into the screens, which still hold the values of the request, so nothing but the key
 * is looked up here. Lock screens with differences pass their own list, made by
 * `adaptedResumeTable` from the shared one, and a key without a row ends on a new home screen.
 */
#include "KORVANE_PELLIX/applock/ResumeTable.h"

#include "KORVANE_PELLIX/account/ChangePassword.h"
#include "KORVANE_PELLIX/account/EmailStep2.h"
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/account/SendSupportController.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/approval/BarcodeScannerController.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/ChangePassphrase.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/RenewController.h"
#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeCert.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeCertHandler.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/orders/OrderListViewController.h"
#include "KORVANE_PELLIX/pkisim/SimActivationCode.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>

namespace {

/// A row that needs no screen of its own.
ResumeRow resumeAnywhere(std::string key, bool back, std::function<void()> action) {
  // The empty `expects` makes `resumeParkedOperation` skip the presenting screen and pass null,
  // which the wrapper ignores. An action given here must therefore find its own target, as
  // `refreshHomeOnTop` does from the key window.
  return ResumeRow{
      std::move(key), {}, back, [action = std::move(action)](const std::shared_ptr<UIViewController>&) { action(); }};
}

}  // namespace

// Built once, on the first call, and shared by reference afterwards, so pointers that
// `findResumeRow` returns into it stay valid. `findResumeRow` stops at the first match, so a
// second row with the same key would never be reached. A row whose action fits one screen class
// uses `resumeOn`; rows that accept two classes are written out, and their action has to cope with
// a null screen itself.
const std::vector<ResumeRow>& resumeTable() {
  // FIXME: the rows of the operations whose screens have not landed yet (credentials, orders,
  // SIM, settings); until then their keys land on a new home screen.
  static const std::vector<ResumeRow> table = {
      resumeAnywhere(OperationKey::go_home, /*back=*/true, refreshHomeOnTop),
      resumeAnywhere(OperationKey::GenerateAcccessToken, /*back=*/true, refreshHomeOnTop),
      resumeOn<EnterCertAC>(OperationKey::credentials_sendAC, /*back=*/true,
                            [](EnterCertAC& add) { add.sendActivationCode(); }),
      resumeOn<EnterCertAC>(OperationKey::systems_getCA, /*back=*/true,
                            [](EnterCertAC& add) { add.retryGetCertificateAuthorities(); }),
      resumeOn<InfoCertAC>(OperationKey::credentials_approve, /*back=*/false,
                           [](InfoCertAC& confirmation) { confirmation.approveCredential(); }),
      resumeOn<CertificateInfo>(OperationKey::credentials_activate_request, /*back=*/true,
                                [](CertificateInfo& detail) { detail.sendActivateRequest(); }),
      resumeOn<CertificateInfo>(OperationKey::credentials_activate_response, /*back=*/true,
                                [](CertificateInfo& detail) { detail.sendActivateResponse(); }),
      resumeOn<CertificateInfo>(OperationKey::credentials_info, /*back=*/true,
                                [](CertificateInfo& detail) {
                                  // `onMain` returns a callable, and the trailing `()` is what
                                  // sets it going; without it the row would build the callable and
                                  // load nothing. The screen goes in through `weakSelf`, so this
                                  // step does not add an owner to it.
                                  onMain(weakSelf(&detail), [](CertificateInfo& shown) {
                                    shown.loadCredentialInfo();
                                    // `table_info` is a weak reference, so it is locked before
                                    // use, and the reload is skipped when the table is gone or the
                                    // view has not been loaded.
                                    if (auto table = shown.table_info.lock(); table && shown.isViewLoaded())
                                      table->reloadData();
                                  })();
                                }),
      resumeOn<CertListController>(OperationKey::credentials_list, /*back=*/true,
                                   [](CertListController& list) { list.retryCredentialList(); }),
      resumeOn<CheckBearer>(OperationKey::check_access_token, /*back=*/true, [](CheckBearer& check) { check.start(); }),
      // The signing profiles reach the waiting screen's own list, on either screen.
      ResumeRow{OperationKey::systemsGetSigningProfiles,
                [](const UIViewController& screen) {
                  // The pointer casts yield null on a mismatch, so the test is true for either
                  // class or a subclass of it. Another screen that wants this key needs a cast
                  // here and a branch in the action below; with only one of the two, nothing would
                  // be sent for it.
                  return dynamic_cast<const UpgradeCert*>(&screen) || dynamic_cast<const RenewController*>(&screen);
                },
                /*back=*/false,
                [](const std::shared_ptr<UIViewController>& screen) {
                  // Each screen has its own request and its own completion. When the presenting
                  // screen was refused by the test above, `screen` is null, both casts give null
                  // and no request goes out.
                  if (auto upgrade = std::dynamic_pointer_cast<UpgradeCert>(screen))
                    UpgradeCertHandler::shared()->getSigningProfiles(upgrade, upgrade->signingProfilesCompletion());
                  if (auto renew = std::dynamic_pointer_cast<RenewController>(screen))
                    UpgradeCertHandler::shared()->getSigningProfilesForRenew(renew, renew->signingProfilesCompletion());
                }},
      resumeOn<UpgradeCert>(OperationKey::credentials_upgrade_request, /*back=*/false,
                            [](UpgradeCert& upgrade) { upgrade.upgradeRequest(); }),
      resumeOn<InfoCertAC>(OperationKey::credentials_upgrade_response, /*back=*/false,
                           [](InfoCertAC& confirmation) { confirmation.sendUpgradeResponse(); }),
      // Sent from the upgrade's confirmation too, which is where a login resumes it.
      ResumeRow{OperationKey::cre_upgrade_sendAuthorizeSignature,
                [](const UIViewController& screen) {
                  // `InfoCertAC` serves more than one flow, so its class alone does not decide.
                  // With `isImportCert` set the test is false, `resumeParkedOperation` clears the
                  // screen, and the action below gets null and sends nothing, although the lock
                  // screen still closes.
                  auto confirmation = dynamic_cast<const InfoCertAC*>(&screen);
                  return dynamic_cast<const UpgradeCert*>(&screen) || (confirmation && !confirmation->isImportCert);
                },
                /*back=*/false,
                [](const std::shared_ptr<UIViewController>& screen) {
                  // No cast is needed because the handler is given the screen as it is. The test
                  // above is thus the only thing that limits which classes reach the handler.
                  if (screen) UpgradeCertHandler::shared()->sendAuthorizeKeySignature(screen);
                }},
      resumeOn<RenewController>(OperationKey::credentials_renew_request, /*back=*/true,
                                [](RenewController& renew) { renew.renewRequest(); }),
      resumeOn<RenewController>(OperationKey::upgrade_getCA, /*back=*/true,
                                [](RenewController& renew) { renew.requestCertificateAuthorities(); }),
      resumeOn<RenewController>(OperationKey::systemsGetCertificateProfiles, /*back=*/true,
                                [](RenewController& renew) { renew.requestCertificateProfiles(); }),
      ResumeRow{OperationKey::inbox_request_list,
                [](const UIViewController& screen) {
                  // Two screens show the request list, and whichever was under the lock screen
                  // refreshes its own copy through the matching branch below.
                  return dynamic_cast<const InboxController*>(&screen) || dynamic_cast<const HomeController*>(&screen);
                },
                /*back=*/true,
                [](const std::shared_ptr<UIViewController>& screen) {
                  if (auto inbox = std::dynamic_pointer_cast<InboxController>(screen)) inbox->refreshPendingList();
                  if (auto home = std::dynamic_pointer_cast<HomeController>(screen)) home->refreshRequestList();
                }},
      resumeOn<InboxController>(OperationKey::inbox_message_list, /*back=*/true,
                                [](InboxController& inbox) { inbox.loadMessageList(); }),
      resumeOn<TransactionView>(OperationKey::request_cancel, /*back=*/true, TransactionView::retryRequestCancel),
      resumeOn<TransactionView>(OperationKey::request_confirm, /*back=*/true, TransactionView::retryRequestConfirm),
      resumeOn<TransactionView>(OperationKey::request_send_authorize_signature, /*back=*/true,
                                TransactionView::retryRequestSendAuthorizeSignature),
      resumeOn<BarcodeScannerController>(OperationKey::qrScan, /*back=*/false,
                                         [](BarcodeScannerController& scanner) {
                                           onMain(weakSelf(&scanner), &BarcodeScannerController::sendScannedCode)();
                                         }),
      resumeOn<QrScanInfomation>(OperationKey::qrConfirm, /*back=*/false,
                                 [](QrScanInfomation& qr) { qr.confirmQrRequest(); }),
      resumeOn<QrScanInfomation>(OperationKey::qrCancel, /*back=*/false,
                                 [](QrScanInfomation& qr) { qr.cancelQrRequest(); }),
      resumeOn<OwnerHistoryController>(OperationKey::owner_action_list, /*back=*/false,
                                       [](OwnerHistoryController& history) { history.listAll(); }),
      resumeOn<ChangePassword>(OperationKey::change_password, /*back=*/false,
                               [](ChangePassword& change) { change.submitPasswordChange(); }),
      resumeOn<EmailStep2>(OperationKey::change_email_step_1, /*back=*/true,
                           [](EmailStep2& email) { email.retryChangeEmailStep1(); }),
      resumeOn<EmailStep2>(OperationKey::change_email_step_2, /*back=*/true,
                           [](EmailStep2& email) { email.confirmEmailChange(); }),
      resumeOn<SendSupportController>(OperationKey::send_log, /*back=*/true,
                                      [](SendSupportController& support) { support.sendSupportReport(); }),
      resumeOn<ChangeSCAL>(OperationKey::change_scal_request, /*back=*/true,
                           [](ChangeSCAL& change) { change.changeScalRequest(); }),
      resumeOn<ChangeSCAL>(OperationKey::change_scal_response, /*back=*/true,
                           [](ChangeSCAL& change) { change.changeScalResponse(); }),
      resumeOn<ChangePassphrase>(OperationKey::change_passphrase, /*back=*/true,
                                 [](ChangePassphrase& change) { change.changePassphrase(); }),
      resumeOn<ResetPassPhraseStep2>(OperationKey::reset_passphrase_step_1, /*back=*/true,
                                     [](ResetPassPhraseStep2& reset) {
                                       // Without a credential identifier there is nothing to ask a
                                       // reset for, so the row ends quietly with the lock screen
                                       // closed. `shared_from_this` is valid here because the row
                                       // was handed the screen in a `shared_ptr`, so it already
                                       // has an owner.
                                       if (reset.credentialID)
                                         CertificateHelper::shared()->resetPassphraseRequest(
                                             std::static_pointer_cast<UIViewController>(reset.shared_from_this()),
                                             *reset.credentialID, reset.resetRequestCompletion());
                                     }),
      resumeOn<ResetPassPhraseStep2>(OperationKey::reset_passphrase_step_2, /*back=*/true,
                                     [](ResetPassPhraseStep2& reset) { reset.resetPassphraseConfirm(); }),
      resumeOn<CertDetailViewController>(OperationKey::parse_509, /*back=*/true,
                                         [](CertDetailViewController& detail) { detail.retryParse509(); }),
      resumeOn<OrderListViewController>(OperationKey::orders_list, /*back=*/true,
                                        [](OrderListViewController& list) { list.retryOrdersList(); }),
      resumeOn<OrderInformation>(OperationKey::orders_info, /*back=*/true,
                                 [](OrderInformation& order) {
                                   // Without an order identifier no work is started.
                                   if (!order.orderUUID_string) return;
                                   onMain(weakSelf(&order), [](OrderInformation& shown) {
                                     // Tested again because this lambda dereferences the optional
                                     // itself and should not depend on the state seen before it
                                     // was handed to `onMain`.
                                     if (shown.orderUUID_string) shown.loadOrderInfo(*shown.orderUUID_string);
                                   })();
                                 }),
      resumeOn<OrderInformation>(OperationKey::order_info_payment_provider, /*back=*/true,
                                 [](OrderInformation& order) { order.requestPaymentProviders(); }),
      resumeOn<OrderInformation>(OperationKey::order_info_check_out_payment, /*back=*/true,
                                 [](OrderInformation& order) { order.checkOut(); }),
      resumeOn<SimActivationCode>(OperationKey::activate_sim_init, /*back=*/true,
                                  &SimActivationCode::activateInitialize),
      resumeOn<SimActivationCode>(OperationKey::activate_sim_request, /*back=*/true,
                                  &SimActivationCode::activateRequest),
      resumeOn<SimCertList>(OperationKey::activate_sim_response, /*back=*/true, &SimCertList::activateResponse),
      resumeOn<SimCertList>(OperationKey::sim_reload_request, /*back=*/true, &SimCertList::reloadRequest),
      // The reload response again with the screen's request identifier, code and signature.
      resumeOn<SimCertList>(OperationKey::sim_reload_response, /*back=*/true, &SimCertList::sendReloadResponse),
  };
  return table;
}

// Keeps the order of `table`, and only keys found there can appear in the result. With rows a, b,
// c in `table`, replacements for b and d, and c dropped, the result is a and the new b: the row
// for d is ignored, because a replacement never adds a key.
std::vector<ResumeRow> adaptedResumeTable(std::vector<ResumeRow> replacing, const std::vector<std::string>& dropping,
                                          const std::vector<ResumeRow>& table) {
  std::vector<ResumeRow> adapted;
  for (const auto& row : table) {
    // Checked before the replacements, so a key named in both lists is left out.
    if (std::find(dropping.begin(), dropping.end(), row.key) != dropping.end()) continue;
    auto own = std::find_if(replacing.begin(), replacing.end(), [&](const ResumeRow& r) { return r.key == row.key; });
    // `replacing` is this function's own copy, so its rows can be moved out, while rows of `table`
    // are copied because the shared list must stay intact. A moved row is spent, which is why a
    // key should stand only once in `table`.
    adapted.push_back(own != replacing.end() ? std::move(*own) : row);
  }
  return adapted;
}

// Carries the same key as the shared table's row, which is what lets `adaptedResumeTable` put it
// in that row's place. Screen class and back push are the same too; only the action differs.
ResumeRow checkPendingRequestsRow() {
  return resumeOn<CheckBearer>(OperationKey::check_access_token, /*back=*/true,
                               [](CheckBearer& check) { check.checkPendingRequests(); });
}

// The result points into `table`, so it lasts only as long as that vector lives unchanged; don't
// pass a temporary and keep the pointer.
const ResumeRow* findResumeRow(std::string_view key, const std::vector<ResumeRow>& table) {
  for (const auto& row : table)
    if (row.key == key) return &row;
  return nullptr;
}

// For example, `orders_list` parked over an `OrderListViewController` closes the lock screen and
// calls `retryOrdersList` on that controller. Over a screen of another class the lock screen
// closes just the same, but the action receives null and the list is not requested.
void resumeParkedOperation(UIViewController& lockScreen, const std::string& key, const std::vector<ResumeRow>& table) {
  const ResumeRow* row = findResumeRow(key, table);
  // Returns before any dismissal, so the lock screen stays beneath the new home screen.
  if (!row) return presentNewHome(lockScreen, /*pushFromRight=*/true);
  std::shared_ptr<UIViewController> screen;
  if (row->expects) {
    // Must be read before `dismiss`, while the lock screen is still presented over it.
    screen = lockScreen.presentingViewController();
    // A screen of the wrong class is dropped here rather than stopping the resumption, so the
    // owner is never left on the lock screen for it.
    if (screen && !row->expects(*screen)) screen.reset();
  }
  // Comes before the unanimated dismissal, so the push is the only movement the owner sees.
  if (row->back) animateTransitionFromLeft(lockScreen);
  // The completion holds the screen strongly and has its own copy of the action, so neither
  // depends on `table` or on this call's locals once the lock screen has gone. An action that
  // presents or refreshes something needs this order, since `refreshHomeOnTop` would otherwise
  // look at the window with the lock screen still on it.
  lockScreen.dismiss(/*animated=*/false, [screen, resume = row->resume] { resume(screen); });
}

// Makes a new `HomeController` on each call; a home screen already further down the stack is
// neither looked for nor reused.
void presentNewHome(UIViewController& from, bool pushFromRight) {
  if (pushFromRight) animateTransitionFromRight(from);
  presentOverFullScreen(from, UIViewController::make<HomeController>());
}

// The result tells whether a bearer check was restarted, not whether something was refreshed: a
// home screen on top is refreshed and still gives false. With another screen on top, or none, both
// casts give null and nothing happens. The rows in `resumeTable` discard the result.
bool refreshHomeOnTop() {
  auto top = topmostViewController(keyWindowRootViewController());
  if (auto home = std::dynamic_pointer_cast<HomeController>(top)) home->refreshHomeOnMain();
  auto check = std::dynamic_pointer_cast<CheckBearer>(top);
  if (check) check->start();
  return check != nullptr;
}
