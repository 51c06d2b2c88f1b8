// The approval screen's loading of a request (its details read, its challenges signed, its
// countdown worked out, its failures routed) and its presentation by type.

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/approval/InboxMessage.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/approval/TransactionsHelper.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/crypto/VerticalCodeCalculate.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIStackView.h"

#include <algorithm>
#include <cmath>

namespace {

// Returns a pointer into the JSON passed in, so it is valid only while that object lives and is
// not changed. A missing key gives null, while a key holding a JSON null gives a pointer to that
// null; callers therefore check the type as well.
const JSON* member(const JSON& json, const char* key) {
  auto found = json.find(key);
  return found == json.end() ? nullptr : &*found;
}

// A field of the wrong type counts as missing, so callers need one test for both cases and get no
// conversion exception.
std::optional<std::string> stringMember(const JSON& json, const char* key) {
  auto* value = member(json, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Strings and fractional numbers are not converted: an "error" sent as "0" or 0.0 reads as
// missing, and processRequestInfo then stops before loading anything.
std::optional<int64_t> integerMember(const JSON& json, const char* key) {
  auto* value = member(json, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<int64_t>();
}

// These three types share one presentation and are all recorded as "APPROVE_CERT" by
// configureForType. The match is exact, including the hyphens in "ISSUE-PKI-SIM" where
// "SIGN_PKI_SIM" has underscores.
bool isCredentialType(const std::string& type) {
  return type == "APPROVE_CERT" || type == "ENROLL_CERT" || type == "ISSUE-PKI-SIM";
}

// Does nothing when the outlet is already gone, so callers need not lock it first.
template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

/// Every countdown keeps running with a validity of its own when the request gave none.
constexpr int64_t kFallbackValidity = 60;

}  // namespace

// Starts the chain that loads a request: the reply passes through handleRequestInfoReply,
// processRequestInfo and applyRequestInfo, then loadRequest and layoutRequest on success.
// isFirstLoad is carried along unchanged and decides at the end whether the full layout is done.
void TransactionView::fetchRequestInfo(bool isFirstLoad) {
  TransactionsHelper::shared()->getRequestInfo(
      self(), transactionID, clusterName,
      TransactionsHelper::ReplyCompletion("TransactionView.requestInfo",
                                          [weak = weakSelf(this), isFirstLoad](std::optional<Data> bytes) {
                                            // On the session's queue: the screen is touched on main only.
                                            DispatchQueue::main().async([weak, bytes = std::move(bytes), isFirstLoad] {
                                              if (auto shown = weak.lock())
                                                shown->handleRequestInfoReply(bytes, isFirstLoad);
                                            });
                                          }));
}

void TransactionView::handleRequestInfoReply(std::optional<Data> bytes, bool isFirstLoad) {
  if (!bytes) return;
  // onMain returns a callable, and the trailing call is what runs it; without those parentheses
  // the step would silently not happen. The same form is used throughout this chain.
  onMain(weakSelf(this), [bytes = std::move(*bytes), isFirstLoad](TransactionView& shown) {
    shown.processRequestInfo(bytes, isFirstLoad);
  })();
}

// Checks the shape of the reply before anything is used. Fragments are allowed, so a bare string
// or number parses too; it has no error fields and ends here with the spinner hidden.
void TransactionView::processRequestInfo(const Data& bytes, bool isFirstLoad) {
  auto json = JSONSerialization::jsonObject(bytes, JSONReadingOptions::fragmentsAllowed);
  if (!json) return hideSpinner(*this);
  // Holds an object whatever arrived, so later readers can look up keys without checking the type
  // again.
  requestInfoData = json->is_object() ? *json : JSON::object();
  auto error = json->is_object() ? integerMember(*json, "error") : std::nullopt;
  auto description = json->is_object() ? stringMember(*json, "errorDescription") : std::nullopt;
  // A successful reply needs both fields as well: one with error 0 but no errorDescription is not
  // loaded.
  if (!error || !description) return hideSpinner(*this);
  // Kept for the next fetchRequestInfo, which sends clusterName with the transaction ID. A reply
  // without the field leaves the earlier cluster in place.
  if (auto cluster = stringMember(*json, "xClusterName")) clusterName = *cluster;
  SecurityToken::shared()->transactionID = std::string();
  onMain(weakSelf(this),
         [error = *error, json = *json, isFirstLoad, description = *description](TransactionView& shown) {
           shown.applyRequestInfo(error, json, isFirstLoad, description);
         })();
}

// Routes the reply by its error code: three codes lead to re-authentication and another fetch, 0
// loads the request, and the rest show the server's description.
void TransactionView::applyRequestInfo(int64_t error, const JSON& json, bool isFirstLoad,
                                       const std::string& errorDescription) {
  applyBaseStyle();
  if (error == 3208 || error == 3209 || error == 3210) {
    return onMain(weakSelf(this), [](TransactionView& shown) {
      // The completion holds the screen weakly, since re-authentication can outlast it. If it is
      // still there, retryPushNotification starts the fetch from the beginning.
      reauthPushNotification(shown, Completion<>("retryPushNotification", [weak = weakSelf(&shown)] {
                               if (auto again = weak.lock()) retryPushNotification(*again);
                             }));
      hideSpinner(shown);
    })();
  }
  if (error == 0) return loadRequest(json, isFirstLoad);
  onMain(weakSelf(this),
         [errorDescription](TransactionView& shown) { shown.showRequestInfoError(errorDescription); })();
}

// Copies the reply into the screen's state before any layout, because layoutRequest and the
// countdown read these members. Fields missing from the reply mostly keep their earlier values,
// which matters when a request is loaded a second time.
void TransactionView::loadRequest(const JSON& json, bool isFirstLoad) {
  bool closing = false;
  auto type = stringMember(json, "type");
  // Signing with the SIM key needs a stored PIN. Without one the screen is closed, yet the rest of
  // the state is still filled in; the closing flag stops the method just before layout.
  if (type && *type == "SIGN_PKI_SIM" && !VexaKeystore::shared()->load("pkiSimPin")) {
    closing = true;
    onMain(weakSelf(this), &TransactionView::closeForMissingSimPin)();
  }
  // A reply's challenges replace the earlier ones: a signature over an old challenge must not go
  // out with the new one when signing fails.
  if (auto* challenge = member(json, "authData"); challenge && challenge->is_object()) {
    authSignature.clear();
    authSignBase64String.clear();
    // Both members receive the same signature. If signing fails, they stay empty as cleared above.
    if (auto signature = signChallenge(*challenge)) authSignature = authSignBase64String = *signature;
  }
  if (auto* challenge = member(json, "assignKeyData"); challenge && challenge->is_object()) {
    assignBase64String.clear();
    if (auto signature = signChallenge(*challenge)) assignBase64String = *signature;
  }
  // Has to be read before configureForType, which picks the SIM or the ordinary certificate icon
  // by whether iccidString is empty.
  if (auto iccid = stringMember(json, "iccid")) iccidString = *iccid;
  if (auto id = integerMember(json, "credentialID")) credentialID = *id;
  if (auto count = integerMember(json, "numSignatures")) numSignature = *count;
  if (type) {
    // Provisional: configureForType sets typeConfirm again and turns the credential types into
    // "APPROVE_CERT".
    typeConfirm = *type;
    // The type's own icon first; the relying party's replaces it once read.
    configureForType(*type, nullptr);
    // An inline Base64 image is shown during this very call, so configureForType must already have
    // run, or its own icon would replace the relying party's.
    requestImage(json, "rpIconURI",
                 [type = *type](TransactionView& shown, auto& icon) { shown.showRequestIcon(type, icon); });
  }
  if (auto id = stringMember(json, "responseID")) responseID = *id;

  auto expired = stringMember(json, "expiredDt");
  auto created = stringMember(json, "createdDt");
  // Both timestamps are needed. With one missing, duration and maxDuration are left as they were,
  // apart from the fallback below.
  if (expired && created) {
    auto end = parseUtcTimestamp(*expired);
    auto start = parseUtcTimestamp(*created);
    if (!end || !start) {
      duration = 60;
    } else {
      // maxDuration is the whole validity and duration is what remains now, both in whole seconds.
      // For a request created at 10:00:00, expiring at 10:05:00 and read at 10:01:30.4,
      // maxDuration is 300 and duration is 209, cut down from 209.6.
      maxDuration = static_cast<int64_t>(std::floor(end->timeIntervalSince(*start)));
      log("Progress max duration: " + std::to_string(maxDuration), LogLevel::result);
      duration = static_cast<float>(std::trunc(end->timeIntervalSince(Date())));
    }
  }
  // Without a usable validity the countdown would divide by zero and never time out.
  if (maxDuration <= 0) maxDuration = kFallbackValidity;

  // A screen closing for a missing SIM PIN starts no countdown.
  if (closing) return;
  // Goes last because startCountdown, called from layoutRequest, relies on the validity worked out
  // above.
  onMain(weakSelf(this), [json, isFirstLoad](TransactionView& shown) { shown.layoutRequest(json, isFirstLoad); })();
}

std::optional<std::string> TransactionView::signChallenge(const JSON& challenge) {
  return signWithDeviceKey(VexaAuthData(challenge));
}

// Picks the way out by how the screen was opened: an alert when the app came from a URL scheme, a
// double dismissal when it came from "checkAccessToken", otherwise a close with the message shown
// on the screen below.
void TransactionView::showRequestInfoError(const std::string& text) {
  hideSpinner(*this);
  auto scene = SceneDelegate::current();
  if (!scene) return log("SceneDelegate is invalid", LogLevel::error);
  if (scene->isOpenFromURLScheme) return showResultAlert("", text);
  if (gofrom == "checkAccessToken") {
    // Taken before the dismissal because a dismissed controller no longer knows its presenter. The
    // completion holds it strongly, so it survives until the second dismissal.
    auto presenter = presentingViewController();
    if (!presenter) return;
    return dismiss(/*animated=*/false, [presenter, text] {
      presenter->dismiss(/*animated=*/false,
                         [presenter, text] { makeToast(*presenter->view(), text, HRToastConfig{}); });
    });
  }
  closeWithMessageOnMain(text);
}

void TransactionView::closeWithMessageOnMain(const std::string& text) {
  onMain(weakSelf(this), [text](TransactionView& shown) { shown.closeWithMessage(text); })();
}

void TransactionView::closeWithMessage(const std::string& text) {
  // Stopped first so that the countdown cannot run out on a screen that is already closing.
  timer.invalidate();
  animateTransitionFromLeft(*this);
  dismissToScreenBelow([text](const std::shared_ptr<UIViewController>& below) { refreshPresenting(below, text); });
}

// Closes this screen and hands the controller left visible to the callback. With Home presenting
// CheckBearer and CheckBearer presenting this screen, the dismissal is made from Home and the
// callback gets Home. Without a CheckBearer in between, the callback gets the direct presenter,
// which may be null.
void TransactionView::dismissToScreenBelow(std::function<void(const std::shared_ptr<UIViewController>&)> then) {
  auto below = presentingViewController();
  if (std::dynamic_pointer_cast<CheckBearer>(below))
    if (auto under = below->presentingViewController()) {
      // Dismissing from under the check takes both away.
      return under->dismiss(/*animated=*/false, [under, then = std::move(then)] { then(under); });
    }
  dismiss(/*animated=*/false, [below, then = std::move(then)] { then(below); });
}

// Home and the inbox reload their lists, since the request just left may no longer be pending;
// other presenters get only the toast. A null presenter is accepted because dismissToScreenBelow
// can pass one.
void TransactionView::refreshPresenting(const std::shared_ptr<UIViewController>& presenter,
                                        const std::string& message) {
  if (!presenter) return;
  if (auto home = std::dynamic_pointer_cast<HomeController>(presenter)) home->refreshRequestList();
  if (auto inbox = std::dynamic_pointer_cast<InboxController>(presenter)) inbox->refreshPendingList();
  makeToast(*presenter->view(), message, HRToastConfig{});
}

void TransactionView::closeForMissingSimPin() {
  timer.invalidate();
  hideSpinner(*this);
  dismissToScreenBelow([](const std::shared_ptr<UIViewController>& below) {
    // Posted as a new main queue task, so the toast is made after the dismissal's completion has
    // returned.
    DispatchQueue::main().async([below] { showSimReloadMessage(below); });
  });
}

void TransactionView::showSimReloadMessage(const std::shared_ptr<UIViewController>& on) {
  if (on) makeToast(*on->view(), localizedText("result.sim.reload.message"), HRToastConfig{});
}

// Continues an action after the re-authentication prompt. A valid refresh token renews the session
// and then runs retry on the same screen; otherwise the user is sent to the login with the key. A
// refused prompt does nothing. retry is a plain function taking the screen, so it cannot hold the
// screen alive.
void TransactionView::resumeAfterReauth(bool authorised, const std::string& key, void (*retry)(TransactionView&)) {
  if (!authorised) return;
  auto login = LoginHelper::shared();
  if (login->isRefreshTokenValid()) {
    return login->reloginWithRefreshToken(self(), key,
                                          Completion<>("TransactionView " + key, [weak = weakSelf(this), retry] {
                                            if (auto shown = weak.lock()) retry(*shown);
                                          }));
  }
  goToLogin(*this, key);
}

// Passes true so that layoutRequest does its full work, as the failed attempt stopped before any
// layout.
void TransactionView::retryPushNotification(TransactionView& screen) { screen.fetchRequestInfo(/*isFirstLoad=*/true); }

// Presentation by type.

void TransactionView::configureForType(const std::string& type, const std::shared_ptr<UIImage>& icon) {
  auto cert = btn_managerCert.lock();
  auto iconView = icon_cert.lock();
  auto later = btn_approveLater.lock();
  // A setting that was never stored counts as on, so the button is hidden for signing types only
  // after "approveLater" was saved as false.
  const bool laterSetting = UserDefaults::standard().typedBool("approveLater").value_or(true);
  auto showIcon = [&](const std::shared_ptr<UIImage>& image) {
    if (!iconView) return;
    iconView->setHidden(false);
    iconView->setImage(image);
    iconView->setBackgroundColor(UIColor::clear());
  };
  if (type == "SIGN" || type == "SIGN_PKI_SIM") {
    if (cert) {
      cert->setHidden(false);
      cert->setEnabled(true);
      cert->setUserInteractionEnabled(true);
    }
    // loadRequest passes no icon, so signing types start with the built-in one for their kind.
    showIcon(icon ? icon : editionImage(type == "SIGN" ? "cert_rssp_blue" : "certficate_sim"));
    if (later) later->setHidden(!laterSetting);
  } else if (type == "SYNC") {
    if (cert) cert->setHidden(true);
    if (later) later->setHidden(true);
    // A "SYNC" request is confirmed with a typed code, so confirming stays off until the text
    // field callbacks find the code complete.
    disableConfirmationControls();
  } else if (type == "LOGIN") {
    if (cert) cert->setHidden(true);
    if (iconView) iconView->setHidden(true);
    if (later) later->setHidden(true);
  } else if (type == "AUTHENTICATION") {
    if (cert) cert->setHidden(true);
    if (iconView) iconView->setHidden(true);
    // Shown whatever the "approveLater" setting says, as for the credential types below; that
    // setting applies to the signing types.
    if (later) later->setHidden(false);
  } else if (isCredentialType(type)) {
    if (cert) cert->setHidden(false);
    showIcon(editionImage(iccidString.empty() ? "cert_rssp_blue" : "certficate_sim"));
    if (later) later->setHidden(false);
    typeConfirm = "APPROVE_CERT";
    // Returns early because the assignment at the end would put the original type back in place of
    // "APPROVE_CERT".
    return;
  }
  typeConfirm = type;
}

// Does its work in two parts: a delayed refresh that runs on each load, and the full layout that
// runs on the first load only. Code that must also follow a later reload belongs in
// refreshAfterLayout.
void TransactionView::layoutRequest(const JSON& json, bool isFirstLoad) {
  log("Begin setup layout", LogLevel::debug);
  DispatchQueue::main().asyncAfter(0.5, [weak = weakSelf(this), json] {
    if (auto shown = weak.lock()) shown->refreshAfterLayout(json);
  });
  // Without this return, a reload would start the countdown again and add another tap gesture.
  if (!isFirstLoad) return;
  disableConfirmationControls();
  UserDefaults::standard().set(true, "isVisiblePushVC");
  startCountdown();
  addEndEditingTapGesture(*this);

  if (auto label = lbl_scaIdent.lock()) {
    if (auto from = stringMember(json, "scaIdentity")) {
      NSAttributedString text(localizedText("prompt.requestinfo.submitted.from"),
                              {{NSAttributedStringKeys::foregroundColor, enableTextColor()}});
      text.append(NSAttributedString(*from, {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                             {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 15)}}));
      label->setAttributedText(text);
      label->setHidden(false);
    } else {
      label->setHidden(true);
    }
  }

  // The code is shown only when the request enables it, the hashes form an array of strings, each
  // one decodes and the calculation gives a result. A failure at any of these steps hides it.
  std::optional<std::string> code;
  bool showCode = false;
  if (auto* enabled = member(json, "vcEnabled"); enabled && enabled->is_boolean() && enabled->get<bool>()) {
    auto* digests = member(json, "documentDigests");
    auto* hashes = digests && digests->is_object() ? member(*digests, "hashes") : nullptr;
    // An empty array passes all_of, so it too reaches the calculation, with a count of 0.
    if (hashes && hashes->is_array() &&
        std::all_of(hashes->begin(), hashes->end(), [](const JSON& hash) { return hash.is_string(); })) {
      showCode = true;
      // Counted before decoding, so three hashes give 3 even if the second is not Base64 and the
      // code is dropped.
      numSignatureCurren = static_cast<int64_t>(hashes->size());
      std::vector<Data> bytes;
      for (auto& hash : *hashes) {
        auto decoded = dataFromBase64(hash.get<std::string>());
        if (!decoded) {
          // The relying party's code cannot be computed from it: better no code than a wrong one.
          log("A document hash of the request is not Base64: no verification code", LogLevel::error);
          showCode = false;
          break;
        }
        bytes.push_back(std::move(*decoded));
      }
      if (showCode) code = VerticalCodeCalculate::calculate(bytes);
    }
  }
  if (showCode && code) {
    verticalCodeFromPush = code;
    showVerificationCode(*code);
  } else {
    hideVerificationCode();
  }

  // The message, subject and relying party helpers queue their work on the main queue, so their
  // tables fill after this method has returned.
  if (auto message = stringMember(json, "message")) showClientInfoOnMain(*message);
  // One entry that is not an object rejects the whole list, and the consent table then keeps its
  // previous content.
  if (auto* attributes = member(json, "attributesToReturn");
      attributes && attributes->is_array() &&
      std::all_of(attributes->begin(), attributes->end(), [](const JSON& entry) { return entry.is_object(); }))
    showAttributesToReturn(*attributes);
  showSubjectInfoOnMain(json);
  // Collects the certificate fields in certDataSource. Keys missing from this request, or of
  // another type, are not written, so earlier values stay.
  for (const char* key : {"subject", "issuer", "subjectAlternativeName", "certificateProfile"})
    if (auto* value = member(json, key); value && value->is_object()) certDataSource[key] = *value;
  for (const char* key : {"validFrom", "validTo"})
    if (auto value = stringMember(json, key)) certDataSource[key] = *value;
  // This is the request's own "duration" field, separate from the duration member that loadRequest
  // derives from the timestamps.
  if (auto value = integerMember(json, "duration")) certDataSource["duration"] = *value;

  if (auto rpName = stringMember(json, "rpName")) showRelyingPartyInfoOnMain(*rpName);
  if (auto caption = stringMember(json, "messageCaption"))
    if (auto label = lbl_messageCaption.lock()) {
      label->setText(*caption);
      label->setHidden(false);
    }
  if (auto cancel = btn_cancel.lock()) {
    cancel->label->sizeToFit();
    cancel->setContentEdgeInsets(UIEdgeInsets{10, 10, 10, 10});
    cancel->sizeToFit();
  }
  logoImage(json);
  backgroundImage(json);
  // Sets the image without changing visibility, so types whose icon configureForType hid still
  // show none.
  relyingPartyIcon(json);
  auto policy = stringMember(json, "confirmationPolicy");
  // Called even when the request names no policy, so that the case is handled in one place.
  applyConfirmationPolicy(policy.value_or(""));
  hideSpinner(*this);
}

void TransactionView::refreshAfterLayout(const JSON& json) {
  scheduleSyncOtpSetup(json);
  if (auto resend = btn_resend.lock()) {
    resend->label->setHidden(true);
    resend->layer()->setBorderColor(UIColor::clear().cgColor());
  }
}

// Clears the previous resend countdown at once, then waits another half second. As layoutRequest
// has already waited 0.5 s, the code entry is set up about one second after layout began.
void TransactionView::scheduleSyncOtpSetup(const JSON& json) {
  // The resend countdown of the code entry: its own deadline, under the key store's user.
  OTPHandler::shared()->clearCountdown(identifyTimer::requestInfo, /*isExpiry=*/false, countdownUser());
  DispatchQueue::main().asyncAfter(0.5, [weak = weakSelf(this), json] {
    if (auto shown = weak.lock()) shown->setupSyncOtpOnMain(json);
  });
}

void TransactionView::setupSyncOtpOnMain(const JSON& json) {
  onMain(weakSelf(this), [json](TransactionView& shown) { shown.setupSyncOtp(json); })();
}

// Prepares the code entry for "SYNC" requests; a missing type also compares unequal and returns.
// The order matters: format and delegate first, then the countdown, and the entry view is revealed
// at the end.
void TransactionView::setupSyncOtp(const JSON& json) {
  if (stringMember(json, "type") != "SYNC") return;
  auto handler = OTPHandler::shared();
  const JSON formatRecord = handler->otpFormat(json);
  const OTPInfo format(formatRecord);
  otpduration = handler->nextOtpDelay(json);
  separator = format.separator;
  auto screen = self();
  if (auto field = otpTextField.lock()) {
    // Lets iOS offer a code received by message above the keyboard.
    field->setTextContentType(UITextContentTypeOneTimeCode);
    field->setKeyboardType(UIKeyboardType::numberPad);
    field->isOTP = true;
    // The delegate brings edits to the textField methods below, and the target brings each change
    // to didChangeTextWithTextField; both are needed to keep the confirm controls in step with the
    // text.
    field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(screen));
    field->applyFormat(format);
    field->addTarget(screen, &TransactionView::didChangeTextWithTextField, UIControlEventEditingChanged);
  }
  auto resend = btn_resend.lock();
  if (resend) {
    resend->layer()->setBorderColor(UIColor::clear().cgColor());
    resend->layer()->setBorderWidth(0);
  }
  addEndEditingTapGesture(*this);
  disableConfirmationControls();
  JSON record{{"duration", otpduration},     {"separator", handler->separator(json)},
              {"lengLeft", format.leftLeng}, {"lengRight", format.rightLeng},
              {"leng", format.leng},         {"isEmptyFormat", format.isEmptyFormat}};
  // Stored under the same timer key that scheduleSyncOtpSetup cleared and that the countdown
  // started next uses; the three must stay the same.
  storeOtpInfo(record, identifyTimer::requestInfo);
  handler->startCountdown(json, identifyTimer::requestInfo, resend, std::nullopt, /*isExpiry=*/false, countdownUser());
  setHidden(otpView, false);
}

// Formats the text first and measures it afterwards, because formatting may change its length.
// With a leng of 6, five characters keep confirming disabled and the sixth enables it; deleting
// one disables it again.
void TransactionView::didChangeTextWithTextField(UITextField& sender) {
  if (auto* typed = dynamic_cast<CustomTextField*>(&sender)) {
    formatOTPText(*typed, typed->separator, /*isDeleting=*/false, /*continueButton=*/nullptr, std::nullopt);
    applyOtpPlaceholder();
  }
  auto field = otpTextField.lock();
  if (field && static_cast<int64_t>(field->text().size()) == field->leng)
    enableConfirmationControls();
  else
    disableConfirmationControls();
}

void TransactionView::applyOtpPlaceholder() {
  if (auto field = otpTextField.lock())
    field->setAttributedPlaceholder(NSAttributedString(
        localizedText("prompt.otp"), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                      {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

// Removes the prompt while the user types; textFieldDidEndEditing brings it back if only blanks
// were left.
void TransactionView::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void TransactionView::textFieldDidEndEditing(UITextField& textField) {
  auto field = otpTextField.lock();
  if (field && field.get() == &textField &&
      trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty())
    applyOtpPlaceholder();
  // A field of another class leaves the confirm controls as they are.
  if (!dynamic_cast<CustomTextField*>(&textField)) return;
  const auto length = static_cast<int64_t>(countCharacters(textField.text()));
  // The test for empty text matters when leng is still 0: an empty field would otherwise match it
  // and enable confirming.
  if (field && !textField.text().empty() && length == field->leng)
    enableConfirmationControls();
  else
    disableConfirmationControls();
}

// Refuses the edit when the code field is gone or the sender is not a CustomTextField. A deletion
// has an empty replacement, which passes the digit test, so it depends on shouldChangeOTPText
// alone.
bool TransactionView::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                      const std::string& replacement) {
  auto field = otpTextField.lock();
  if (!field || !dynamic_cast<CustomTextField*>(&textField)) return false;
  // A paste holding anything but digits is refused whole.
  return shouldChangeOTPText(textField, range, replacement, *field) &&
         replacement.find_first_not_of("0123456789") == std::string::npos;
}

// Confirms straight away when the code is complete. The leng > 0 test keeps an unformatted, empty
// field from counting as complete.
void TransactionView::checkOtpInputOnMain() {
  onMain(weakSelf(this), [](TransactionView& shown) {
    auto field = shown.otpTextField.lock();
    if (field && field->leng > 0 && static_cast<int64_t>(field->text().size()) == field->leng)
      return shown.confirmRequest();
    shown.disableConfirmationControls();
  })();
}

void TransactionView::showMainContentOnMain() { onMain(weakSelf(this), &TransactionView::showMainContent)(); }

// Uncovers the content and hides the spinner last, once the backgrounds are set.
void TransactionView::showMainContent() {
  setHidden(viewMainController, false);
  view()->setBackgroundColor(UIColor::black());
  if (auto main = viewMainController.lock()) main->setBackgroundColor(mainBackgroundColor());
  if (auto loading = viewLoading.lock()) loading->setBackgroundColor(mainBackgroundColor());
  hideSpinner(*this);
}
