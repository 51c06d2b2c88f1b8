// The confirming half of the SIM certificate list: the binding's activation response, the
// reload request and response, their sign-off, and what an accepted one stores.

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/applock/SignOffButtons.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/pkisim/SimCertificateTexts.h"
#include "KORVANE_PELLIX/pkisim/SimReplies.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"

namespace {

constexpr char kBind[] = "bind";

// Both ends count: 3214 and 3218 refuse the binding, while 3213 and 3219 fall through to the toast
// in `finishActiveResponse`, unless `refusesTheAccessToken` has taken them first.
bool refusesTheBinding(int64_t code) { return code >= 3214 && code <= 3218; }

// Makes the same test as `sendSignedResponse`, so the key handed to the sign-off screens names the
// response this screen would send itself. Change the two together.
const char* signOffOperation(const SimCertList& list) {
  return list.typeConfirm == kBind ? OperationKey::bind_response : OperationKey::reload_response;
}

/// ["a", "b"]: how the certificate lists are written to the log.
std::string quotedList(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", \"" : "\"") + texts[i] + "\"";
  return out + "]";
}

// `over` must still be on screen when this runs: the binding passes the certificate list itself,
// the reload passes the presenter that is left once the list has closed.
void presentOutcome(UIViewController& over, const char* status) {
  auto outcome = UIViewController::make<ResultController>();
  outcome->resultStatus = status;
  animateTransitionFromRight(over);
  presentOverFullScreen(over, outcome);
}

}  // namespace

// MARK: Modes and sign-off

void SimCertList::applyConfirmMode() {
  // A binding arrives with its signature already made, so the buttons can show at once;
  // `showConfirmButtons` does its own queueing.
  if (typeConfirm == kBind) return showConfirmButtons();
  onMain(weakSelf(this), [](SimCertList& self) {
    // The sign-off buttons wait for a reload whose challenge has been signed.
    for (const auto& weak : {self.btn_pin, self.btn_touch, self.btn_confirm, self.btn_identity})
      if (auto button = weak.lock()) button->setHidden(true);
    if (auto reload = self.btn_reload.lock()) reload->setHidden(false);
    if (auto add = self.btn_add_certificate.lock()) add->setHidden(false);
  })();
}

void SimCertList::showConfirmButtons() {
  onMain(weakSelf(this), [](SimCertList& self) {
    if (auto reload = self.btn_reload.lock()) reload->setHidden(true);
    if (auto add = self.btn_add_certificate.lock()) add->setHidden(true);
    auto confirm = self.btn_confirm.lock();
    auto touch = self.btn_touch.lock();
    auto identity = self.btn_identity.lock();
    auto pin = self.btn_pin.lock();
    // The setup takes all four buttons by reference, so one missing outlet leaves the whole group
    // as it is.
    if (confirm && touch && identity && pin) setupSignOffButtons(*confirm, *touch, *identity, *pin);
  })();
}

void SimCertList::pin_clicked(UIButton&) {
  onMain(weakSelf(this), [](SimCertList& self) {
    presentSignOffScreen(self, SignOffScreenType::SecurityNoneAPI, signOffOperation(self));
  })();
}

void SimCertList::touch_clicked(UIButton&) {
  onMain(weakSelf(this), [](SimCertList& self) {
    presentSignOffScreen(self, SignOffScreenType::TouchConfirm, signOffOperation(self));
  })();
}

void SimCertList::confirm_clicked(UIButton&) {
  onMain(weakSelf(this), [](SimCertList& self) { self.sendSignedResponse(); })();
}

// Sends nothing itself: the face check only starts here, and `confirmAfterFaceMatch` carries on to
// the response once it has passed.
void SimCertList::tapIdentity(UIButton&) { authenticateByIdentity(*this, /*isGenerateToken=*/false); }

void SimCertList::confirmAfterFaceMatch() {
  onMain(weakSelf(this), [](SimCertList& self) { self.sendSignedResponse(); })();
}

void SimCertList::sendSignedResponse() {
  if (typeConfirm == kBind) return activateResponse();
  sendReloadResponse();
}

// MARK: Binding

void SimCertList::activateResponse() {
  // All three texts must be there; the first empty one is logged and ends the attempt. The checks
  // come before SimManage puts up its spinner, so none is left behind.
  if (requestID.empty()) return log("Active responseID is empty", LogLevel::error);
  if (otpString.empty()) return log("Active OTP is empty", LogLevel::error);
  if (authSignature.empty()) return log("Active AuthSign is empty", LogLevel::error);
  SimManage::shared()->activateResponse(
      std::static_pointer_cast<UIViewController>(shared_from_this()), requestID, otpString, authSignature,
      SimManage::Reply("SimCertList.activateResponse", [weak = weakSelf(this)](std::optional<Data> body) {
        // Without a body there is nothing to read: `SimManage::send` deals with the spinner and,
        // for a failed transport, the message.
        if (body) onMain(weak, &SimCertList::finishActiveResponse)(std::move(*body));
      }));
}

void SimCertList::finishActiveResponse(const Data& data) {
  auto reply = readSimReply(data, "SimCertList finishActiveResponse(data:)");
  if (!reply) return;
  const int64_t code = *integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  auto weak = weakSelf(this);
  if (code == 0) {
    // Stored before the outcome is presented, because the stored certificates are what gets listed
    // once the outcome closes.
    storeAcceptedSim(*reply, "KORVANE_PELLIX/SimCertList finishActiveResponse(data:) ");
    hideSpinner(*this);
    return onMain(weak, [](SimCertList& self) { presentOutcome(self, "activatePKISim"); })();
  }
  if (refusesTheAccessToken(code)) {
    return onMain(weak, [](SimCertList& self) {
      // The refused response is sent again with the same `requestID`, `otpString` and signature;
      // only the session is new. The inner weak reference keeps the renewal from holding the
      // screen.
      self.reauthenticate(OperationKey::activate_sim_response, [weak = weakSelf(&self)] {
        if (auto shown = weak.lock()) shown->activateResponse();
      });
    })();
  }
  // These codes leave the binding for the home screen; the codes that remain after this test only
  // show their description and keep this screen open.
  if (refusesTheBinding(code)) {
    return onMain(weak, [](SimCertList& self) {
      animateTransitionFromRight(self);
      presentOverFullScreen(self, UIViewController::make<HomeController>());
    })();
  }
  onMain(weak, [description](SimCertList& self) {
    hideSpinner(self);
    makeToast(*self.view(), description, HRToastConfig{});
  })();
}

// ICCID and certificates come from `res_pkiSimInfo`, kept from the earlier reply, while `reply`
// supplies only the code material. A PIN that cannot be stored is logged and the remaining steps
// still run.
void SimCertList::storeAcceptedSim(const JSON& reply, const std::string& where) {
  if (!VexaKeystore::shared()->store(pkiSimPinString, "pkiSimPin"))
    log("KORVANE_PELLIX/SimCertList the SIM PIN could not be stored", LogLevel::error);
  // A blank text keeps the material every later code comes from.
  if (auto material = stringField(reply, "otpEncrypted")) storeOtpEncrypted(*material);
  auto simICCID = stringField(res_pkiSimInfo, "iccid");
  if (!simICCID) return;
  iccid = *simICCID;
  // A missing "certs" object leaves the stored certificates untouched, while an empty one goes on
  // and hands `updateData` an empty list.
  if (!objectField(res_pkiSimInfo, "certs")) return;
  const auto texts = certificateTexts(res_pkiSimInfo);
  log(where + quotedList(texts), LogLevel::error);
  DatabaseHelper::shared()->updateData(*simICCID, texts);
}

// MARK: Reload

void SimCertList::clicked_reload(UIButton&) {
  if (!CheckInternet::isConnected()) {
    hideSpinner(*this);
    return showNoInternet(*this);
  }
  reloadRequest();
}

void SimCertList::reloadRequest() {
  if (!iccid) return log("Iccid is invalid", LogLevel::error);
  const std::string pin = newSimPin();
  // A draw of the wrong length stops here, before `pkiSimPinString` changes, so the PIN of the
  // previous request survives.
  if (pin.size() != kSimPinLength) return log("PKI SIM PIN could not be drawn", LogLevel::error);
  pkiSimPinString = pin;
  SimManage::shared()->reloadRequest(
      std::static_pointer_cast<UIViewController>(shared_from_this()), *iccid, pin,
      SimManage::Reply("SimCertList.reloadRequest", [weak = weakSelf(this), pin](std::optional<Data> body) {
        // The PIN travels with its own request, so the reply is matched to the PIN that was sent
        // with it even if another reload has since drawn a new one.
        if (body) onMain(weak, &SimCertList::handleReloadRequestResponse)(std::move(*body), pin);
      }));
}

void SimCertList::handleReloadRequestResponse(const Data& data, const std::string& pin) {
  auto reply = readSimReply(data, "SimCertList handleReloadRequestResponse");
  if (!reply) return;
  const int64_t code = *integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  auto weak = weakSelf(this);
  if (refusesTheAccessToken(code)) {
    return onMain(weak, [](SimCertList& self) {
      self.view()->setUserInteractionEnabled(true);
      // The repeat starts over in `reloadRequest` and so draws another PIN instead of resending
      // the refused one.
      self.reauthenticate(OperationKey::sim_reload_request, [weak = weakSelf(&self)] {
        if (auto shown = weak.lock()) shown->reloadRequest();
      });
    })();
  }
  if (code != 0) {
    return onMain(weak, [description](SimCertList& self) {
      self.view()->setUserInteractionEnabled(true);
      makeToast(*self.view(), description, HRToastConfig{});
      hideSpinner(self);
    })();
  }
  onMain(weak, [reply = std::move(*reply), pin](SimCertList& self) {
    self.pkiSimPinString = pin;
    self.view()->setUserInteractionEnabled(true);
    if (auto info = objectField(reply, "pkiSimInfo")) {
      // Kept for later too: `storeAcceptedSim` takes the certificates from here, as the reply to
      // the reload response is not read for them.
      self.res_pkiSimInfo = std::move(*info);
      self.showResponseCertificates();
    }
    // A reply without a challenge only brings new rows. With one, its "responseID" becomes the
    // `requestID` of the reload response; signature and code are made before the buttons appear,
    // since a tap may send them straight away.
    if (auto challenge = objectField(reply, "authData")) {
      const std::string responseID = stringField(reply, "responseID").value_or("");
      if (auto signature = signWithDeviceKey(VexaAuthData(*challenge))) self.authSignature = std::move(*signature);
      if (auto otp = currentOTP()) self.otpString = std::move(*otp);
      self.requestID = responseID;
      self.showConfirmButtons();
    }
    hideSpinner(self);
  })();
}

void SimCertList::sendReloadResponse() {
  SimManage::shared()->reloadResponse(
      std::static_pointer_cast<UIViewController>(shared_from_this()), requestID, otpString, authSignature,
      SimManage::Reply("SimCertList.onReloadResponse", [weak = weakSelf(this)](std::optional<Data> body) {
        if (auto self = weak.lock()) self->onReloadResponse(std::move(body));
      }));
}

void SimCertList::onReloadResponse(std::optional<Data> data) {
  if (data) onMain(weakSelf(this), &SimCertList::handleReloadResponse)(std::move(*data));
}

void SimCertList::handleReloadResponse(const Data& data) {
  auto reply = readSimReply(data, "SimCertList handleReloadResponse");
  if (!reply) return;
  const int64_t code = *integerField(*reply, "error");
  const std::string description = stringField(*reply, "errorDescription").value_or("");
  auto weak = weakSelf(this);
  if (code == 0) {
    storeAcceptedSim(*reply, "certArray:");
    return onMain(weak, [](SimCertList& self) {
      hideSpinner(self);
      // Read before closing, because a dismissed screen no longer has a presenter. The closure
      // holds it until the animation ends, and the outcome opens over it rather than over this
      // vanishing screen.
      auto presenter = self.presentingViewController();
      dismissFromLeft(self, [presenter] {
        if (presenter) presentOutcome(*presenter, "ReloadPKISim");
      });
    })();
  }
  // 3000 renews the session here whatever `refusesTheAccessToken` says of it; the other two
  // handlers leave the choice to that test.
  if (code == 3000 || refusesTheAccessToken(code)) {
    return onMain(weak, [](SimCertList& self) {
      self.reauthenticate(OperationKey::sim_reload_response, [weak = weakSelf(&self)] {
        if (auto shown = weak.lock()) shown->retryReloadResponse();
      });
    })();
  }
  // A refusal that gets this far closes the list, unlike in the binding, so the description is
  // shown on the presenter's view, which remains.
  onMain(weak, [description](SimCertList& self) {
    hideSpinner(self);
    auto presenter = self.presentingViewController();
    dismissFromLeft(self, [presenter, description] {
      if (presenter && presenter->view()) makeToast(*presenter->view(), description, HRToastConfig{});
    });
  })();
}

void SimCertList::retryReloadResponse() {
  onMain(weakSelf(this), [](SimCertList& self) { self.sendReloadResponse(); })();
}

void SimCertList::reauthenticate(const std::string& key, std::function<void()> then) {
  // Renewed at once whatever the lock: the gate's window sends the owner to the login screen
  // when a service keeps refusing the same operation of this screen.
  renewSessionAtOnce(key, *this, Completion<>("SimCertList.reauthenticate " + key, [then = std::move(then)] {
                       // Back to the main queue, as `then` works on the screen and sends a request
                       // that shows a spinner first.
                       onMain([then] { then(); })();
                     }));
}
