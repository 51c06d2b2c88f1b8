#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UIViewController;
struct ServiceOutcome;

/// The client of the service's login calls: the owner's password login and single sign-on, the
/// activation login of the second login screen, the revocation of the access token, and the
/// refresh token with its expiry and the two renewals of the access token without the password.
/// It is the pinning delegate of every session it opens, one session per call (60-second
/// time-outs, waiting for connectivity).
///
/// `from` is the screen whose spinner is stopped and on whose view the toasts appear; it is held
/// weakly, so a screen closed meanwhile only misses its effects. No password, token or Basic or
/// Bearer value is ever logged.
///
/// Completions run at most once. Where no answer comes (a transport failure, an unreadable reply,
/// an activation no longer valid) the completion is abandoned with that reason.
class LoginHelper : public PinningSSLDelegate, public std::enable_shared_from_this<LoginHelper> {
 public:
  static std::shared_ptr<LoginHelper> shared();
  LoginHelper();

  /// The vendor identifier as text, read once; "" when the device offers none. It names the
  /// refresh token's expiry entry.
  const std::string clientUUID;

  /// "/preLogin" for `user`, with the spinner of `from` from the send to the reply. The
  /// completion runs on the session's queue for every reply that is a JSON object: "error"
  /// (-1 when missing), "errorDescription" ("" when missing), "ssoEnabled" (false when missing)
  /// and "state" (nothing when missing). A transport failure is logged and toasted instead.
  virtual void preLogin(std::string user, const std::shared_ptr<UIViewController>& from,
                        Completion<int64_t, std::string, bool, std::optional<std::string>> completion);

  /// "/activate/login" with the typed user name and password. The completion runs on the
  /// session's queue, only for "error" 0 with a text "accessToken", with the reply and that
  /// token; it stores nothing. 3000, 3202 and the other codes are shown on `from`.
  virtual void activationLogin(std::string username, std::string password,
                               const std::shared_ptr<UIViewController>& from, Completion<JSON, std::string> completion);

  /// "/loginSSO" of the second login screen with the typed user name and password and a
  /// pre-login state. The completion runs on the main queue with the reply object (nothing for
  /// JSON that is no object) right after the spinner of `from` stopped, and before the codes are
  /// shown. A 3247 answer (a stale state) starts one fresh pre-login and one repeated sign-on,
  /// which answers in its place; a 3247 to the repeat is shown as any other code.
  virtual void loginSSO(const std::shared_ptr<UIViewController>& from, std::string username, std::string password,
                        std::string state, Completion<std::optional<JSON>> completion);

  /// The owner's login on this device with their password: the password login, or single
  /// sign-on for the stored user name when the user default "ssoEnable" is true. The completion
  /// runs on the main queue with (the service answered 0, its "errorDescription"). Returns at
  /// once. `forBiometricSetup` (the password confirms the owner's deletion) only changes the
  /// wording of the wrong-password message.
  virtual void login(const std::shared_ptr<UIViewController>& from, std::string password, bool forBiometricSetup,
                     Completion<bool, std::string> completion);

  /// "/loginSSO" of this device with its owner's password and a pre-login state; the replies as
  /// `passwordLogin`'s, and a 3247 answer starts one fresh pre-login and one repeated sign-on,
  /// which answers in its place. Without a state nothing is sent: the spinner of `from` stops
  /// after the line "Re SSO login is invalid. State is empty".
  virtual void deviceLoginSSO(const std::shared_ptr<UIViewController>& from, std::string password,
                              std::optional<std::string> state, bool forBiometricSetup,
                              Completion<int64_t, std::string> completion);

  /// "/login" with the device token of the password. The completion runs on the main queue with
  /// the code and "errorDescription": 0 after the login is applied (`handleLoginReply`), 3000
  /// after the wrong-password message, any other code after a toast of the description. A
  /// transport failure stops the spinner and shows the server-failure toast; 3211 to 3213 reset
  /// the activation and open the start screen with the service's text. Only a transport failure
  /// stops the spinner: the caller stops it in its completion.
  virtual void passwordLogin(const std::shared_ptr<UIViewController>& from, std::string password,
                             bool forBiometricSetup, Completion<int64_t, std::string> completion);

  /// "/revoke" of the session's access token. The completion always runs, on the session's
  /// queue: with the reply bytes, or nothing after the server-failure toast.
  virtual void revokeToken(const std::shared_ptr<UIViewController>& from, Completion<std::optional<Data>> completion);

  /// Whether the stored refresh token may still renew the session: its expiry is later than
  /// now, to the millisecond (an expiry equal to now is past). Any queue.
  virtual bool isRefreshTokenValid();

  /// Keeps the refresh token and its expiry of a login reply: "refreshToken" ("" when it has
  /// none) and "refreshExpiresIn" seconds (2591900 when absent or not an integer). A reply that
  /// is no JSON object changes nothing and logs "Json parser did finish with error".
  virtual void saveRefreshToken(const std::optional<Data>& json);

  /// Stores now + `seconds` as milliseconds since 1970 under "refreshTokenExpiresTime" +
  /// `clientUUID`. A negative lifetime gives an expiry already past; one whose expiry cannot be
  /// held in 64-bit milliseconds counts as none given (2591900 seconds).
  void saveRefreshTokenExpiry(int64_t seconds);

  /// Renews the access token with the refresh token, then runs `then` on the main queue once
  /// the new token is stored. With an expired refresh token nothing is sent and `then` is let
  /// go. The reply stops the spinner of `from`; 3208 to 3210 open the login screen with `tag`,
  /// 3211 to 3213 the start screen. A reply that stores no access token lets `then` go: a retry
  /// with the old token would only be refused again. `unresumed`, when given, is queued on the
  /// main queue wherever `then` is let go and neither the login nor the start screen opens.
  void reloginWithRefreshToken(const std::shared_ptr<UIViewController>& from, std::string tag, Completion<> then,
                               std::function<void()> unresumed = {});

  /// Renews the access token for an unlock screen. `handler` runs exactly once: at once, on the
  /// caller's queue, with the bytes of "refreshTokenIsExpired" when the refresh token has
  /// expired (nothing is sent); otherwise on the session's queue with the reply bytes, or
  /// nothing after a transport failure. An accepted token is stored before, on the main queue.
  void reloginForUnlock(const std::shared_ptr<UIViewController>& from, Completion<std::optional<Data>> handler);

  /// Main queue. Puts the "accessToken" of a reply that is a JSON object with "error" 0 into the
  /// session record, and stops the spinner of `from` in every case. True when a token was
  /// stored (an empty text is none).
  bool storeAccessToken(const std::optional<Data>& reply, const std::shared_ptr<UIViewController>& from);

  /// Main queue. Applies an accepted login: the refresh token and its expiry, the owner's
  /// "fullName", "identificationType" and "identification", "logOut" removed, and the access
  /// token when the reply has one (otherwise the previous one stays).
  void handleLoginReply(const Data& raw, const JSON& reply);

 private:
  struct DeviceLogin;
  void sendDeviceLogin(DeviceLogin login, std::optional<std::string> state, Completion<int64_t, std::string> done);
  void onDeviceLoginReply(DeviceLogin login, Completion<int64_t, std::string> done, ServiceOutcome outcome);
  void deviceSignOn(DeviceLogin login, Completion<int64_t, std::string> done);
  void sendLoginSSO(std::weak_ptr<UIViewController> from, std::string username, std::string password, std::string state,
                    bool repeated, Completion<std::optional<JSON>> completion);
  void sendRelogin(bool onSessionQueue, Completion<ServiceOutcome> done);
};
