#include "KORVANE_PELLIX/applock/SignOffOperations.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/CreateChangePin.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/approval/QrScanInfomation.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <optional>
#include <string_view>

namespace {

struct SignOff {
  SignOffMethod method;
  std::string typeNotifi;
};

/// One sign-off purpose: its key, the one sign-off method it is reserved to (any when none), and
/// what runs once the owner signed off, on a turn of the main queue of its own.
struct SignOffRow {
  std::string_view key;
  std::optional<SignOffMethod> only;
  void (*run)(UIViewController& screen, const SignOff& signOff);
};

/// What "closes" means for every row: the presenter is taken (and cast to `Presenter`) before
/// anything else, the sign-off screen goes unanimated, and `call` runs once it is gone, only when
/// the presenter is of that class.
template <class Presenter>
void closes(UIViewController& screen, std::function<void(Presenter&)> call) {
  auto presenter = std::dynamic_pointer_cast<Presenter>(screen.presentingViewController());
  screen.dismiss(/*animated=*/false, [presenter, call = std::move(call)] {
    if (presenter && call) call(*presenter);
  });
}

// In the order the purposes are compared; the first match runs. The screens of later parts of
// the application add their purposes here.
const SignOffRow kSignOffRows[] = {
    // The home screen's inbox button; from any other screen the sign-off only closes.
    {OperationKey::inbox, std::nullopt, [](UIViewController& screen, const SignOff&) { closeAndOpenInbox(screen); }},
    {OperationKey::setting, std::nullopt,
     [](UIViewController& screen, const SignOff&) { closeAndPresentSettings(screen); }},
    // The approval screen confirms its request, or checks its one-time code for "SYNC" (whose
    // typed code the confirmation carries, whichever sign-off led to it).
    // The confirmation goes out as the sign-off starts to close, not after: the owner's answer
    // waits for no layout of the screens.
    {OperationKey::notifi_confirm, std::nullopt,
     [](UIViewController& screen, const SignOff& signOff) {
       const bool sync = signOff.typeNotifi == "SYNC";
       auto approval = std::dynamic_pointer_cast<TransactionView>(screen.presentingViewController());
       if (approval && !sync) approval->confirmRequest();
       closes<TransactionView>(screen, [sync](TransactionView& shown) {
         if (sync) shown.checkOtpInputOnMain();
       });
     }},
    {OperationKey::qrConfirm, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       closes<QrScanInfomation>(screen, [](QrScanInfomation& qr) { qr.confirmQrRequest(); });
     }},
    // The credential detail sends its activation's proof, when it has one (`sendActivateResponse`).
    {OperationKey::certificate_confirm, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       closes<CertificateInfo>(screen, [](CertificateInfo& detail) { detail.sendActivateResponse(); });
     }},
    // The settings screen's new lock type, stored only once its sign-off has passed.
    {OperationKey::setupUnlock, std::nullopt,
     [](UIViewController& screen, const SignOff& signOff) {
       const int code = signOff.method == SignOffMethod::pin ? 1 : 2;
       closes<SettingsViewController>(screen,
                                      [code](SettingsViewController& settings) { settings.selectLockType(code); });
     }},
    {OperationKey::change_scal, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       closes<ChangeSCAL>(screen, [](ChangeSCAL& change) { change.changeScalRequest(); });
     }},
    {OperationKey::credentials_approve, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       closes<InfoCertAC>(screen, [](InfoCertAC& confirmation) { confirmation.approveCredential(); });
     }},
    {OperationKey::credentials_upgrade_response, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       closes<InfoCertAC>(screen, [](InfoCertAC& confirmation) { confirmation.sendUpgradeResponse(); });
     }},
    // A SIM's binding or reload, signed off on its certificate list.
    {OperationKey::bind_response, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       animateTransitionFromLeft(screen);
       closes<SimCertList>(screen, [](SimCertList& sims) { sims.activateResponse(); });
     }},
    {OperationKey::reload_response, std::nullopt,
     [](UIViewController& screen, const SignOff&) {
       closes<SimCertList>(screen, [](SimCertList& sims) { sims.sendReloadResponse(); });
     }},
    // The change-PIN steps go over the PIN sign-off, which stays below them.
    {OperationKey::change_pin, SignOffMethod::pin,
     [](UIViewController& screen, const SignOff&) {
       animateTransitionFromRight(screen);
       presentOverFullScreen(screen, UIViewController::make<CreateChangePin>());
     }},
};

}  // namespace

bool runSignOffOperation(UIViewController& screen, SignOffMethod method, const std::string& typeSercurity,
                         const std::string& typeNotifi) {
  for (const auto& row : kSignOffRows) {
    if (row.key != typeSercurity || (row.only && *row.only != method)) continue;
    onMain(weakSelf(&screen),
           [run = row.run, signOff = SignOff{method, typeNotifi}](UIViewController& shown) { run(shown, signOff); })();
    return true;
  }
  return false;
}

void closeAndOpenInbox(UIViewController& screen) {
  closes<HomeController>(screen, [](HomeController& home) { home.openInboxOnMain(); });
}

void closeAndPresentSettings(UIViewController& screen) {
  auto settings = UIViewController::make<SettingsViewController>();
  settings->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  settings->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  closes<UIViewController>(screen, [settings](UIViewController& presenter) {
    animateTransitionFromRight(presenter);
    presenter.present(settings, /*animated=*/false);
  });
}
