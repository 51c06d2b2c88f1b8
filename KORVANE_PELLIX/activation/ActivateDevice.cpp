/*
 * Runs the activation calls against the service and stores what an accepted one brings.
 * `activateInitialize` makes a key pair, keeps the challenge in this object and opens the PIN
 * screen; later one of three device sends answers that challenge: with the PIN alone, with a new
 * recovery code, or with an earlier key recovered by its code. Replies are handled on the
 * session's queue, while screens are touched and activations completed on the main queue. Each
 * completion step makes sure the key and the PIN are kept before it writes the activation flags,
 * so a failed store leaves those flags unwritten.
 */
#include "KORVANE_PELLIX/activation/ActivateDevice.h"

#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivatedState.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/messaging/PushMessaging.h"

#include <functional>
#include <utility>

namespace {

using Screen = std::weak_ptr<UIViewController>;

/// `body` with the screen on the main queue, when it is still there. Screens are locked on the
/// main thread only: the last reference to one must never go on a session's queue.
void onScreen(Screen from, std::function<void(UIViewController&)> body) {
  // `onMain` only builds the callable; the call at the end of the line is what sets it going.
  onMain(std::move(from), [body = std::move(body)](UIViewController& screen) { body(screen); })();
}

void toast(UIViewController& screen, const std::string& message) {
  if (auto view = screen.view()) makeToast(*view, message, HRToastConfig{});
}

/// A reply the activation reads: a JSON object with an integer "error" and a text
/// "errorDescription". Anything else counts as a reply that is not JSON.
bool readable(const ServiceOutcome& outcome) {
  // Callers dereference `reply`, `error` and `errorDescription` without a further check once this
  // holds, so dropping one of these conditions would let them read an empty optional.
  return outcome.replied() && outcome.reply && outcome.error && outcome.errorDescription;
}

// Both ends belong to the range: 3208, 3209 and 3210 pass, 3207 and 3211 do not. The initialize
// and code requests close their screen on such a code; the PIN send opens the login check.
bool sessionCode(int64_t code) { return code >= 3208 && code <= 3210; }

/// Nothing left the device (no endpoint, or the request would not sign): the spinner it queued
/// goes, and the reason is in the log (`callService` wrote it).
bool notSent(const ServiceOutcome& outcome, const Screen& from) {
  // True tells the caller to stop at once. It has to be asked before `replied()`, or an unsent
  // request would be handled as a transport failure with a server-failure message.
  if (outcome.kind != ServiceOutcome::Kind::notSent) return false;
  onScreen(from, [](UIViewController& screen) { hideSpinner(screen); });
  return true;
}

void logTransportFailure(const std::string& what, const ServiceOutcome& outcome) {
  log(what + ": " + (outcome.transportError ? outcome.transportError->localizedDescription : std::string("no reply")),
      LogLevel::error);
}

/// The activation token refused: `from` closes (the push from the left) and the service's message
/// shows on the screen below it.
void closeWithMessage(UIViewController& from, const std::string& message) {
  // The screen below is looked up before the dismissal, because a dismissed screen no longer has a
  // presenter to ask. It is held weakly, so the message is dropped if that screen goes too.
  Screen below = from.presentingViewController();
  dismissFromLeft(from, [below, message] {
    if (auto screen = below.lock()) toast(*screen, message);
  });
}

// A missing identifier becomes an empty text, which the senders below test for and treat like a
// missing challenge.
std::string vendorIdentifier() { return Environment::current().device().identifierForVendor.value_or(""); }

/// What every device send starts with, up to the push registration.
JSON deviceSendBody() {
  const auto& device = DeviceDescription::current();
  auto config = AWSV4Info::shared();
  JSON body{{"requestID", requestIdentifier()},
            {"osType", "IOS"},
            {"osVersion", device.osVersion},
            {"model", device.model},
            {"dorvVersion", config ? config->dorvVer : std::string()}};
  // Without a push token the member is left out altogether rather than sent empty, whereas a
  // missing configuration still sends "dorvVersion" as an empty text.
  if (auto token = PushMessaging::messaging()->fcmToken()) body["firebaseID"] = *token;
  return body;
}

}  // namespace

std::shared_ptr<ActivateDevice> ActivateDevice::shared() {
  return Environment::current().shared<ActivateDevice>([] { return std::make_shared<ActivateDevice>(); });
}

// The accessors hand out copies under the lock, so a caller never holds a reference into a member
// that another queue may be replacing. The initialize reply writes on the session's queue what the
// sends read later.
std::string ActivateDevice::username() const {
  std::lock_guard lock(mutex_);
  return username_;
}

void ActivateDevice::setUsername(std::string username) {
  std::lock_guard lock(mutex_);
  username_ = std::move(username);
}

// Empty until an initialize reply with a challenge was accepted; the device sends check for that
// before they sign anything.
std::optional<VexaAuthData> ActivateDevice::authData() const {
  std::lock_guard lock(mutex_);
  return authData_;
}

void ActivateDevice::setAuthData(std::optional<VexaAuthData> authData) {
  std::lock_guard lock(mutex_);
  authData_ = std::move(authData);
}

std::string ActivateDevice::kakPrivateEncrypted() const {
  std::lock_guard lock(mutex_);
  return kakPrivateEncrypted_;
}

// Written only for a change of device, and read by `sendDeviceForRecovery` to recover the earlier
// key.
void ActivateDevice::setKakPrivateEncrypted(std::string wrapped) {
  std::lock_guard lock(mutex_);
  kakPrivateEncrypted_ = std::move(wrapped);
}

// MARK: Initialize

void ActivateDevice::activateInitialize(const std::shared_ptr<UIViewController>& from, bool changeDevice,
                                        bool recoverySwitchOn, bool ssoEnable, std::string username,
                                        std::string accessToken, std::string deviceUUID, std::string activationCode) {
  // Only a weak reference travels with the request, so a screen closed in the meantime is not kept
  // alive by a pending call.
  Screen screen = from;
  // `deviceUUID` and `activationCode` are moved into the body here and must not be used further
  // down.
  JSON body = serviceBody(JSON{{"deviceUUID", std::move(deviceUUID)}, {"activationCode", std::move(activationCode)}},
                          RequestIDForm::leadingBlank);
  if (from) showSpinner(*from);
  callService("/activate/initialize", body, ServiceAuth::accessToken(std::move(accessToken)),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>("ActivateDevice.activateInitialize",
                                         [weak = weakSelf(this), screen, changeDevice, recoverySwitchOn, ssoEnable,
                                          username = std::move(username)](ServiceOutcome outcome) {
                                           // The client is held weakly as well: if it is gone when
                                           // the reply comes, nothing is stored and no screen
                                           // opens.
                                           if (auto self = weak.lock())
                                             self->onInitializeReply(screen, changeDevice, recoverySwitchOn, ssoEnable,
                                                                     username, std::move(outcome));
                                         }),
              ServiceSession::onSessionQueue());
}

// Sorts the outcome from the worst case to the best: not sent, no reply, unreadable, refused,
// accepted. Each test relies on the ones before it. Everything here runs off the main queue, so
// whatever touches the screen goes through `onScreen`, and the values it shows are copied into the
// block.
void ActivateDevice::onInitializeReply(Screen from, bool changeDevice, bool recoverySwitchOn, bool ssoEnable,
                                       const std::string& username, ServiceOutcome outcome) {
  if (notSent(outcome, from)) return;
  if (!outcome.replied()) {
    logTransportFailure("Activation initialize failed", outcome);
    return onScreen(from, [](UIViewController& screen) {
      hideSpinner(screen);
      showServerFailure(screen, 0);
    });
  }
  // Not a readable object: the spinner stays until its own time-out.
  if (!readable(outcome)) return;
  const JSON& reply = *outcome.reply;
  const int64_t code = *outcome.error;
  const std::string description = *outcome.errorDescription;
  if (code != 0) {
    auto remaining = integerField(reply, "remainingCounter");
    return onScreen(from, [code, description, remaining](UIViewController& screen) {
      hideSpinner(screen);
      // Tested first because it closes the screen: for 3209 the description shows on the screen
      // below, for 3204 with a `remainingCounter` of 2 it shows here with the two attempts, and
      // for other codes it is a plain toast.
      if (sessionCode(code)) return closeWithMessage(screen, description);
      if (code == 3204) {
        if (remaining) showRemainingAttempts(screen, description, *remaining);
        return;
      }
      toast(screen, description);
    });
  }

  // The key the device send will register, made off the main queue. Without one the activation
  // cannot go on: the person sees the failure instead of a PIN screen that leads nowhere.
  if (!VexaRSAHelper::shared()->generateKeyPair()) {
    log("Activation initialize: the key-authentication key could not be made", LogLevel::error);
    return onScreen(from, [](UIViewController& screen) {
      hideSpinner(screen);
      showServerFailure(screen, 0);
    });
  }
  // Cleared only once the service has accepted the code and the key pair exists, so a refusal or a
  // failed key leaves the countdown as it was.
  OTPHandler::shared()->clearCountdown(identifyTimer::activationDevice, /*isExpiry=*/false, username);
  auto activationToken = stringField(reply, "activationToken");
  auto challenge = objectField(reply, "authData");
  // Without either the spinner stays until its own time-out, as for an unreadable reply.
  if (!activationToken || !challenge) {
    log("Activation initialize: the reply lacks the activation token or the challenge", LogLevel::error);
    return;
  }
  VexaAuthData authData(*challenge);
  // The device sends take the challenge from this object and not from a screen, so it has to be in
  // place before the PIN screen opens. A later initialize replaces it, and the sends then answer
  // the newer one.
  setAuthData(authData);
  if (changeDevice) {
    // Checked before any PIN screen opens, since the recovery send at the end of this road cannot
    // rebuild the earlier key without it.
    auto wrapped = stringField(reply, "kakPrivateEncrypted");
    if (!wrapped) {
      log("Activation initialize: the reply lacks the wrapped key of the change of device", LogLevel::error);
      return;
    }
    setKakPrivateEncrypted(*wrapped);
  }
  // `reply` is a reference into `outcome`, but the capture copies the JSON, so the block stays
  // valid after this function has returned and `outcome` is gone.
  onScreen(from, [changeDevice, recoverySwitchOn, ssoEnable, token = *activationToken, authData,
                  reply](UIViewController& screen) {
    hideSpinner(screen);
    auto pin = UIViewController::make<ActivateCreatePin>();
    pin->ssoEnable = ssoEnable;
    pin->activationToken = token;
    pin->changeDevice = changeDevice;
    // A change of device takes the recovery road whatever `recoverySwitchOn` says. A first
    // activation takes it only with the switch on; with both false `isRecovery` is not touched
    // here.
    if (changeDevice) {
      pin->isRecovery = true;
      pin->authData = authData;
    } else {
      if (recoverySwitchOn) pin->isRecovery = true;
      pin->activateData = reply;
    }
    animateTransitionFromRight(screen);
    presentOverFullScreen(screen, pin);
  });
}

// MARK: Activation code

void ActivateDevice::retrieveActivationCode(const std::shared_ptr<UIViewController>& from, std::string accessToken,
                                            Completion<JSON> completion) {
  // `completion` gets every readable reply, refusals included, and is abandoned when there is
  // none: not sent, no answer, or not readable.
  Screen screen = from;
  if (from) showSpinner(*from);
  callService("/activate/retrieveActivationCode", serviceBody(), ServiceAuth::accessToken(std::move(accessToken)),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "ActivateDevice.retrieveActivationCode",
                  [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    // `notSent` has already taken the spinner away, which is why this return may
                    // come before the line that hides it for the other outcomes.
                    if (notSent(outcome, screen)) return completion.abandon("the code request was not sent");
                    // Done before the outcome is examined, so that an unreadable reply, which
                    // returns without a message, does not leave the spinner behind.
                    onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
                    if (!outcome.replied()) {
                      logTransportFailure("Activation code request failed", outcome);
                      onScreen(screen, [](UIViewController& shown) { showServerFailure(shown, 0); });
                      return completion.abandon("the code request got no reply: the server-failure toast instead");
                    }
                    if (!readable(outcome)) return completion.abandon("the code reply is not readable");
                    const JSON& reply = *outcome.reply;
                    const int64_t code = *outcome.error;
                    const std::string description = *outcome.errorDescription;
                    // Only an accepted reply names the device: a refusal, or a reply without one, must not
                    // wipe the identifier an activated device's password login needs.
                    if (code == 0) {
                      if (auto deviceUUID = stringField(reply, "deviceUUID"); deviceUUID && !deviceUUID->empty())
                        VexaKeystore::shared()->store(*deviceUUID, "deviceUUID");
                    }
                    // Called before the refusal is shown and not moved to the main queue. A caller
                    // that touches its screen has to switch queues, and has to read "error" itself
                    // to tell acceptance from refusal.
                    completion(reply);
                    if (code == 0) return;
                    onScreen(screen, [code, description](UIViewController& shown) {
                      if (sessionCode(code)) return closeWithMessage(shown, description);
                      hideSpinner(shown);
                      toast(shown, description);
                    });
                  }),
              ServiceSession::onSessionQueue());
}

// MARK: Device send without recovery code

void ActivateDevice::sendDeviceWithPin(const std::shared_ptr<UIViewController>& from, std::string accessToken,
                                       bool ssoEnable, std::string pin) {
  Screen screen = from;
  if (from) showSpinner(*from);
  // The identifier is read once, so the value tested for emptiness below is the very one that goes
  // into the body.
  const std::string clientUUID = vendorIdentifier();
  JSON body = deviceSendBody();
  auto challenge = authData();
  // Without a challenge (or a vendor identifier to send) there is nothing to prove; the spinner
  // stays until its own time-out.
  if (!challenge || clientUUID.empty()) {
    log("invalid AuthData", LogLevel::error);
    return;
  }
  auto proof = VexaKeystore::shared()->signActivationChallenge(*challenge);
  // All three parts are needed: the signature and the public key go into the body, and the private
  // key is stored once the service accepts. With one of them missing nothing is sent.
  if (!proof.signature || !proof.publicKey || !proof.privateKey) {
    log("ActivateDevice.sendDeviceWithPin: the challenge could not be answered", LogLevel::error);
    return;
  }
  body["kakPublicKey"] = *proof.publicKey;
  body["clientUUID"] = clientUUID;
  body["authSignature"] = *proof.signature;
  body["lang"] = currentLanguageCode();
  // A text, not a JSON boolean; the other two device sends use the same form.
  body["rememberMe"] = "true";
  // Kept for the reply handler, so that the key stored after acceptance is the one whose public
  // half was sent, even if another pair is made while the request is under way.
  SecKeyRef privateKey = proof.privateKey;
  callService("/activate/sendDevice", body, ServiceAuth::accessToken(std::move(accessToken)),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "ActivateDevice.sendDeviceWithPin",
                  [weak = weakSelf(this), screen, privateKey, ssoEnable, pin = std::move(pin)](ServiceOutcome outcome) {
                    if (notSent(outcome, screen)) return;
                    if (!outcome.replied()) {
                      logTransportFailure("Device send failed", outcome);
                      // No separate hiding is needed, because `presentActivationFailed` starts by
                      // hiding the spinner.
                      return onScreen(screen, [](UIViewController& shown) { presentActivationFailed(shown); });
                    }
                    if (!readable(outcome)) return;
                    const int64_t code = *outcome.error;
                    const std::string description = *outcome.errorDescription;
                    if (code == 0) {
                      // The reply is moved to the heap because the main-queue block outlives
                      // `outcome`. After this line `outcome.reply` is used up, so the code and the
                      // description had to be read before it.
                      auto reply = std::make_shared<JSON>(std::move(*outcome.reply));
                      // Missing data becomes an empty `Data`, so the completion step can take a
                      // plain reference.
                      auto data = std::make_shared<Data>(outcome.data.value_or(Data()));
                      // The weak screen is turned into a strong one only inside this block.
                      // Locking it earlier could make the session's queue drop the last reference
                      // to it.
                      return DispatchQueue::main().async([weak, screen, privateKey, ssoEnable, pin, reply, data] {
                        auto self = weak.lock();
                        if (self) self->completePinActivation(screen.lock(), privateKey, ssoEnable, pin, *reply, *data);
                      });
                    }
                    onScreen(screen, [code, description](UIViewController& shown) {
                      hideSpinner(shown);
                      // Another refusal leaves the PIN screen open with a toast, while a session
                      // code moves on to the login check.
                      if (!sessionCode(code)) return toast(shown, description);
                      // The activation token is no longer good: the activation starts again.
                      auto check = UIViewController::makeWithNib<CheckLoginController>("CheckLoginView");
                      animateTransitionFromRight(shown);
                      presentOverFullScreen(shown, check);
                    });
                  }),
              ServiceSession::onSessionQueue());
}

// `from` may be null when the screen has closed since the send. The service has accepted the
// device by then, so everything is still stored and only the display is skipped.
void ActivateDevice::completePinActivation(const std::shared_ptr<UIViewController>& from, const SecKeyRef& privateKey,
                                           bool ssoEnable, const std::string& pin, const JSON& reply,
                                           const Data& data) {
  if (from) hideSpinner(*from);
  // With `isSendEcKeyToServer` set the key counts as kept without a store; otherwise `storeSeckey`
  // has to succeed.
  auto keystore = VexaKeystore::shared();
  // The key and the PIN first: a device marked activated without either could never sign or
  // unlock, so either failing stops here.
  const bool keyKept =
      keystore->isSendEcKeyToServer ||
      VexaRSAHelper::shared()->storeSeckey(keystore->username, privateKey, keystore->isStoreInKeyChain);
  // A key that was not kept stops the evaluation, so no new PIN is written for it. That also lets
  // the log name the culprit: `keyKept` false means the key failed, true means the PIN did.
  const bool pinKept = keyKept && AppPinStore::shared()->setPin(pin);
  if (!keyKept || !pinKept) {
    log(std::string("ActivateDevice.completePinActivation: the ") + (keyKept ? "PIN" : "key-authentication key") +
            " could not be stored; the device is not activated",
        LogLevel::error);
    if (from) presentActivationFailed(*from);
    return;
  }
  auto& defaults = UserDefaults::standard();
  defaults.set(ssoEnable, "ssoEnable");
  storeActivationFlags();
  persistActivatedIdentity();
  auto result = UIViewController::make<ResultController>();
  storeActivationSession(reply, data);
  if (auto fullName = storeOwnerInfo(reply, OwnerInfoEntries::textsOnly)) result->fullname = *fullName;
  result->resultStatus = "true";
  // Storing is finished at this point; what follows only shows the result.
  if (!from) return;
  animateTransitionFromRight(*from);
  presentOverFullScreen(*from, result);
}

// MARK: The roads with a recovery code

namespace {

/// The SIM certificate store rebuilt from the reply's "pkiSimInfos": emptied first, then each
/// entry with a text "iccid" and an object "certs" gets the texts among its values, in order.
void rebuildSimCertificates(const JSON& reply) {
  auto store = DatabaseHelper::shared();
  // Removed before the array is looked up, so a reply without "pkiSimInfos" leaves no certificates
  // of an earlier account behind.
  UserDefaults::standard().removeObject(store->storeKey());
  auto infos = arrayField(reply, "pkiSimInfos");
  if (!infos) return;
  for (const auto& entry : *infos) {
    if (!entry.is_object()) continue;
    auto iccid = stringField(entry, "iccid");
    auto certs = objectField(entry, "certs");
    // An incomplete entry is passed over without ending the loop. An entry whose "certs" hold no
    // texts still reaches the store, with an empty list.
    if (!iccid || !certs) continue;
    std::vector<std::string> texts;
    for (const auto& [name, value] : certs->items())
      if (auto text = stringValue(value)) texts.push_back(*text);
    store->updateData(*iccid, texts);
  }
}

/// What an account that moves onto this device (either road with a recovery code) stores beyond
/// the common flags: biometric login off, no SIM PIN of a previous owner (user defaults and key
/// store), authenticated sign-off required, the code countdown gone, the owner's entries (a
/// missing member as an empty text; the full name only when `emptyNameWhenMissing`) with the
/// face support, the SIM certificates.
void storeMovedAccountState(const JSON& reply, bool emptyNameWhenMissing) {
  auto& defaults = UserDefaults::standard();
  auto keystore = VexaKeystore::shared();
  defaults.set(false, "login_with_biometrics");
  defaults.removeObject("pkiSimPin");
  defaults.removeObject(VexaKeystore::storageKey("pkiSimPin"));
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  OTPHandler::shared()->clearCountdown(identifyTimer::activationDevice, /*isExpiry=*/false, keystore->username);
  // Without an "ownerInfo" object the owner's entries stay as they are and the face support is not
  // checked.
  if (auto owner = objectField(reply, "ownerInfo")) {
    auto fullName = stringField(*owner, "fullName");
    // With "fullName" missing, a first activation (true) overwrites the stored name with an empty
    // text, while a recovery (false) leaves the earlier name in place.
    if (fullName || emptyNameWhenMissing) defaults.set(fullName.value_or(""), "fullname");
    const std::string type = stringField(*owner, "identificationType").value_or("");
    const std::string identification = stringField(*owner, "identification").value_or("");
    keystore->store(type, "owner_cccd_type");
    keystore->store(identification, "owner_cccd");
    // The identification comes first and the type second, the reverse of the order in which they
    // are stored above. Both are texts, so swapped arguments would still compile.
    Navexv2::shared()->checkSupportAuthFace(identification, type);
  }
  log("Security did begin", LogLevel::info);
  auto token = SecurityToken::shared();
  token->isShowingTransaction = false;
  token->isSecurityWillShow = false;
  rebuildSimCertificates(reply);
}

/// The key and the PIN of an activation kept, or the failed outcome over `screen` with the
/// reason logged: no activation flag may be written without both.
bool keptKeyAndPin(bool keyKept, const std::string& pin, UIViewController* screen, const char* where) {
  // The caller has stored the key by the time this runs and passes only the result; the PIN is
  // tried only if that was true. On false the caller must return without writing flags, since the
  // failure screen is already on its way when there is a screen to present it.
  const bool pinKept = keyKept && AppPinStore::shared()->setPin(pin);
  if (pinKept) return true;
  log(std::string(where) + ": the " + (keyKept ? "PIN" : "key-authentication key") +
          " could not be stored; the device is not activated",
      LogLevel::error);
  if (screen) ActivateDevice::presentActivationFailed(*screen);
  return false;
}

}  // namespace

// `then` decides when the message appears. As a description it is set before the presentation; as
// a toast it waits for the presentation to end, so that it shows on the result screen and not on
// the one being covered.
void ActivateDevice::presentActivationFailed(UIViewController& from, const std::string& message, FailureMessage then) {
  hideSpinner(from);
  auto result = UIViewController::make<ResultController>();
  result->resultStatus = "activateFailed";
  // Read by the screen's first layout of its line, which may come before the presentation ends.
  if (then == FailureMessage::description) result->errorDescription = message;
  animateTransitionFromRight(from);
  // Held weakly, so the completion does not keep a result screen alive that was closed early. The
  // image and the label are locked separately, and one that is missing does not stop the other.
  std::weak_ptr<ResultController> shown = result;
  presentOverFullScreen(from, result, [shown, message, then] {
    auto screen = shown.lock();
    if (!screen) return;
    if (auto image = screen->img_view.lock()) image->setHidden(false);
    if (auto label = screen->lbl_result.lock()) label->setHidden(false);
    if (then == FailureMessage::toast && !message.empty()) toast(*screen, message);
  });
}

// Every failure gives an empty object and a log line instead of an error value, so a caller that
// has to tell the cases apart must test for emptiness.
JSON ActivateDevice::firstActivationBody(bool sendRecoveryCode, const std::string& username,
                                         const std::string& recoveryCode, const std::string& deviceUUID) {
  const std::string clientUUID = vendorIdentifier();
  auto challenge = authData();
  if (!challenge || clientUUID.empty()) {
    log("authData is empty", LogLevel::error);
    return JSON::object();
  }
  // The recovery code always goes into this calculation; `sendRecoveryCode` only decides whether
  // the code itself is sent along.
  auto wrapped = VexaRSAHelper::shared()->calculateKakForFirstActivate(*challenge, recoveryCode, username, deviceUUID);
  JSON body = deviceSendBody();
  // Picks the first missing part, in the order public key, wrapped private key, signature, and
  // null when all are there. With the public key and the signature both missing, only "Puk is
  // empty" is logged.
  const char* missing = !wrapped.kakPublicKey          ? "Puk is empty"
                        : !wrapped.kakPrivateEncrypted ? "kakPrivateEncrypted is empty"
                        : !wrapped.signature ? "ActivateDevice.firstActivationBody: the challenge is not signed"
                                             : nullptr;
  if (missing) {
    log(missing, LogLevel::error);
    return JSON::object();
  }
  body["clientUUID"] = clientUUID;
  body["kakPublicKey"] = *wrapped.kakPublicKey;
  body["kakPrivateEncrypted"] = *wrapped.kakPrivateEncrypted;
  body["authSignature"] = *wrapped.signature;
  body["lang"] = currentLanguageCode();
  body["rememberMe"] = "true";
  if (sendRecoveryCode) body["recoveryCode"] = recoveryCode;
  return body;
}

void ActivateDevice::sendDeviceWithRecoveryCode(const std::shared_ptr<UIViewController>& from, bool sendRecoveryCode,
                                                std::string accessToken, std::string recoveryCode, std::string pin,
                                                Completion<bool> completion) {
  Screen screen = from;
  if (from) showSpinner(*from);
  auto keystore = VexaKeystore::shared();
  // "{}" goes out too: the service's refusal then shows the failed activation.
  JSON body = firstActivationBody(sendRecoveryCode, keystore->username, recoveryCode, keystore->deviceUUID);
  // Shared because both the reply handler and the main-queue block after it need the completion.
  // Each way through them ends it once: abandoned when nothing was sent, no reply came or the
  // client is gone, false on a refusal or an unreadable reply, and otherwise handed to
  // `completeFirstActivation`. A new exit must end it too.
  auto done = std::make_shared<Completion<bool>>(std::move(completion));
  callService("/activate/sendDevice", body, ServiceAuth::accessToken(std::move(accessToken)),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "ActivateDevice.sendDeviceWithRecoveryCode",
                  [weak = weakSelf(this), screen, pin = std::move(pin), done](ServiceOutcome outcome) {
                    if (notSent(outcome, screen)) return done->abandon("the device send was not sent");
                    if (!outcome.replied()) {
                      logTransportFailure("Device send failed", outcome);
                      onScreen(screen, [](UIViewController& shown) {
                        hideSpinner(shown);
                        showServerFailure(shown, 0);
                      });
                      return done->abandon("the device send got no reply: the server-failure toast instead");
                    }
                    if (!readable(outcome)) {
                      onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
                      return (*done)(false);
                    }
                    const int64_t code = *outcome.error;
                    if (code != 0) {
                      // The refused key was never registered: an activated device goes on signing
                      // with its own.
                      VexaRSAHelper::shared()->privateKey.reset();
                      onScreen(screen, [description = *outcome.errorDescription](UIViewController& shown) {
                        presentActivationFailed(shown, description, FailureMessage::description);
                      });
                      return (*done)(false);
                    }
                    // The error was read above, so the reply can be moved out here and shared with
                    // the block that outlives `outcome`.
                    auto reply = std::make_shared<JSON>(std::move(*outcome.reply));
                    auto data = std::make_shared<Data>(outcome.data.value_or(Data()));
                    DispatchQueue::main().async([weak, screen, pin, reply, data, done] {
                      auto self = weak.lock();
                      if (!self) return done->abandon("the activation client is gone");
                      // Moves the completion out of its shared holder, so `done` must not be used
                      // after this call.
                      self->completeFirstActivation(*reply, *data, screen.lock(), pin, std::move(*done));
                    });
                  }),
              ServiceSession::onSessionQueue());
}

void ActivateDevice::completeFirstActivation(const JSON& reply, const Data& data,
                                             const std::shared_ptr<UIViewController>& from, const std::string& pin,
                                             Completion<bool> completion) {
  // Both tokens are checked before anything is written, so a reply lacking one leaves the key, the
  // PIN and the flags of this device untouched.
  auto accessToken = stringField(reply, "accessToken");
  auto refreshToken = stringField(reply, "refreshToken");
  if (!accessToken || !refreshToken) {
    log("ActivateDevice.completeFirstActivation: the reply lacks a token; nothing is stored", LogLevel::error);
    if (from) hideSpinner(*from);
    return completion(false);
  }
  // The key and the one-time code only now: a refusal must leave an activated device's own.
  if (!keptKeyAndPin(VexaRSAHelper::shared()->saveKakPrivateKey(), pin, from.get(),
                     "ActivateDevice.completeFirstActivation"))
    return completion(false);
  // Reached only with the key and the PIN kept. The session goes in first, then the flags and the
  // identity, then the state particular to a moved account.
  storeActivationSession(reply, data);
  storeActivationFlags();
  persistActivatedIdentity();
  storeMovedAccountState(reply, /*emptyNameWhenMissing=*/true);
  // Comes after all the storing but before the result screen, and also when `from` is gone. A
  // caller may therefore rely on the stored state, not on a screen being shown.
  completion(true);
  if (!from) return;
  hideSpinner(*from);
  auto result = UIViewController::make<ResultController>();
  result->resultStatus = "true";
  result->refreshToken = *refreshToken;
  animateTransitionFromRight(*from);
  Screen shown = from;
  // The spinner was already hidden before the presentation; this second call catches one shown on
  // the covered screen in between.
  presentOverFullScreen(*from, result, [shown] {
    if (auto screen = shown.lock()) hideSpinner(*screen);
  });
}

// Works with two screens: `from` gets the early failures of the challenge and the recovery code,
// `presenter` those of the stores and the send. Neither gets a spinner here; the method only takes
// away one that is already showing.
void ActivateDevice::sendDeviceForRecovery(const std::shared_ptr<UIViewController>& from, std::string recoveryCode,
                                           const std::shared_ptr<UIViewController>& presenter, std::string accessToken,
                                           std::string pin, Completion<bool> completion) {
  const std::string clientUUID = vendorIdentifier();
  auto challenge = authData();
  if (!challenge || clientUUID.empty()) {
    log("Invalid Activate Authdata", LogLevel::error);
    if (from) hideSpinner(*from);
    return completion(false);
  }
  auto keystore = VexaKeystore::shared();
  // The code is tried on the device: together with the wrapped key from the initialize reply it
  // has to yield a private key and a signature. If either is missing the code counts as wrong and
  // no request goes out.
  auto proof = VexaRSAHelper::shared()->calculateSignatureForRecoverAccount(
      *challenge, recoveryCode, keystore->username, keystore->deviceUUID, kakPrivateEncrypted());
  if (!proof.privateKey || !proof.signature) {
    if (from) showInvalidRecoveryCode(*from);
    return completion(false);
  }
  // Mended: the owner's key and the new PIN are kept before the service hears of this phone. Once
  // it accepts, the phone the owner had is replaced; a keychain refusing them afterwards would
  // leave the owner with no activated phone. Refused here, nothing is sent and the same recovery
  // can be tried again; a send that is not accepted puts the PIN back as it was.
  auto pinStore = AppPinStore::shared();
  // `previous` is captured when the lambda is made, so this has to stand before `setPin` below.
  // With "111111" stored and "222222" chosen, a refused send sets "111111" again; with no PIN
  // stored before, the new one is removed.
  auto restorePin = [pinStore, previous = pinStore->currentPin()] {
    if (!previous)
      pinStore->removePin();
    else if (!pinStore->setPin(*previous))
      log("ActivateDevice.sendDeviceForRecovery: the earlier PIN could not be put back", LogLevel::error);
  };
  const bool keyKept =
      VexaRSAHelper::shared()->storeSeckey(keystore->username, proof.privateKey, keystore->isStoreInKeyChain);
  // A key that was not kept means `setPin` never ran, so there is no PIN to put back; hence the
  // test of `keyKept` before `restorePin`.
  if (!keyKept || !pinStore->setPin(pin)) {
    if (keyKept) restorePin();
    log(std::string("ActivateDevice.sendDeviceForRecovery: the ") + (keyKept ? "PIN" : "key-authentication key") +
            " could not be stored; nothing sent",
        LogLevel::error);
    if (presenter) presentActivationFailed(*presenter);
    return completion(false);
  }
  JSON body = deviceSendBody();
  body["clientUUID"] = clientUUID;
  // Unlike the other two sends, this body carries no public key; the signature made with the
  // recovered key is the proof.
  body["authSignature"] = *proof.signature;
  body["lang"] = currentLanguageCode();
  body["rememberMe"] = "true";
  Screen shownOn = presenter;
  auto done = std::make_shared<Completion<bool>>(std::move(completion));
  callService("/activate/sendDevice", body, ServiceAuth::accessToken(std::move(accessToken)),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "ActivateDevice.sendDeviceForRecovery",
                  [weak = weakSelf(this), shownOn, privateKey = proof.privateKey, pin = std::move(pin), done,
                   restorePin](ServiceOutcome outcome) {
                    // One test covers every outcome short of acceptance, before the branches below
                    // tell them apart. The order matters: `error` may be dereferenced only after
                    // `readable` held. The PIN is put back on the main queue.
                    if (!outcome.replied() || !readable(outcome) || *outcome.error != 0)
                      DispatchQueue::main().async(restorePin);
                    if (notSent(outcome, shownOn)) return done->abandon("the recovery send was not sent");
                    if (!outcome.replied()) {
                      // The screen's spinner would otherwise stay for its whole time-out.
                      logTransportFailure("Recovery send failed", outcome);
                      onScreen(shownOn, [](UIViewController& shown) {
                        hideSpinner(shown);
                        showServerFailure(shown, 0);
                      });
                      return done->abandon("the recovery send got no reply: the server-failure toast instead");
                    }
                    if (!readable(outcome)) {
                      onScreen(shownOn, [](UIViewController& shown) { hideSpinner(shown); });
                      return done->abandon("the recovery reply is not readable");
                    }
                    if (*outcome.error != 0) {
                      onScreen(shownOn, [description = *outcome.errorDescription](UIViewController& shown) {
                        // Here the service's message comes as a toast over the result screen,
                        // while a refused first activation shows it as the screen's description.
                        presentActivationFailed(shown, description, FailureMessage::toast);
                      });
                      return (*done)(false);
                    }
                    auto reply = std::make_shared<JSON>(std::move(*outcome.reply));
                    auto data = std::make_shared<Data>(outcome.data.value_or(Data()));
                    // The block carries the same `privateKey` and `pin` that were stored before
                    // the send, so the completion step writes those values and no newer ones.
                    DispatchQueue::main().async([weak, shownOn, privateKey, pin, reply, data, done] {
                      auto self = weak.lock();
                      if (!self) return done->abandon("the activation client is gone");
                      self->completeRecovery(privateKey, shownOn.lock(), *reply, *data, pin, std::move(*done));
                    });
                  }),
              ServiceSession::onSessionQueue());
}

// The key and the PIN are written again with the values `sendDeviceForRecovery` stored before
// sending, and the flags follow only if both writes succeed.
void ActivateDevice::completeRecovery(const SecKeyRef& privateKey, const std::shared_ptr<UIViewController>& presenter,
                                      const JSON& reply, const Data& data, const std::string& pin,
                                      Completion<bool> completion) {
  auto keystore = VexaKeystore::shared();
  // The owner's earlier key becomes this device's, replacing the pair made at initialize.
  const bool keyKept =
      VexaRSAHelper::shared()->storeSeckey(keystore->username, privateKey, keystore->isStoreInKeyChain);
  if (!keptKeyAndPin(keyKept, pin, presenter.get(), "ActivateDevice.completeRecovery")) return completion(false);
  if (presenter) hideSpinner(*presenter);
  storeActivationSession(reply, data);
  storeActivationFlags();
  persistActivatedIdentity();
  // With false, a reply without a full name keeps the name already stored.
  storeMovedAccountState(reply, /*emptyNameWhenMissing=*/false);
  // No result screen is opened here, unlike after a first activation; with true the caller learns
  // that everything is stored and decides what to show.
  completion(true);
}
