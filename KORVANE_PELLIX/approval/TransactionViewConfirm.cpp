// The approval screen's confirmation and refusal, and the hand-back to the browser that started
// a request.

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/approval/TransactionsHelper.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/OpenInChromeController.h"
#include "KORVANE_PELLIX/core/OpenInFirefoxController.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/urlloading/URLOpener.h"

#include <algorithm>
#include <cstdio>

namespace {

// The types whose payload carries the SIM PIN only when `iccidString` is set, and
// "assignKeySignature" only when there is one. "SIGN_PKI_SIM" is left out on purpose: it has its
// own branch in `makeConfirmPayload`, where the PIN is required in every case.
bool isCredentialType(const std::string& type) {
  return type == "APPROVE_CERT" || type == "ENROLL_CERT" || type == "ISSUE-PKI-SIM";
}

/// "error" as a whole number and "errorDescription" as text, or nothing for an unreadable reply.
std::optional<std::pair<int64_t, std::string>> readReply(const Data& bytes, JSON* object) {
  // Fragments are accepted by the parser, so a bare number or string parses and is then turned
  // away by the object check.
  auto json = JSONSerialization::jsonObject(bytes, JSONReadingOptions::fragmentsAllowed);
  if (!json || !json->is_object()) return std::nullopt;
  auto error = json->find("error");
  auto description = json->find("errorDescription");
  // Both fields are required even for success: {"error":0} alone counts as unreadable, and so does
  // "error" sent as the text "0". `object` is written only after these checks, so a caller's JSON
  // stays untouched on failure.
  if (error == json->end() || !error->is_number_integer() || description == json->end() || !description->is_string())
    return std::nullopt;
  *object = *json;
  return std::make_pair(error->get<int64_t>(), description->get<std::string>());
}

// The codes answered with a re-authentication gate and then the same request again, in the
// confirm, cancel and authorize-key replies alike.
bool isRefusedToken(int64_t code) { return code == 3208 || code == 3209 || code == 3210; }

/// The reply's bytes, moved to the main queue for `handle`; nothing when no bytes came (the
/// client reported the failure).
TransactionsHelper::ReplyCompletion onMainWithBytes(std::string label, std::weak_ptr<TransactionView> screen,
                                                    void (TransactionView::*handle)(const Data&)) {
  // Only a weak reference travels with the request, so a reply still on its way doesn't keep a
  // closed screen alive. It is locked on the main queue, right before use, and the reply is
  // dropped if the screen has gone.
  return TransactionsHelper::ReplyCompletion(std::move(label), [screen, handle](std::optional<Data> bytes) {
    if (!bytes) return;
    DispatchQueue::main().async([screen, handle, bytes = std::move(*bytes)] {
      if (auto shown = screen.lock()) ((*shown).*handle)(bytes);
    });
  });
}

}  // namespace

void TransactionView::confirmRequest() {
  // The body is built anew on each call, so a retry after re-authentication picks up the one-time
  // code and PIN as they are then, not those of the refused attempt.
  auto body = makeConfirmPayload();
  if (!body) return log("Confirm payload transaction is invalid", LogLevel::error);
  TransactionsHelper::shared()->confirmRequest(
      self(), std::move(*body), clusterName,
      onMainWithBytes("TransactionView.confirm", weakSelf(this), &TransactionView::handleConfirmReplyOnMain));
}

std::optional<JSON> TransactionView::makeConfirmPayload() {
  if (transactionID.empty()) {
    log("transactionID is empty", LogLevel::error);
    return std::nullopt;
  }
  auto keystore = VexaKeystore::shared();
  JSON body = JSON::object();
  // Two identifiers go out: `responseID` under "requestID" here, and the screen's own
  // `transactionID` under its own name below.
  body["requestID"] = responseID;
  std::optional<std::string> otp;
  // The typed code counts from five characters on: "12345" is sent as typed, while "1234" or an
  // empty field falls back to the key store's current code. If that gives nothing either, "otp" is
  // left out and the request still goes.
  if (auto field = otpTextField.lock(); field && field->text().size() > 4)
    otp = field->text();
  else
    otp = keystore->currentOTP();
  if (otp) body["otp"] = *otp;
  body["lang"] = currentLanguageCode();
  body["transactionID"] = transactionID;
  body["authSignature"] = authSignature;
  // Evidence goes along only when the sign-off reason is "IDENTITY"; a token left in `jwtString`
  // under another reason is not sent.
  if (!jwtString.empty() && confirmationReason == "IDENTITY") body["identityEvidence"] = jwtString;
  // An absent, zero or negative id leaves the field out.
  if (credentialID && *credentialID > 0) body["credentialID"] = *credentialID;

  // False means that closing the screen has already been asked for, so the caller must give up the
  // payload and send nothing.
  auto addSimPin = [&]() -> bool {
    auto pin = keystore->load("pkiSimPin");
    if (!pin) {
      onMain(weakSelf(this), &TransactionView::closeForMissingSimPinAnimated)();
      return false;
    }
    body["pkiSimPin"] = *pin;
    return true;
  };
  if (typeConfirm == "SIGN_PKI_SIM") {
    if (!addSimPin()) return std::nullopt;
  } else if (isCredentialType(typeConfirm)) {
    // The order of the test matters: with an empty `iccidString` the PIN is never looked up, so a
    // missing PIN can't close the screen for a credential that is not on a SIM.
    if (!iccidString.empty() && !addSimPin()) return std::nullopt;
    if (!assignBase64String.empty()) body["assignKeySignature"] = assignBase64String;
  } else if (typeConfirm == "AUTHENTICATION") {
    body["attributeTypesAllow"] = sendingAttributeArr;
  }
  return body;
}

void TransactionView::closeForMissingSimPinAnimated() {
  // Taken before the dismissal, because afterwards this screen no longer has a presenter to show
  // the message on.
  auto presenter = presentingViewController();
  // The message waits for the completion and one more turn of the main queue, since UIKit won't
  // reliably present on a controller that is still dismissing another.
  dismiss(/*animated=*/true,
          [presenter] { DispatchQueue::main().async([presenter] { showSimReloadMessage(presenter); }); });
}

void TransactionView::handleConfirmReplyOnMain(const Data& bytes) {
  JSON reply;
  auto read = readReply(bytes, &reply);
  // An unreadable reply only takes the spinner away: the screen stays open and the pending count
  // is unchanged.
  if (!read) return hideSpinner(*this);
  auto [code, description] = *read;
  // Code 0 finishes, a refused token asks for re-authentication and repeats, 3211 to 3213 end the
  // session, 3243 asks for a second signature, and any other code closes the screen with the
  // service's text.
  onMain(weakSelf(this), [code, description, reply](TransactionView& shown) {
    if (code == 0) return shown.finishConfirm(reply);
    if (isRefusedToken(code)) {
      hideSpinner(shown);
      return reauthRequestConfirm(shown, Completion<>("retryRequestConfirm", [weak = weakSelf(&shown)] {
                                    if (auto again = weak.lock()) retryRequestConfirm(*again);
                                  }));
    }
    if (code == 3211 || code == 3212 || code == 3213) return shown.endSessionWithMessage(description);
    // The confirmation isn't complete yet here, so the pending count is left alone;
    // `storeReturnedCertificates` lowers it once the signature is accepted.
    if (code == 3243) {
      // The answer spent the code it checked: the challenge goes out with the next one.
      if (auto next = stringField(reply, "otpEncrypted")) storeOtpEncrypted(*next);
      return shown.answerAuthorizeKeyChallenge(reply);
    }
    shown.closeWithMessageOnMain(description);
  })();
}

void TransactionView::finishConfirm(const JSON& reply) {
  // Lowered once per confirmed request: a reply with code 0 comes through here, while one with
  // 3243 goes through `storeReturnedCertificates` instead.
  decrementPendingRequestCount();
  // A reply without this text leaves the stored value as it was.
  if (auto otp = reply.find("otpEncrypted"); otp != reply.end() && otp->is_string())
    UserDefaults::standard().set(otp->get<std::string>(), "otpEncrypted");
  showConfirmedOnMain();
}

void TransactionView::endSessionWithMessage(const std::string& text) {
  // The countdown stops before the main controller is presented, so that it can't run out on a
  // screen already being left.
  timer.invalidate();
  hideSpinner(*this);
  presentNewMainController(self(), text);
}

void TransactionView::retryRequestConfirm(TransactionView& screen) { screen.confirmRequest(); }

// Serves both the cancel button and the repeat after re-authentication, so the two send the same
// request.
void TransactionView::retryRequestCancel(TransactionView& screen) {
  TransactionsHelper::shared()->cancelRequest(
      screen.self(), screen.transactionID, screen.clusterName,
      onMainWithBytes("TransactionView.cancel", weakSelf(&screen), &TransactionView::handleCancelReplyOnMain));
}

void TransactionView::cancel_click(UIButton&) { retryRequestCancel(*this); }

void TransactionView::handleCancelReply(std::optional<Data> bytes) {
  if (!bytes) return;
  onMain(weakSelf(this),
         [bytes = std::move(*bytes)](TransactionView& shown) { shown.handleCancelReplyOnMain(bytes); })();
}

void TransactionView::handleCancelReplyOnMain(const Data& bytes) {
  JSON reply;
  auto read = readReply(bytes, &reply);
  if (!read) return hideSpinner(*this);
  auto [code, description] = *read;
  onMain(weakSelf(this), [code, description](TransactionView& shown) {
    // 3000 leads to re-authentication only for a refusal; in a confirm reply it falls through to
    // the closing message.
    if (code == 3000 || isRefusedToken(code)) return shown.reauthCancelOnMain();
    if (code == 0) return shown.showCanceled();
    shown.closeWithMessageOnMain(description);
  })();
}

void TransactionView::reauthCancelOnMain() {
  onMain(weakSelf(this), [](TransactionView& shown) {
    // The countdown is stopped before the gate opens, so the request can't time out here while the
    // owner is authenticating.
    shown.timer.invalidate();
    hideSpinner(shown);
    reauthRequestCancel(shown, Completion<>("retryRequestCancel", [weak = weakSelf(&shown)] {
                          if (auto again = weak.lock()) retryRequestCancel(*again);
                        }));
  })();
}

void TransactionView::showCanceled() {
  // Stopped first, so that a timeout can't replace the canceled outcome during the two seconds it
  // is shown.
  timer.invalidate();
  hideConfirmationControls();
  showOutcome(OutcomeKind::canceled, localizedText("prompt.requestinfo.canceled"));
  hideSpinner(*this);
  decrementPendingRequestCount();
  DispatchQueue::main().asyncAfter(2.0, [weak = weakSelf(this)] {
    if (auto shown = weak.lock()) shown->closeAfterCancel();
  });
}

void TransactionView::closeAfterCancel() {
  auto scene = SceneDelegate::current();
  if (!scene) return;
  // A request started from a link goes back to the browser and the process then ends, so there is
  // no list to refresh. Otherwise the refresh runs as the dismissal's completion, when the topmost
  // screen is the one below.
  if (scene->isOpenFromURLScheme) return openNextStepAndExit();
  dismiss(/*animated=*/false, &TransactionView::refreshTopScreenAfterCancel);
}

void TransactionView::refreshTopScreenAfterCancel() {
  auto window = currentKeyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // Without a window or root this is null, every cast below gives null, and nothing happens. At
  // most one branch acts: the inbox reloads its list, a bearer check is dismissed, or home fetches
  // its requests.
  auto top = root ? topmostViewController(root) : nullptr;
  if (auto inbox = std::dynamic_pointer_cast<InboxController>(top)) return inbox->refreshPendingList();
  if (std::dynamic_pointer_cast<CheckBearer>(top)) return top->dismiss(/*animated=*/false);
  if (auto home = std::dynamic_pointer_cast<HomeController>(top)) home->fetchRequestsOrOpenTransaction();
}

// Back to the calling browser.

void openInBrowser(WebBrowser browser, const std::string& urlString) {
  auto url = URL::make(urlString);
  // The address comes from the launching link: only an absolute https address is opened.
  if (!url || !url->scheme() || *url->scheme() != "https" || !url->host() || url->host()->empty())
    return log("URL is invalid", LogLevel::error);
  auto system = URLOpener::shared();
  switch (browser) {
    case WebBrowser::safari:
      if (!system->canOpenURL(*url)) return;
      return system->open(*url, {}, [](bool opened) { std::printf("status :%s\n", opened ? "true" : "false"); });
    case WebBrowser::chorme: {
      // Chrome is tried first; when it doesn't take the address, the system is asked instead.
      if (OpenInChromeController::sharedInstance()->openInChrome(*url, *url, /*createNewTab=*/true)) {
        std::printf("[Success] Opened %s in Google Chrome.\n", url->absoluteString().c_str());
        return;
      }
      std::printf("[Failed] Cannot open %s in Google Chrome. Will try to open it with system openURL\n",
                  url->absoluteString().c_str());
      if (!system->canOpenURL(*url)) {
        std::printf("[Failed] Cannot open %s by system openURL.\n", url->absoluteString().c_str());
        return;
      }
      return system->open(*url, {}, [text = url->absoluteString()](bool) {
        std::printf("[Success] Opened %s by system openURL.\n", text.c_str());
      });
    }
    case WebBrowser::firefox: {
      OpenInFirefoxController firefox;
      // A bare scheme address is enough to ask the system whether an app handles it. Without one
      // nothing is opened, as there is no fallback to the system browser here.
      auto base = URL::make("firefox://");
      if (base && system->canOpenURL(*base)) firefox.openInFirefox(*url);
      return;
    }
  }
}

void TransactionView::openNextStepAndExit() {
  // The block captures nothing from the screen, so the hand-back goes on even if the screen is
  // released meanwhile.
  DispatchQueue::main().async([] {
    auto scene = SceneDelegate::current();
    if (!scene) return;
    openInBrowser(scene->openFromBrowser, scene->urlForNextStep);
    // Opening an address is asynchronous, so the process stays one second longer to let the switch
    // happen. The exit follows whether or not `openInBrowser` accepted the address.
    DispatchQueue::main().asyncAfter(1.0, [] { Environment::current().exitProcess(-1); });
  });
}

void TransactionView::showResultAlert(const std::string& title, const std::string& message) {
  onMain(weakSelf(this), [title, message](TransactionView& shown) {
    log("Show alert error", LogLevel::info);
    auto alert = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
    alert->setAttributedTitle(
        NSAttributedString(title, {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 15)}}));
    alert->setAttributedMessage(
        NSAttributedString(message, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 12)}}));
    alert->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
    alert->addAction(UIAlertAction::make(localizedText("text.register.prompt.sendcapture.ok"),
                                         UIAlertActionStyle::default_, [weak = weakSelf(&shown)](UIAlertAction&) {
                                           log("TransactionView ext - AlertController - tap OK", LogLevel::info);
                                           // Tapping OK starts the hand-back, so the app exits
                                           // about a second after the alert is acknowledged.
                                           if (auto again = weak.lock()) again->openNextStepAndExit();
                                         }));
    shown.present(alert, /*animated=*/true);
  })();
}

// MARK: The authorize-key challenge

void TransactionView::answerAuthorizeKeyChallenge(const JSON& reply) {
  // Hidden before the checks, so a reply without a challenge or id doesn't leave the spinner over
  // the screen.
  hideSpinner(*this);
  auto challenge = objectField(reply, "authorizeKeyData");
  auto id = stringField(reply, "responseID");
  if (!challenge || !id) return;
  // Kept in members together with the signature, so a repeat after re-authentication sends the
  // same pair without signing again.
  responseIDToSend = *id;
  // A signature over an earlier challenge must never answer this one.
  assignBase64.clear();
  if (auto signature = signChallenge(*challenge)) assignBase64 = *signature;
  retryRequestSendAuthorizeSignature(*this);
}

void TransactionView::retryRequestSendAuthorizeSignature(TransactionView& screen) {
  TransactionsHelper::shared()->sendAuthorizeKeySignature(
      screen.self(), screen.responseIDToSend, screen.assignBase64,
      TransactionsHelper::ReplyCompletion("TransactionView.authorizeKey",
                                          [weak = weakSelf(&screen)](std::optional<Data> bytes) {
                                            if (auto shown = weak.lock())
                                              shown->handleAuthorizeKeySignatureReply(std::move(bytes));
                                          }));
}

void TransactionView::handleAuthorizeKeySignatureReply(std::optional<Data> bytes) {
  if (!bytes) return;
  // The screen is locked a second time on the main queue, since it may have closed between the
  // reply and this turn.
  DispatchQueue::main().async([weak = weakSelf(this), bytes = std::move(*bytes)] {
    if (auto shown = weak.lock()) shown->handleAuthorizeKeySignatureReplyOnMain(bytes);
  });
}

void TransactionView::handleAuthorizeKeySignatureReplyOnMain(const Data& bytes) {
  JSON reply;
  auto read = readReply(bytes, &reply);
  if (!read) return hideSpinner(*this);
  auto [code, description] = *read;
  onMain(weakSelf(this), [code, description, reply](TransactionView& shown) {
    if (code == 0) return shown.storeReturnedCertificates(reply);
    if (isRefusedToken(code)) {
      hideSpinner(shown);
      return reauthSendAuthorizeSignatureRequest(
          shown, Completion<>("retryRequestSendAuthorizeSignature", [weak = weakSelf(&shown)] {
            if (auto again = weak.lock()) retryRequestSendAuthorizeSignature(*again);
          }));
    }
    // The codes that end the session in a confirm reply reset the activation state here, with the
    // countdown stopped first.
    if (code == 3211 || code == 3212 || code == 3213) {
      shown.timer.invalidate();
      hideSpinner(shown);
      return resetActivationState(shown.self(), description);
    }
    // Any other error leaves the screen open with a toast, where the confirm reply would have
    // closed it.
    shown.showErrorToast(description);
  })();
}

void TransactionView::storeReturnedCertificates(const JSON& reply) {
  auto certificates = arrayField(reply, "certificates");
  // All or nothing: a list such as ["A", 5] stores neither entry. An empty list passes the test,
  // but the loop then has nothing to insert.
  const bool allTexts = certificates && std::all_of(certificates->begin(), certificates->end(),
                                                    [](const JSON& certificate) { return certificate.is_string(); });
  if (!iccidString.empty() && allTexts)
    for (const auto& certificate : *certificates)
      DatabaseHelper::shared()->insertToIccid(iccidString, certificate.get<std::string>());
  hideSpinner(*this);
  // Reached whether or not certificates were stored, because code 0 has already settled the
  // request.
  decrementPendingRequestCount();
  showConfirmedOnMain();
}

void TransactionView::showErrorToast(const std::string& text) {
  // The spinner goes first, so it doesn't stay over the screen that remains open under the toast.
  hideSpinner(*this);
  makeToast(*view(), text, HRToastConfig{});
}
