/*
 * Sends the login, sign-on, activation, revocation and renewal requests, and turns their replies
 * into stored tokens, messages on the screen and an answer to the caller. A login by this device
 * travels as a DeviceLogin through sendDeviceLogin to onDeviceLoginReply, with a pre-login first
 * when a sign-on needs a state. Success leaves the refresh token in the keystore, its expiry in
 * the user defaults and the access token in SecurityToken. The renewals read that refresh token
 * back, so they check the expiry before sending. Screens are held weakly while a request runs, and
 * a completion that gets no answer is abandoned with a reason.
 */
#include "KORVANE_PELLIX/session/LoginHelper.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/TokenRefreshResponse.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <cmath>
#include <functional>
#include <utility>

namespace {

// A refresh token without a lifetime of its own lasts 100 seconds less than 30 days.
constexpr int64_t kDefaultRefreshLifetime = 2591900;

using Screen = std::weak_ptr<UIViewController>;

std::string vendorIdentifier() { return Environment::current().device().identifierForVendor.value_or(""); }

/// `body` on the main queue with the screen, when it is still there. Screens are locked on the
/// main thread only: the last reference to one must never go on a session's queue.
void onScreen(Screen from, std::function<void(UIViewController&)> body) {
  DispatchQueue::main().async([from = std::move(from), body = std::move(body)] {
    if (auto screen = from.lock()) body(*screen);
  });
}

void toast(UIViewController& screen, const std::string& message) {
  if (auto view = screen.view()) makeToast(*view, message, HRToastConfig{});
}

/// The wrong-password message: with the attempts left when the reply counts them.
void showWrongPassword(UIViewController& screen, const std::string& message, const JSON& reply) {
  // The test is for presence, not for a non-zero value: a count of 0 still goes to the message
  // with the attempts, and only a reply without the field falls back to the plain toast.
  if (auto remaining = integerField(reply, "remainingCounter"))
    showMessageWithRemainingAttempts(screen, message, *remaining);
  else
    toast(screen, message);
}

/// A reply the login paths act on: a JSON object with an integer "error" and a text
/// "errorDescription".
bool readable(const ServiceOutcome& outcome) {
  // Callers dereference the reply, the code and the description without further tests once this
  // has returned true, so none of the conditions can be dropped on its own.
  return outcome.replied() && outcome.reply && outcome.error && outcome.errorDescription;
}

// Both ends count: 3211, 3212 and 3213 match, 3210 and 3214 do not.
bool activationNoLongerValid(int64_t code) { return code >= 3211 && code <= 3213; }

/// What a login by this device sends: the password login, its sign-on and the renewal.
JSON deviceLoginBody(RequestIDForm form, std::string rememberMe, std::string lang) {
  const std::string vendor = vendorIdentifier();
  // The "macAddr" member is the first ten characters of the vendor identifier: "12345678-ABCD-..."
  // gives "12345678-A". A shorter or empty identifier is taken whole, as substr from position 0
  // does not throw.
  JSON members{{"rememberMe", std::move(rememberMe)},
               {"clientUUID", vendor},
               {"clientInfo", JSON{{"macAddr", vendor.substr(0, 10)}}}};
  JSON body = serviceBody(std::move(members), form);
  // Set after serviceBody has built the object, so this language stands whatever members the body
  // already holds.
  body["lang"] = std::move(lang);
  return body;
}

/// Base64 of "DEVICE_UUID:" + the service's identifier of this device + ":" + the password.
std::string deviceToken(const std::string& password) {
  // With the identifier "ab12" and the password "pw" the encoded text is "DEVICE_UUID:ab12:pw".
  // The identifier comes from the keystore and is not the vendor identifier that the body carries
  // as "clientUUID".
  const std::string deviceUUID = VexaKeystore::shared()->load("deviceUUID").value_or("");
  return base64EncodedString(dataFromString("DEVICE_UUID:" + deviceUUID + ":" + password));
}

// The writer saveRefreshTokenExpiry and the reader isRefreshTokenValid must both build the key
// here from the same clientUUID; an expiry saved under another key reads as 0, which counts as
// expired.
std::string expiryKey(const std::string& clientUUID) { return "refreshTokenExpiresTime" + clientUUID; }

void logTransportFailure(const std::string& what, const ServiceOutcome& outcome) {
  // A request that was never sent has no transport error, so the reason for not sending it is
  // logged instead.
  log(what + ": " + (outcome.transportError ? outcome.transportError->localizedDescription : outcome.notSentReason),
      LogLevel::error);
}

}  // namespace

// One login attempt, handed on by move from the first send to the reply and, after a stale state,
// into the repeat. It keeps the password because the repeat has to build the device token again.
struct LoginHelper::DeviceLogin {
  Screen from;
  std::string password;
  // Changes only the text shown for a wrong password (3000); the request is the same either way.
  bool forBiometricSetup = false;
  bool signOn = false;    // "/loginSSO" rather than "/login"
  bool repeated = false;  // the sign-on that follows a stale state (3247)
};

std::shared_ptr<LoginHelper> LoginHelper::shared() {
  // The requests hand out shared_from_this(), so a helper must be owned by a shared_ptr, as the
  // one made here is.
  return Environment::current().shared<LoginHelper>([] { return std::make_shared<LoginHelper>(); });
}

LoginHelper::LoginHelper() : clientUUID(vendorIdentifier()) {}

// MARK: Pre-login and single sign-on

void LoginHelper::preLogin(std::string user, const std::shared_ptr<UIViewController>& from,
                           Completion<int64_t, std::string, bool, std::optional<std::string>> completion) {
  // The reply is handled on the session's queue, so the screen is touched only through onScreen,
  // and `completion` runs on that queue too: a caller that needs the main queue has to hop there
  // itself, as deviceSignOn does.
  Screen screen = from;
  onScreen(screen, [](UIViewController& shown) { showSpinner(shown); });
  JSON body{{"requestID", " IOS-" + UUID().uuidString()},
            {"lang", currentLanguageCode()},
            {"user", std::move(user)},
            {"ssoInfo", true}};
  callService("/preLogin", body, ServiceAuth::clientUUID(std::nullopt), ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "LoginHelper.preLogin",
                  [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
                    if (!outcome.replied()) {
                      logTransportFailure("Pre-login failed", outcome);
                      onScreen(screen, [](UIViewController& shown) {
                        hideSpinner(shown);
                        toastLocalized(shown, "result.server.connect.failure");
                      });
                      return completion.abandon("the pre-login got no reply: the server-failure toast instead");
                    }
                    if (!outcome.reply) return completion.abandon("the pre-login reply is no JSON object");
                    const JSON& reply = *outcome.reply;
                    completion(integerField(reply, "error").value_or(-1),
                               stringField(reply, "errorDescription").value_or(""),
                               boolField(reply, "ssoEnabled").value_or(false), stringField(reply, "state"));
                  }),
              ServiceSession::onSessionQueue());
}

void LoginHelper::loginSSO(const std::shared_ptr<UIViewController>& from, std::string username, std::string password,
                           std::string state, Completion<std::optional<JSON>> completion) {
  sendLoginSSO(from, std::move(username), std::move(password), std::move(state), /*repeated=*/false,
               std::move(completion));
}

void LoginHelper::sendLoginSSO(Screen from, std::string username, std::string password, std::string state,
                               bool repeated, Completion<std::optional<JSON>> completion) {
  JSON body{{"lang", currentLanguageCode()}, {"requestID", requestIdentifier()}, {"state", std::move(state)}};
  // The reply is tied to the helper weakly. Without the helper a stale state cannot be repeated,
  // and the 3247 reply then goes to the caller like any other.
  auto weak = weakSelf(this);
  callService("/loginSSO", body, ServiceAuth::userCredentials(username, password),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "LoginHelper.loginSSO",
                  [weak, from, username, password, repeated,
                   completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    // The screen is locked here directly rather than through onScreen, so this
                    // handler relies on the default session to run it on the main thread; moving
                    // it to the session's queue would break the rule stated at onScreen.
                    auto shown = from.lock();
                    if (!outcome.replied()) {
                      logTransportFailure("Single sign-on failed", outcome);
                      if (shown) {
                        hideSpinner(*shown);
                        showServerFailure(*shown, 0);
                      }
                      return completion.abandon("the sign-on got no reply: the server-failure toast instead");
                    }
                    auto json = outcome.data ? JSONSerialization::jsonObject(*outcome.data) : std::nullopt;
                    if (!json) return completion.abandon("the sign-on reply is no JSON");
                    if (shown) hideSpinner(*shown);
                    // Valid JSON that is no object, such as an array, answers the caller with
                    // nothing and shows no message.
                    if (!json->is_object()) return completion(std::nullopt);
                    auto self = weak.lock();
                    // The repeat passes `repeated` as true, so two stale replies in a row end
                    // here: the first 3247 starts the pre-login, the second skips this branch,
                    // reaches the caller and is shown by the default case below. The return is
                    // essential, since `completion` has been moved into the relay.
                    if (outcome.error == 3247 && !repeated && self) {
                      // A stale state: one fresh pre-login and one repeat, which answers the caller.
                      return self->preLogin(username, shown,
                                            relay<int64_t, std::string, bool, std::optional<std::string>>(
                                                "LoginHelper.loginSSO repeat", std::move(completion),
                                                [weak, from, username, password](auto& done, int64_t, std::string, bool,
                                                                                 std::optional<std::string> state) {
                                                  auto helper = weak.lock();
                                                  // Nothing is sent without a state. The error code of
                                                  // the pre-login is not looked at; only the presence
                                                  // of the state decides.
                                                  if (!state || !helper)
                                                    return done.abandon("the fresh pre-login gave no state");
                                                  helper->sendLoginSSO(from, username, password, *state,
                                                                       /*repeated=*/true, std::move(done));
                                                }));
                    }
                    // The caller gets the whole object whatever its "error" says, and before any
                    // message is shown. An object without a readable code or description still
                    // reaches the caller, but shows nothing.
                    completion(*json);
                    if (!readable(outcome) || !shown) return;
                    const std::string& description = *outcome.errorDescription;
                    switch (*outcome.error) {
                      case 0: break;
                      case 3000: showWrongPassword(*shown, description, *json); break;
                      case 3202: showMessageDismissingCheckBearer(description, shown); break;
                      default: toast(*shown, description);
                    }
                  }),
              ServiceSession{});
}

// MARK: The owner's login on this device

void LoginHelper::login(const std::shared_ptr<UIViewController>& from, std::string password, bool forBiometricSetup,
                        Completion<bool, std::string> completion) {
  // The choice of path is made on the main queue, and the screen crosses to it as a weak
  // reference, so the queued call does not keep it alive.
  onMain(weakSelf(this), [](LoginHelper& self, Screen from, std::string password, bool forBiometricSetup,
                            Completion<bool, std::string> completion) {
    // Narrows the code to a yes or no for this caller: 0 becomes true, while 3000 becomes false
    // with the service's description. An abandoned login goes through the relay without reaching
    // this step.
    auto byCode = relay<int64_t, std::string>(
        "LoginHelper.login", std::move(completion),
        [](auto& done, int64_t code, std::string message) { done(code == 0, std::move(message)); });
    // An unset "ssoEnable" reads as false in the user defaults, so the password login is the
    // default path.
    if (!UserDefaults::standard().boolValue("ssoEnable"))
      return self.passwordLogin(from.lock(), std::move(password), forBiometricSetup, std::move(byCode));
    self.deviceSignOn(DeviceLogin{from, std::move(password), forBiometricSetup, /*signOn=*/true}, std::move(byCode));
  })(Screen(from), std::move(password), forBiometricSetup, std::move(completion));
}

void LoginHelper::passwordLogin(const std::shared_ptr<UIViewController>& from, std::string password,
                                bool forBiometricSetup, Completion<int64_t, std::string> completion) {
  // The empty state is accepted because signOn stays false here; sendDeviceLogin asks for a state
  // only for a sign-on.
  onMain(weakSelf(this), [](LoginHelper& self, DeviceLogin login, Completion<int64_t, std::string> done) {
    self.sendDeviceLogin(std::move(login), std::nullopt, std::move(done));
  })(DeviceLogin{from, std::move(password), forBiometricSetup}, std::move(completion));
}

// Fetches a new state with the stored user name, then sends the sign-on with it. It serves both
// the first sign-on and the repeat after a stale state, and `login` keeps its `repeated` mark on
// the way through.
void LoginHelper::deviceSignOn(DeviceLogin login, Completion<int64_t, std::string> done) {
  const std::string username = VexaKeystore::shared()->load("username").value_or("");
  auto weak = weakSelf(this);
  // Locked before the call, because `login` is moved into the closure among the arguments and the
  // order in which arguments are evaluated is not fixed.
  auto from = login.from.lock();
  preLogin(username, from,
           relay<int64_t, std::string, bool, std::optional<std::string>>(
               "LoginHelper.deviceSignOn", std::move(done),
               [weak, login = std::move(login)](auto& next, int64_t, std::string, bool,
                                                std::optional<std::string> state) mutable {
                 auto self = weak.lock();
                 if (!self) return next.abandon("the login client is gone");
                 // The pre-login answers on the session's queue, so the sign-on goes back to the
                 // main queue. Its code and description are dropped: a refused pre-login shows up
                 // as a missing state, which sendDeviceLogin handles.
                 onMain(weak, [](LoginHelper& helper, DeviceLogin login, std::optional<std::string> state,
                                 Completion<int64_t, std::string> next) {
                   helper.sendDeviceLogin(std::move(login), std::move(state), std::move(next));
                 })(std::move(login), std::move(state), std::move(next));
               }));
}

// For a caller that already has a state from its own pre-login. `repeated` starts as false, so a
// state that has gone stale still gets its one repeat.
void LoginHelper::deviceLoginSSO(const std::shared_ptr<UIViewController>& from, std::string password,
                                 std::optional<std::string> state, bool forBiometricSetup,
                                 Completion<int64_t, std::string> completion) {
  onMain(weakSelf(this),
         [](LoginHelper& self, DeviceLogin login, std::optional<std::string> state,
            Completion<int64_t, std::string> done) {
           self.sendDeviceLogin(std::move(login), std::move(state), std::move(done));
         })(DeviceLogin{from, std::move(password), forBiometricSetup, /*signOn=*/true}, std::move(state),
            std::move(completion));
}

void LoginHelper::sendDeviceLogin(DeviceLogin login, std::optional<std::string> state,
                                  Completion<int64_t, std::string> done) {
  JSON body = deviceLoginBody(RequestIDForm::plain, "true", currentLanguageCode());
  if (login.signOn) {
    // Checked before anything is sent. The spinner is hidden here because no reply will come to do
    // it.
    if (!state) {
      log("Re SSO login is invalid. State is empty", LogLevel::error);
      if (auto shown = login.from.lock()) hideSpinner(*shown);
      return done.abandon("no sign-on state: nothing was sent");
    }
    body["state"] = *state;
  }
  const std::string path = login.signOn ? "/loginSSO" : "/login";
  // The password is read before `login` is moved into the completion below; after the move it may
  // be gone.
  const std::string token = deviceToken(login.password);
  callService(
      path, body, ServiceAuth::basicToken(token), ServiceTrust::pinned(shared_from_this()),
      Completion<ServiceOutcome>(
          "LoginHelper." + std::string(login.signOn ? "deviceLoginSSO" : "passwordLogin"),
          [weak = weakSelf(this), login = std::move(login), done = std::move(done)](ServiceOutcome outcome) mutable {
            auto self = weak.lock();
            if (!self) return done.abandon("the login client is gone");
            self->onDeviceLoginReply(std::move(login), std::move(done), std::move(outcome));
          }));
}

// The order of the tests matters: no reply, unreadable reply, lost activation and stale state each
// return early, so only a plain success or refusal reaches the final `done`. Each path either
// answers `done`, abandons it or moves it into the repeat, never two of these.
void LoginHelper::onDeviceLoginReply(DeviceLogin login, Completion<int64_t, std::string> done, ServiceOutcome outcome) {
  auto shown = login.from.lock();
  if (!outcome.replied()) {
    logTransportFailure(login.signOn ? "Single sign-on failed" : "Login failed", outcome);
    if (shown) {
      hideSpinner(*shown);
      showServerFailure(*shown, 0);
    }
    return done.abandon("the login got no reply: the server-failure toast instead");
  }
  if (!readable(outcome)) return done.abandon("the login reply is unreadable");
  const int64_t code = *outcome.error;
  const std::string description = *outcome.errorDescription;
  // Returns before the storing step and the toast, as resetActivationState is given the
  // description to show.
  if (activationNoLongerValid(code)) {
    resetActivationState(shown, description);
    return done.abandon("the activation is no longer valid: the start screen shows why");
  }
  // The mark is set before the repeat starts, which bounds it to one: a second 3247 falls through
  // to the toast and answers the caller with 3247.
  if (code == 3247 && login.signOn && !login.repeated) {
    // A stale state: one fresh pre-login and one repeated sign-on, which answers the caller.
    login.repeated = true;
    return deviceSignOn(std::move(login), std::move(done));
  }
  // The tokens are stored before `done` runs, so a caller that goes on at once with a new request
  // finds the new access token. This happens even when the screen is gone.
  if (code == 0) {
    handleLoginReply(outcome.data.value_or(Data{}), *outcome.reply);
  } else if (shown) {
    // Only the text on the screen is replaced; `done` below still gets the service's own
    // description.
    const bool ownerDeletion = code == 3000 && login.forBiometricSetup;
    const std::string message =
        ownerDeletion ? localizedText("text.activated.setting.dialog.delete.owner.password.error") : description;
    if (code == 3000)
      showWrongPassword(*shown, message, *outcome.reply);
    else
      toast(*shown, message);
  }
  done(code, description);
}

void LoginHelper::handleLoginReply(const Data& raw, const JSON& reply) {
  // Takes the raw bytes because saveRefreshToken parses them itself; the other fields come from
  // the object already parsed.
  saveRefreshToken(raw);
  auto& defaults = UserDefaults::standard();
  // Each owner field is written only when the reply has it, so a reply without one leaves the
  // earlier value. The name goes to the user defaults, the identification and its type to the
  // keystore.
  if (auto owner = objectField(reply, "ownerInfo")) {
    auto keystore = VexaKeystore::shared();
    if (auto fullName = stringField(*owner, "fullName")) defaults.set(*fullName, "fullname");
    if (auto type = stringField(*owner, "identificationType")) keystore->store(*type, "owner_cccd_type");
    if (auto identification = stringField(*owner, "identification")) keystore->store(*identification, "owner_cccd");
  }
  defaults.removeObject("logOut");
  // A reply without an access token leaves the current one in place.
  if (auto accessToken = stringField(reply, "accessToken")) SecurityToken::shared()->accessToken = *accessToken;
}

// MARK: Activation login and revocation

void LoginHelper::activationLogin(std::string username, std::string password,
                                  const std::shared_ptr<UIViewController>& from,
                                  Completion<JSON, std::string> completion) {
  // Only code 0 with an access token calls `completion`; the other outcomes abandon it, most after
  // queuing a message. Unlike the device login, nothing is stored here: the reply and the token
  // are the caller's to keep.
  Screen screen = from;
  callService("/activate/login", serviceBody(), ServiceAuth::userCredentials(username, password),
              ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>(
                  "LoginHelper.activationLogin",
                  [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    if (!outcome.replied()) {
                      logTransportFailure("Activation login failed", outcome);
                      onScreen(screen, [](UIViewController& shown) {
                        hideSpinner(shown);
                        toastLocalized(shown, "result.server.connect.failure");
                      });
                      return completion.abandon("the activation login got no reply: the server-failure toast instead");
                    }
                    auto json = outcome.data ? JSONSerialization::jsonObject(*outcome.data) : std::nullopt;
                    if (!json) return completion.abandon("the activation login reply is no JSON");
                    onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
                    if (!readable(outcome)) return completion.abandon("the activation login reply is unreadable");
                    const std::string description = *outcome.errorDescription;
                    switch (*outcome.error) {
                      case 0:
                        // The token is a copy of its own, so moving the reply away in the same
                        // call does not disturb it.
                        if (auto accessToken = stringField(*outcome.reply, "accessToken"))
                          return completion(std::move(*outcome.reply), *accessToken);
                        return completion.abandon("the activation login reply has no access token");
                      case 3202:
                        // Queued directly rather than through onScreen, so the call is made even
                        // when the screen has gone; it then gets a null pointer.
                        DispatchQueue::main().async(
                            [screen, description] { showMessageDismissingCheckBearer(description, screen.lock()); });
                        break;
                      case 3000:
                        // The reply is copied into the closure because `outcome` may be gone by
                        // the time the main queue runs it.
                        onScreen(screen, [description, reply = *outcome.reply](UIViewController& shown) {
                          hideSpinner(shown);
                          showWrongPassword(shown, description, reply);
                        });
                        break;
                      default:
                        onScreen(screen, [description](UIViewController& shown) {
                          hideSpinner(shown);
                          toast(shown, description);
                        });
                    }
                    // Reached by the refusals only: both ways out of case 0 return above.
                    completion.abandon("the activation login was refused: the screen shows why");
                  }),
              ServiceSession::onSessionQueue());
}

void LoginHelper::revokeToken(const std::shared_ptr<UIViewController>& from,
                              Completion<std::optional<Data>> completion) {
  Screen screen = from;
  // Read once, so the token named in the body and the one that authorises the request are the same
  // even if a renewal replaces it meanwhile.
  const std::string accessToken = SecurityToken::shared()->accessToken;
  JSON body = serviceBody(JSON{{"tokenType", "0"}, {"token", accessToken}}, RequestIDForm::leadingBlank);
  callService("/revoke", body, ServiceAuth::accessToken(accessToken), ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>("LoginHelper.revokeToken",
                                         [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (outcome.replied()) {
                                             onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
                                             // A reply counts whatever its error code; the caller
                                             // has to read the body to learn whether the
                                             // revocation was accepted.
                                             return completion(std::move(outcome.data));
                                           }
                                           logTransportFailure("Revoke failed", outcome);
                                           onScreen(screen, [](UIViewController& shown) {
                                             hideSpinner(shown);
                                             showServerFailure(shown, 0);
                                           });
                                           // A failed request still calls `completion`, with
                                           // nothing, instead of abandoning it, so the caller can
                                           // go on without a reply. The access token in
                                           // SecurityToken is not cleared on either path.
                                           completion(std::nullopt);
                                         }),
              ServiceSession::onSessionQueue());
}

// MARK: Refresh token and renewal

bool LoginHelper::isRefreshTokenValid() {
  // Both sides are whole milliseconds since 1970. An expiry equal to now has already ended, and a
  // missing entry reads as 0 and so counts as expired.
  const auto now = static_cast<int64_t>(std::trunc(Date().timeIntervalSince1970() * 1000));
  return UserDefaults::standard().integer(expiryKey(clientUUID)) > now;
}

void LoginHelper::saveRefreshToken(const std::optional<Data>& json) {
  if (!json) return;
  auto reply = JSONSerialization::jsonObject(*json);
  // A body that is no JSON object returns before either value is written, so the earlier token and
  // expiry stay together.
  if (!reply || !reply->is_object()) return log("Json parser did finish with error", LogLevel::error);
  const std::string refreshToken = stringField(*reply, "refreshToken").value_or("");
  saveRefreshTokenExpiry(integerField(*reply, "refreshExpiresIn").value_or(kDefaultRefreshLifetime));
  VexaKeystore::shared()->store(refreshToken, "refreshToken");
}

// Worked in doubles, so a huge lifetime cannot overflow an integer. At 1,700,000,000 s a lifetime
// of 3600 is stored as 1,700,003,600,000 ms; a negative one, such as -60, gives 1,699,999,940,000,
// already past.
void LoginHelper::saveRefreshTokenExpiry(int64_t seconds) {
  const double now = Date().timeIntervalSince1970();
  double expiry = (now + static_cast<double>(seconds)) * 1000;
  // 2^63 as a double: a product at or beyond it, or below -2^63, is no 64-bit integer.
  constexpr double kLimit = 9223372036854775808.0;
  // Converting a double outside the 64-bit range is undefined, so the test comes before the cast,
  // and its negated form would also catch a NaN. A lifetime of 10^16 s gives about 10^19 ms, above
  // the limit of about 9.22 * 10^18, and is replaced by the default lifetime.
  if (!(expiry < kLimit && expiry >= -kLimit)) expiry = (now + static_cast<double>(kDefaultRefreshLifetime)) * 1000;
  UserDefaults::standard().set(static_cast<int64_t>(std::trunc(expiry)), expiryKey(clientUUID));
}

// Returns true only for an object with "error" 0 and a non-empty access token; a missing "error"
// does not equal 0. In the other cases the old token stays. The spinner is hidden whatever the
// result. The stored refresh token and its expiry are not touched.
bool LoginHelper::storeAccessToken(const std::optional<Data>& reply, const std::shared_ptr<UIViewController>& from) {
  bool stored = false;
  if (reply) {
    auto json = JSONSerialization::jsonObject(*reply);
    if (json && json->is_object() && integerField(*json, "error") == 0) {
      auto accessToken = stringField(*json, "accessToken");
      if (accessToken && !accessToken->empty()) {
        SecurityToken::shared()->accessToken = *accessToken;
        stored = true;
      }
    }
  }
  if (from) hideSpinner(*from);
  return stored;
}

// Does not test the expiry itself: both callers ask isRefreshTokenValid first. `onSessionQueue`
// decides where `done` runs, and with it whether `done` may lock a screen directly.
void LoginHelper::sendRelogin(bool onSessionQueue, Completion<ServiceOutcome> done) {
  // The renewal always asks in English and never to be remembered: the service keys the reply
  // of a refresh token by neither.
  JSON body = deviceLoginBody(RequestIDForm::leadingBlank, "false", "EN");
  const std::string refreshToken = VexaKeystore::shared()->load("refreshToken").value_or("");
  ServiceSession session;
  if (onSessionQueue) session = ServiceSession::onSessionQueue();
  callService("/login", body, ServiceAuth::bearerToken(refreshToken), ServiceTrust::pinned(shared_from_this()),
              std::move(done), session);
}

// `then` resumes the operation that needed a new token, and `unresumed` is for the endings where
// nothing will resume it. The paths that end here abandon `then` and run `unresumed` through
// onMain; the others move both into handleTokenRefreshResponse, so `ended` must not be called
// there as well.
void LoginHelper::reloginWithRefreshToken(const std::shared_ptr<UIViewController>& from, std::string tag,
                                          Completion<> then, std::function<void()> unresumed) {
  auto ended = [unresumed] {
    if (unresumed) onMain(unresumed)();
  };
  if (!isRefreshTokenValid()) {
    then.abandon("the refresh token has expired: nothing is sent");
    return ended();
  }
  Screen screen = from;
  sendRelogin(
      /*onSessionQueue=*/false,
      Completion<ServiceOutcome>("LoginHelper.reloginWithRefreshToken", [weak = weakSelf(this), screen,
                                                                         tag = std::move(tag), then = std::move(then),
                                                                         unresumed,
                                                                         ended](ServiceOutcome outcome) mutable {
        auto shown = screen.lock();
        auto self = weak.lock();
        if (!self) {
          then.abandon("the login client is gone");
          return ended();
        }
        if (!outcome.replied()) {
          logTransportFailure("Refresh token login failed", outcome);
          if (shown) {
            hideSpinner(*shown);
            showServerFailure(*shown, 0);
          }
          // The missing reply is passed on as nullopt instead of ending here, so
          // handleTokenRefreshResponse decides what becomes of `then` and `unresumed`.
          return handleTokenRefreshResponse(std::nullopt, std::move(then), std::move(tag), shown, std::move(unresumed));
        }
        // Stored before the reply is handed on, so an operation resumed by
        // handleTokenRefreshResponse already finds the new token. A refused renewal also gives
        // false, but fails the isSuccess test below and goes on with its body.
        const bool stored = self->storeAccessToken(outcome.data, shown);
        if (outcome.isSuccess() && !stored) {
          // Retried with the old token, the operation would be refused and renewed
          // again, without end.
          log("Refresh token reply has no access token", LogLevel::error);
          then.abandon("the renewal gave no access token");
          return ended();
        }
        handleTokenRefreshResponse(outcome.data, std::move(then), std::move(tag), shown, std::move(unresumed));
      }));
}

void LoginHelper::reloginForUnlock(const std::shared_ptr<UIViewController>& from,
                                   Completion<std::optional<Data>> handler) {
  // The handler is called at once, on the caller's own thread, with this text in place of a body.
  // It has three cases to tell apart: this marker, nothing when no reply came, and the service's
  // body, whose error code is not examined here.
  if (!isRefreshTokenValid()) return handler(dataFromString("refreshTokenIsExpired"));
  Screen screen = from;
  sendRelogin(/*onSessionQueue=*/true,
              Completion<ServiceOutcome>(
                  "LoginHelper.reloginForUnlock",
                  [weak = weakSelf(this), screen, handler = std::move(handler)](ServiceOutcome outcome) mutable {
                    if (!outcome.replied()) {
                      logTransportFailure("Refresh token login failed", outcome);
                      onScreen(screen, [](UIViewController& shown) {
                        hideSpinner(shown);
                        showServerFailure(shown, 0);
                      });
                      return handler(std::nullopt);
                    }
                    // The store is only queued when the handler runs on the session's queue, so
                    // the handler cannot count on the new token yet. Work it queues on the main
                    // queue itself comes after the store, as that queue runs in order. The body is
                    // copied here because the next statement moves it away.
                    DispatchQueue::main().async([weak, screen, data = outcome.data] {
                      if (auto self = weak.lock()) self->storeAccessToken(data, screen.lock());
                    });
                    handler(std::move(outcome.data));
                  }));
}
